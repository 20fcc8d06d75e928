// The main window's frame: menus, toolbar, status bar clock, skins, and the re-stacking of the
// client page's group boxes.

#include "core/Form1.h"

#include "core/FileWrites.h"
#include "core/Form2.h"
#include "core/SessionLog.h"
#include "core/SmallFiles.h"
#include "core/ToolbarIcons.h"
#include "device/MeasuringPageView.h"
#include "online/OnlineForms.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Folders.h"

#include <QApplication>
#include <QEvent>
#include <QFile>

// Connects the clock timer, the menu entries and the toolbar buttons to their handlers, gives the
// toolbar its pictures, and sends the resize events of the first two group boxes to eventFilter
// below.
void TForm1::connectFrame()
{
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);

    connect(N3, &QAction::triggered, this, &TForm1::N3Click);
    connect(N5, &QAction::triggered, this, &TForm1::N5Click);
    connect(N7, &QAction::triggered, this, &TForm1::N7Click);
    connect(N8, &QAction::triggered, this, &TForm1::N8Click);
    connect(U1, &QAction::triggered, this, &TForm1::U1Click);
    connect(Update1, &QAction::triggered, this, &TForm1::Update1Click);
    connect(Loadlanguages1, &QAction::triggered, this, &TForm1::Loadlanguages1Click);
    connect(Inquireradministration1, &QAction::triggered, this, &TForm1::Inquireradministration1Click);
    connect(Colorsettings1, &QAction::triggered, this, &TForm1::Colorsettings1Click);
    connect(Editlanguage1, &QAction::triggered, this, &TForm1::Editlanguage1Click);
    connect(Proxysettings1, &QAction::triggered, this, &TForm1::Proxysettings1Click);
    connect(Correct1, &QAction::triggered, this, &TForm1::Correct1Click);
    connect(Manual1, &QAction::triggered, this, &TForm1::Manual1Click);
    connect(SendMessage1, &QAction::triggered, this, &TForm1::SendMessage1Click);
    connect(Internetpanel1, &QAction::triggered, this, &TForm1::Internetpanel1Click);
    // The hidden "Online graphs" menu runs its own action before the entry chosen in it.
    Onlinegraphs1->menuAction()->setVisible(false);
    connect(Onlinegraphs1->menuAction(), &QAction::triggered, this, &TForm1::Onlinegraphs1Click);

    connect(spSkinSpeedButton1, &QAbstractButton::clicked, this, &TForm1::spSkinSpeedButton1Click);
    connect(spSkinSpeedButton9, &QAbstractButton::clicked, this, &TForm1::spSkinSpeedButton9Click);
    connect(spSkinSpeedButton3, &QAbstractButton::clicked, this, &TForm1::spSkinSpeedButton3Click);
    connect(spSkinSpeedButton15, &QAbstractButton::clicked, this, &TForm1::spSkinSpeedButton15Click);
    connect(spSkinSpeedButton4, &QAbstractButton::clicked, this, &TForm1::spSkinSpeedButton4Click);
    connect(spSkinSpeedButton5, &QAbstractButton::clicked, this, &TForm1::spSkinSpeedButton5Click);
    connect(spSkinSpeedButton7, &QAbstractButton::clicked, this, &TForm1::spSkinSpeedButton7Click);
    connect(spSkinSpeedButton8, &QAbstractButton::clicked, this, &TForm1::spSkinSpeedButton8Click);
    connect(spSkinSpeedButton2, &QAbstractButton::clicked, this, &TForm1::spSkinSpeedButton2Click);
    connect(spSkinSpeedButton30, &QAbstractButton::clicked, this, &TForm1::spSkinSpeedButton30Click);

    // Toolbar pictures; the caption under each is also its tool tip, and screen readers
    // read it as the button's name (it follows the language).
    for (QAbstractButton *b : findChildren<QAbstractButton *>()) {
        // findChildren searches all descendants, so this test keeps only the buttons placed
        // directly on the toolbar's scroll panel. Buttons nested deeper get no toolbar picture.
        if (b->parent() == spSkinScrollPanel1) {
            b->setIcon(ToolbarIcon(b->objectName()));
            if (!b->text().isEmpty())
                b->setToolTip(b->text());
        }
    }

    // Box 3 is not watched because the resize handlers only move the boxes below the one that
    // changed, and nothing here sits below box 3.
    spSkinGroupBox1->installEventFilter(this);
    spSkinGroupBox2->installEventFilter(this);
}

