#include "localisation/LanguageLoader.h"

#include "core/DataModule1.h"
#include "core/Form1.h"
#include "core/FormOnFirstUse.h"
#include "core/LanguageTexts.h"
#include "core/SessionLog.h"
#include "device/ColorSettingsForm.h"
#include "evaluation/ResultCharts.h"
#include "evaluation/ResultsView.h"
#include "localisation/CaptionFit.h"
#include "localisation/LanguageFile.h"
#include "localisation/LanguageKeyTable.h"
#include "localisation/LocalisationForms.h"
#include "localisation/QtTranslations.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/db/DbError.h"
#include "reports/ReportForms.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace lang {
namespace {

QString g_appliedFile;
bool g_applied = false;

// A file as it was: whether it was there, its size, its time of change.
struct FileStamp {
    bool exists = false;
    qint64 size = 0;
    QDateTime modified;

    FileStamp() = default;
    explicit FileStamp(const QString &path)
    {
        const QFileInfo fi(path);
        exists = !path.isEmpty() && fi.exists();
        if (exists) {
            size = fi.size();
            modified = fi.lastModified();
        }
    }
    bool operator==(const FileStamp &) const = default;
};

// The language chosen in the options file, with its file read.
struct ChosenLanguage {
    QString value; // [language] value
    QString path;  // its file; empty for a name that cannot be a file name
    FileStamp stamp; // the file as it was just before it was read
    std::unique_ptr<const LanguageFile> file;
};

// The language the start-up read before its windows took it (LoadChosenLanguage), kept for
// the language run that follows, so that the file is read once.
std::optional<ChosenLanguage> g_readEarly;

// Steps 3-4 of a language run: the current language from the options file and its file, read
// unless the start-up read that very file already. A name that cannot be a file name reads
// as no file.
ChosenLanguage readChosenLanguage(const plat::IniFile &options, const QString &dataDir)
{
    ChosenLanguage chosen;
    chosen.value = options.readString(QStringLiteral("language"), QStringLiteral("value"), QLatin1String(kDefaultName));
    chosen.path = IsSafeLanguageName(chosen.value) ? LanguageFilePath(dataDir, chosen.value) : QString();
    chosen.stamp = FileStamp(chosen.path);
    std::optional<ChosenLanguage> early = std::exchange(g_readEarly, std::nullopt);
    if (early && early->path == chosen.path && early->stamp == chosen.stamp)
        chosen.file = std::move(early->file);
    else
        chosen.file = std::make_unique<const LanguageFile>(chosen.path);
    return chosen;
}

// The texts of a language read: Qt's own texts in its language (Qt's English without a file
// read: read only when the language changes, never for English), and every key of the file
// as a language text. Nothing is put on a window here.
void takeTexts(const ChosenLanguage &chosen)
{
    const LanguageFile &file = *chosen.file;
    UseQtTranslations(file.exists() && !file.tooLarge() ? QtLocaleOf(chosen.value, file.displayName()) : QLocale::c());
    Lang().clear();
    for (auto it = file.texts().constBegin(); it != file.texts().constEnd(); ++it)
        Lang().set(it.key(), it.value());
}

// Controls that take the edit font: they show the user's own data.
const QHash<QString, QStringList> &editFontControls()
{
    static const QHash<QString, QStringList> rows = {
        {QStringLiteral("Form1"),
         {"spSkinEdit1", "spSkinStatusPanel1", "id",       "name",        "surname",   "birthday2", "city2",
          "crName",      "crSurname",          "spSkinDateEdit1", "spSkinComboBox1", "crHeight", "crWeight",
          "crCountry",   "crCity",             "crAdress", "crAdress2",   "crIndex",   "crWork",    "crHome",
          "crMobile",    "crEmail",            "crSkype",  "crComments",  "DBGrid1",   "birthday",  "sex",
          "height",      "weight",             "adress",   "adress2",     "city",      "index",     "country",
          "home",        "work",               "mobile",   "web",         "email",     "skype",     "Comments",
          "spSkinScrollBoxL_D5", "spSkinComboBox4", "Edit1", "Edit10",    "Edit2",     "Edit3",     "Edit4",
          "Edit5",       "Edit6",              "Edit7",    "Edit8",       "Edit9",     "RxRichEdit1", "RichEdit"}},
        {QStringLiteral("Form10"), {"HeaderRich", "FooterRich"}},
        {QStringLiteral("Form8"), {"Rich"}},
        {QStringLiteral("FormMain"), {"Strings"}},
        {QStringLiteral("RedactorForm"), {"ValueMemo"}},
    };
    return rows;
}

// Every object of a window by its name: its widgets, actions and menus, but not the other
// windows it owns (they are holders of their own).
QHash<QString, QObject *> objectsOf(QWidget *window)
{
    QHash<QString, QObject *> out;
    std::function<void(QObject *)> walk = [&](QObject *o) {
        for (QObject *c : o->children()) {
            auto *w = qobject_cast<QWidget *>(c);
            if (w && w->isWindow() && !qobject_cast<QMenu *>(w))
                continue;
            const QString n = c->objectName();
            if (!n.isEmpty() && !out.contains(n))
                out.insert(n, c);
            walk(c);
        }
    };
    out.insert(window->objectName(), window);
    walk(window);
    return out;
}

// The text a target shows now, for the kind of target.
QString currentText(QObject *o, TargetKind kind, int arg, bool isWindow)
{
    if (isWindow)
        return static_cast<QWidget *>(o)->windowTitle();
    switch (kind) {
    case TargetKind::Hint:
        if (auto *w = qobject_cast<QWidget *>(o))
            return w->toolTip();
        if (auto *a = qobject_cast<QAction *>(o))
            return a->toolTip();
        return {};
    case TargetKind::Name:
        if (auto *w = qobject_cast<QWidget *>(o))
            return w->accessibleName();
        return {};
    case TargetKind::Item:
        if (auto *c = qobject_cast<QComboBox *>(o))
            return c->itemText(arg);
        if (auto *l = qobject_cast<QListWidget *>(o))
            return l->item(arg) ? l->item(arg)->text() : QString();
        return {};
    case TargetKind::GridTitle:
        if (auto *t = qobject_cast<QTableView *>(o))
            return t->model() ? t->model()->headerData(arg, Qt::Horizontal).toString() : QString();
        return {};
    default:
        break;
    }
    if (auto *a = qobject_cast<QAction *>(o))
        return a->text();
    if (auto *m = qobject_cast<QMenu *>(o))
        return m->title();
    if (auto *l = qobject_cast<QLabel *>(o)) {
        static const QRegularExpression link(QStringLiteral("^<a href=\"[^\"]*\">(.*)</a>$"));
        const QRegularExpressionMatch m = link.match(l->text());
        return m.hasMatch() ? m.captured(1) : l->text();
    }
    if (auto *b = qobject_cast<QAbstractButton *>(o))
        return b->text();
    if (auto *g = qobject_cast<QGroupBox *>(o))
        return g->title();
    if (auto *e = qobject_cast<QLineEdit *>(o))
        return e->text();
    if (auto *c = qobject_cast<QComboBox *>(o))
        return c->isEditable() ? c->currentText() : c->placeholderText();
    if (auto *p = qobject_cast<QPlainTextEdit *>(o))
        return p->toPlainText();
    if (auto *t = qobject_cast<QTextEdit *>(o))
        return t->toPlainText();
    if (auto *w = qobject_cast<QWidget *>(o)) {
        // A tab page: the text of its tab.
        if (auto *stack = qobject_cast<QStackedWidget *>(w->parentWidget())) {
            if (auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget()))
                return tabs->tabText(tabs->indexOf(w));
        }
    }
    return o->property("text").toString();
}

