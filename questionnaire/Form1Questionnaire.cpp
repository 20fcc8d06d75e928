// The questionnaire administration of the main window (PageCode 12): the password entry,
// the question editor, the password change; and the questions of a language.

#include "core/Form1.h"

#include "core/DataModule1.h"
#include "core/FileWrites.h"
#include "core/LanguageTexts.h"
#include "core/SessionLog.h"
#include "localisation/LanguageFile.h"
#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/db/DataSource.h"
#include "questionnaire/AdminPassword.h"
#include "questionnaire/InquirerSteps.h"
#include "questionnaire/QuestionnaireData.h"

#include <optional>
#include <QHeaderView>

using plat::db::DataSet;
using plat::db::Table;

namespace {

// PageCode 121 while a handler of the administration narrows or fills INQUIRER1, so that
// the table's scroll events leave the editor alone; 12 again afterwards, also on an error.
class AdminBusy {
public:
    // Sets the busy code on construction. The destructor always sets pcInquirerAdmin, whatever
    // code was in force before.
    explicit AdminBusy(TForm1 &f) : f_(f) { f_.PageCode = pcInquirerAdminBusy; }
    ~AdminBusy() { f_.PageCode = pcInquirerAdmin; }
    // Copying is forbidden so that a single guard restores the page code exactly once.
    AdminBusy(const AdminBusy &) = delete;
    AdminBusy &operator=(const AdminBusy &) = delete;

private:
    TForm1 &f_;
};

bool databaseOpen()
{
    // Unlike questionsOpen, this also needs a live connection but accepts an empty question table.
    return DataModule1 && DataModule1->IBDatabase1->Connected() && DataModule1->Inquirer1Table->Active();
}

} // namespace

// The page of the interview and of the questionnaire administration (Page::Questionnaire),
// made by the first entry into either.
void TForm1::makeQuestionnairePage()
{
    // Builds the page's widgets on InquirerPanel; every connection below needs them to exist.
    Ui::InquirerPage::setupUi(InquirerPanel);
    connectMaintenance();

    connect(spSkinButton7_L, &QAbstractButton::clicked, this, &TForm1::spSkinButton7_LClick);
    // Pressing Return in either password field does the same as the enter button.
    connect(spSkinPasswordEdit1_L, &QLineEdit::returnPressed, this, &TForm1::spSkinButton7_LClick);
    connect(RepeatPasswordEdit1, &QLineEdit::returnPressed, this, &TForm1::spSkinButton7_LClick);
    connect(spSkinXFormButton1_L, &QAbstractButton::clicked, this, &TForm1::spSkinXFormButton1_LClick);
    // activated is emitted only for a user's choice, so setCurrentIndex in FillInquirerLanguages
    // does not trigger a reload.
    connect(spSkinComboBox4_L, &QComboBox::activated, this, &TForm1::spSkinComboBox4_LCloseUp);
    connect(spSkinButton1_L, &QAbstractButton::clicked, this, &TForm1::spSkinButton1_LClick);
    connect(spSkinButton2_L, &QAbstractButton::clicked, this, &TForm1::spSkinButton2_LClick);
    connect(spSkinButton3_L, &QAbstractButton::clicked, this, &TForm1::spSkinButton3_LClick);
    // The interview hooks are made once, together with the page.
    InquirerSteps::connectInterview(*this);
    watchAdministrationPages();
}

