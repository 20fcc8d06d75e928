#include "core/IdleMemory.h"

#include <QApplication>
#include <QStyle>

#include <malloc.h>

void ReleaseStartupMemory()
{
    if (qApp && !qApp->styleSheet().isEmpty()) {
        if (QStyle *style = QApplication::style()) {
            // The application's side of a style change: the style sheet's caches are
            // emptied, nothing a widget was given when it was styled is taken back.
            style->unpolish(qApp);
            style->polish(qApp);
        }
    }
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
