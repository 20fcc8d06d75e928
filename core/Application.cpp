#include "core/Application.h"

#include <QApplication>
#include <QMainWindow>

int RunApplication(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Q7"));
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Q7"));
    w.show();
    return QApplication::exec();
}