void InquirerSteps::connectData(TForm1 &f)
{
    if (!DataModule1)
        return;
    // The four scroll callbacks are assigned once per form; later calls skip them through the
    // flag.
    if (!f.questionnaireDataConnected_) {
        f.questionnaireDataConnected_ = true;
        DataModule1->Inquirer1TableBeforeScroll = [&f](DataSet &) { f.Inquirer1TableBeforeScroll(); };
        DataModule1->Inquirer1TableAfterScroll = [&f](DataSet &) { f.Inquirer1TableAfterScroll(); };
        DataModule1->Inquirer_TreatmentBeforeScroll = [&f](DataSet &) { f.Inquirer_TreatmentBeforeScroll(); };
        DataModule1->Inquirer_TreatmentAfterScroll = [&f](DataSet &) { f.Inquirer_TreatmentAfterScroll(); };
    }
    // The question grid lives on the questionnaire's page: tied once that page exists.
    if (f.questionGridConnected_ || !f.PageMade(TForm1::Page::Questionnaire))
        return;
    f.questionGridConnected_ = true;
    // The model is parented to the grid, so it is destroyed with it.
    auto *model = new plat::db::TableModel(DataModule1->Inquirer1DataSourse, f.DBGrid5_L);
    model->attachView(f.DBGrid5_L);
    f.DBGrid5_L->horizontalHeader()->setDefaultSectionSize(60);
    f.DBGrid5_L->verticalHeader()->setDefaultSectionSize(f.DBGrid5_L->fontMetrics().height() + 6);
    // Columns are sized by header name: TEXT and COMMENTS get 320, COLOR, NEEDLE and LANGUAGE get
    // 110, MERIDIAN… and ENERGY… columns get 100, and any other column gets 70.
    const auto sizeColumns = [view = f.DBGrid5_L] {
        // The question itself gets room; the flag columns stay narrow.
        for (int c = 0; c < view->model()->columnCount(); ++c) {
            const QString name = view->model()->headerData(c, Qt::Horizontal).toString();
            int width = 70;
            if (name == QLatin1String("TEXT") || name == QLatin1String("COMMENTS"))
                width = 320;
            else if (name == QLatin1String("COLOR") || name == QLatin1String("NEEDLE") ||
                     name == QLatin1String("LANGUAGE"))
                width = 110;
            else if (name.startsWith(QLatin1String("MERIDIAN")) || name.startsWith(QLatin1String("ENERGY")))
                width = 100;
            view->setColumnWidth(c, width);
        }
    };
    sizeColumns();
    // A reset model may have new columns, so the widths are applied again. The grid as context
    // ends the connection when the grid goes away.
    QObject::connect(model, &QAbstractItemModel::modelReset, f.DBGrid5_L, sizeColumns);
}

// ---- Entry and password -------------------------------------------------------------------

void TForm1::Inquireradministration1Click()
{
    const MeasuringRouteHold route(Measuring);
    // The page is made before LeavePage and connectData so that the widgets they touch exist.
    EnsurePage(Page::Questionnaire);
    spSkinSpeedButton30->setVisible(false);
    LeaveSteps steps;
    steps.treatment = steps.reminders = steps.interview = steps.finishAlways = true;
    LeavePage(steps);
    CancelClientEdit();
    InquirerSteps::connectData(*this);
    ShowOnlyPanel(InquirerPanel);
    spSkinPanel5->hide();
    spSkinPanel2->hide();
    // Clears both password fields and chooses between the first-time prompt and the normal one.
    InquirerSteps::showPasswordEntry(*this);
    PasswordPanel->show();
    // Set after the entry is prepared. The enter button and the editor's scroll handlers act only
    // under this code.
    PageCode = pcInquirerAdmin;
    // No page button stays pressed for the administration.
    SetPageButtonDown(nullptr);
    spSkinPasswordEdit1_L->setFocus();
}

// The entry asks for the password, or, while none is set, for a new one twice.
void InquirerSteps::showPasswordEntry(TForm1 &f)
{
    // Without a connection the normal prompt is shown, and spSkinButton7_LClick then refuses to
    // act.
    const bool firstTime = DataModule1 && DataModule1->IBDatabase1->Connected() &&
                           quest::StoredAdminPassword(DataModule1).isEmpty();
    f.PasswordInfoLabel->setVisible(firstTime);
    f.RepeatPasswordLabel1->setVisible(firstTime);
    f.RepeatPasswordEdit1->setVisible(firstTime);
    f.spSkinStdLabel28_L->setText(firstTime ? LangText("NewPasswordCaption", "enter new password")
                                            : LangText("spSkinStdLabel28_L", "enter password"));
    f.spSkinPasswordEdit1_L->clear();
    f.RepeatPasswordEdit1->clear();
}