// Whether a control shows a caption of its own in words: a button's text (not a tool button
// that shows only its picture, nor a sign such as "<" that stands for a picture), a group's
// title, a label's text.
bool showsCaption(const QWidget *w)
{
    auto words = [](const QString &text) { return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); }); };
    if (auto *tool = qobject_cast<const QToolButton *>(w);
        tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull())
        return false;
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        return words(b->text());
    if (auto *g = qobject_cast<const QGroupBox *>(w))
        return words(g->title());
    if (auto *l = qobject_cast<const QLabel *>(w))
        return words(l->text());
    return false;
}

// Puts text into a target; false when the target cannot take this kind of text.
bool setText(QObject *o, TargetKind kind, int arg, bool isWindow, const QString &text)
{
    if (isWindow) {
        static_cast<QWidget *>(o)->setWindowTitle(text);
        return true;
    }
    switch (kind) {
    case TargetKind::Hint:
        if (auto *w = qobject_cast<QWidget *>(o)) {
            // A control known by its hint (a picture, a button showing a picture) is named
            // by the new one; a control that shows a caption is named by its caption and
            // described by its hint (the tool tip is its accessible description); a name of
            // its own stays.
            if (w->accessibleName().isEmpty() || w->accessibleName() == w->toolTip())
                w->setAccessibleName(showsCaption(w) ? QString() : text);
            w->setToolTip(text);
            return true;
        }
        if (auto *a = qobject_cast<QAction *>(o)) {
            a->setToolTip(text);
            return true;
        }
        return false;
    case TargetKind::Name:
        if (auto *w = qobject_cast<QWidget *>(o)) {
            w->setAccessibleName(text);
            return true;
        }
        return false;
    case TargetKind::Item:
        if (auto *c = qobject_cast<QComboBox *>(o)) {
            if (arg < c->count())
                c->setItemText(arg, text);
            return true;
        }
        if (auto *l = qobject_cast<QListWidget *>(o)) {
            if (QListWidgetItem *item = l->item(arg))
                item->setText(text);
            return true;
        }
        return false;
    case TargetKind::GridTitle:
        if (auto *t = qobject_cast<QTableWidget *>(o)) {
            if (t->columnCount() > arg) {
                if (!t->horizontalHeaderItem(arg))
                    t->setHorizontalHeaderItem(arg, new QTableWidgetItem);
                t->horizontalHeaderItem(arg)->setText(text);
            }
            return true;
        }
        if (auto *t = qobject_cast<QTableView *>(o)) {
            // A grid whose data set is tied to it later takes its title then, from the same key.
            if (t->model())
                t->model()->setHeaderData(arg, Qt::Horizontal, text);
            return true;
        }
        return false;
    case TargetKind::EditText:
        if (auto *e = qobject_cast<QLineEdit *>(o)) {
            e->setText(text);
            return true;
        }
        if (auto *c = qobject_cast<QComboBox *>(o)) {
            if (c->isEditable())
                c->setEditText(text);
            else
                c->setPlaceholderText(text);
            return true;
        }
        return false;
    case TargetKind::Memo:
        if (auto *p = qobject_cast<QPlainTextEdit *>(o)) {
            p->setPlainText(text);
            return true;
        }
        if (auto *t = qobject_cast<QTextEdit *>(o)) {
            t->setPlainText(text);
            return true;
        }
        if (auto *l = qobject_cast<QLabel *>(o)) {
            l->setText(text);
            return true;
        }
        return false;
    default:
        break;
    }
    if (auto *a = qobject_cast<QAction *>(o)) {
        a->setText(text);
        return true;
    }
    if (auto *m = qobject_cast<QMenu *>(o)) {
        m->setTitle(text);
        return true;
    }
    if (auto *l = qobject_cast<QLabel *>(o)) {
        // A label that works as a link keeps its link around the new text.
        static const QRegularExpression link(QStringLiteral("^<a href=\"([^\"]*)\">.*</a>$"));
        const QRegularExpressionMatch m = link.match(l->text());
        l->setText(m.hasMatch() ? QStringLiteral("<a href=\"%1\">%2</a>").arg(m.captured(1), text.toHtmlEscaped()) : text);
        return true;
    }
    if (auto *b = qobject_cast<QAbstractButton *>(o)) {
        b->setText(text);
        return true;
    }
    if (auto *g = qobject_cast<QGroupBox *>(o)) {
        g->setTitle(text);
        return true;
    }
    if (auto *w = qobject_cast<QWidget *>(o)) {
        if (auto *stack = qobject_cast<QStackedWidget *>(w->parentWidget())) {
            if (auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget())) {
                tabs->setTabText(tabs->indexOf(w), text);
                return true;
            }
        }
    }
    return o->setProperty("text", text) || o->property("text").isValid();
}

