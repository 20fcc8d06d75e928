// Renders the hand pictures into a folder (build time):
//   q7_render_hand_pictures <folder>          writes the four hand_*.png of the measuring page
//                                             and the general hands.jpg and hands2.jpg, and
//                                             the treatment page's zone, point and needle pictures
//   q7_render_hand_pictures --dots <file>     writes the matching Dots.INI text

#include "HandOutlines.h"
#include "device/HandPictures.h"
#include "treatment/OpenPoint.h"
#include "treatment/TreatmentPictures.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    // Set before QGuiApplication is made, so the pictures render without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The --dots form writes only the Dots.INI text and no pictures; the file is emptied first.
    if (args.size() == 3 && args[1] == QLatin1String("--dots")) {
        QFile f(args[2]);
        // A failed open and a failed write both report the file and exit with 1.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(DotsIniText()) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(args[2]));
            return 1;
        }
        return 0;
    }
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: %s <folder> | --dots <file>\n", argv[0]);
        // Exit code 2 marks wrong arguments, and 1 marks a file that could not be written; each
        // loop stops at the first such file.
        return 2;
    }
    // The folder is made together with any missing parents; the files go straight into it.
    QDir().mkpath(args[1]);
    for (HandPicture h : {HandPicture::InL, HandPicture::InR, HandPicture::YanL, HandPicture::YanR}) {
        const QString path = args[1] + u'/' + HandPictureFile(h);
        if (!DrawHandPicture(h).save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    for (bool palms : {true, false}) {
        const QString path = args[1] + (palms ? QStringLiteral("/hands.jpg") : QStringLiteral("/hands2.jpg"));
        // The general pictures are JPEG at quality 92; all the others are PNG.
        if (!DrawHandOutlines(palms).save(path, "JPG", 92)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    // Gathered first, then written in one loop: for each hand, left first, the zone picture and
    // the point pictures for yin and for yang, six in all, then needle kinds 1 to 3.
    QList<std::pair<QString, QImage>> treatment;
    for (bool left : {true, false}) {
        treatment.append({treat::ZoneHandFile(left), treat::DrawZoneHand(left)});
        for (bool yin : {true, false})
            treatment.append({treat::PointHandFile(yin, left), treat::DrawPointHand(yin, left)});
    }
    for (int kind = 1; kind <= 3; ++kind)
        treatment.append({treat::NeedleFile(kind), treat::DrawNeedle(kind)});
    for (const auto &[name, image] : treatment) {
        const QString path = args[1] + u'/' + name;
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    // Still pictures of the open-point films.
    for (int film = 1; film <= 4; ++film) {
        // Files point1.png to point4.png, one for each film.
        const QString path = args[1] + QStringLiteral("/point%1.png").arg(film);
        if (!treat::DrawModeFilmPicture(film).save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