void TForm1::spSkinButton7_LClick()
{
    if (PageCode != pcInquirerAdmin || !DataModule1 || !DataModule1->IBDatabase1->Connected())
        return;
    bool opened = false;
    {
        // The guard covers the password check and openAdministration, so their filtering of
        // INQUIRER1 does not touch the editor. It ends before the editor is filled below.
        AdminBusy busy(*this);
        const QString stored = quest::StoredAdminPassword(DataModule1);
        const QString typed = spSkinPasswordEdit1_L->text();
        if (stored.isEmpty()) {
            // No password yet: the one typed twice becomes it.
            if (typed.isEmpty()) {
                plat::showMessage(LangText("PasswordEmpty", "The password must not be empty"), this);
            } else if (typed != RepeatPasswordEdit1->text()) {
                plat::showMessage(LangText("PasswordsDiffer", "The two passwords differ"), this);
            } else {
                // Only the hash is stored.
                quest::StoreAdminPassword(DataModule1, quest::HashAdminPassword(typed));
                opened = true;
            }
        } else if (quest::CheckAdminPassword(stored, typed)) {
            // A password kept in the clear (an older database) is replaced by its hash.
            if (!quest::IsAdminPasswordHash(stored))
                quest::StoreAdminPassword(DataModule1, quest::HashAdminPassword(typed));
            opened = true;
        } else {
            plat::showMessage(LangText("IncorrectPassword", "Incorrect password"), this);
        }
        if (opened)
            InquirerSteps::openAdministration(*this);
    }
    // Runs after the guard has restored pcInquirerAdmin, so the editor shows the question current
    // after filtering and import.
    if (opened)
        InquirerSteps::showCurrentQuestionInEditor(*this);
}

void InquirerSteps::openAdministration(TForm1 &f)
{
    f.PasswordPanel->hide();
    f.spSkinPanel2->show();
    f.spSkinPanel5->hide();
    f.spSkinPasswordEdit1_L->clear();
    f.RepeatPasswordEdit1->clear();
    // The language list is filled before EnsureQuestions, which reads the chosen language from it.
    f.FillInquirerLanguages();
    f.EnsureQuestions(boxLanguage(f));
    // Only the first opening per form picks a tab: spSkinTabSheetDiag_D1 when it exists, otherwise
    // spSkinTabSheet6. Later openings keep the tab last used.
    if (!f.adminShownBefore_) {
        f.adminShownBefore_ = true;
        QWidget *first = f.spSkinPageControl1->findChild<QWidget *>(QStringLiteral("spSkinTabSheetDiag_D1"));
        f.spSkinPageControl1->setCurrentWidget(first ? first : f.spSkinTabSheet6);
    }
}

void TForm1::spSkinXFormButton1_LClick()
{
    if (!DataModule1 || !DataModule1->IBDatabase1->Connected())
        return;
    const QString stored = quest::StoredAdminPassword(DataModule1);
    const QString current = spSkinPasswordEdit2_L->text();
    const QString fresh = spSkinPasswordEdit3_L->text();
    // While no password is stored, the current password must be left empty.
    const bool currentRight = stored.isEmpty() ? current.isEmpty() : quest::CheckAdminPassword(stored, current);
    if (!currentRight) {
        plat::showMessage(LangText("IncorrectPassword", "Incorrect password"), this);
    } else if (fresh.isEmpty()) {
        plat::showMessage(LangText("PasswordEmpty", "The password must not be empty"), this);
    } else if (fresh != RepeatPasswordEdit2->text()) {
        plat::showMessage(LangText("PasswordsDiffer", "The two passwords differ"), this);
    } else {
        // No message confirms a successful change.
        quest::StoreAdminPassword(DataModule1, quest::HashAdminPassword(fresh));
    }
}

// ---- Languages and questions ------------------------------------------------------------

// The language editor's list, each entry by its name; an entry stands for the language of
// its file, the name the interview knows it by ("English" for default.lang).
void TForm1::FillInquirerLanguages()
{
    spSkinComboBox4_L->clear();
    // Each entry's data is the language name the interview uses, which boxLanguage returns.
    for (const lang::ListedLanguage &l : lang::ListedLanguages(DataDir))
        spSkinComboBox4_L->addItem(l.name, lang::CurrentLanguageOf(lang::NameFromPath(l.path)));
    // The first language is chosen, or none when the list is empty.
    spSkinComboBox4_L->setCurrentIndex(spSkinComboBox4_L->count() > 0 ? 0 : -1);
    if (databaseOpen() && spSkinComboBox4_L->count() > 0)
        quest::FilterQuestions(DataModule1->Inquirer1Table, InquirerSteps::boxLanguage(*this));
}

