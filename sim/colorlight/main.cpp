// q7-colorlight-sim: a colour light device on a pseudo-terminal, for trying the program
// without the hardware. It prints the path of its port (the value to put into
// Q7_SERIAL_PORTS) and every colour it is sent; with a display it also shows the colour
// in a small window.
//
//   q7-colorlight-sim [--id TEXT] [--silent | --wrong] [--port-file FILE] [--parent PID]
//                     [--no-window]
//
//   --id TEXT        the device identifier, at most nine characters (default "VirtualDe")
//   --silent         answer nothing; --wrong: answer with wrong bytes
//   --port-file FILE write the port path into FILE once the port is ready
//   --parent PID     end when process PID has ended
//   --no-window      print lines only

#include "sim/colorlight/ColorLightEmulator.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLabel>
#include <QSaveFile>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <memory>
#include <signal.h>

namespace {

bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen");
}

bool wantsWindow(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--no-window") == 0)
            return false;
    }
    return hasDisplay();
}

} // namespace

int main(int argc, char **argv)
{
    const bool window = wantsWindow(argc, argv);
    std::unique_ptr<QCoreApplication> app(window ? new QApplication(argc, argv) : new QCoreApplication(argc, argv));
    QCoreApplication::setApplicationName(QStringLiteral("q7-colorlight-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Colour light device on a pseudo-terminal"));
    parser.addHelpOption();
    const QCommandLineOption idOpt(QStringLiteral("id"), QStringLiteral("Device identifier (at most 9 characters)."),
                                   QStringLiteral("text"), QStringLiteral("VirtualDe"));
    const QCommandLineOption silentOpt(QStringLiteral("silent"), QStringLiteral("Answer nothing."));
    const QCommandLineOption wrongOpt(QStringLiteral("wrong"), QStringLiteral("Answer with wrong bytes."));
    const QCommandLineOption portFileOpt(QStringLiteral("port-file"),
                                         QStringLiteral("Write the port path into this file."), QStringLiteral("file"));
    const QCommandLineOption parentOpt(QStringLiteral("parent"), QStringLiteral("End when this process has ended."),
                                       QStringLiteral("pid"));
    const QCommandLineOption noWindowOpt(QStringLiteral("no-window"), QStringLiteral("Print lines only."));
    parser.addOptions({idOpt, silentOpt, wrongOpt, portFileOpt, parentOpt, noWindowOpt});
    parser.process(*app);

    q7sim::ColorLightEmulator light;
    light.setIdentifier(parser.value(idOpt).toLatin1().left(9).toStdString());
    if (parser.isSet(silentOpt))
        light.setMode(q7sim::ColorLightEmulator::Mode::Silent);
    else if (parser.isSet(wrongOpt))
        light.setMode(q7sim::ColorLightEmulator::Mode::Wrong);
    if (!light.start()) {
        std::fprintf(stderr, "q7-colorlight-sim: %s\n", light.errorText().c_str());
        return 1;
    }
    const QString port = QString::fromStdString(light.slavePath());
    std::printf("Colour light on %s\nQ7_SERIAL_PORTS=%s\n", qPrintable(port), qPrintable(port));
    std::fflush(stdout);

    if (parser.isSet(portFileOpt)) {
        QSaveFile f(parser.value(portFileOpt));
        if (!f.open(QIODevice::WriteOnly) || f.write(port.toLocal8Bit() + '\n') < 0 || !f.commit())
            std::fprintf(stderr, "q7-colorlight-sim: cannot write %s\n", qPrintable(parser.value(portFileOpt)));
    }

    QLabel *swatch = nullptr;
    std::unique_ptr<QWidget> win;
    if (window) {
        win = std::make_unique<QWidget>();
        win->setWindowTitle(QStringLiteral("Colour light"));
        auto *layout = new QVBoxLayout(win.get());
        auto *caption = new QLabel(QStringLiteral("Colour light emulator\n%1").arg(port), win.get());
        swatch = new QLabel(win.get());
        swatch->setMinimumSize(160, 100);
        swatch->setAutoFillBackground(true);
        swatch->setAlignment(Qt::AlignCenter);
        swatch->setStyleSheet(QStringLiteral("background: #000000; color: #808080;"));
        swatch->setText(QStringLiteral("off"));
        layout->addWidget(caption);
        layout->addWidget(swatch, 1);
        win->resize(220, 160);
        win->show();
    }

    QObject receiver;
    light.setColorCallback([&receiver, swatch](uint8_t c1, uint8_t c2, uint8_t c3) {
        QMetaObject::invokeMethod(&receiver, [=] {
            std::printf("colour %u %u %u\n", unsigned(c1), unsigned(c2), unsigned(c3));
            std::fflush(stdout);
            if (swatch) {
                // The channels as wired in this emulator: 1 red, 2 green, 3 blue.
                const int grey = (c1 + c2 + c3) / 3;
                swatch->setStyleSheet(QStringLiteral("background: rgb(%1,%2,%3); color: %4;")
                                          .arg(c1)
                                          .arg(c2)
                                          .arg(c3)
                                          .arg(grey > 127 ? QStringLiteral("black") : QStringLiteral("white")));
                swatch->setText(QStringLiteral("%1 %2 %3").arg(c1).arg(c2).arg(c3));
            }
        }, Qt::QueuedConnection);
    });

    QTimer parentWatch;
    if (parser.isSet(parentOpt)) {
        const pid_t parent = pid_t(parser.value(parentOpt).toLongLong());
        QObject::connect(&parentWatch, &QTimer::timeout, [parent] {
            if (parent > 0 && ::kill(parent, 0) != 0)
                QCoreApplication::quit();
        });
        parentWatch.start(500);
    }

    const int rc = QCoreApplication::exec();
    light.setColorCallback({});
    light.stop();
    return rc;
}
