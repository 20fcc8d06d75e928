/*
 * Turns a date and time into the four stem-branch pillars, picks a meridian and point from them,
 * and draws hand pictures, point marks, magnets and the still picture for each mode.
 * ComputePillars chains the helpers in a fixed order: the year pillar's stem group sets the month,
 * the day number sets the day pillar, and the day stem's group sets the hour pillar, whose letters
 * select the meridian. Every table is indexed by meridian in the order of OpenPointMeridians, so
 * MeridianIndex is the key into all of them. Drawing uses right-hand pixel positions and mirrors x
 * for the left hand.
 */
#include "treatment/OpenPoint.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace treat {

namespace {
// These values go to plat::fromColorRef and OpenPointResult::color. They share one byte order:
// kYellow equals kRed | kGreen.
constexpr uint32_t kBlack = 0x000000, kRed = 0x0000FF, kGreen = 0x00FF00, kYellow = 0x00FFFF, kWhite = 0xFFFFFF,
                   kOrange = 0x1C87FA;

// The result is always in 0..n-1 for a positive n, unlike %. For example, mod(-1, 10) is 9, so
// callers may pass negative or large stems and branches.
int mod(int a, int n)
{
    const int r = a % n;
    return r < 0 ? r + n : r;
}
} // namespace

// G, K, C, F, J and B are yang (yin false); A, I, E, L, D and H are yin.
const std::array<OpenPointMeridian, 12> OpenPointMeridians{{
    {'G', false, kBlack},
    {'K', false, kGreen},
    {'C', false, kYellow},
    {'F', false, kRed},
    {'J', false, kOrange},
    {'B', false, kWhite},
    {'A', true, kWhite},
    {'I', true, kOrange},
    {'E', true, kRed},
    {'L', true, kGreen},
    {'D', true, kYellow},
    {'H', true, kBlack},
}};

// Row m holds meridian m's five points. OpOpenPoint takes the column given by the day number mod
// 5.
const std::array<std::array<int, 5>, 12> OpenPointPoints{{
    {64, 43, 70, 69, 68},
    {34, 33, 32, 29, 25},
    {44, 42, 40, 35, 43},
    {3, 5, 8, 1, 2},
    {11, 1, 2, 3, 6},
    {1, 2, 3, 5, 10},
    {14, 11, 10, 9, 5},
    {5, 13, 11, 9, 7},
    {9, 6, 4, 13, 11},
    {1, 2, 3, 5, 9},
    {2, 3, 5, 9, 1},
    {7, 10, 2, 3, 4},
}};

// Entry [m][s] is the right-hand pixel of point OpenPointPoints[m][s].
const std::array<std::array<QPoint, 5>, 12> PointPositions{{
    {QPoint(114, 420), QPoint(112, 346), QPoint(109, 449), QPoint(111, 444), QPoint(113, 438)},
    {QPoint(124, 448), QPoint(125, 443), QPoint(127, 437), QPoint(132, 392), QPoint(133, 368)},
    {QPoint(138, 455), QPoint(142, 443), QPoint(145, 423), QPoint(156, 364), QPoint(140, 449)},
    {QPoint(160, 414), QPoint(161, 400), QPoint(165, 332), QPoint(157, 429), QPoint(158, 421)},
    {QPoint(186, 322), QPoint(170, 426), QPoint(172, 418), QPoint(174, 411), QPoint(180, 380)},
    {QPoint(186, 432), QPoint(187, 424), QPoint(189, 417), QPoint(193, 403), QPoint(207, 336)},
    {QPoint(90, 467), QPoint(77, 429), QPoint(74, 417), QPoint(72, 410), QPoint(62, 358)},
    {QPoint(86, 356), QPoint(105, 470), QPoint(98, 440), QPoint(91, 415), QPoint(88, 390)},
    {QPoint(110, 415), QPoint(110, 405), QPoint(107, 356), QPoint(117, 463), QPoint(114, 439)},
    {QPoint(131, 485), QPoint(129, 474), QPoint(126, 459), QPoint(124, 430), QPoint(135, 364)},
    {QPoint(144, 474), QPoint(143, 458), QPoint(140, 429), QPoint(119, 376), QPoint(146, 490)},
    {QPoint(155, 414), QPoint(153, 363), QPoint(159, 472), QPoint(158, 457), QPoint(156, 429)},
}};

