// Pictures of the program's pages for the documentation. Starts the windows offscreen on a
// temporary profile, fills the working database with a few demonstration clients and tests,
// then shows each page through its own handlers and saves a picture of the main window.
//
//   build/tools/q7-screenshots [output folder, default docs/] [language, default the reference]
//
// All pictures of the main window are at its default size. With a language (the base name of a
// shipped language file, e.g. Russian) every page is pictured in that language, each file named
// with the language after a hyphen beside the reference pictures:
// build/tools/q7-screenshots docs Russian writes client-page-russian.png. Scenes already in a
// language of their own (treatment-inquiry-russian.png, on the questions of that language) are
// pictured by the reference run only.

#include "core/Application.h"
#include "core/DataModule1.h"
#include "core/Form1.h"
#include "core/Synchronization.h"
#include "core/WaitForm.h"
#include "device/ColorSettingsForm.h"
#include "device/DeviceLibrary.h"
#include "device/Form5.h"
#include "evaluation/Form6.h"
#include "reports/ReportForms.h"
#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "platform/Process.h"
#include "online/OnlineForms.h"
#include "treatment/TreatmentForms.h"
#include "tools/screenshots/OnlineScenes.h"
#include "localisation/LanguageLoader.h"
#include "localisation/LocalisationForms.h"
#include "platform/IniFile.h"
#include "zones/TemplateEditor.h"
#include "zones/ZoneForms.h"
#include "zones/ZoneTesting.h"
#include "zones/ZoneWidgets.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextEdit>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPrinter>
#include <QProcess>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <unistd.h>
#include <functional>

namespace {

void sql(const QString &text, const QVariantList &params = {})
{
    DataModule1->IBSQL1->setSql(text);
    DataModule1->IBSQL1->ExecQuery(params);
    DataModule1->IBTransaction1->CommitRetaining();
}

// Three clients; the first has three 24-point tests and one 120-point test.
void seedDemonstration()
{
    const QDate born(1971, 3, 14);
    const QList<QStringList> clients{{"Q71", "Anna", "Berger", "Graz", "+43 316 123456"},
                                     {"Q72", "Jonas", "Keller", "Linz", "+43 732 654321"},
                                     {"Q73", "Maria", "Lindqvist", "Uppsala", "+46 18 112233"}};
    for (const QStringList &c : clients)
        sql("INSERT INTO CLIENTS (CODE_CLIENT, NAME, SURNAME, BIRTHDAY, SEX, CITY, TEL3, FOTO, DATECREATE) "
            "VALUES (?, ?, ?, ?, '2', ?, ?, '0', CURRENT_DATE)",
            {c[0], c[1], c[2], born, c[3], c[4]});
    const int tests[3][24] = {
        {92, 101, 88, 97, 110, 95, 79, 84, 99, 103, 91, 86, 94, 99, 90, 95, 112, 97, 81, 86, 101, 105, 89, 88},
        {120, 115, 96, 104, 131, 99, 70, 76, 108, 112, 95, 82, 118, 111, 93, 100, 127, 101, 72, 79, 106, 109, 93, 84},
        {85, 90, 83, 92, 99, 88, 86, 90, 95, 97, 87, 89, 87, 92, 84, 94, 101, 90, 88, 91, 96, 98, 86, 90}};
    QString cols;
    QString marks;
    for (const char *c : kTestLayout) {
        cols += QStringLiteral(", ") + QLatin1String(c);
        marks += QStringLiteral(", ?");
    }
    for (int t = 0; t < 3; ++t) {
        QVariantList params{t + 1, QStringLiteral("Q71"), QDateTime(QDate(2026, 9 + t, 3 + 7 * t), QTime(10, 15))};
        for (int v : tests[t])
            params.append(v);
        sql("INSERT INTO TESTS (CODE_TEST, CODE_CLIENT, TEST_DATE" + cols + ") VALUES (?, ?, ?" + marks + ")", params);
    }
    sql("SET GENERATOR GEN_TESTS_ID TO 3");
    QString dotCols;
    QString dotMarks;
    QVariantList dotParams{1, QStringLiteral("Q71"), QDateTime(QDate(2026, 11, 20), QTime(9, 40))};
    for (int i = 1; i <= 120; ++i) {
        dotCols += QStringLiteral(", DOT%1").arg(i);
        dotMarks += QStringLiteral(", ?");
        dotParams.append(QString::number(80 + (i * 37) % 45));
    }
    sql("INSERT INTO DOTS (CODE_DOT, CODE_CLIENT, TEST_DATE" + dotCols + ") VALUES (?, ?, ?" + dotMarks + ")",
        dotParams);
    sql("SET GENERATOR GEN_DOTS_ID TO 1");
    sql("SET GENERATOR GEN_CLIENTS_ID TO 3");
    DataModule1->ClientIBTable->Refresh();
    DataModule1->ClientIBTable->First();
    DataModule1->TestsTable->Refresh();
    DataModule1->DotsTable->Refresh();
}

// A drawn portrait for the demonstration client's photo (a JPEG file image, as FOTO holds).
QByteArray demonstrationPortrait()
{
    QImage img(300, 360, QImage::Format_RGB32);
    img.fill(QColor(0xdd, 0xe6, 0xee));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x4a, 0x6d, 0x8c)); // jacket
    QPainterPath body;
    body.moveTo(40, 360);
    body.cubicTo(40, 250, 260, 250, 260, 360);
    p.drawPath(body);
    p.setBrush(QColor(0xe8, 0xc4, 0xa8)); // neck and face
    p.drawRect(128, 200, 44, 50);
    p.drawEllipse(QPointF(150, 150), 62, 76);
    p.setBrush(QColor(0x6b, 0x45, 0x2c)); // hair
    QPainterPath hair;
    hair.moveTo(86, 160);
    hair.cubicTo(70, 40, 230, 40, 214, 160);
    hair.cubicTo(205, 110, 150, 95, 120, 100);
    hair.cubicTo(95, 110, 90, 130, 86, 160);
    p.drawPath(hair);
    p.setBrush(QColor(0x33, 0x33, 0x33)); // eyes
    p.drawEllipse(QPointF(127, 150), 6, 5);
    p.drawEllipse(QPointF(173, 150), 6, 5);
    p.setPen(QPen(QColor(0xa0, 0x50, 0x50), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(128, 168, 44, 28), 200 * 16, 140 * 16); // smile
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "JPG", 90);
    return bytes;
}