// Dispatches Resize events by the object they came from. It never consumes an event: every event
// still goes on to the base filter, so the watched widget handles its resize as usual.
bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == spSkinGroupBox1)
            spSkinGroupBox1Resize();
        else if (watched == spSkinGroupBox2)
            spSkinGroupBox2Resize();
        else if (watched == Shape1) {
            // The hand pictures are laid out for the new size first. The current measuring point
            // is then shown again against the pictures' new places.
            LayoutHandPictures(*this);
            Measuring.ShowCurrentPoint();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::spSkinGroupBox1Resize()
{
    // geometry().bottom() is y + height - 1, so +1 gives the first free row and +10 adds a
    // 10-pixel gap. For example, box 1 at y 20 with height 100 has bottom 119, so box 2 goes to y
    // 130. move() sends no Resize event, so box 2's own handler does not run; that is why box 3 is
    // placed here as well.
    spSkinGroupBox2->move(spSkinGroupBox2->x(), spSkinGroupBox1->geometry().bottom() + 1 + 10);
    spSkinGroupBox3->move(spSkinGroupBox3->x(), spSkinGroupBox2->geometry().bottom() + 1 + 10);
}

// Box 2 growing or shrinking moves only box 3, with the same 10-pixel gap.
void TForm1::spSkinGroupBox2Resize()
{
    spSkinGroupBox3->move(spSkinGroupBox3->x(), spSkinGroupBox2->geometry().bottom() + 1 + 10);
}

void TForm1::Timer1Timer()
{
    // Each tick writes the current time as day.month.year with a 24-hour clock.
    spSkinStatusPanel4->setText(plat::Clock::now().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
}

void TForm1::ShowSharedBaseStatus(const LanguageText &problem)
{
    // An empty problem clears the red "not reached" state on the next refresh.
    SharedBaseProblem = problem;
    RefreshCaptionPanel();
}

void TForm1::ShowSharedBaseNotice(const LanguageText &caption, const LanguageText &notice)
{
    SharedBaseNoticeCaption = caption;
    SharedBaseNotice = notice;
    RefreshCaptionPanel();
}

// There are three states. A problem always wins, shown in red with its detail in the tool tip.
// With no problem, a notice shows its caption. With neither, the panel shows the window title and
// has no tool tip.
void TForm1::RefreshCaptionPanel()
{
    if (SharedBaseProblem.isEmpty() && !SharedBaseNotice.isEmpty()) {
        spSkinStatusPanel2->setText(SharedBaseNoticeCaption.text());
        spSkinStatusPanel2->setStyleSheet(QString());
        spSkinStatusPanel2->setToolTip(SharedBaseNotice.text());
    } else if (SharedBaseProblem.isEmpty()) {
        spSkinStatusPanel2->setText(windowTitle());
        spSkinStatusPanel2->setStyleSheet(QString());
        spSkinStatusPanel2->setToolTip(QString());
    } else {
        spSkinStatusPanel2->setText(LangText("SharedBaseNotReached", "Shared client database not reached"));
        spSkinStatusPanel2->setStyleSheet(QStringLiteral("color: #b00000;"));
        spSkinStatusPanel2->setToolTip(SharedBaseProblem.text());
    }
    // This runs after every branch, so screen readers always get the same detail as the tool tip.
    spSkinStatusPanel2->setAccessibleDescription(spSkinStatusPanel2->toolTip());
}

void TForm1::N3Click()
{
    // close() sends the window its close event, so the window's own closing work runs here too.
    close();
}

// Applies the whole file as the style sheet of the entire application. If the file cannot be
// opened or read, the failure is logged, the current sheet stays, and the result is false. Once
// the bytes are read, the result is true whatever they contain.
bool TForm1::LoadSkin(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        WriteLog(QStringLiteral("Skin not loaded: ") + path);
        return false;
    }
    const QByteArray sheet = f.readAll();
    // readAll can return partial data when a read fails. Checking error() keeps a cut-off sheet
    // from being applied.
    if (f.error() != QFileDevice::NoError) {
        WriteLog(QStringLiteral("Skin not loaded: ") + path);
        return false;
    }
    // The sheet is decoded as UTF-8.
    qApp->setStyleSheet(QString::fromUtf8(sheet));
    return true;
}

void TForm1::N5Click()
{
    // The dialog opens in the skins folder beside the program and offers .qss files.
    const QString file = plat::openFileDialog(OpenFileTitle(), LangText("SkinFiles", "Skin Files") + QStringLiteral("|*.qss"),
                                              plat::programDir() + QStringLiteral("/skins"), this);
    if (file.isEmpty())
        return;
    if (!LoadSkin(file)) {
        plat::showMessage(LangText("SkinNotRead", "The skin file %1 cannot be read.").arg(file), this);
        return;
    }
    // SkinPath changes and Skin.dat is written only after the skin has loaded. If that write
    // fails, the user is told, but the skin stays applied for this session.
    SkinPath = file;
    if (QString why; !WriteSkinDat(DataDir + QStringLiteral("/Skin.dat"), SkinPath, &why))
        SayFileNotWritten(DataDir + QStringLiteral("/Skin.dat"), why, this);
}

void TForm1::N7Click()
{
    if (HelpForm)
        HelpForm->exec();
}

void TForm1::N8Click()
{
    if (Form2)
        Form2->exec();
}
