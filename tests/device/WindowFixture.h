#pragma once
// The main window with the simulated probe: the program's windows started offscreen in a
// temporary profile (the first run lays device1.so and lite-probe.so into MakerDir/Data and
// BASE.fdb into the data folder), clients inserted into the working database, and the
// probe's control entry points on the library the program bound.

#include "tests/device/DeviceTestSupport.h"
#include "tests/support/AppFixture.h"

#include <QVariantMap>
#include <memory>

namespace q7test {

class WindowFixture : public AppFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates and shows the windows (the device notice closes at once), inserts the clients
    // (codes "Q71", "Q72" unless given) and makes the first one current.
    void start(const QStringList &clients = {QStringLiteral("Q71"), QStringLiteral("Q72")});
    // The probe behind device1.so / lite-probe.so of the profile (reset: no demo).
    SimProbe &probe();
    SimProbe &lite();
    QString libraryPath(const QString &file) const;

    void insertClient(const QString &code);
    void selectClient(const QString &code);
    // The rows of a table for a client, each as column name -> value, in key order.
    QList<QVariantMap> rowsOf(const QString &table, const QString &client);
    // The rows of a select on the data module's connection, each as column name -> value.
    static QList<QVariantMap> namedRows(const QString &select, const QVariantList &params = {});

    // One point measured by the probe: `reading` for 30 samples, then lifted; the ticks run
    // and, with a pending move, the auto-next tick.
    void measurePoint(int reading);
    // Runs the measuring tick until the probe's queue is empty.
    void drain(SimProbe &pr);

    std::unique_ptr<SimProbe> probe_, lite_;
};

} // namespace q7test