// The first client's full card: address, phones, messenger, comment and photo.
void completeFirstClient()
{
    sql("UPDATE CLIENTS SET HEIGHT = '168', WEIGHT = '61', COUNTRY = 'Austria', ADRESS = 'Sporgasse 12', "
        "ADRESS2 = '2nd floor', INDEX1 = '8010', TEL1 = '+43 316 876543', TEL2 = '+43 316 234567', "
        "E_MAIL = 'anna.berger@example.org', SAIT = 'www.example.org', SKYPE = 'anna.berger', SKYPETYPE = 0, "
        "COMMENT = ?, FOTO = ? WHERE CODE_CLIENT = 'Q71'",
        {QByteArray("Comes every second Tuesday; prefers morning appointments."), demonstrationPortrait()});
    DataModule1->ClientIBTable->Refresh();
    DataModule1->ClientIBTable->First();
}

// The simulated probe touching the current point: `samples` readings of `reading`, each
// taken by one measuring tick; with lift, the probe is lifted afterwards and the pending
// move to the next point happens.
void probeTouches(int reading, int samples, bool lift)
{
    using PushReading = void (*)(int, int);
    auto push = reinterpret_cast<PushReading>(Device1Handle.resolve("q7probe_push_reading"));
    if (!push)
        return;
    push(reading, samples);
    if (lift)
        push(0, 1);
    for (int i = 0; i < samples + (lift ? 1 : 0); ++i)
        Form1->TestTimerTimer();
    if (Form1->TimerAutoNext->isActive())
        Form1->TimerAutoNextTimer();
}

// The measuring page with the probe found: points measured one after the other, the point
// after them being measured (the live chart showing its samples so far).
void measureSome(const QList<int> &readings, int current)
{
    for (int r : readings)
        probeTouches(r, 30, true);
    probeTouches(current, 21, false);
}

void setText(const char *edit, const QString &text)
{
    Form1->findChild<QLineEdit *>(QLatin1String(edit))->setText(text);
}

void showTab(const char *tab)
{
    auto *pages = Form1->findChild<QTabWidget *>(QStringLiteral("spSkinPageControl1"));
    pages->setCurrentWidget(pages->findChild<QWidget *>(QLatin1String(tab)));
}

// Answers the questions of the template editor with Yes and its picture dialog with file.
void answerEditor(const QString &file)
{
    plat::setDialogResponder([file](const plat::DialogRequest &r) {
        plat::DialogAnswer a;
        a.result = plat::MsgResult::Yes;
        a.path = r.kind == plat::DialogRequest::OpenFile ? file : QString();
        return a;
    });
}

void placePoint(zones::TemplateEditor &e, const char *name, int x, int y, const QString &prescription = QString())
{
    e.tab()->findChild<QLineEdit *>(QStringLiteral("spSkinEditDiag_D1"))->setText(QString::fromUtf8(name));
    e.ImageDiag_D2MouseDown(x, y);
    zones::ListComp *p = e.EditorPointList().back().get();
    p->Box->memo()->setPlainText(QStringLiteral("Press gently for three seconds; note the reading."));
    if (!prescription.isEmpty())
        p->Prescription = prescription;
}

// A two-page template "Hand zones" made in the template editor, saved and opened again.
zones::TemplateEditor &makeDemonstrationTemplate()
{
    Form1->Inquireradministration1Click();
    setText("spSkinPasswordEdit1_L", QStringLiteral("demo-password"));
    Form1->spSkinButton7_LClick();
    showTab("spSkinTabSheetDiag_D1");
    zones::TemplateEditor &e = Form1->TemplateEditor();
    const QString steps = QStringLiteral("!255!-1!1!60!1!0!0!-1?16777215!0!2.5!900!5!-1!-1!0?65280!-1!1!30!1!0!-1!0?%");
    answerEditor(QStringLiteral(Q7_BIN_DIR "/hands.jpg"));
    e.spSkinButtonDiag_D12Click();
    placePoint(e, "Heart", 175, 300, steps);
    placePoint(e, "Lung", 62, 240, steps);
    placePoint(e, "Head", 160, 90);
    placePoint(e, "Liver", 466, 300, steps);
    answerEditor(QStringLiteral(Q7_BIN_DIR "/hands2.jpg"));
    e.spSkinButtonDiag_D12Click();
    placePoint(e, "Spine", 157, 212, steps);
    placePoint(e, "Knee", 580, 220);
    e.tab()->findChild<QLineEdit *>(QStringLiteral("spSkinEditDiag_D2"))->setText(QStringLiteral("Hand zones"));
    e.SaveProject();
    plat::setDialogResponder([](const plat::DialogRequest &) { return plat::DialogAnswer{}; });
    auto *box = e.templateBox();
    box->setCurrentIndex(box->findText(QStringLiteral("Hand zones")));
    e.spSkinComboBoxDiag_D1Change();
    auto *tabs = Form1->findChild<QTabWidget *>(QStringLiteral("spSkinPageControl1"));
    tabs->setCurrentWidget(e.tab());
    return e;
}