QFont makeFont(const QString &family, int size)
{
    QFont f(family);
    f.setPointSize(EffectivePointSize(size));
    return f;
}

} // namespace

int EffectivePointSize(int size)
{
    if (size > 0)
        return size;
    const int app = QApplication::font().pointSize();
    return app > 0 ? app : 9;
}

QString AppliedLanguageFile()
{
    return g_appliedFile;
}

QWidget *HolderWindow(const QString &holder, bool make)
{
    if (holder == QLatin1String("Form1"))
        return Form1;
    FormOnFirstUseBase *accessor = FormOnFirstUseBase::find(holder);
    if (!accessor)
        return nullptr;
    return make ? accessor->window() : accessor->existingWindow();
}

QStringList ApplyHolderTexts(const QString &holder)
{
    QStringList missing;
    QWidget *window = HolderWindow(holder, false);
    if (!window)
        return missing;
    const QHash<QString, QObject *> objects = objectsOf(window);
    for (const KeyEntry &e : KeyTable()) {
        if (e.kind == TargetKind::Text || holder != QLatin1String(e.holder))
            continue;
        const QString target = QString::fromLatin1(e.target);
        QObject *o = objects.value(target);
        if (!o) {
            missing << target;
            continue;
        }
        const bool isWindow = o == window;
        // The design text of the target is its built-in text when the table gives none: keep
        // it before the first language replaces it.
        const QByteArray designKey = "q7Design" + QByteArray::number(int(e.kind)) + '_' + QByteArray::number(e.arg);
        QVariant design = o->property(designKey.constData());
        if (!design.isValid()) {
            design = currentText(o, e.kind, e.arg, isWindow);
            o->setProperty(designKey.constData(), design);
        }
        const QString english = e.english ? QString::fromUtf8(e.english) : design.toString();
        QString text = Lang().value(QString::fromLatin1(e.key), english);
        if (e.prefix)
            text.prepend(QString::fromLatin1(e.prefix));
        if (e.suffix)
            text.append(QString::fromLatin1(e.suffix));
        if (!setText(o, e.kind, e.arg, isWindow, text))
            missing << target;
        else if (e.kind == TargetKind::Caption && !isWindow)
            FitCaption(qobject_cast<QWidget *>(o));
    }
    // The scroll buttons of tab bars are Qt's own: named in Qt's words of the language.
    for (QTabBar *bar : window->findChildren<QTabBar *>()) {
        for (QToolButton *b : bar->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly)) {
            if (b->objectName() == QLatin1String("ScrollLeftButton"))
                b->setAccessibleName(QTabBar::tr("Scroll Left"));
            else if (b->objectName() == QLatin1String("ScrollRightButton"))
                b->setAccessibleName(QTabBar::tr("Scroll Right"));
        }
    }
    return missing;
}

