// main() of every test program: an offscreen QApplication, the built program folder as the
// program folder, and the Firebird lock folder in a temporary place.

#include "platform/Folders.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")) {
        const QString lock = QDir::tempPath() + QStringLiteral("/q7-test-fblock");
        QDir().mkpath(lock);
        qputenv("FIREBIRD_LOCK", QFile::encodeName(lock));
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Q7"));
    plat::setProgramDir(q7test::programDir());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