// Raw readings of the simulated probe, each taken by one tick of zone testing.
void zoneProbeTouches(unsigned raw, int samples, bool lift)
{
    using Push = void (*)(uint8_t, uint8_t, unsigned, uint8_t, int);
    auto push = reinterpret_cast<Push>(Device1Handle.resolve("q7probe_push"));
    if (!push)
        return;
    push(1, 6, raw, 0, samples);
    if (lift)
        push(1, 6, 0, 0, 1);
    zones::ZoneTestingPage &z = Form1->ZoneTestingPage();
    for (int i = 0; i < samples + (lift ? 1 : 0); ++i)
        z.TestTimer2Timer();
    if (z.TimerAutoNext2->isActive())
        z.TimerAutoNext2Timer();
}

struct Scene {
    const char *file;
    std::function<void()> show;
    // The window pictured (the main window when empty), and what closes it afterwards.
    std::function<QWidget *()> window = {};
    std::function<void()> close = {};
};

// The results page of the first client (Q71), as its toolbar button shows it.
void showResultsOfFirstClient()
{
    Form1->spSkinSpeedButton1Click();
    DataModule1->ClientIBTable->First();
    Form1->findChild<QAbstractButton *>(QStringLiteral("spSkinSpeedButton3"))->click();
}

// The treatment page of the first client (Q71) on one of its tabs.
void showTreatmentTab(int tab)
{
    if (Form1->PageCode != pcTreatment) {
        Form1->spSkinSpeedButton1Click();
        DataModule1->ClientIBTable->First();
        Form1->findChild<QAbstractButton *>(QStringLiteral("spSkinSpeedButton4"))->click();
        // The marks a practitioner starts from: the "Zone Algorithm" of the three tabs, and
        // the texts of the test.
        Form1->spSkinSpeedButton28Click();
        Form1->spSkinSpeedButton25Click();
        Form1->spSkinSpeedButton30_LClick();
        Form1->StopZoneBlink();
        Form1->StopNeedleBlink();
        Form1->findChild<QTextEdit *>(QStringLiteral("RichEdit"))
            ->setHtml(QStringLiteral("<p>Warm both hands before each session.</p>"
                                     "<p align=\"center\"><b>Yellow on the marked zones, twice a day.</b></p>"));
        Form1->findChild<QTextEdit *>(QStringLiteral("RxRichEdit1"))
            ->setHtml(QStringLiteral("<p>Sleeps better; the left hand is less cold.</p>"));
    }
    Form1->findChild<QTabWidget *>(QStringLiteral("spSkinPageControl1_L"))->setCurrentIndex(tab);
}

// A questionnaire treatment of the second client (Q72) in a language, with four answers; the
// treatments are told apart by their time.
void addInquiryTreatment(const QString &language, int firstAnswer, QTime time)
{
    const QDateTime day(QDate(2026, 12, 10), time);
    sql("INSERT INTO INQUIRER_TREATMENT (ID_CLIENT, DATE_INQUIRER, LANGUAGE, ZONE, POINT, NEED) "
        "VALUES ('Q72', ?, ?, '', '', '')",
        {day, language});
    const char *answers[][3] = {{"80", "X ", "LP"}, {"60", "O ", "L "}, {"40", "X ", "P "}, {"100", "O ", "LP"}};
    for (int i = 0; i < 4; ++i)
        sql("INSERT INTO INQUIRER_CLIENT (ID, ID_CLIENT, ID_INQUIRER, DATE_INQUIRER, LANGUAGE, DEGREE, POWER, SIDE) "
            "SELECT ?, 'Q72', MIN(ID) + ?, ?, ?, ?, ?, ? FROM INQUIRER1 WHERE LANGUAGE = ?",
            {firstAnswer + i, i, day, language, QLatin1String(answers[i][0]), QLatin1String(answers[i][1]),
             QLatin1String(answers[i][2]), language});
}

// The treatment page of the second client (Q72) on its colour points from the questionnaire.
void showInquiryTreatment()
{
    Form1->spSkinSpeedButton1Click();
    DataModule1->ClientIBTable->Locate(QStringLiteral("CODE_CLIENT"), {QStringLiteral("Q72")});
    Form1->findChild<QAbstractButton *>(QStringLiteral("spSkinSpeedButton4"))->click();
    Form1->spSkinSpeedButton25Click();
    Form1->spSkinSpeedButton30_LClick();
    Form1->StopZoneBlink();
    Form1->StopNeedleBlink();
    Form1->findChild<QTabWidget *>(QStringLiteral("spSkinPageControl1_L"))->setCurrentIndex(1);
}