void ApplyHolderFonts(const QString &holder)
{
    QWidget *window = HolderWindow(holder, false);
    if (!window || !Form1)
        return;
    const QStringList edits = editFontControls().value(holder);
    // Every control of the window by name (a style sheet keeps a parent's font from reaching
    // its children), the controls of the user's data with the edit font.
    auto setFontOf = [](QWidget *w, const QFont &f) {
        if (w->font() != f || !w->testAttribute(Qt::WA_SetFont))
            w->setFont(f);
    };
    std::function<void(QWidget *)> walk = [&](QWidget *w) {
        setFontOf(w, edits.contains(w->objectName()) ? Form1->EditFont : Form1->LanguageFont);
        for (QObject *c : w->children()) {
            auto *child = qobject_cast<QWidget *>(c);
            if (!child || (child->isWindow() && !qobject_cast<QMenu *>(child)))
                continue;
            walk(child);
        }
    };
    walk(window);
    // The edit font reaches the inside of a user-data control too (a grid's cells, a box's list).
    for (const QString &name : edits) {
        if (auto *w = window->findChild<QWidget *>(name)) {
            for (QWidget *inner : w->findChildren<QWidget *>())
                setFontOf(inner, Form1->EditFont);
        }
    }
}

// The steps that compose texts on the main window's pages; run again for a page made later.
static void finishMainWindowTexts(TForm1 *f)
{
    const QString left = Lang().value(QStringLiteral("left"), QStringLiteral("Left"));
    const QString right = Lang().value(QStringLiteral("right"), QStringLiteral("Right"));
    if (auto *l = f->findChild<QLabel *>(QStringLiteral("Label87")))
        l->setText(Lang().value(QStringLiteral("Time"), QStringLiteral("Time")));
    f->ShowModeDescription();
    f->NamePrintOptions();
    if (f->PageMade(TForm1::Page::Results) && f->Results)
        f->Results->chart().setFooter(Lang().value(QStringLiteral("FootStr1"), eval::DefaultFooterLine1()),
                                      Lang().value(QStringLiteral("FootStr2"), eval::DefaultFooterLine2()));
    // The treatment chart, and its two twins of the inquiry view (37 blanks that the title
    // keeps).
    for (const std::unique_ptr<eval::TreatmentChart> &chart : f->TreatmentCharts) {
        if (chart)
            chart->setSides(left, right);
    }
    if (auto *image = f->findChild<QLabel *>(QStringLiteral("ImageData"))) {
        QPixmap pm = image->pixmap();
        if (pm.isNull()) {
            pm = QPixmap(image->size().expandedTo(QSize(1, 1)));
            pm.fill(Qt::white);
        }
        QPainter p(&pm);
        p.setFont(image->font());
        const int ascent = p.fontMetrics().ascent();
        p.drawText(5, 5 + ascent, left);
        p.drawText(5, 25 + ascent, right);
        p.end();
        image->setPixmap(pm);
    }
    // Labels whose place follows the width of their new text.
    auto widget = [f](const char *n) { return f->findChild<QWidget *>(QLatin1String(n)); };
    auto textWidth = [](QWidget *w) {
        auto *l = qobject_cast<QLabel *>(w);
        return l ? l->fontMetrics().horizontalAdvance(l->text()) : w->width();
    };
    if (QWidget *l = widget("spSkinStdLabel19_L")) {
        if (QWidget *img = widget("Image17_L"))
            l->move(img->x() + img->width() - textWidth(l) - 20, l->y());
    }
    if (QWidget *l = widget("spSkinStdLabel20_L")) {
        if (QWidget *img = widget("Image18_L"))
            l->move(img->x() + 20, l->y());
    }
    static const char *heads[6][2] = {{"Label52", "CheckBox12"}, {"Label51", "CheckBox11"}, {"Label50", "Edit12"},
                                      {"Label49", "Edit31"},     {"Label48", "Edit11"},     {"Label47", "Edit1"}};
    for (const auto &h : heads) {
        QWidget *head = widget(h[0]);
        QWidget *ctl = widget(h[1]);
        if (head && ctl) {
            head->resize(std::max(head->width(), textWidth(head)), head->height());
            head->move(ctl->x() + ctl->width() / 2 - textWidth(head) / 2, head->y());
        }
    }
    // The print captions of the print page's groups stand in their groups' layouts.
}