// Each row holds the same five numbers as the matching OpenPointPoints row in another order. So
// positionOf always finds an element point and never falls back to column 0.
const std::array<std::array<int, 5>, 12> ElementPoints{{
    {70, 69, 68, 64, 43},
    {34, 33, 32, 29, 25},
    {44, 43, 42, 40, 35},
    {1, 2, 3, 5, 8},
    {1, 2, 3, 6, 11},
    {1, 2, 3, 5, 10},
    {9, 5, 14, 11, 10},
    {7, 5, 13, 11, 9},
    {6, 4, 13, 11, 9},
    {5, 9, 1, 2, 3},
    {5, 9, 1, 2, 3},
    {7, 10, 2, 3, 4},
}};

const std::array<QPoint, 12> MagnetPositions{{QPoint(112, 360), QPoint(132, 360), QPoint(148, 360), QPoint(165, 340),
                                              QPoint(180, 340), QPoint(195, 340), QPoint(70, 380), QPoint(90, 380),
                                              QPoint(110, 380), QPoint(125, 410), QPoint(140, 410), QPoint(158, 410)}};
// Polarity is 1 for G, K, C and A, I, E, and 0 for the rest. DrawMagnet uses it to swap the block
// colours.
const std::array<uint8_t, 12> MagnetPolarity{{1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0}};

const std::array<ColourModeRow, 12> ColourModeMarks{{
    // G
    {{QPoint(111, 444), QPoint(172, 418), QPoint(161, 400), QPoint(156, 364)},
     {kBlack, kBlack, kBlack, kGreen},
     {kYellow, kYellow, kRed, kYellow}},
    // K
    {{QPoint(127, 437), QPoint(174, 411), QPoint(156, 364), QPoint(186, 432)},
     {kGreen, kGreen, kGreen, kRed},
     {kWhite, kWhite, kYellow, kWhite}},
    // C
    {{QPoint(156, 364), QPoint(186, 322), QPoint(111, 444), QPoint(127, 437)},
     {kYellow, kYellow, kYellow, kWhite},
     {kGreen, kGreen, kBlack, kGreen}},
    // F
    {{QPoint(161, 400), QPoint(180, 380), QPoint(186, 432), QPoint(111, 444)},
     {kRed, kRed, kRed, kYellow},
     {kBlack, kBlack, kWhite, kBlack}},
    // J
    {{QPoint(161, 400), QPoint(180, 380), QPoint(186, 432), QPoint(111, 444)},
     {kRed, kRed, kRed, kYellow},
     {kBlack, kBlack, kWhite, kBlack}},
    // B
    {{QPoint(186, 432), QPoint(170, 426), QPoint(127, 437), QPoint(161, 400)},
     {kWhite, kWhite, kWhite, kBlack},
     {kRed, kRed, kGreen, kRed}},
    // A
    {{QPoint(72, 410), QPoint(88, 390), QPoint(114, 439), QPoint(131, 485)},
     {kWhite, kWhite, kWhite, kWhite},
     {kRed, kRed, kRed, kGreen}},
    // I
    {{QPoint(98, 440), QPoint(114, 439), QPoint(72, 410), QPoint(153, 363)},
     {kRed, kRed, kRed, kRed},
     {kBlack, kBlack, kWhite, kBlack}},
    // E
    {{QPoint(98, 440), QPoint(114, 439), QPoint(72, 410), QPoint(153, 363)},
     {kRed, kRed, kRed, kRed},
     {kBlack, kBlack, kWhite, kBlack}},
    // L
    {{QPoint(131, 485), QPoint(143, 458), QPoint(105, 470), QPoint(72, 410)},
     {kGreen, kGreen, kGreen, kRed},
     {kWhite, kYellow, kWhite, kWhite}},
    // D
    {{QPoint(143, 458), QPoint(131, 485), QPoint(91, 415), QPoint(153, 363)},
     {kYellow, kWhite, kYellow, kYellow},
     {kGreen, kGreen, kGreen, kBlack}},
    // H
    {{QPoint(153, 363), QPoint(114, 439), QPoint(86, 356), QPoint(143, 458)},
     {kBlack, kBlack, kBlack, kGreen},
     {kYellow, kRed, kYellow, kYellow}},
}};

int MeridianIndex(QChar letter)
{
    // Upper-casing lets branch letters be passed directly: 'k' and 'K' both give 1.
    const QChar up = letter.toUpper();
    for (int i = 0; i < 12; ++i) {
        if (up == QLatin1Char(OpenPointMeridians[std::size_t(i)].letter))
            return i;
    }
    return -1;
}