// The colour planner beside the treatment page: a programme of five colours, playing.
void showColourPlanner()
{
    showTreatmentTab(0);
    Form1->findChild<QTabWidget *>(QStringLiteral("PageControl1"))->setCurrentIndex(0);
    if (Form1->Tasks.TaskCount == 0) {
        const struct {
            uint32_t color;
            int seconds;
        } tasks[] = {{0x0000FF, 90}, {0x0080FF, 60}, {0x00FFFF, 120}, {0x00FF00, 150}, {0xFF0000, 180}};
        for (const auto &t : tasks) {
            Form1->PaintSwatch(t.color);
            Form1->findChild<QTimeEdit *>(QStringLiteral("DateTimePicker1"))->setTime(QTime(0, t.seconds / 60, t.seconds % 60));
            Form1->BitBtn1Click();
        }
        Form1->PaintSwatch(0x00FFFF);
        Form1->findChild<QSlider *>(QStringLiteral("trkColorFreq"))->setValue(10);
    }
    Form1->BitBtn7Click();
    for (int i = 0; i < 95; ++i)
        Form1->TASKTTimer();
}

// The open-point tab after View.
void showOpenPoint()
{
    showTreatmentTab(3);
    Form1->findChild<QDateEdit *>(QStringLiteral("DateTimePicker2"))->setDate(QDate(2026, 9, 24));
    Form1->findChild<QTimeEdit *>(QStringLiteral("spSkinTimeEdit1"))->setTime(QTime(10, 40));
    Form1->ShowOpenPoint();
    Form1->BlinkOpenPoint();
}

// The open-point tab with its Mode menu open on the submenu of the element modes: the main
// window with the two menus drawn where they open.
QLabel *openPointMenus()
{
    auto *bar = Form1->findChild<QMenuBar *>(QStringLiteral("spSkinMainMenuBar2"));
    auto *mode = Form1->findChild<QMenu *>(QStringLiteral("Mode1"));
    auto *elements = Form1->findChild<QMenu *>(QStringLiteral("Mjeng1"));
    mode->popup(bar->mapToGlobal(bar->actionGeometry(mode->menuAction()).bottomLeft()));
    mode->setActiveAction(elements->menuAction());
    QApplication::processEvents();
    if (!elements->isVisible())
        elements->popup(mode->mapToGlobal(mode->actionGeometry(elements->menuAction()).topRight()));
    QApplication::processEvents();
    QImage shot = Form1->grab().toImage();
    QPainter p(&shot);
    for (QMenu *m : {mode, elements})
        p.drawPixmap(Form1->mapFromGlobal(m->pos()), m->grab());
    p.end();
    elements->hide();
    mode->hide();
    auto *shown = new QLabel;
    shown->setPixmap(QPixmap::fromImage(shot));
    shown->resize(shot.size());
    return shown;
}

// The reminder page with three reminders, one of them running.
void showReminders()
{
    Form1->findChild<QAbstractButton *>(QStringLiteral("spSkinSpeedButton8"))->click();
    const struct {
        int row;
        const char *name, *minutes;
        bool message, sound, armed;
    } rows[] = {{1, "Tea for the waiting room", "15", true, false, false},
                {2, "Moxa on K33 of Anna Berger", "7", true, true, true},
                {3, "Call back Jonas Keller", "30", true, false, false}};
    for (const auto &r : rows) {
        Form1->findChild<QLineEdit *>(QStringLiteral("Edit%1").arg(r.row))->setText(QLatin1String(r.name));
        Form1->findChild<QLineEdit *>(QStringLiteral("Edit%1").arg(10 + 2 * r.row))->setText(QLatin1String(r.minutes));
        Form1->findChild<QCheckBox *>(QStringLiteral("CheckBox%1").arg(9 + 2 * r.row))->setChecked(r.message);
        Form1->findChild<QCheckBox *>(QStringLiteral("CheckBox%1").arg(10 + 2 * r.row))->setChecked(r.sound);
        Form1->findChild<QCheckBox *>(QStringLiteral("CheckBox%1").arg(r.row))->setChecked(r.armed);
    }
}

// The print page for the first client: a stencil of the practice chosen, options ticked.
void showPrintPage()
{
    DataModule1->ClientIBTable->First();
    sql("INSERT INTO STENCIL (STENCIL_NAME, QUEUE, PRIORITY, LANGUAGE, HEADER) VALUES (?, ?, 0, ?, ?)",
        {QStringLiteral("Short summary"), QStringLiteral("Name#Birthday#Test date#Histogram#color point(inquirer)#&"),
         Form1->CurrentLanguage.toUpper(), QByteArray("<p align=\"center\"><b>Practice Vantrel, Lindenweg 4</b></p>")});
    Form1->findChild<QAbstractButton *>(QStringLiteral("spSkinSpeedButton7"))->click();
    for (int o : {reports::poName, reports::poBirthday, reports::poTestDate, reports::poGeneralGraphics,
                  reports::poCircleDiagram, reports::poHistogram, reports::poZoneTreatment, reports::poColorTreatment})
        Form1->PrintCheckBox(o)->setChecked(true);
}

