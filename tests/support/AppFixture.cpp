#include "tests/support/AppFixture.h"

#include "core/SessionLog.h"
#include "platform/Clock.h"

#include <QApplication>

namespace q7test {

void AppFixture::SetUp()
{
    plat::setShellHook([this](const plat::ShellRequest &r) {
        shellRequests.append(r);
        return true;
    });
}

void AppFixture::TearDown()
{
    DestroyApplicationForms();
    CloseLog();
    plat::setShellHook({});
    plat::Clock::reset();
    qApp->setStyleSheet(QString());
}

void AppFixture::createForms()
{
    CreateApplicationForms();
}

void AppFixture::showMainWindow()
{
    Form1->show();
    QApplication::processEvents();
}

QStringList AppFixture::logLines(bool withMonitor) const
{
    QStringList out;
    const QList<QByteArray> lines = readFile(SessionLogPath()).split('\n');
    for (QByteArray l : lines) {
        if (l.endsWith('\r'))
            l.chop(1);
        const qsizetype close = l.indexOf("] ");
        if (!l.startsWith('[') || close <= 0)
            continue;
        const QString text = QString::fromUtf8(l.mid(close + 2));
        if (withMonitor || !text.startsWith(QLatin1String("SQLMonitor: ")))
            out.append(text);
    }
    return out;
}

} // namespace q7test
