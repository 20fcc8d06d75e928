// The embedded engine's ICU lookups: answered in the folder of the ICU the process holds, by
// the full path, while every other library is looked up as asked; the engine still finds its
// ICU (upper case of non-ASCII text) and its probes do reach the lookup. The program does not
// interpose dlopen: a library's own RUNPATH ($ORIGIN) still finds what lies beside it. This
// program and its copy of the lookup are built without optimisation.

#include "platform/db/EngineIcu.h"
#include "tests/support/DbSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <dlfcn.h>

using plat::db::engineIcuLibraryPath;

TEST(EngineIcu, OnlyBareIcuLibraryNamesAreAnsweredInTheIcuFolder)
{
    const std::string folder = "/usr/lib/x86_64-linux-gnu";
    const struct {
        const char *name;
        std::string expected;
    } cases[] = {
        {"libicuuc.so.72", folder + "/libicuuc.so.72"},
        {"libicuuc.so.5_2", folder + "/libicuuc.so.5_2"},
        {"libicui18n.so.419", folder + "/libicui18n.so.419"},
        {"libicuuc.so.", ""},
        {"libicuuc.so._5", ""},
        {"libicuuc.so.72.1", ""},
        {"libicuuc.so", ""},
        {"libicudata.so.72", ""},
        {"/opt/icu/libicuuc.so.72", ""},
        {"../libicuuc.so.72", ""},
        {"libfbintl.so", ""},
        {"libEngine12.so", ""},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(engineIcuLibraryPath(c.name, folder), c.expected);
    }
    EXPECT_EQ(engineIcuLibraryPath("libicuuc.so.72", ""), "") << "no ICU loaded: looked up as asked";
}

TEST(EngineIcu, TheFolderIsThatOfTheIcuThisProcessHolds)
{
    // Qt links ICU: the folder is known and holds the common library.
    const QString folder = QString::fromStdString(plat::db::loadedIcuFolder());
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(folder.startsWith(u'/'));
}

TEST(EngineIcu, TheEngineFindsItsIcuThroughTheLookup)
{
    q7test::TempDatabase db(q7test::TempDatabase::Empty);
    // Upper case of UTF-8 text is ICU's work in the engine.
    EXPECT_EQ(db.scalar(QStringLiteral("select upper(_utf8 'käse äöü') from rdb$database")).toString(),
              QStringLiteral("KÄSE ÄÖÜ"));
    EXPECT_TRUE(plat::db::engineIcuLookupPrepared());
    EXPECT_GT(plat::db::engineIcuLookupsRedirected(), 0) << "the engine's probes bypassed the lookup";
}

TEST(EngineIcu, ALibraryOpensWhatLiesBesideItThroughItsOwnRunpath)
{
    q7test::TempDatabase db(q7test::TempDatabase::Empty); // the engine running, its lookups answered
    ASSERT_TRUE(plat::db::engineIcuLookupPrepared());
    // In a folder no search path of this program names.
    QTemporaryDir folder;
    for (const char *name : {"libq7_origin_opener.so", "libq7_origin_sibling.so"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(Q7_ORIGIN_DIR "/") + QLatin1String(name), folder.filePath(QLatin1String(name))));
    void *opener = dlopen(QFile::encodeName(folder.filePath(QStringLiteral("libq7_origin_opener.so"))).constData(),
                          RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(opener) << dlerror();
    using Open = int (*)();
    const auto open = reinterpret_cast<Open>(dlsym(opener, "q7_origin_open_sibling"));
    ASSERT_TRUE(open);
    EXPECT_EQ(open(), 42) << "the sibling was looked up on behalf of another object than the one that asked";
    dlclose(opener);
}

TEST(EngineIcu, TheProgramLeavesDlopenToTheCLibrary)
{
    QProcess nm;
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"),
                                    QStringLiteral(Q7_BIN_DIR "/q7")});
    ASSERT_TRUE(nm.waitForFinished(60000));
    ASSERT_EQ(nm.exitCode(), 0) << nm.readAllStandardError().constData();
    const QByteArray symbols = nm.readAllStandardOutput();
    EXPECT_FALSE(symbols.contains(" dlopen\n")) << "the program defines a dlopen of its own";
}