QLabel *printed = nullptr;

// The point diagram of the first client's report as it is printed: the report printed to a
// PDF file, its pages rendered by pdftoppm and set side by side.
QLabel *printedPointDiagram()
{
    auto *shown = new QLabel;
    Form1->ClearPrintItems();
    for (int o : {reports::poName, reports::poPointDiagram})
        Form1->PrintCheckBox(o)->setChecked(true);
    Form1->PrepareReportTables();
    Form10->UseStencil = false;
    Form8->show();
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("report.pdf")));
    Form8->PrintReport(printer);
    Form8->hide();
    QProcess render;
    render.start(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-png"), dir.filePath(QStringLiteral("report.pdf")),
                  dir.filePath(QStringLiteral("page"))});
    render.waitForFinished(60000);
    QList<QImage> pages;
    for (const QString &f : QDir(dir.path()).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name))
        pages.append(QImage(dir.filePath(f)));
    int width = 0, height = 0;
    for (const QImage &page : pages) {
        width += page.width() + 8;
        height = std::max(height, page.height());
    }
    QImage sheet(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    sheet.fill(QColor(0x80, 0x80, 0x80));
    QPainter p(&sheet);
    int x = 4;
    for (const QImage &page : pages) {
        p.drawImage(x, 0, page);
        x += page.width() + 8;
    }
    p.end();
    shown->setPixmap(QPixmap::fromImage(sheet));
    shown->resize(sheet.size());
    return shown;
}

// The language the options name, applied as the language editor's Accept applies it.
void ApplyLanguageNamed(const char *value)
{
    plat::IniFile(Form1->DataDir + QStringLiteral("/Options.ini"))
        .writeString(QStringLiteral("language"), QStringLiteral("value"), QLatin1String(value));
    ApplyLanguage(Form1);
}

// The language of the run, which a scene in a language of its own gives back afterwards.
QByteArray gRunLanguage("default");

void RestoreRunLanguage()
{
    ApplyLanguageNamed(gRunLanguage.constData());
}

// The main window's size as it opens: the size of every picture of it.
QSize gDefaultSize;

// The administration behind its password on one of its tabs.
void showAdministrationTab(const char *tab)
{
    if (!Form1->findChild<QWidget *>(QStringLiteral("spSkinPanel2"))->isVisible()) {
        Form1->Inquireradministration1Click();
        setText("spSkinPasswordEdit1_L", QStringLiteral("demo-password"));
        Form1->spSkinButton7_LClick();
    }
    showTab(tab);
}

QWidget *question = nullptr;

// The question the program asks before the first client's card is deleted, as it shows it
// (Qt's buttons in the language of the run); answered No.
QWidget *deleteCardQuestion()
{
    Form1->spSkinSpeedButton1Click();
    DataModule1->ClientIBTable->First();
    static plat::DialogRequest asked;
    plat::setDialogResponder([](const plat::DialogRequest &r) {
        asked = r;
        plat::DialogAnswer a;
        a.result = plat::MsgResult::No;
        return a;
    });
    Form1->DeleteClientCard();
    plat::setDialogResponder([](const plat::DialogRequest &) { return plat::DialogAnswer{}; });
    QWidget *box = plat::makeMessageBox(asked, Form1).release();
    box->show();
    return box;
}

QLabel *waitBoxOverClientPage(const std::function<void()> &show);

// The "Please wait..." box of the start-up over the client page, telling how far the first
// comparison with a shared client database of 100,000 clients is: the main window with the box
// drawn where it stands.
QLabel *waitingWithProgress()
{
    return waitBoxOverClientPage([] {
        WaitForm->ShowWaiting(Form1);
        ShowSynchronisationProgress(40000, 100000);
    });
}

// The same box while the start-up waits for the shared client database, which another desk's
// synchronisation has in use: for how long so far, and the button that goes on without it.
QLabel *waitingForSharedBase()
{
    return waitBoxOverClientPage([] { WaitForm->ShowSharedBaseInUse(Form1, 12000); });
}

QLabel *waitBoxOverClientPage(const std::function<void()> &show)
{
    Form1->spSkinSpeedButton1Click();
    show();
    QApplication::processEvents();
    QImage shot = Form1->grab().toImage();
    QPainter p(&shot);
    p.drawPixmap(Form1->mapFromGlobal(WaitForm->pos()), WaitForm->grab());
    p.end();
    WaitForm->close();
    auto *shown = new QLabel;
    shown->setPixmap(QPixmap::fromImage(shot));
    shown->resize(shot.size());
    return shown;
}

