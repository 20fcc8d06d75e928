// Dots.INI: the shipped file, its agreement with the hand pictures, and damaged files.

#include "device/DotPoints.h"
#include "platform/IniFile.h"
#include "device/HandPictures.h"
#include "device/MeasuringLayout.h"
#include "core/SharedTypes.h"
#include "platform/Folders.h"
#include "tests/support/TestSupport.h"

#include <QImage>
#include <QSet>
#include <gtest/gtest.h>

using namespace q7test;

TEST(PointDefinitions, ShippedFileDefinesAll120Points)
{
    TDotPoints dots;
    // DialogAnswers collects the messages shown while it lives; loading the shipped file must show
    // none.
    DialogAnswers answers;
    ASSERT_EQ(DotsIniPath(), programDir() + QStringLiteral("/Dots.INI"));
    ASSERT_TRUE(LoadDotPoints(dots));
    EXPECT_TRUE(answers.messages().isEmpty());
    // The copy kept in the source tree must match, byte for byte, the text DotsIniText produces.
    EXPECT_EQ(readFile(sourceDir() + QStringLiteral("/data/Dots.INI")), DotsIniText()) << "drawn from the pictures' geometry";

    QSet<QString> names[4];
    // Blocks of 30 follow the file's order: block 0 is yang right, 1 yin right, 2 yang left, 3 yin
    // left; e = 45, for example, gives block 1, so yin and right.
    for (int e = 0; e < kDotCount; ++e) {
        const TDotPoint &d = dots[size_t(e)];
        const int block = e / 30;
        EXPECT_EQ(d.yin, block % 2 == 1) << e;
        EXPECT_EQ(d.left, block >= 2) << e;
        EXPECT_EQ(d.value, 0);
        EXPECT_EQ(d.name.at(0).toLatin1(), GridMeridianOrder(d.row + 1, d.yin)) << e;
        EXPECT_TRUE(d.meridian.startsWith(d.name.at(0))) << e;
        EXPECT_FALSE(d.energy.isEmpty());
        names[block].insert(d.name);
        EXPECT_EQ(d.picture, HandPictureFile(PictureOf(d.yin, d.left)));
    }
    // Each quadrant must hold 30 distinct names, so no name repeats within a block.
    for (const QSet<QString> &n : names)
        EXPECT_EQ(n.size(), 30);

    // The 24-point test's records.
    QStringList names24;
    for (int p = 1; p <= 24; ++p)
        names24.append(dots[size_t(kPoint24Dots[size_t(p - 1)])].name);
    // Each group of six names appears twice in a row, so the 24 positions use twelve names.
    EXPECT_EQ(names24.join(u' '), QStringLiteral("A9 I11 E11 L1 D3 H10 A9 I11 E11 L1 D3 H10 "
                                                 "B1 J5 F5 C35 K32 G69 B1 J5 F5 C35 K32 G69"));
}

TEST(PointDefinitions, MarkersLieOnTheDrawnPoints)
{
    TDotPoints dots;
    ASSERT_TRUE(ReadDotsIni(programDir() + QStringLiteral("/Dots.INI"), dots).ok());
    QImage pictures[4];
    for (HandPicture h : {HandPicture::InL, HandPicture::InR, HandPicture::YanL, HandPicture::YanR}) {
        pictures[int(h)] = QImage(programDir() + u'/' + HandPictureFile(h));
        ASSERT_EQ(pictures[int(h)].size(), QSize(kHandPictureWidth, kHandPictureHeight)) << HandPictureFile(h).toStdString();
    }
    for (const TDotPoint &d : dots) {
        const HandPicture h = PictureOf(d.yin, d.left);
        const MarkerPlace m = PlaceMarker(h, 0, 0, 1.0, d.x, d.y);
        // PlaceMarker gives the marker's top-left corner; its centre, 5 pixels in on each axis,
        // must be within one pixel of the point drawn on the picture.
        const QPoint centre(m.left + 5, m.top + 5);
        const QPoint drawn = HandPointOnPicture(d.yin, d.left, d.row, d.col);
        EXPECT_LE((centre - drawn).manhattanLength(), 1) << d.name.toStdString();
        const QColor pixel = pictures[int(h)].pixelColor(drawn);
        // The drawn point is checked in the image itself: its red must exceed twice its green.
        EXPECT_GT(pixel.red(), 2 * pixel.green()) << d.name.toStdString() << " is drawn as a red dot";
    }
}

