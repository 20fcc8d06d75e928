// The handlers of the "Database maintenance" tab (spSkinTabSheet7) of the questionnaire
// administration. The work itself is in core/DatabaseMaintenance.cpp.

#include "core/Form1.h"

#include "core/DataModule1.h"
#include "core/DatabaseMaintenance.h"
#include "core/FileWrites.h"
#include "core/SessionLog.h"
#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"

#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>

#include <functional>

namespace {

// Hands the events of one object to a function (true: consumed).
class EventHook : public QObject {
public:
    EventHook(QObject *watched, std::function<bool(QEvent *)> handler) : QObject(watched), handler_(std::move(handler))
    {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override { return handler_(event); }

private:
    std::function<bool(QEvent *)> handler_;
};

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

void TForm1::connectMaintenance()
{
    // The database of a previous version stood beside its program.
    edOldBasePath->setText(plat::programDir() + QStringLiteral("/BASE.fdb"));

    connect(btnRefineGens, &QPushButton::clicked, this, [this] { btnRefineGensClick(); });
    connect(btnImportData, &QPushButton::clicked, this, [this] { btnImportDataClick(); });
    connect(btnSelectBase, &QPushButton::clicked, this, [this] { btnSelectBaseClick(); });
    connect(btnDelBase, &QPushButton::clicked, this, [this] { btnDelBaseClick(); });
    connect(rbLocalProtocol, &QRadioButton::clicked, this, [this] { rbLocalProtocolClick(); });
    connect(rbNetProtocol, &QRadioButton::clicked, this, [this] { rbNetProtocolClick(); });
    new EventHook(spSkinTabSheet7, [this](QEvent *e) {
        if (e->type() == QEvent::Show)
            spSkinTabSheet7Show();
        return false;
    });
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
    if (!path.isEmpty() && QFileInfo(path).isFile())
        edOldBasePath->setText(path);
}

void TForm1::btnDelBaseClick()
{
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

namespace {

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
    if (ConnectionPrefix.isEmpty())
        rbLocalProtocol->setChecked(true);
    else if (ConnectionPrefix == QLatin1String("localhost:"))
        rbNetProtocol->setChecked(true);
}

void TForm1::rbNormGensKeyPress(QChar &Key)
{
    rbNormGens->setChecked(!rbNormGens->isChecked());
    Key = u' ';
}
