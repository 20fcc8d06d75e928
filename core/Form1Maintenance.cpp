// The handlers of the "Database maintenance" tab (spSkinTabSheet7) of the questionnaire
// administration. The work itself is in core/DatabaseMaintenance.cpp.

#include "core/Form1.h"

#include "core/DataModule1.h"
#include "core/DatabaseMaintenance.h"
#include "core/FileWrites.h"
#include "core/LanguageTexts.h"
#include "core/SessionLog.h"
#include "core/Synchronization.h"
#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>

#include <functional>

namespace {

// Hands the events of one object to a function (true: consumed).
class EventHook : public QObject {
public:
    // The hook is the watched object's child, so it is deleted along with that object. This is why
    // the bare `new` calls in connectMaintenance need no owner.
    EventHook(QObject *watched, std::function<bool(QEvent *)> handler) : QObject(watched), handler_(std::move(handler))
    {
        watched->installEventFilter(this);
    }
    // Each hook watches one object, so the handler is not told which one. Returning true swallows
    // the event.
    bool eventFilter(QObject *, QEvent *event) override { return handler_(event); }

private:
    std::function<bool(QEvent *)> handler_;
};

// Pushes the wait cursor while an instance is alive and pops it on destruction, even when an
// exception leaves the scope. Copying is disabled, so one push is never popped twice.
class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

QString doneText()
{
    return LangText("MaintenanceDone", "Done.");
}

} // namespace

// Wires the tab's buttons and radios to their handlers. Event hooks catch the tab sheet being
// shown and typed keys on the "normalize generators" option.
void TForm1::connectMaintenance()
{
    // The database of a previous version stood beside its program.
    edOldBasePath->setText(plat::programDir() + QStringLiteral("/BASE.fdb"));

    connect(btnRefineGens, &QPushButton::clicked, this, [this] { btnRefineGensClick(); });
    connect(btnImportData, &QPushButton::clicked, this, [this] { btnImportDataClick(); });
    connect(btnSelectBase, &QPushButton::clicked, this, [this] { btnSelectBaseClick(); });
    connect(btnDelBase, &QPushButton::clicked, this, [this] { btnDelBaseClick(); });
    connect(btnNewSharedBase, &QPushButton::clicked, this, [this] { btnNewSharedBaseClick(); });
    connect(rbLocalProtocol, &QRadioButton::clicked, this, [this] { rbLocalProtocolClick(); });
    connect(rbNetProtocol, &QRadioButton::clicked, this, [this] { rbNetProtocolClick(); });
    // Returns false, so the tab sheet still gets its Show event after its protocol radio has been
    // set.
    new EventHook(spSkinTabSheet7, [this](QEvent *e) {
        if (e->type() == QEvent::Show)
            spSkinTabSheet7Show();
        return false;
    });
    // Any printable key, Space included, toggles the option and is consumed. For example, pressing
    // "x" with the option checked unchecks it. Keys with no text, or with a non-printable first
    // character, go through untouched.
    new EventHook(rbNormGens, [this](QEvent *e) {
        if (e->type() != QEvent::KeyPress)
            return false;
        const QString text = static_cast<QKeyEvent *>(e)->text();
        if (text.isEmpty() || !text.at(0).isPrint())
            return false; // focus keys and the like keep their meaning
        QChar key = text.at(0);
        rbNormGensKeyPress(key);
        return true;
    });
}

// On a database error the failure is logged and the session log is opened, and no "Done" message
// follows.
void TForm1::btnRefineGensClick()
{
    try {
        RefineGenerators();
    } catch (const plat::db::Error &e) {
        WriteLog(QStringLiteral("ERROR ") + e.message());
        OpenSessionLog();
        return;
    }
    plat::showMessage(doneText(), this);
}

// Imports the database at the path in the edit field, passing the state of rbImPass. A refused or
// cancelled import ends silently. Otherwise generators may be refined when that option is checked,
// "Done" is shown, and the session log opens if the import counted any errors.
void TForm1::btnImportDataClick()
{
    PreviousBaseImport importer;
    const PreviousBaseImport::Result result = importer.ImportPreviousBase(edOldBasePath->text(), rbImPass->isChecked());
    if (result == PreviousBaseImport::Refused || result == PreviousBaseImport::Cancelled)
        return;
    if (rbNormGens->isChecked()) {
        WaitCursor wait;
        btnRefineGensClick();
    }
    plat::showMessage(doneText(), this);
    if (importer.Errors > 0)
        OpenSessionLog();
}

void TForm1::btnSelectBaseClick()
{
    const QString path = plat::openFileDialog(OpenFileTitle(), AllFilesFilter(),
                                              edOldBasePath->text(), this);
    // An empty result (cancelled dialog) or a path that is not an existing regular file leaves the
    // field as it was.
    if (!path.isEmpty() && QFileInfo(path).isFile())
        edOldBasePath->setText(path);
}