TEST(PointDefinitions, MissingFileIsReportedAndGivesDefaults)
{
    TempProfile profile;
    DialogAnswers answers;
    // Pointing the program directory at the empty profile makes Dots.INI missing; it is restored
    // before any ASSERT can return early and leave later tests reading from the profile.
    plat::setProgramDir(profile.path());
    TDotPoints dots;
    // A stale value shows that a failed load still resets every record, value included, to the
    // defaults checked below.
    dots[5].value = 40;
    EXPECT_FALSE(LoadDotPoints(dots));
    plat::setProgramDir(programDir());
    ASSERT_EQ(answers.messages().size(), 1);
    EXPECT_TRUE(answers.messages().first().startsWith(QStringLiteral("Not found file: ") + profile.path() + QStringLiteral("/Dots.INI")));
    // The defaults of every record: x -4, y -3, row and column 1, yin and left, value 0 and no
    // name.
    for (const TDotPoint &d : dots) {
        EXPECT_EQ(d.x, -4);
        EXPECT_EQ(d.y, -3);
        EXPECT_EQ(d.col, 1);
        EXPECT_EQ(d.row, 1);
        EXPECT_TRUE(d.yin && d.left);
        EXPECT_EQ(d.value, 0);
        EXPECT_TRUE(d.name.isEmpty());
    }
}

TEST(PointDefinitions, DamagedFileLoadsWhatItCanAndNamesTheFaults)
{
    TempProfile profile;
    QByteArray text = DotsIniText();
    // Renaming [7] removes section 7, which is dots[6]; the [95] edit gives a cx that is not a
    // number and a col outside the grid.
    text.replace("[7]\r\nname=J2\r\n", "[seven]\r\nname=J2\r\n");                       // section missing
    text.replace("[95]\r\nname=A5\r\nmeridian=A - Lung\r\nenergy=Water\r\ncx=32\r\ncy=371\r\ncol=5",
                 "[95]\r\nname=A5\r\nmeridian=A - Lung\r\nenergy=Water\r\ncx=abc\r\ncy=371\r\ncol=9"); // outside
    const QString path = profile.path() + QStringLiteral("/Dots.INI");
    ASSERT_TRUE(writeFile(path, text));
    TDotPoints dots;
    const DotsReadResult r = ReadDotsIni(path, dots);
    EXPECT_TRUE(r.fileFound);
    EXPECT_FALSE(r.ok());
    const QString message = DotsProblemMessage(path, r);
    EXPECT_TRUE(message.contains(path));
    EXPECT_TRUE(message.contains(QStringLiteral("missing sections: 7")));
    EXPECT_TRUE(message.contains(QStringLiteral("[95]")));
    EXPECT_EQ(dots[6].x, -4) << "a missing section gives the defaults";
    EXPECT_EQ(dots[94].x, -4) << "a key that is not a number gives its default";
    EXPECT_EQ(dots[94].name, QStringLiteral("A5"));
    // The neighbouring section 96 still loads, so one damaged section does not spoil the rest.
    EXPECT_EQ(dots[95].name, QStringLiteral("I13"));

    // A file that is no INI file at all.
    ASSERT_TRUE(writeFile(path, QByteArray("\x00\x01\x02garbage", 10)));
    // Ten bytes with no section headers leave every section missing, listed from 1.
    const DotsReadResult binary = ReadDotsIni(path, dots);
    EXPECT_FALSE(binary.ok());
    EXPECT_TRUE(DotsProblemMessage(path, binary).contains(QStringLiteral("missing sections: 1, 2, 3")));

    // A sound file that a long line made too large to be read: its size is named, not sections
    // it would seem to miss.
    text = DotsIniText() + ';' + QByteArray(plat::IniFile::kMaxFileBytes, 'x') + "\r\n";
    ASSERT_TRUE(writeFile(path, text));
    const DotsReadResult large = ReadDotsIni(path, dots);
    EXPECT_FALSE(large.ok());
    const QString said = DotsProblemMessage(path, large);
    EXPECT_TRUE(said.contains(path)) << said.toStdString();
    // The size is rounded up to whole KB: a file of 1025 bytes is named as 2 KB.
    EXPECT_TRUE(said.contains(QStringLiteral("%1 KB").arg((text.size() + 1023) / 1024))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("missing"))) << said.toStdString();
}

