#include "core/IdleMemory.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <QWidget>

#include <malloc.h>

namespace {

constexpr int kTrimDelayMs = 250;

void returnFreedHeap()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// Returns the freed heap a little after the watched window's first drawing, when the
// events that follow the first screen (the rest of its painting, focus, a first key) are done.
class TrimAfterFirstPaint : public QObject {
public:
    explicit TrimAfterFirstPaint(QWidget *window) : QObject(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(kTrimDelayMs, this, [this] {
                returnFreedHeap();
                deleteLater();
            });
        }
        return false;
    }
};

} // namespace

void ReleaseStartupMemory(QWidget *window)
{
    if (qApp && !qApp->styleSheet().isEmpty()) {
        if (QStyle *style = QApplication::style()) {
            // The application's side of a style change: the style sheet's caches are
            // emptied, nothing a widget was given when it was styled is taken back.
            style->unpolish(qApp);
            style->polish(qApp);
        }
    }
    if (window)
        new TrimAfterFirstPaint(window);
    else
        returnFreedHeap();
}