QString InquirerSteps::boxLanguage(TForm1 &f)
{
    // Returns an empty string when no entry is chosen; EnsureQuestions then does nothing.
    return f.spSkinComboBox4_L->currentData().toString();
}

void TForm1::spSkinComboBox4_LCloseUp()
{
    // No language chosen or no open database leaves everything unchanged.
    if (spSkinComboBox4_L->currentIndex() < 0 || !databaseOpen())
        return;
    {
        AdminBusy busy(*this);
        const QString language = InquirerSteps::boxLanguage(*this);
        quest::FilterQuestions(DataModule1->Inquirer1Table, language);
        EnsureQuestions(language);
    }
    // The editor follows the list: a change never writes the question shown before the
    // switch over a question of the new language.
    InquirerSteps::showCurrentQuestionInEditor(*this);
}

void TForm1::EnsureQuestions(const QString &language)
{
    // Imports only when the language has no questions at all; existing questions are never added
    // to.
    if (!databaseOpen() || language.isEmpty())
        return;
    Table *questions = DataModule1->Inquirer1Table;
    quest::FilterQuestions(questions, language);
    if (!questions->IsEmpty())
        return;
    // The definitions are read from Inquirer.ini in the program directory, together with the
    // language's own file.
    const QString definitions = plat::programDir() + QStringLiteral("/Inquirer.ini");
    qint64 tooLarge = 0;
    const QList<quest::QuestionDefinition> found =
        quest::ReadQuestionDefinitions(definitions, lang::FileOfLanguage(DataDir, language), &tooLarge);
    // tooLarge receives the file's size in bytes when it exceeds the reading limit, and the
    // refusal is logged in whole KB.
    if (tooLarge)
        WriteLog(QStringLiteral("ERROR The question definitions %1 were not read: the file is %2 KB, larger than %3 KB; "
                                "no questions were imported for %4")
                     .arg(definitions)
                     .arg(WholeKb(tooLarge))
                     .arg(plat::IniFile::kMaxFileBytes / 1024)
                     .arg(language));
    if (found.isEmpty())
        return;
    // On a failure the table is refreshed to show whatever was written, then the error is passed
    // on.
    try {
        quest::AppendQuestions(DataModule1, language, found);
    } catch (...) {
        questions->Refresh();
        throw;
    }
    questions->Refresh();
    // After a successful import the first new question becomes current.
    questions->First();
}

// ---- Question editor --------------------------------------------------------------------