void TForm1::btnDelBaseClick()
{
    // Only an explicit Yes goes on; any other answer leaves the database as it is.
    if (plat::messageBox(LangText("ReplaceBaseQuestion",
                                  "Are you sure? Current database will be replaced with the default empty base."),
                         ConfirmationTitle(), plat::MsgButtons::YesNo, plat::MsgIcon::Question,
                         this) != plat::MsgResult::Yes)
        return;
    WriteLog(QStringLiteral("Replacing the working database with the empty one"));
    QString error;
    bool opened;
    {
        WaitCursor wait;
        opened = ReplaceWorkingDatabase(DataDir, ConnectionPrefix, &error);
    }
    if (!opened) {
        WriteLog(QStringLiteral("ERROR ") + error);
        plat::messageBox(LangText("WorkingBaseNotOpened", "The working database %1 cannot be opened:")
                                 .arg(DataDir + QStringLiteral("/BASE.fdb")) +
                             u'\n' + error,
                         QStringLiteral("Q7"), plat::MsgButtons::Ok, plat::MsgIcon::Error, this);
        OpenSessionLog();
        return;
    }
    // The pages show the new database: template buffer and boxes, first client, reminders.
    DatabaseShowSteps();
    LoadReminders();
}

void TForm1::btnNewSharedBaseClick()
{
    // Native separators are used so the path reads the platform's way in the messages below.
    const QString shared = QDir::toNativeSeparators(SharedBaseDir + QStringLiteral("/Commora.fdb"));
    // An existing shared database is never overwritten; the user is only told it is there.
    if (QFileInfo::exists(shared)) {
        plat::messageBox(LangText("NewSharedBaseExists",
                                  "The shared client database %1 is there: nothing is made in its place.")
                             .arg(shared),
                         QStringLiteral("Q7"), plat::MsgButtons::Ok, plat::MsgIcon::Information, this);
        return;
    }
    const QString question =
        LangText("NewSharedBaseQuestion",
                 "The shared client database %1 is missing. Start a new one and write the clients of this desk into it?")
            .arg(shared) +
        QStringLiteral("\n\n") +
        LangText("NewSharedBaseWarning", "Do so only when the old one is gone for good. If it is only away (a share not "
                                         "mounted, a file moved), bring it back instead: clients that only the old one "
                                         "holds are not in a new one.");
    // Declining the question makes nothing.
    if (!plat::askYesNo(question, QStringLiteral("Q7"), this))
        return;
    QString why;
    NewSharedBase result;
    {
        WaitCursor wait;
        result = StartNewSharedBase(DataDir + QStringLiteral("/BASE.fdb"), &why);
    }
    // Clients that the new shared database brought along (an installed one) join the list
    // (not under a card being edited).
    if (DataModule1 && DataModule1->ClientIBTable->state() == plat::db::DataSet::dsBrowse)
        ReadClientListAnew();
    // Done and Failed each get a message. Exists means another desk made the database between the
    // check above and this call, so nothing is shown. NoSource names both places a new database
    // could have come from.
    switch (result) {
    case NewSharedBase::Done:
        plat::messageBox(LangText("NewSharedBaseDone", "The new shared client database %1 holds the clients of this desk.")
                             .arg(shared),
                         QStringLiteral("Q7"), plat::MsgButtons::Ok, plat::MsgIcon::Information, this);
        break;
    case NewSharedBase::Exists:
        break; // made meanwhile by another desk: it is the shared database now
    case NewSharedBase::NoSource:
        plat::messageBox(LangText("NewSharedBaseNoSource",
                                  "No new shared client database can be made: neither %1 nor the empty one beside the "
                                  "program, %2, is there.")
                             .arg(QDir::toNativeSeparators(SystemSharedBaseSource()),
                                  QDir::toNativeSeparators(SharedBaseTemplate())),
                         QStringLiteral("Q7"), plat::MsgButtons::Ok, plat::MsgIcon::Error, this);
        break;
    case NewSharedBase::Failed:
        plat::messageBox(LangText("NewSharedBaseFailed", "The new shared client database %1 could not be made: %2")
                                 .arg(shared, why) +
                             QStringLiteral("\n\n") +
                             LangText("NewSharedBaseRetried", "No client is lost: the next start tries again."),
                         QStringLiteral("Q7"), plat::MsgButtons::Ok, plat::MsgIcon::Error, this);
        break;
    }
}

namespace {

// Stores the prefix under [settings] ConnectionPrefix in the data folder's Options.ini. The caller
// has already changed the in-memory value, so the next opening of the working database uses the
// new prefix even if this write fails.
void storeConnectionPrefix(const QString &dataDir, const QString &prefix, QWidget *parent)
{
    plat::IniFile options(dataDir + QStringLiteral("/Options.ini"));
    if (!options.writeString(QStringLiteral("settings"), QStringLiteral("ConnectionPrefix"), prefix))
        SayFileNotWritten(options.path(), options.errorString(), parent);
}

} // namespace

void TForm1::rbLocalProtocolClick()
{
    ConnectionPrefix = QString();
    storeConnectionPrefix(DataDir, ConnectionPrefix, this);
}

void TForm1::rbNetProtocolClick()
{
    ConnectionPrefix = QStringLiteral("localhost:");
    storeConnectionPrefix(DataDir, ConnectionPrefix, this);
}

void TForm1::spSkinTabSheet7Show()
{
    // The radio is set from the prefix each time the tab is shown. A prefix other than empty or
    // "localhost:" leaves both radios as they were.
    if (ConnectionPrefix.isEmpty())
        rbLocalProtocol->setChecked(true);
    else if (ConnectionPrefix == QLatin1String("localhost:"))
        rbNetProtocol->setChecked(true);
}

void TForm1::rbNormGensKeyPress(QChar &Key)
{
    // Each printable key flips the option. The key is then overwritten with a space.
    rbNormGens->setChecked(!rbNormGens->isChecked());
    Key = u' ';
}
