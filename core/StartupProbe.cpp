/*
 * Watches the client list's viewport, or the main window when no list named DBGrid1 is found, for
 * its first paint. It then writes "ready" to the descriptor named by the environment and closes
 * it, once only.
 */
#include "core/StartupProbe.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

namespace {

// Waits for the first paint of the client list, then reports once the event that painted
// it is done.
class ReadyProbe : public QObject {
public:
    // Parented to the watched widget, so the probe is deleted with it.
    ReadyProbe(QWidget *watched, int fd) : QObject(watched), fd_(fd) { watched->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !reported_) {
            reported_ = true;
            watched->removeEventFilter(this);
            const int fd = fd_;
            // The zero-delay timer runs after the paint event finishes. fd is captured by value so
            // the lambda never touches the probe.
            QTimer::singleShot(0, watched, [fd] {
                static const char line[] = "ready\n";
                [[maybe_unused]] const ssize_t n = ::write(fd, line, sizeof line - 1);
                ::close(fd);
            });
        }
        // Returning false lets the paint still reach the widget.
        return false;
    }

private:
    int fd_;
    bool reported_ = false;
};

} // namespace

void InstallStartupProbe(QWidget *mainWindow)
{
    bool ok = false;
    const int fd = qEnvironmentVariableIntValue("Q7_READY_FD", &ok);
    if (!ok || fd < 0 || !mainWindow)
        return;
    QWidget *target = mainWindow;
    // The list's paint events arrive at its viewport, not at the scroll area itself.
    if (auto *list = mainWindow->findChild<QAbstractScrollArea *>(QStringLiteral("DBGrid1")))
        target = list->viewport();
    new ReadyProbe(target, fd);
}