int StemGroup(QChar stem)
{
    for (int i = 0; i < 10; ++i) {
        // The stem at cycle position i gives i mod 5: 'C' at 4 gives 4 and 'D' at 5 gives 0. A
        // character that is no stem gives 0, the same as K.
        if (stem == QLatin1Char(kStems[i]))
            return i % 5;
    }
    return 0;
}

static QString pillar(int stem, int branch)
{
    // Both indices are wrapped, so the stem repeats every 10 and the branch every 12. For example,
    // pillar(12, 14) gives stem 'F' and branch 'a'.
    return QString(QLatin1Char(kStems[mod(stem, 10)])) + QLatin1Char(kBranches[mod(branch, 12)]);
}

QString YearPillarCycle(int n)
{
    // After reducing n to 0..59, the stem is offset by 6 and the branch by 8. For example, 2024
    // reduces to 44, which gives stem 50 ('K') and branch 52 ('c'). Since 60 is the least common
    // multiple of 10 and 12, the pairs repeat every 60.
    n = mod(n, 60);
    return pillar(n + 6, n + 8);
}

QString DayPillarCycle(int n)
{
    // The day cycle is the year cycle shifted by 3: day number 0 gives YearPillarCycle(3), that is
    // pillar(9, 11).
    return YearPillarCycle(mod(n, 60) + 3);
}

QString MonthPillar(int group, int month)
{
    // Group 1 in month 3 gives stem 2 + 3 = 5 ('D') and branch 3 ('b').
    return pillar(2 * group + month, month);
}

QString HourPillar(int group, int period)
{
    // Group 2 in period 11 gives stem 15 ('D') and branch 11 ('j').
    return pillar(2 * group + period, period);
}

int HourPeriod(int hour)
{
    // Hours 1 and 2 give period 1, and 21 and 22 give 11. Hour 0, hour 23 and any value outside
    // 0..23 give 0.
    return hour >= 1 && hour <= 22 ? (hour + 1) / 2 : 0;
}

// Counts 365 days per year plus one for every fourth year up to y, then subtracts the length of
// year y itself so it is not counted twice. For example, 2000-01-01 gives 730000 + 500 + 1 - 366 =
// 730135.
int OpenPointDayNumber(const QDate &date)
{
    static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int y = date.year();
    const bool leap = y % 4 == 0;
    int dayOfYear = date.day();
    for (int m = 1; m < date.month(); ++m)
        dayOfYear += lengths[m - 1] + (m == 2 && leap ? 1 : 0);
    return 365 * y + y / 4 + dayOfYear - (leap ? 366 : 365);
}

static int positionOf(int meridian, int point)
{
    const auto &points = OpenPointPoints[std::size_t(meridian)];
    for (int s = 0; s < 5; ++s) {
        if (points[std::size_t(s)] == point)
            return s;
    }
    // 0 when the number is not in the row.
    return 0;
}

