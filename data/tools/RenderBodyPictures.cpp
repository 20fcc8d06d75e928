// Renders the body halves of the interview into a folder (build time):
//   q7_render_body_pictures <folder>    writes icons/new/{man|woman}_{left|right}_{on|off}.png

#include "questionnaire/InterviewPictures.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    // Set before QGuiApplication is made, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    // BodyPictureFile names lie under icons/new, so that folder is made first.
    QDir().mkpath(args[1] + QStringLiteral("/icons/new"));
    // Eight files: man and woman, left and right half, chosen and not.
    for (bool man : {true, false}) {
        for (bool left : {true, false}) {
            for (bool chosen : {true, false}) {
                const QString path = args[1] + u'/' + quest::BodyPictureFile(man, left, chosen);
                // Stops at the first file not written, with exit code 1; wrong arguments give 2.
                if (!quest::DrawBodyHalf(man, left, chosen).save(path, "PNG")) {
                    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                    return 1;
                }
            }
        }
    }
    return 0;
}
