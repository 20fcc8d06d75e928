#pragma once
// A temporary profile for the synchronisation tests: the user folders made, direct access to
// the databases (no database server tried first), the session log started, the system copy
// of the shared database pointed at an empty folder, and the data module made.

#include "core/Data.h"
#include "core/SessionLog.h"
#include "core/Synchronization.h"
#include "core/UserFolders.h"
#include "platform/Checkpoint.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "tests/support/DbSupport.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace synctest {

class SyncProfile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PrepareUserFolders(folders));
        plat::IniFile ini(folders.dataDir + QStringLiteral("/Options.ini"));
        ini.writeString(QStringLiteral("settings"), QStringLiteral("ConnectionPrefix"), QString());
        ASSERT_TRUE(StartLog(folders.dataDir));
        SetSystemSharedBaseSource(nowhere.path() + QStringLiteral("/Commora.fdb"));
        data = std::make_unique<TData>();
        Data = data.get();
    }
    void TearDown() override
    {
        data.reset();
        CloseLog();
        SetSystemSharedBaseSource(QStringLiteral("/opt/Commora Base/Commora.fdb"));
        plat::setProgramDir(q7test::programDir());
    }

    QString local() const { return folders.dataDir + QStringLiteral("/BASE.fdb"); }
    QString shared() const { return folders.sharedBaseDir + QStringLiteral("/Commora.fdb"); }

    // Runs step until it reaches the checkpoint, then leaves everything as a killed process
    // would: past every error handler, nothing more committed, both connections gone.
    template <class Step> void killedAt(const char *checkpoint, Step step) { killedAtNth(checkpoint, 1, step); }
    // The same, at the nth time the step reaches the checkpoint.
    template <class Step> void killedAtNth(const char *checkpoint, int nth, Step step)
    {
        struct Killed {};
        const QByteArray name(checkpoint);
        std::atomic<int> reachedSoFar = 0; // checkpoints are reached on more than one thread
        plat::setCheckpointHook([name, nth, &reachedSoFar](const char *reached) {
            if (name == reached && ++reachedSoFar == nth)
                throw Killed{};
        });
        EXPECT_THROW(step(), Killed);
        plat::setCheckpointHook({});
        Data->GeneralTransaction->Rollback();
        Data->LokalTransaction->Rollback();
        Data->GeneralDatabase->Close();
        Data->LokalDatabase->Close();
    }

    q7test::TempProfile profile;
    // The files stay open between the program's calls, as at a desk the program's own
    // connections keep the working database open: the engine does not read a file's
    // metadata anew at each call.
    q7test::HoldWhatTheCodeAttaches holdFiles;
    QTemporaryDir nowhere;
    plat::UserFolders folders;
    std::unique_ptr<TData> data;
};

} // namespace synctest