TEST(PointDefinitions, PositionsOutsideThePictureAreRefusedWithoutOverflow)
{
    // Extreme integers must neither overflow (UBSan found -2147483648 in the real program)
    // nor reach the marker arithmetic.
    TempProfile profile;
    const QString path = profile.path() + QStringLiteral("/Dots.INI");
    struct Case {
        const char *cx, *cy;
        bool refused;
    };
    // The accepted edges are -255 and 510 for cx and -457 and 914 for cy, while 511 and 915 are
    // refused; a number too large for int is not refused but read as the default, like any text
    // that is no number.
    const Case cases[] = {
        {"-2147483648", "10", true}, {"10", "-2147483648", true}, {"2147483647", "2147483647", true},
        {"511", "10", true},         {"10", "915", true},         {"-255", "-457", false},
        {"510", "914", false},       {"99999999999", "10", false}, // not an int: the default
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.cx) + ", " + c.cy);
        QByteArray text = DotsIniText();
        const qsizetype at = text.indexOf("[1]\r\n");
        ASSERT_GE(at, 0);
        // Inserted right after the 5-byte header "[1]\r\n", so these keys come before the
        // section's own cx and cy and take effect.
        text.insert(at + 5, QByteArray("cx=") + c.cx + "\r\ncy=" + c.cy + "\r\n"); // first keys win
        ASSERT_TRUE(writeFile(path, text));
        TDotPoints dots;
        const DotsReadResult r = ReadDotsIni(path, dots);
        EXPECT_EQ(!r.ok(), c.refused);
        if (c.refused) {
            EXPECT_TRUE(DotsProblemMessage(path, r).contains(QStringLiteral("[1]: position cx=%1 cy=%2 lies outside the hand picture")
                                                                .arg(QLatin1String(c.cx), QLatin1String(c.cy))));
            // A refused position leaves the defaults -4 and -3 in place.
            EXPECT_EQ(dots[0].x, -4);
            EXPECT_EQ(dots[0].y, -3);
        }
        for (HandPicture p : {HandPicture::InL, HandPicture::InR, HandPicture::YanL, HandPicture::YanR}) {
            // Whatever was read, the marker stays within a small range on every picture at scale
            // 2.5.
            const MarkerPlace m = PlaceMarker(p, 100, 50, 2.5, dots[0].x, dots[0].y);
            EXPECT_LT(std::abs(qint64(m.left)), 10000);
            EXPECT_LT(std::abs(qint64(m.top)), 10000);
        }
    }
    // The marker arithmetic holds at the limits of int as well.
    const MarkerPlace far = PlaceMarker(HandPicture::InR, INT_MAX, INT_MIN, 1000.0, INT_MIN, INT_MAX);
    // With origin and offsets at the extremes of int, both coordinates come out as INT_MAX / 2
    // instead of wrapping.
    EXPECT_EQ(far.left, INT_MAX / 2);
    EXPECT_EQ(far.top, INT_MAX / 2);
}