// Each page as a practitioner reaches it.
QList<Scene> scenes()
{
    return {
        {"client-page.png",
         [] {
             completeFirstClient();
             Form1->spSkinSpeedButton1Click();
         }},
        // The status bar's notice of a card given a new code by the synchronisation.
        {"client-page-code-given.png",
         [] {
             Form1->spSkinSpeedButton1Click();
             Form1->ShowSharedBaseNotice(CodeGivenCaption(),
                                         CodeGivenNotice(QStringLiteral("Q71"), QStringLiteral("Mia Berger"), QStringLiteral("Q75")));
         },
         {},
         [] { Form1->ShowSharedBaseNotice({}, {}); }},
        {"wait-progress.png", [] { printed = waitingWithProgress(); }, [] { return static_cast<QWidget *>(printed); },
         [] { delete printed; }},
        {"wait-shared-in-use.png", [] { printed = waitingForSharedBase(); }, [] { return static_cast<QWidget *>(printed); },
         [] { delete printed; }},
        // The editor stays open until the next scene's page switch abandons it.
        {"client-card-editor.png",
         [] {
             Form1->spSkinSpeedButton1Click();
             Form1->EditClientCard();
         }},
        {"message-box.png", [] { question = deleteCardQuestion(); }, [] { return question; },
         [] {
             delete question;
             question = nullptr;
         }},
        {"results-bars-by-side.png", [] { showResultsOfFirstClient(); }},
        {"results-bars-by-meridian.png", [] { Form1->Graphic2Click(); }},
        {"results-comparison.png",
         [] {
             Form1->Graphic3Click();
             auto *list = Form1->findChild<QListWidget *>(QStringLiteral("CheckListBox1"));
             for (int j = 0; j < list->count(); ++j)
                 list->item(j)->setCheckState(Qt::Checked);
         }},
        {"results-pairs.png", [] { Form1->Graphic4Click(); }},
        {"results-circle.png", [] { Form1->Graphic5Click(); }},
        {"results-120.png", [] { Form1->Graphic6Click(); }},
        {"symptoms.png",
         [] {
             Form1->Graphic1Click();
             Form1->ConnectSymptomsTable();
             Form6->show();
         },
         [] { return static_cast<QWidget *>(Form6); }, [] { Form6->hide(); }},
        {"treatment-zones.png", [] { showTreatmentTab(0); }},
        {"treatment-color-points.png", [] { showTreatmentTab(1); }},
        {"treatment-needles.png", [] { showTreatmentTab(2); }},
        {"treatment-results.png", [] { showTreatmentTab(4); }},
        {"treatment-planner.png", [] { showColourPlanner(); }, {}, [] { Form1->BitBtn8Click(); }},
        {"treatment-palette.png",
         [] {
             showTreatmentTab(1);
             Form1->findChild<QTabWidget *>(QStringLiteral("PageControl1"))->setCurrentIndex(1);
             Form1->findChild<QSlider *>(QStringLiteral("TrackBar1"))->setValue(30);
             Form1->findChild<QSlider *>(QStringLiteral("TrackBar2"))->setValue(160);
             Form1->findChild<QSlider *>(QStringLiteral("TrackBar3"))->setValue(40);
             Form1->Timer2Timer();
         },
         {}, [] { Form1->findChild<QTabWidget *>(QStringLiteral("PageControl1"))->setCurrentIndex(0); }},
        {"colour-table.png",
         [] {
             showTreatmentTab(0);
             Form1->Image6MouseUp(Qt::LeftButton);
             FormCTab->Image1MouseMove(QPoint(17 * 3 + 8, 17 * 0 + 8));
         },
         [] { return static_cast<QWidget *>(FormCTab.get()); }, [] { FormCTab->hide(); }},
        {"treatment-open-point.png", [] { showOpenPoint(); }},
        {"treatment-open-point-menu.png", [] { printed = openPointMenus(); },
         [] { return static_cast<QWidget *>(printed); }, [] { delete printed; }},
        {"reminders.png", [] { showReminders(); }},
        // The print page of the first client with a stencil of the practice, the stencil editor
        // and the composed report.
        {"print-page.png", [] { showPrintPage(); }},
        {"stencil-editor.png", [] { Form10->show(); }, [] { return static_cast<QWidget *>(Form10.get()); },
         [] { Form10->hide(); }},
        {"report-window.png",
         [] {
             Form1->PrepareReportTables();
             Form10->UseStencil = false;
             Form8->resize(860, 900);
             Form8->show();
         },
         [] { return static_cast<QWidget *>(Form8.get()); }, [] { Form8->hide(); }},
        // The point diagram of a printed report, rendered from the PDF file.
        {"report-point-diagram.png", [] { printed = printedPointDiagram(); }, [] { return static_cast<QWidget *>(printed); },
         [] { delete printed; }},
        // The first opening of the administration asks for a new password, twice; then its
        // tabs in their order.
        {"administration-password.png",
         [] {
             Form1->Inquireradministration1Click();
             setText("spSkinPasswordEdit1_L", QStringLiteral("demo-password"));
             setText("RepeatPasswordEdit1", QStringLiteral("demo-password"));
         }},
        {"administration.png",
         [] {
             Form1->spSkinButton7_LClick();
             showAdministrationTab("spSkinTabSheet6");
             DataModule1->Inquirer1Table->setRecNo(3);
         }},
        {"administration-diagnostics.png", [] { showAdministrationTab("spSkinTabSheetDiag_D1"); }},
        {"administration-change-password.png", [] { showAdministrationTab("spSkinTabSheet8"); }},
        {"maintenance.png", [] { showAdministrationTab("spSkinTabSheet7"); }},
        // The same in Russian, on the questions of that language.
        {"administration-russian.png",
         [] {
             ApplyLanguageNamed("Russian");
             showAdministrationTab("spSkinTabSheet6");
             auto *languages = Form1->findChild<QComboBox *>(QStringLiteral("spSkinComboBox4_L"));
             languages->setCurrentIndex(languages->findText(QStringLiteral("Russian")));
             Form1->spSkinComboBox4_LCloseUp();
             DataModule1->Inquirer1Table->setRecNo(3);
         }},
        {"administration-change-password-russian.png", [] { showAdministrationTab("spSkinTabSheet8"); }, {},
         [] { RestoreRunLanguage(); }},
        // The interview of the first client on its third question (whose power is preset),
        // the first two answered.
        {"interview.png",
         [] {
             Form1->spSkinSpeedButton1Click();
             DataModule1->ClientIBTable->First();
             Form1->findChild<QAbstractButton *>(QStringLiteral("spSkinSpeedButton5"))->click();
             Form1->Image7_LClick();
             Form1->spSkinStdLabel18_LClick();
             Form1->Image17_LClick();
             Form1->spSkinButton5_LClick();
             Form1->Image6_LClick();
             Form1->spSkinStdLabel27_LClick();
             Form1->Image17_LClick();
             Form1->Image18_LClick();
             Form1->spSkinButton5_LClick();
             Form1->Image6_LClick();
             Form1->Image18_LClick();
         }},
        // The treatment page of the second client, who has no test but a questionnaire
        // treatment: the history of its answers and the colour points they give, in English and
        // in Russian.
        {"treatment-inquiry.png",
         [] {
             addInquiryTreatment(QStringLiteral("ENGLISH"), 900, QTime(17, 30));
             showInquiryTreatment();
         }},
        {"treatment-inquiry-russian.png",
         [] {
             ApplyLanguageNamed("Russian");
             addInquiryTreatment(QStringLiteral("RUSSIAN"), 910, QTime(18, 15));
             showInquiryTreatment();
         },
         {}, [] { RestoreRunLanguage(); }},
        {"template-editor.png",
         [] {
             zones::TemplateEditor &e = makeDemonstrationTemplate();
             e.ShapeCol_D5MouseDown(e.EditorPointList().front().get());
         }},
        {"prescription.png",
         [] {
             zones::TemplateEditor &e = Form1->TemplateEditor();
             e.ShapeCol_D5MouseDown(e.EditorPointList().front().get());
             FormDiag_D1->setHost(&e);
             FormDiag_D1->show();
             FormDiag_D1->FormShow();
         },
         [] { return static_cast<QWidget *>(FormDiag_D1); }, [] { FormDiag_D1->close(); }},
        {"signal-choice.png", [] { FormDiag_D2->show(); }, [] { return static_cast<QWidget *>(FormDiag_D2); },
         [] { FormDiag_D2->hide(); }},
        {"zone-testing.png",
         [] {
             Form5->Timer1->setInterval(0); // the device notice closes at once
             Form1->USB_FINDTimer();
             DataModule1->ClientIBTable->First();
             Form1->GoToNewDiagClick();
             zoneProbeTouches(72, 25, true);
             zoneProbeTouches(95, 30, true);
             zoneProbeTouches(40, 14, true); // on to Liver, whose steps are shown
         }},
        // The same test in the second shipped language (the step of 900 seconds written whole).
        {"zone-testing-russian.png",
         [] {
             ApplyLanguageNamed("Russian");
             Form1->GoToNewDiagClick();
             zoneProbeTouches(72, 25, true);
             zoneProbeTouches(95, 30, true);
             zoneProbeTouches(40, 14, true); // on to Liver, whose steps are shown
         },
         {}, [] { RestoreRunLanguage(); }},
        // The online services, with a loopback server in place of the maker's.
        {"proxy-settings.png",
         [] {
             StartDemoWebServer(Form1->DataDir);
             Form1->Proxysettings1Click();
             ProxySettings demo;
             demo.use = true;
             demo.server = QStringLiteral("proxy.practice.example");
             demo.port = 3128;
             demo.login = QStringLiteral("reception");
             demo.password = QStringLiteral("demonstration");
             UpdateForm->ShowSettings(demo, true);
         },
         [] { return static_cast<QWidget *>(UpdateForm); },
         [] {
             UpdateForm->hide();
             UpdateForm->ShowSettings(ProxySettings{}, true);
         }},
        {"online-graph.png",
         [] {
             showResultsOfFirstClient();
             Form9->show();
             WaitForPages(2500);
         },
         [] { return static_cast<QWidget *>(Form9); }, [] { Form9->hide(); }},
        {"help.png",
         [] {
             HelpForm->show();
             WaitForPages(1500);
         },
         [] { return static_cast<QWidget *>(HelpForm); }, [] { HelpForm->hide(); }},
        // The user's page, for the device code the window posts.
        {"my-page.png",
         [] {
             MyPage->PostedCode = QStringLiteral("Q7-2417-0093");
             MyPage->show();
             WaitForPages(2500);
         },
         [] { return static_cast<QWidget *>(MyPage); }, [] { MyPage->hide(); }},
        {"forum-agreement.png", [] { fmAgreement->show(); }, [] { return static_cast<QWidget *>(fmAgreement); },
         [] { fmAgreement->hide(); }},
        {"send-message.png", [] { fmSendMessage->show(); }, [] { return static_cast<QWidget *>(fmSendMessage); },
         [] { fmSendMessage->hide(); }},
        {"internet-panel.png",
         [] {
             // graphs.txt in the start folder, its dates in the short format of the locale.
             QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
             QFile list(QDir::current().filePath(QStringLiteral("graphs.txt")));
             if (list.open(QIODevice::WriteOnly))
                 list.write("Anna_B 21.04.2026 3 colour\nJonas_K 02.05.2026 1 needles\nMaria_L 14.05.2026 2 zones\n");
             list.close();
             AcceptModalDialogs([] { Form1->Internetpanel1Click(); });
             list.remove();
             QLocale::setDefault(QLocale::system());
             Form1->Button1Click();
             WaitForPages(1500);
         }},
        // The client and results pages in the second shipped language, then the language editor.
        {"client-page-russian.png", [] { ApplyLanguageNamed("Russian"); }},
        // The colour settings, made on first use in the language then in force.
        {"colour-settings-russian.png", [] { ColorSettingsForm->show(); },
         [] { return static_cast<QWidget *>(ColorSettingsForm.get()); }, [] { ColorSettingsForm->reject(); }},
        {"results-russian.png", [] { showResultsOfFirstClient(); }, {}, [] { RestoreRunLanguage(); }},
        {"colour-settings.png", [] { ColorSettingsForm->show(); },
         [] { return static_cast<QWidget *>(ColorSettingsForm.get()); }, [] { ColorSettingsForm->reject(); }},
        {"language-editor.png", [] { FormMain->show(); }, [] { return static_cast<QWidget *>(FormMain); },
         [] { FormMain->hide(); }},
        {"language-download.png",
         [] {
             FormMain->FetchDownloadList();
             FormSelect->List->setCurrentRow(1);
             FormSelect->show();
         },
         [] { return static_cast<QWidget *>(FormSelect); }, [] { FormSelect->hide(); }},
        // Last: a test left in the measuring grids would be saved by the next page switch.
        {"measuring-24.png",
         [] {
             Form5->Timer1->setInterval(0); // the device notice closes at once
             Form1->USB_FINDTimer();
             Form1->findChild<QAbstractButton *>(QStringLiteral("spSkinSpeedButton9"))->click();
             measureSome({62, 71, 55, 84, 48, 66, 59, 77, 92, 51}, 73);
         }},
        // The test of measuring-24.png measured to its end: saved, the results page shows it.
        {"results-after-measuring.png",
         [] {
             probeTouches(73, 9, true);
             for (int r : {69, 74, 58, 81, 63, 70, 88, 57, 66, 79, 61, 72, 68})
                 probeTouches(r, 30, true);
         }},
        {"measuring-120.png",
         [] {
             Form1->findChild<QAbstractButton *>(QStringLiteral("spSkinSpeedButton9"))->click();
             Form1->findChild<QAbstractButton *>(QStringLiteral("spSkinSpeedButton20"))->click();
             measureSome({58, 64, 71, 69, 80, 44, 52, 61}, 66);
         }},
    };
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (::getuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1"); // the web pages' engine, run as root
    QTemporaryDir profile;
    const QString startDir = QDir::currentPath();
    QDir::setCurrent(profile.path()); // graphs.txt of the internet panel
    qputenv("USERPROFILE", QFile::encodeName(profile.path()));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Q7"));
    plat::setProgramDir(QStringLiteral(Q7_BIN_DIR));
    plat::setDialogResponder([](const plat::DialogRequest &) { return plat::DialogAnswer{}; });
    plat::setShellHook([](const plat::ShellRequest &) { return true; });
    // A relative output folder is taken from the folder the tool was started in.
    const QString out = QDir(startDir).absoluteFilePath(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(Q7_SOURCE_DIR "/docs"));
    const QByteArray language = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    QDir().mkpath(out);

    CreateApplicationForms();
    gDefaultSize = Form1->size().expandedTo(Form1->minimumSize());
    Form1->resize(gDefaultSize);
    Form1->show();
    QApplication::processEvents();
    seedDemonstration();
    if (!language.isEmpty()) {
        gRunLanguage = language;
        ApplyLanguageNamed(language.constData());
    }
    const QString suffix = language.isEmpty() ? QString() : u'-' + QString::fromLocal8Bit(language).toLower();
    const QList<Scene> all = scenes();
    QStringList ownLanguage; // the pictures scenes of their own give in the language of the run
    for (const Scene &s : all)
        if (!suffix.isEmpty() && QLatin1String(s.file).endsWith(suffix + QStringLiteral(".png")))
            ownLanguage << QLatin1String(s.file);
    int failures = 0;
    for (const Scene &s : all) {
        s.show();
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        const QString name = QLatin1String(s.file).chopped(4) + suffix + QStringLiteral(".png");
        // Every scene is shown, in order, for the state the next ones build on; a picture a
        // scene of its own gives (or gave, in the reference run) is not written over.
        const bool own = !suffix.isEmpty() && (ownLanguage.contains(QLatin1String(s.file)) || ownLanguage.contains(name));
        const QString file = out + u'/' + name;
        QWidget *window = s.window ? s.window() : Form1;
        const bool saved = own || window->grab().save(file);
        if (s.close)
            s.close();
        if (own)
            continue;
        if (!saved) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            ++failures;
        } else {
            std::printf("%s\n", qPrintable(file));
        }
    }
    DestroyApplicationForms(); // closes the database before the profile folder goes
    QDir::setCurrent(startDir);
    return failures == 0 ? 0 : 1;
}
