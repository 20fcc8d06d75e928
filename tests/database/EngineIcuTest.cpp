// The embedded engine's ICU lookups: answered in the folder of the ICU the process holds, by
// the full path, while every other library is looked up as asked; the engine still finds its
// ICU (upper case of non-ASCII text) and its probes do reach the program's dlopen.

#include "platform/db/EngineIcu.h"
#include "tests/support/DbSupport.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>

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

TEST(EngineIcu, TheEngineFindsItsIcuThroughTheProgramsLookup)
{
    q7test::TempDatabase db(q7test::TempDatabase::Empty);
    // Upper case of UTF-8 text is ICU's work in the engine.
    EXPECT_EQ(db.scalar(QStringLiteral("select upper(_utf8 'käse äöü') from rdb$database")).toString(),
              QStringLiteral("KÄSE ÄÖÜ"));
    EXPECT_GT(plat::db::engineIcuLookupsRedirected(), 0) << "the engine's probes bypassed the program's dlopen";
}

TEST(EngineIcu, TheProgramExportsItsLookup)
{
    QProcess nm;
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"),
                                    QStringLiteral(Q7_BIN_DIR "/q7")});
    ASSERT_TRUE(nm.waitForFinished(60000));
    const QByteArray symbols = nm.readAllStandardOutput();
    EXPECT_TRUE(symbols.contains(" T dlopen\n")) << symbols.left(2000).constData();
}
