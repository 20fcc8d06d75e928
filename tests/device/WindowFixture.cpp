/*
 * Drives the program's real windows with simulated probes for device tests. SetUp resets the
 * device state, clears any probe script and fixes the clock. The probes are created on first use
 * from the profile's library folder, and TearDown releases them before resetting the device state
 * again. Helpers insert and select clients, read table rows back as maps, and measure a point by
 * queuing readings on the probe that matches the bound library and running Form1's measuring tick
 * until that queue is empty.
 */
#include "tests/device/WindowFixture.h"

#include "core/DataModule1.h"
#include "device/Form5.h"
#include "platform/Clock.h"
#include "tests/support/DbSupport.h"

namespace q7test {

void WindowFixture::SetUp()
{
    AppFixture::SetUp();
    DeviceProfile::resetDeviceState();
    qunsetenv("Q7_PROBE_SCRIPT");
    // A fixed clock makes every date and time the program records the same on each run.
    plat::Clock::set(QDateTime(QDate(2026, 12, 11), QTime(9, 30, 15)));
}

void WindowFixture::TearDown()
{
    AppFixture::TearDown();
    // The probes are released after the windows come down and before the device state is reset.
    probe_.reset();
    lite_.reset();
    DeviceProfile::resetDeviceState();
}

QString WindowFixture::libraryPath(const QString &file) const
{
    return DeviceLibraryFolder(profile.makerDir()) + u'/' + file;
}

void WindowFixture::start(const QStringList &clients)
{
    createForms();
    // The notice closes with the first pass of the event loop instead of after a second.
    Form5->Timer1->setInterval(0);
    showMainWindow();
    ASSERT_TRUE(DataModule1->IBDatabase1->Connected());
    for (const QString &c : clients)
        insertClient(c);
    // selectClient asserts that the client can be located, so a failed insert stops the test here.
    if (!clients.isEmpty())
        selectClient(clients.first());
}

SimProbe &WindowFixture::probe()
{
    if (!probe_)
        probe_ = std::make_unique<SimProbe>(libraryPath(QStringLiteral("device1.so")));
    return *probe_;
}

SimProbe &WindowFixture::lite()
{
    if (!lite_)
        lite_ = std::make_unique<SimProbe>(libraryPath(QStringLiteral("lite-probe.so")));
    return *lite_;
}

void WindowFixture::insertClient(const QString &code)
{
    sql(QStringLiteral("INSERT INTO CLIENTS (CODE_CLIENT, NAME, SURNAME, BIRTHDAY, SEX, FOTO, DATECREATE) "
                       "VALUES (?, ?, 'Test', DATE '1970-01-01', '1', '0', CURRENT_DATE)"),
        {code, QStringLiteral("Client ") + code});
    DataModule1->ClientIBTable->Refresh();
}

void WindowFixture::selectClient(const QString &code)
{
    ASSERT_TRUE(DataModule1->ClientIBTable->Locate(QStringLiteral("CODE_CLIENT"), {code}));
}

QList<QVariantMap> WindowFixture::rowsOf(const QString &table, const QString &client)
{
    // ORDER BY 1 sorts on the first column, which gives the key order.
    return namedRows(QStringLiteral("SELECT * FROM %1 WHERE CODE_CLIENT = ? ORDER BY 1").arg(table), {client});
}

QList<QVariantMap> WindowFixture::namedRows(const QString &select, const QVariantList &params)
{
    plat::db::Query q;
    q.setDatabase(DataModule1->IBDatabase1);
    q.setSql(select);
    q.setParams(params);
    q.Open();
    return readNamedRows(q);
}

void WindowFixture::drain(SimProbe &pr)
{
    // The 10000-tick guard keeps a probe that never empties its queue from hanging the test.
    for (int guard = 0; pr.queued() > 0 && guard < 10000; ++guard)
        Form1->TestTimerTimer();
}

void WindowFixture::measurePoint(int reading)
{
    // The probe must match the library the program bound: device1.so when the default library is
    // bound, lite-probe.so otherwise.
    SimProbe &pr = IsDefaultLibrary() ? probe() : lite();
    // The point is 30 samples of the reading followed by one lifted sample of 0.
    pr.pushReading(reading, 30);
    pr.pushReading(0, 1);
    drain(pr);
    // The move to the next point waits on TimerAutoNext, so it is fired here directly rather than
    // through the event loop.
    if (Form1->TimerAutoNext->isActive())
        Form1->TimerAutoNextTimer();
}

} // namespace q7test