// Texts held by the windows themselves.
static void applyHolderMembers(const QString &holder)
{
    auto text = [](const QString &key, const QString &def) { return Lang().value(key, def); };
    if (holder == QLatin1String("ColorSettingsForm")) {
        if (auto *w = qobject_cast<TColorSettingsForm *>(HolderWindow(holder, false)))
            w->ApplyLanguage(text);
    } else if (holder == QLatin1String("FormMain")) {
        if (auto *w = qobject_cast<TFormMain *>(HolderWindow(holder, false)))
            w->ShowHeaderRow();
    }
}

// Texts and fonts of a window made after the language was applied.
static void applyToNewWindow(QWidget *window)
{
    if (!g_applied)
        return;
    for (const char *h : WindowHolders()) {
        const QString holder = QString::fromLatin1(h);
        if (HolderWindow(holder, false) == window) {
            if (TakesLanguageFont(h))
                ApplyHolderFonts(holder);
            ApplyHolderTexts(holder);
            applyHolderMembers(holder);
            return;
        }
    }
}

void LoadChosenLanguage(const QString &dataDir)
{
    ChosenLanguage chosen = readChosenLanguage(plat::IniFile(dataDir + QStringLiteral("/Options.ini")), dataDir);
    takeTexts(chosen);
    g_readEarly = std::move(chosen);
}

void ConnectLanguageLoader(TForm1 *form)
{
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        FormOnFirstUseBase::OnFormCreated(applyToNewWindow);
    }
    QObject::connect(form, &TForm1::pageMade, form, [form](QWidget *) {
        if (!g_applied)
            return;
        ApplyHolderFonts(QStringLiteral("Form1"));
        ApplyHolderTexts(QStringLiteral("Form1"));
        finishMainWindowTexts(form);
        // The page's own texts again, after the table gave the captions they are made of.
        RunLanguageFollowers();
    });
}

} // namespace lang