OpenPointResult ComputePillars(const QDate &date, const QTime &time, int mode, QChar chosenMeridian)
{
    OpenPointResult out;
    const QString year = YearPillarCycle(date.year());
    // The month stem depends on the year stem's group, so the year pillar must come first. year[0]
    // is its stem letter.
    const QString month = MonthPillar(StemGroup(year[0]), date.month());
    out.dayNumber = OpenPointDayNumber(date);
    const QString day = DayPillarCycle(out.dayNumber);
    // The hour stem depends on the day stem's group, which is why the day pillar is built before
    // the hour pillar.
    const QString hour = HourPillar(StemGroup(day[0]), HourPeriod(time.hour()));
    out.result[0] = year;
    out.result[1] = month;
    out.result[2] = day;
    out.result[3] = hour;

    QChar letter;
    // Every stem letter and every upper-cased branch letter is a meridian letter, so the fallback
    // below matters only for the chosen meridian.
    if (mode == OpOpenPoint)
        letter = hour[1].toUpper();
    else if (mode >= OpMetal && mode <= OpEarth)
        letter = hour[0];
    else
        letter = chosenMeridian.toUpper();
    // An unknown letter falls back to meridian 0 instead of indexing with -1.
    const int m = qMax(0, MeridianIndex(letter));
    const OpenPointMeridian &mer = OpenPointMeridians[std::size_t(m)];
    out.meridian = m;
    out.color = mer.color;
    out.result[5] = mer.yin ? QStringLiteral("1") : QStringLiteral("0");
    out.result[6] = QString::number(m);

    if (mode == OpOpenPoint) {
        // mod keeps the column in 0..4 even for a negative day number.
        const int s = mod(out.dayNumber, 5);
        out.result[4] = QLatin1Char(mer.letter) + QString::number(OpenPointPoints[std::size_t(m)][std::size_t(s)]);
        out.pos = PointPositions[std::size_t(m)][std::size_t(s)];
    } else if (mode >= OpMetal && mode <= OpEarth) {
        // e runs from 0 for Metal to 4 for Earth and is the column in ElementPoints.
        const auto e = std::size_t(mode - OpMetal);
        out.twoPoint = true;
        const int n = ElementPoints[std::size_t(m)][e];
        out.result[4] = QLatin1Char(mer.letter) + QString::number(n);
        out.pos = PointPositions[std::size_t(m)][std::size_t(positionOf(m, n))];
        const int second = mer.yin ? 7 : 4; // I for a yin meridian, J for a yang one
        const int q = ElementPoints[std::size_t(second)][e];
        out.result[7] = QStringLiteral(", ") + QLatin1Char(OpenPointMeridians[std::size_t(second)].letter)
                        + QString::number(q);
        // The second point is looked up in its own meridian's row, not in row m.
        out.secondPos = PointPositions[std::size_t(second)][std::size_t(positionOf(second, q))];
    }
    // In the other modes, result[4] and result[7] stay empty and pos stays (0, 0).
    return out;
}

void DrawOpenPointMark(QImage &image, QPoint pos, uint32_t color, bool rightHand)
{
    QPainter p(&image);
    const QColor c = plat::fromColorRef(color);
    p.setPen(c);
    p.setBrush(c);
    // On the left hand, a right-hand x of 100 is drawn at 156.
    const int x = rightHand ? pos.x() : 256 - pos.x();
    p.drawEllipse(QRect(x, pos.y(), 7, 7));
}

void DrawMagnet(QImage &image, int meridian, int trackValue, bool rightHand)
{
    const QPoint pos = MagnetPositions[std::size_t(meridian)];
    const int polarity = MagnetPolarity[std::size_t(meridian)];
    // Yellow is on top for polarity 1 with track 0 or polarity 0 with track 1. Any other pairing,
    // including a track value other than 0 or 1, puts white on top.
    const bool upperYellow = (polarity == 1 && trackValue == 0) || (polarity == 0 && trackValue == 1);
    const QColor yellow = plat::fromColorRef(kYellow);
    const QColor white = plat::fromColorRef(kWhite);
    const int x = rightHand ? pos.x() : 254 - pos.x();
    QPainter p(&image);
    p.setPen(Qt::black);
    p.setBrush(upperYellow ? yellow : white);
    // The upper block is 29 pixels high and the lower one 30, starting right below it.
    p.drawRect(QRect(x, pos.y(), 9, 29));
    p.setBrush(upperYellow ? white : yellow);
    p.drawRect(QRect(x, pos.y() + 29, 9, 30));
}

// ---- Hand pictures -------------------------------------------------------------------------

namespace {

// A right hand, fingers pointing down: wrist at the top, thumb on the left of the palm side.
struct Finger {
    // x is the finger's centre line; top and bottom are its y limits.
    double x, top, bottom, width;
};
constexpr Finger kFingers[4] = {{106, 270, 487, 25}, {136, 270, 499, 26}, {165, 270, 487, 25}, {193, 262, 452, 22}};

// The palm, four fingers and thumb are united into one path, so the outline draws as a single
// shape with no seams inside it.
QPainterPath rightHandOutline()
{
    QPainterPath hand;
    hand.addRoundedRect(QRectF(62, 20, 150, 300), 44, 44); // palm and wrist
    for (const Finger &f : kFingers) {
        QPainterPath finger;
        finger.addRoundedRect(QRectF(f.x - f.width / 2, f.top, f.width, f.bottom - f.top), f.width / 2, f.width / 2);
        hand = hand.united(finger);
    }
    // The thumb, leaning out to the left.
    QPainterPath thumb;
    // The thumb is built around its top-centre origin, rotated 9 degrees about that point and then
    // placed at (88, 262).
    thumb.addRoundedRect(QRectF(-15, 0, 30, 210), 15, 15);
    QTransform t;
    t.translate(88, 262);
    t.rotate(9);
    return hand.united(t.map(thumb));
}

} // namespace

