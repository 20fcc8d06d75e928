// main() of every test program: an offscreen QApplication (on X in a run on a test's own
// desktop, XDesktop.h), the built program folder as the program folder, and the Firebird lock
// folder in a temporary place.

#include "core/LanguageTexts.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "tests/support/DbSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XDesktop.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontInfo>
#include <QMap>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Every key the program reads from the language files while the tests of this program run
// must be in both shipped files: a text read by a key that neither holds stays English in
// every language, and the language editor never shows it.
class ShippedLanguageKeys : public ::testing::Environment {
public:
    void SetUp() override
    {
        LanguageTexts::setKeyRecorder([this](const QString &key) { asked_.insert(key.toLower(), key); });
    }
    void TearDown() override
    {
        LanguageTexts::setKeyRecorder({});
        for (const char *file : {"default", "Russian"}) {
            const plat::IniFile shipped(q7test::sourceDir() + QStringLiteral("/data/Q7/languages/") +
                                        QLatin1String(file) + QStringLiteral(".lang"));
            QStringList absent;
            for (const QString &key : std::as_const(asked_)) {
                if (!shipped.valueExists(QStringLiteral("language"), key))
                    absent << key;
            }
            EXPECT_TRUE(absent.isEmpty()) << "keys the program read that " << file
                                          << ".lang does not hold: " << absent.join(u' ').toStdString();
        }
    }

private:
    QMap<QString, QString> asked_; // lower-case key -> key as asked
};

// The test helpers' attachments (DbSupport.h) go at the start and the end of each test and
// suite: what one test leaves attached never meets the next.
class AttachmentsPerTest : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo &) override { q7test::releaseAttachments(); }
    void OnTestEnd(const ::testing::TestInfo &) override { q7test::releaseAttachments(); }
    void OnTestSuiteEnd(const ::testing::TestSuite &) override { q7test::releaseAttachments(); }
    void OnTestProgramEnd(const ::testing::UnitTest &) override { q7test::releaseAttachments(); }
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", q7test::onXDesktop() ? "xcb" : "offscreen");
    if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")) {
        const QString lock = QDir::tempPath() + QStringLiteral("/q7-test-fblock");
        QDir().mkpath(lock);
        qputenv("FIREBIRD_LOCK", QFile::encodeName(lock));
    }
    // The tests open small files thousands of times: the engine's page cache, made and freed
    // with each first attachment, is kept small (for the program they start too).
    if (qEnvironmentVariableIsEmpty("Q7_DB_CACHE_PAGES"))
        qputenv("Q7_DB_CACHE_PAGES", "256");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Q7"));
    plat::setProgramDir(q7test::programDir());
    // A run for one font standing for "Arial" (q7_test_per_font) is worth nothing with another.
    if (const QString arial = qEnvironmentVariable("Q7_TEST_ARIAL"); !arial.isEmpty()) {
        const QString shown = QFontInfo(QFont(QStringLiteral("Arial"))).family();
        if (!shown.startsWith(arial)) {
            std::fprintf(stderr, "\"Arial\" is shown in %s, not in %s: is %s installed (scripts/install-deps.sh)?\n",
                         qPrintable(shown), qPrintable(arial), qPrintable(arial));
            return 1;
        }
    }
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new ShippedLanguageKeys);
    ::testing::UnitTest::GetInstance()->listeners().Append(new AttachmentsPerTest);
    return RUN_ALL_TESTS();
}