namespace {

QList<QCheckBox *> meridianBoxes(TForm1 &f)
{
    QList<QCheckBox *> boxes;
    // Twelve meridian boxes, spSkinCheckRadioBox11_L to spSkinCheckRadioBox22_L. fillEditor and
    // writeQuestion pair them with kMeridianColumns by position, so the box order must follow the
    // column order.
    for (int i = 11; i <= 22; ++i)
        boxes << f.findChild<QCheckBox *>(QStringLiteral("spSkinCheckRadioBox%1_L").arg(i));
    return boxes;
}

QList<QCheckBox *> energyBoxes(TForm1 &f)
{
    QList<QCheckBox *> boxes;
    // Five energy boxes, spSkinCheckRadioBox4_L to spSkinCheckRadioBox8_L, paired with
    // kEnergyColumns by position.
    for (int i = 4; i <= 8; ++i)
        boxes << f.findChild<QCheckBox *>(QStringLiteral("spSkinCheckRadioBox%1_L").arg(i));
    return boxes;
}

// The editor as it stands.
struct EditorValues {
    QString text, comments, side, power;
    QStringList meridians, energies; // "1" / "0"
};

EditorValues readEditor(TForm1 &f, QLineEdit *question, QPlainTextEdit *memo, QCheckBox *left, QCheckBox *right,
                        QCheckBox *acute, QCheckBox *chronic)
{
    EditorValues v;
    v.text = question->text();
    v.comments = memo->toPlainText();
    // Both sides give "LP", left alone "L", right alone "P", and neither leaves side empty.
    if (left->isChecked() && right->isChecked())
        v.side = QStringLiteral("LP");
    else if (left->isChecked())
        v.side = QStringLiteral("L");
    else if (right->isChecked())
        v.side = QStringLiteral("P");
    // Acute gives "O" and chronic gives "X"; acute wins when both are ticked, a case
    // ValidateQuestion refuses.
    if (acute->isChecked())
        v.power = QStringLiteral("O");
    else if (chronic->isChecked())
        v.power = QStringLiteral("X");
    for (QCheckBox *b : meridianBoxes(f))
        v.meridians << (b->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    for (QCheckBox *b : energyBoxes(f))
        v.energies << (b->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    return v;
}

void writeQuestion(Table *t, const EditorValues &v, const QString &language)
{
    // The language is written in upper case, as storeAnswer writes it into the buffer.
    t->FieldByName(QStringLiteral("LANGUAGE")).setAsString(language.toUpper());
    t->FieldByName(QStringLiteral("TEXT")).setAsString(v.text);
    for (size_t i = 0; i < quest::kMeridianColumns.size(); ++i)
        t->FieldByName(QLatin1String(quest::kMeridianColumns[i])).setAsString(v.meridians[qsizetype(i)]);
    // An empty side or power leaves the field as the row has it, so an edited question keeps its
    // old value.
    if (!v.side.isEmpty())
        t->FieldByName(QStringLiteral("SIDE")).setAsString(v.side);
    for (size_t i = 0; i < quest::kEnergyColumns.size(); ++i)
        t->FieldByName(QLatin1String(quest::kEnergyColumns[i])).setAsString(v.energies[qsizetype(i)]);
    if (!v.power.isEmpty())
        t->FieldByName(QStringLiteral("POWER")).setAsString(v.power);
    t->FieldByName(QStringLiteral("COMMENTS")).setAsString(v.comments);
}

} // namespace

void InquirerSteps::clearEditorBoxes(TForm1 &f)
{
    // Clears only the tick boxes; the text and the memo keep their contents.
    for (QCheckBox *b : meridianBoxes(f) + energyBoxes(f))
        b->setChecked(false);
    for (QCheckBox *b : {f.spSkinCheckRadioBox1_L, f.spSkinCheckRadioBox3_L, f.spSkinCheckRadioBox9_L,
                         f.spSkinCheckRadioBox10_L})
        b->setChecked(false);
}

void InquirerSteps::clearEditor(TForm1 &f)
{
    // The memo is not cleared here.
    f.spSkinEdit2_L->clear();
    clearEditorBoxes(f);
}

void InquirerSteps::fillEditor(TForm1 &f)
{
    Table *t = DataModule1->Inquirer1Table;
    f.spSkinEdit2_L->setText(t->FieldByName(QStringLiteral("TEXT")).asString());
    f.spSkinEdit2_L->setCursorPosition(0); // a long question shows its beginning
    f.spSkinMemo1_L->setPlainText(t->FieldByName(QStringLiteral("COMMENTS")).asString());
    // spSkinCheckRadioBox1_L and spSkinCheckRadioBox3_L hold the left and right sides;
    // spSkinCheckRadioBox9_L and spSkinCheckRadioBox10_L hold acute and chronic.
    const QString side = t->FieldByName(QStringLiteral("SIDE")).asString();
    f.spSkinCheckRadioBox1_L->setChecked(quest::SideHasLeft(side));
    f.spSkinCheckRadioBox3_L->setChecked(quest::SideHasRight(side));
    const QList<QCheckBox *> meridians = meridianBoxes(f);
    for (size_t i = 0; i < quest::kMeridianColumns.size(); ++i)
        meridians[qsizetype(i)]->setChecked(t->FieldByName(QLatin1String(quest::kMeridianColumns[i])).asString() ==
                                            QLatin1String("1"));
    const QList<QCheckBox *> energies = energyBoxes(f);
    for (size_t i = 0; i < quest::kEnergyColumns.size(); ++i)
        energies[qsizetype(i)]->setChecked(t->FieldByName(QLatin1String(quest::kEnergyColumns[i])).asString() ==
                                           QLatin1String("1"));
    const QString power = t->FieldByName(QStringLiteral("POWER")).asString();
    f.spSkinCheckRadioBox9_L->setChecked(power == QLatin1String(quest::kPowerAcute));
    f.spSkinCheckRadioBox10_L->setChecked(power == QLatin1String(quest::kPowerChronic));
}

void InquirerSteps::showCurrentQuestionInEditor(TForm1 &f)
{
    if (!databaseOpen())
        return;
    // The boxes are cleared first, so fields that fillEditor does not tick are left unticked.
    clearEditorBoxes(f);
    // An empty table also clears the text and the memo, since fillEditor cannot run.
    if (DataModule1->Inquirer1Table->IsEmpty()) {
        f.spSkinEdit2_L->clear();
        f.spSkinMemo1_L->clear();
    } else {
        fillEditor(f);
    }
}

void TForm1::Inquirer1TableBeforeScroll()
{
    // Both scroll handlers act only under pcInquirerAdmin. Under the busy code or during an
    // interview the editor is left untouched.
    if (PageCode == pcInquirerAdmin)
        InquirerSteps::clearEditorBoxes(*this);
}

void TForm1::Inquirer1TableAfterScroll()
{
    if (PageCode == pcInquirerAdmin && DataModule1 && !DataModule1->Inquirer1Table->IsEmpty())
        InquirerSteps::fillEditor(*this);
}

bool TForm1::ValidateQuestion()
{
    // A valid question needs a text, at least one meridian, at least one energy and not both
    // powers; a side is not required.
    bool meridian = false, energy = false;
    for (QCheckBox *b : meridianBoxes(*this))
        meridian = meridian || b->isChecked();
    for (QCheckBox *b : energyBoxes(*this))
        energy = energy || b->isChecked();
    return !spSkinEdit2_L->text().isEmpty() && meridian && energy &&
           !(spSkinCheckRadioBox9_L->isChecked() && spSkinCheckRadioBox10_L->isChecked());
}

void InquirerSteps::saveQuestion(TForm1 &f, bool insert)
{
    // Saving needs an open database and a chosen language, which becomes the question's language.
    if (!databaseOpen() || f.spSkinComboBox4_L->currentIndex() < 0)
        return;
    if (!f.ValidateQuestion()) {
        plat::showMessage(LangText("IncorrectRecord", "Incorrect record"), &f);
        return;
    }
    Table *t = DataModule1->Inquirer1Table;
    if (!insert && t->IsEmpty())
        return; // no question to change
    // The editor as it stood when the button was pressed: the insertion's cursor move
    // neither clears nor fills it.
    const EditorValues v = readEditor(f, f.spSkinEdit2_L, f.spSkinMemo1_L, f.spSkinCheckRadioBox1_L,
                                      f.spSkinCheckRadioBox3_L, f.spSkinCheckRadioBox9_L, f.spSkinCheckRadioBox10_L);
    {
        // Only an insertion takes the busy guard: its Append moves the cursor, and the scroll
        // handlers would otherwise clear or fill the editor.
        std::optional<AdminBusy> busy;
        if (insert)
            busy.emplace(f);
        quest::InOneUnit(DataModule1, [&] {
            quest::WriteRow(t, [&] {
                if (insert) {
                    t->Append();
                    // The stored procedure supplies the new question's ID.
                    DataModule1->IBStoredProc8->ExecProc();
                    t->FieldByName(QStringLiteral("ID")).setAsInteger(
                        DataModule1->IBStoredProc8->ParamByName(QStringLiteral("ID")).asLargeInt());
                } else {
                    t->Edit();
                }
                writeQuestion(t, v, boxLanguage(f));
                t->Post();
            });
        });
        // Still inside the guard, so the refresh's scroll events do not fill the editor either.
        t->Refresh();
    }
    f.update();
    // The text and the boxes are cleared afterwards, ready for the next question.
    clearEditor(f);
}

void TForm1::spSkinButton1_LClick()
{
    InquirerSteps::saveQuestion(*this, true);
}

void TForm1::spSkinButton2_LClick()
{
    InquirerSteps::saveQuestion(*this, false);
}

void TForm1::spSkinButton3_LClick()
{
    if (!databaseOpen())
        return;
    Table *t = DataModule1->Inquirer1Table;
    if (t->IsEmpty())
        return;
    // Deletes the current question of the chosen language; the editor's text and boxes are cleared
    // afterwards.
    quest::InOneUnit(DataModule1, [&] { t->Delete(); });
    InquirerSteps::clearEditor(*this);
}