QImage DrawOpenPointHand(bool rightHand, bool palm)
{
    // Every picture is drawn as a right hand and mirrored for the left, so all point tables hold
    // right-hand pixels only.
    QImage img(264, 500, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath hand = rightHandOutline();
    p.setPen(QPen(QColor(0x8a, 0x6a, 0x55), 2));
    p.setBrush(palm ? QColor(0xf6, 0xdc, 0xc8) : QColor(0xee, 0xcf, 0xb6));
    p.drawPath(hand);
    p.setPen(QPen(QColor(0xb8, 0x95, 0x7e), 1.2));
    p.setBrush(Qt::NoBrush);
    if (palm) {
        // Palm creases and finger joints.
        p.drawArc(QRectF(84, 150, 140, 110), 200 * 16, 120 * 16);
        p.drawArc(QRectF(80, 110, 120, 170), 100 * 16, 110 * 16);
        for (const Finger &f : kFingers) {
            const double h = f.bottom - f.top;
            // The joint lines sit at 42 and 68 percent of each finger's length.
            for (double at : {0.42, 0.68}) {
                const double y = f.top + h * at;
                p.drawLine(QPointF(f.x - f.width / 2 + 3, y), QPointF(f.x + f.width / 2 - 3, y));
            }
        }
    } else {
        // Knuckles and nails at the fingertips.
        p.setBrush(QColor(0xfb, 0xe9, 0xdf));
        for (const Finger &f : kFingers) {
            p.drawArc(QRectF(f.x - 9, f.top + 18, 18, 10), 0, 180 * 16); // knuckle
            p.drawRoundedRect(QRectF(f.x - f.width / 2 + 4, f.bottom - 30, f.width - 8, 24), 6, 6); // nail
        }
    }
    // The painter must end before the image is returned or mirrored.
    p.end();
    return rightHand ? img : img.mirrored(true, false);
}

namespace {

// A needle standing in a point: a thin shaft with a round handle above it.
void drawNeedle(QPainter &p, QPoint point)
{
    // The tip sits 4 pixels into the 7-pixel mark. The shaft rises 46 pixels up and 26 pixels to
    // the right to the handle.
    const QPointF tip(point.x() + 4, point.y() + 4);
    p.setPen(QPen(QColor(0x60, 0x60, 0x68), 2));
    p.drawLine(tip, tip + QPointF(26, -46));
    p.setPen(QPen(QColor(0x3a, 0x3a, 0x40), 1));
    p.setBrush(QColor(0xd8, 0xb0, 0x40));
    p.drawEllipse(tip + QPointF(26, -46), 5, 5);
}

} // namespace

QImage DrawModeFilmPicture(int film)
{
    // Only film 3 shows the back of the hand; every other film shows the palm.
    const bool palm = film != 3;
    QImage img = DrawOpenPointHand(true, palm);
    switch (film) {
    case 1: {
        // The date and time are fixed, so the picture is the same on every run.
        const OpenPointResult r = ComputePillars({2000, 1, 1}, {12, 0}, OpOpenPoint);
        DrawOpenPointMark(img, r.pos, r.color, true);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        drawNeedle(p, r.pos);
        break;
    }
    case 2: {
        const OpenPointResult r = ComputePillars({2024, 2, 29}, {22, 0}, OpEarth);
        DrawOpenPointMark(img, r.pos, r.color, true);
        DrawOpenPointMark(img, r.secondPos, kOrange, true);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        drawNeedle(p, r.pos);
        drawNeedle(p, r.secondPos);
        break;
    }
    case 3:
        // C has polarity 1 with track 0 and J has polarity 0 with track 1, so both magnets show
        // yellow on top.
        DrawMagnet(img, MeridianIndex(u'C'), 0, true);
        DrawMagnet(img, MeridianIndex(u'J'), 1, true);
        break;
    // Any film other than 1 to 3 shows the K colour-mode marks in their at-one colours.
    default: {
        const ColourModeRow &row = ColourModeMarks[std::size_t(MeridianIndex(u'K'))];
        for (std::size_t i = 0; i < 4; ++i)
            DrawOpenPointMark(img, row.positions[i], row.colorsAtOne[i], true);
        break;
    }
    }
    return img;
}

} // namespace treat
