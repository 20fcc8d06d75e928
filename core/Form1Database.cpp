// The main window's use of the working database: opening it at the first showing, the steps
// of the first showing and of closing that work on its tables, and the few reads the frame
// needs (the current client, the client's tests).

#include "core/Form1.h"

#include "core/DataModule1.h"
#include "core/SessionLog.h"
#include "core/Synchronization.h"
#include "core/WaitForm.h"
#include "platform/Checkpoint.h"
#include "platform/db/EngineMemory.h"
#include "zones/TemplateBox.h"

#include <QApplication>
#include <QComboBox>
#include <QTimer>

bool TForm1::OpenWorkingDatabase(QString *error)
{
    const bool opened = DataModule1 && DataModule1->OpenWorkingDatabase(ConnectionPrefix, DataDir, error);
    ReleaseWorkingDatabase(); // the pull's connection, held until this one is made
    return opened;
}

void TForm1::SynchronizeClients()
{
    HoldWorkingDatabaseAfterPull();
    // A long first comparison says how far it is in the wait box.
    SetSynchronisationProgress(ShowSynchronisationProgress);
    SynchronizeTable(DataDir + QStringLiteral("/BASE.fdb"), QStringLiteral("CLIENTS"), QString());
    SetSynchronisationProgress({});
}

void TForm1::CheckClientRowsBesideThePull()
{
    // Called on the check's thread: the answer is taken on this one, after the first showing.
    CheckRowsBesideNextPull([this] { QMetaObject::invokeMethod(this, &TForm1::FinishStartupRowsCheck, Qt::QueuedConnection); });
}

void TForm1::FinishStartupRowsCheck()
{
    // The check's connections go at once: a shared database left attached would keep the other
    // desks waiting.
    rowsToMend_ = EndRowsCheck() || rowsToMend_;
    if (!rowsToMend_ || mending_) {
        tellIfRowsCheckOver();
        return;
    }
    if (!startedUp_ || QApplication::activeModalWidget() || SynchronisationRunning() ||
        (DataModule1 && DataModule1->ClientIBTable->state() != plat::db::DataSet::dsBrowse)) {
        QTimer::singleShot(500, this, &TForm1::FinishStartupRowsCheck);
        return;
    }
    rowsToMend_ = false;
    mending_ = true;
    const QString current = CurrentClientCode();
    if (WaitForm)
        WaitForm->ShowWaiting(this); // runs the events that wait: this call may come again
    plat::checkpoint("second pull starts");
    SynchronizeClients();
    ReleaseWorkingDatabase(); // held for the start-up's own connection, made long since
    ReadClientListAnew(current);
    if (WaitForm)
        WaitForm->close();
    mending_ = false;
    tellIfRowsCheckOver();
}

void TForm1::WhenStartupRowsCheckOver(std::function<void()> done)
{
    afterRowsCheck_.push_back(std::move(done));
    tellIfRowsCheckOver();
}

void TForm1::tellIfRowsCheckOver()
{
    if (RowsCheckRunning() || rowsToMend_ || mending_)
        return;
    // The start-up's work on the databases is over: the memory the engine gave back meanwhile
    // goes back to the system now, not with the program's first idle moment.
    plat::db::engineMemoryIdle();
    for (const std::function<void()> &done : std::exchange(afterRowsCheck_, {}))
        done();
}

void TForm1::ReadClientListAnew(const QString &current)
{
    try {
        DataModule1->IBTransaction1->CommitRetaining();
        DataModule1->ClientIBTable->Close();
        DataModule1->ClientIBTable->Open();
        if (!current.isEmpty())
            DataModule1->ClientIBTable->Locate(QStringLiteral("CODE_CLIENT"), {current});
    } catch (const plat::db::Error &e) {
        WriteLog(QStringLiteral("ERROR ") + e.message());
    }
}

void TForm1::DatabaseShowSteps()
{
    // 16. The template buffer is emptied.
    EmptyTable(DataModule1->Bufer1Table);

    // 17. The template boxes of zone diagnostics.
    for (const char *name : {"spSkinComboBoxDiag_D1", "spSkinComboBoxL_D1"}) {
        if (auto *box = findChild<QComboBox *>(QLatin1String(name)))
            FillTemplateBox(box, DataModule1->DiagnosticsTable);
    }

    // 18. The first client.
    DataModule1->ClientIBTable->First();
}

void TForm1::DatabaseCloseSteps()
{
    EndRowsCheck();
    if (!DataModule1)
        return;
    if (DataModule1->IBTransaction1->InTransaction()) {
        WriteLog(QStringLiteral("DataModule1->IBTransaction1->Commit()"));
        DataModule1->IBTransaction1->Commit();
    }
    if (DataModule1->IBDatabase1->Connected()) {
        WriteLog(QStringLiteral("DataModule1->IBDatabase1->Connected=false"));
        DataModule1->IBDatabase1->Close();
    }
    LetGoOfKeptWorkingDatabase();
}

QString TForm1::CurrentClientCode() const
{
    if (!DataModule1 || !DataModule1->ClientIBTable->Active() || DataModule1->ClientIBTable->IsEmpty())
        return QString();
    return DataModule1->ClientIBTable->FieldByName(QStringLiteral("CODE_CLIENT")).asString().trimmed();
}

QString TForm1::ClientForPage()
{
    CancelClientEdit();
    return CurrentClientCode();
}

int TForm1::FilterTestsByClient(const QString &code)
{
    if (!DataModule1 || !DataModule1->TestsTable->Active())
        return 0;
    FilterByClient(DataModule1->TestsTable, QStringLiteral("CODE_CLIENT"), code);
    return DataModule1->TestsTable->IsEmpty() ? 0 : DataModule1->TestsTable->RecordCount();
}

bool TForm1::TestsAtEnd() const
{
    return !DataModule1 || !DataModule1->TestsTable->Active() || DataModule1->TestsTable->Eof();
}

void TForm1::SetInquiryViewActive(int value)
{
    if (DataModule1)
        DataModule1->InquiryViewActive = value;
}
