// The floor of the start-up benchmarks: the least a program with the same first screen
// must do. A bare Qt Widgets window attaches the working database with the embedded
// engine (bare isc calls), reads the first screen of clients in code order into a table
// and shows it. Like the program it reports "ready" on Q7_READY_FD once the table has been
// drawn, then runs until it is ended.
//
//   q7-floor-window PATH/BASE.fdb

#include <ibase.h>

#include <QApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <QHeaderView>
#include <QMainWindow>
#include <QTableWidget>
#include <QTimer>

#include <QFile>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kScreenRows = 40; // more than a first screen of the client list shows

bool failed(const ISC_STATUS *status)
{
    if (status[0] == 1 && status[1] != 0) {
        char buf[512];
        const ISC_STATUS *p = status;
        fb_interpret(buf, sizeof buf, &p);
        std::fprintf(stderr, "q7-floor-window: %s\n", buf);
        return true;
    }
    return false;
}

sigset_t terminationSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

// The first rows of CLIENTS in code order: code, name, surname. The database stays attached
// (db) while the window runs, as the program's connection does.
std::vector<std::array<QString, 3>> firstClients(const QByteArray &path, isc_db_handle &db)
{
    std::vector<std::array<QString, 3>> rows;
    ISC_STATUS_ARRAY st;
    const char dpb[] = {isc_dpb_version1, isc_dpb_user_name, 6, 'S', 'Y', 'S', 'D', 'B', 'A',
                        isc_dpb_lc_ctype, 4, 'U', 'T', 'F', '8', isc_dpb_utf8_filename, 0};
    if (isc_attach_database(st, short(path.size()), path.constData(), &db, short(sizeof dpb), dpb), failed(st))
        return rows;
    isc_tr_handle tr = 0;
    if (isc_start_transaction(st, &tr, 1, &db, 0, nullptr), failed(st))
        return rows;
    isc_stmt_handle h = 0;
    isc_dsql_allocate_statement(st, &db, &h);
    std::vector<char> daBuf(XSQLDA_LENGTH(3));
    auto *da = reinterpret_cast<XSQLDA *>(daBuf.data());
    da->version = SQLDA_VERSION1;
    da->sqln = 3;
    const char sql[] = "SELECT FIRST 40 CODE_CLIENT, NAME, SURNAME FROM CLIENTS ORDER BY CODE_CLIENT";
    if (isc_dsql_prepare(st, &tr, &h, 0, sql, 3, da), failed(st))
        return rows;
    std::vector<char> data(3 * 256);
    ISC_SHORT nulls[3];
    for (int i = 0; i < 3; ++i) {
        da->sqlvar[i].sqldata = data.data() + i * 256;
        da->sqlvar[i].sqlind = &nulls[i];
    }
    if (isc_dsql_execute(st, &tr, &h, SQLDA_VERSION1, nullptr), failed(st))
        return rows;
    while (isc_dsql_fetch(st, &h, SQLDA_VERSION1, da) == 0) {
        std::array<QString, 3> row;
        for (int i = 0; i < 3; ++i) {
            if (nulls[i] == -1)
                continue;
            short len;
            std::memcpy(&len, da->sqlvar[i].sqldata, 2);
            row[size_t(i)] = QString::fromUtf8(da->sqlvar[i].sqldata + 2, len);
        }
        rows.push_back(row);
    }
    isc_dsql_free_statement(st, &h, DSQL_drop);
    isc_commit_transaction(st, &tr);
    return rows;
}

class ReadyProbe : public QObject {
public:
    ReadyProbe(QWidget *watched, int fd) : QObject(watched), fd_(fd) { watched->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && fd_ >= 0) {
            const int fd = fd_;
            fd_ = -1;
            QTimer::singleShot(0, watched, [fd] {
                [[maybe_unused]] const ssize_t n = ::write(fd, "ready\n", 6);
                ::close(fd);
            });
        }
        return false;
    }

private:
    int fd_;
};

} // namespace

int main(int argc, char **argv)
{
    // Blocked before any thread starts (Qt's, the engine's): they inherit the mask, and a
    // signal waits for the main thread's signalfd.
    const sigset_t both = terminationSignals();
    pthread_sigmask(SIG_BLOCK, &both, nullptr);
    const int signalFd = ::signalfd(-1, &both, SFD_CLOEXEC | SFD_NONBLOCK);
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: q7-floor-window BASE.fdb\n");
        return 2;
    }
    QMainWindow window;
    auto *table = new QTableWidget(kScreenRows, 3, &window);
    table->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Surname"), QStringLiteral("Code")});
    isc_db_handle db = 0;
    const auto rows = firstClients(QFile::encodeName(QString::fromLocal8Bit(argv[1])), db);
    if (signalFd >= 0) {
        auto *notifier = new QSocketNotifier(signalFd, QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &window, [notifier, &window] {
            notifier->setEnabled(false);
            window.close(); // the last window: the event loop ends
        });
    }
    table->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        table->setItem(r, 0, new QTableWidgetItem(rows[size_t(r)][1]));
        table->setItem(r, 1, new QTableWidgetItem(rows[size_t(r)][2]));
        table->setItem(r, 2, new QTableWidgetItem(rows[size_t(r)][0]));
    }
    window.setCentralWidget(table);
    window.resize(952, 600);
    bool ok = false;
    const int fd = qEnvironmentVariableIntValue("Q7_READY_FD", &ok);
    if (ok && fd >= 0)
        new ReadyProbe(table->viewport(), fd);
    window.show();
    const int code = QApplication::exec();
    if (db) {
        ISC_STATUS_ARRAY st;
        isc_detach_database(st, &db);
    }
    fb_shutdown(3000, fb_shutrsn_app_stopped);
    return code;
}