void ApplyLanguage(TForm1 *form)
{
    using namespace lang;
    // 1. The page in use is finished as any page change finishes it, then the client page.
    form->spSkinSpeedButton1Click();
    form->SetPageButtonDown(form->findChild<QAbstractButton *>(QStringLiteral("spSkinSpeedButton1")));

    // 2-3. The edit font and the current language from the options file.
    const plat::IniFile options(form->DataDir + QStringLiteral("/Options.ini"));
    form->EditFontCharset = options.readInteger(QStringLiteral("Font"), QStringLiteral("charset"), 1);
    form->EditFont = makeFont(options.readString(QStringLiteral("Font"), QStringLiteral("name"), QStringLiteral("Arial")),
                              options.readInteger(QStringLiteral("Font"), QStringLiteral("size"), 8));

    // 4. The language file.
    const ChosenLanguage chosen = readChosenLanguage(options, form->DataDir);
    const QString &value = chosen.value;
    const LanguageFile &file = *chosen.file;
    g_appliedFile = chosen.path;
    if (file.tooLarge()) {
        const QString text = LangText("LanguageFileTooLarge", "The language file %1 is larger than %2 KB and was not read.")
                                 .arg(chosen.path)
                                 .arg(plat::IniFile::kMaxFileBytes / 1024);
        WriteLog(text);
        plat::messageBox(text);
    }
    // The texts of step 8 and Qt's own texts, not yet on the windows.
    takeTexts(chosen);

    // 5. The language font.
    form->LanguageFontCharset = file.fontCharset();
    form->LanguageFont = makeFont(file.fontName(), file.fontSize());

    // 6. The letters of the circle diagrams are fixed.
    static const char *letters[12] = {"A", "I", "E", "F", "J", "B", "D", "L", "H", "G", "K", "C"};
    for (int i = 0; i < 12; ++i)
        form->CircleLabelsL[size_t(i)] = form->CircleLabelsR[size_t(i)] = QLatin1String(letters[i]);

    // 8. The texts (taken at step 4): the table puts them on the windows made so far.
    g_applied = true;
    for (const char *h : WindowHolders()) {
        const QString holder = QString::fromLatin1(h);
        if (TakesLanguageFont(h))
            ApplyHolderFonts(holder);
        ApplyHolderTexts(holder);
        applyHolderMembers(holder);
    }
    if (DataModule1) {
        DataModule1->Both = Lang().value(QStringLiteral("Both"), QStringLiteral("both"));
        DataModule1->Power_L = Lang().value(QStringLiteral("Power_L"), QStringLiteral("power: "));
        DataModule1->Side_L = Lang().value(QStringLiteral("Side_L"), QStringLiteral("side: "));
        DataModule1->Degree_L = Lang().value(QStringLiteral("Degree_L"), QStringLiteral("degree: "));
        DataModule1->MustWriteName = Lang().value(QStringLiteral("MustWriteName"), QStringLiteral("You must write the name"));
        DataModule1->MustChoosePrinterValue =
            Lang().value(QStringLiteral("MustChoosePrinterValue"), QStringLiteral("You must choose printer value"));
    }

    // 7. The status panel shows the window's caption.
    form->RefreshCaptionPanel();

    // 9. Finishing steps.
    finishMainWindowTexts(form);
    form->CurrentLanguage = CurrentLanguageOf(value);
    form->RefreshClientGridTitles();
    form->FillMeridianPairs();
    // The data steps: a failure is logged and ends neither this run nor the start-up.
    auto guarded = [](const char *what, const std::function<void()> &step) {
        try {
            step();
        } catch (const std::exception &e) {
            WriteLog(QStringLiteral("ERROR language: %1: %2").arg(QLatin1String(what), QString::fromUtf8(e.what())));
        }
    };
    if (DataModule1) {
        guarded("client list", [] {
            if (DataModule1->ClientIBTable->Active())
                DataModule1->ClientIBTable->Refresh();
        });
        guarded("stencil filter", [form] {
            DataModule1->StencilTable->setFilter(QStringLiteral("UPPER(LANGUAGE) = ?"), {form->CurrentLanguage.toUpper()});
        });
        guarded("first client", [] {
            if (DataModule1->ClientIBTable->Active())
                DataModule1->ClientIBTable->First();
        });
    }
    // 10. The stencil editor is emptied.
    if (Form10.existing())
        Form10->LanguageApplied();
    guarded("questions", [form] { form->EnsureQuestions(form->CurrentLanguage); });
    // The texts the windows and pages compose or set in code.
    RunLanguageFollowers();
}
