#include "treatment/TreatmentPictures.h"

#include "treatment/PointTables.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <map>

namespace treat {

namespace {

// The zones of the left hand's palm (fingers up, thumb on the right), centres in picture
// coordinates: 0 for a zone without a place of its own.
struct ZoneSpot {
    int zone; // 1..24
    int x, y;
};
constexpr ZoneSpot kLeftSpots[] = {
    {1, 155, 212},  {2, 200, 204},  {3, 110, 204},  {4, 205, 178},  {5, 155, 190},  {6, 105, 178},
    {7, 121, 160},  {8, 102, 141},  {9, 188, 142},  {10, 155, 122}, {12, 162, 24},  {13, 201, 42},
    {14, 122, 36},  {15, 84, 64},   {16, 276, 112}, {17, 160, 160}, {18, 223, 160}, {19, 135, 139},
    {20, 232, 132}, {21, 87, 160},  {23, 80, 192},  {24, 230, 192},
};
// The four parts of the lung zone (Zone11, Zone25 on the right hand) and of Zone22.
constexpr QPoint kLungParts[4] = {{98, 111}, {121, 104}, {189, 104}, {212, 111}};
constexpr QPoint kZone22Parts[4] = {{128, 86}, {146, 81}, {164, 81}, {182, 86}};
constexpr int kZoneDiameter = 13;
constexpr int kPartDiameter = 10;

QRect spotRect(QPoint centre, int d, bool left)
{
    const QPoint at = left ? kZoneHandLeftAt : kZoneHandRightAt;
    const int x = left ? centre.x() : kZoneHandSize.width() - 1 - centre.x();
    return {at.x() + x - d / 2, at.y() + centre.y() - d / 2, d, d};
}

std::vector<ZoneShapePlace> buildPlaces()
{
    std::vector<ZoneShapePlace> out;
    for (bool left : {true, false}) {
        const QString suffix = left ? QString() : QStringLiteral("a");
        for (const ZoneSpot &s : kLeftSpots) {
            if (!left && (s.zone == 7 || s.zone == 8))
                continue; // no gall bladder or liver on the right hand
            out.push_back({QStringLiteral("Zone%1%2").arg(s.zone).arg(suffix), spotRect({s.x, s.y}, kZoneDiameter, left)});
        }
        for (int k = 0; k < 4; ++k) {
            // The lungs: Zone11 on the left hand, Zone25 on the right.
            out.push_back({left ? QStringLiteral("Zone11_%1").arg(k + 1) : QStringLiteral("Zone25_%1").arg(k + 1),
                           spotRect(kLungParts[k], kPartDiameter, left)});
        }
        for (int k = 0; k < 4; ++k)
            out.push_back({QStringLiteral("Zone22%1_%2").arg(suffix).arg(k + 1), spotRect(kZone22Parts[k], kPartDiameter, left)});
    }
    // The spleen on the right hand, where the left hand has the liver.
    out.push_back({QStringLiteral("Zone26"), spotRect({102, 141}, kZoneDiameter, false)});
    return out;
}

QPainterPath roundedRect(const QRectF &r, qreal radius)
{
    QPainterPath p;
    p.addRoundedRect(r, radius, radius);
    return p;
}

// The left palm, fingers up, thumb on the right.
QPainterPath leftPalm()
{
    QPainterPath palm;
    palm.moveTo(86, 234);
    palm.cubicTo(70, 200, 64, 160, 68, 118);
    palm.cubicTo(70, 100, 80, 92, 100, 90);
    palm.lineTo(216, 90);
    palm.cubicTo(232, 92, 240, 104, 240, 124);
    palm.cubicTo(242, 160, 236, 200, 226, 234);
    palm.closeSubpath();
    QPainterPath hand = palm;
    hand = hand.united(roundedRect(QRectF(68, 44, 32, 80), 16));   // little finger
    hand = hand.united(roundedRect(QRectF(104, 14, 36, 100), 18)); // ring finger
    hand = hand.united(roundedRect(QRectF(144, 4, 37, 108), 18));  // middle finger
    hand = hand.united(roundedRect(QRectF(185, 20, 35, 96), 17));  // index finger
    QPainterPath thumb = roundedRect(QRectF(-18, -70, 36, 120), 18);
    thumb = QTransform().translate(262, 160).rotate(40).map(thumb);
    hand = hand.united(thumb);
    return hand.simplified();
}

void drawText(QPainter &p, const QRectF &r, int flags, const QString &text, int pixelSize, bool bold = false)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    p.setFont(f);
    p.drawText(r, flags, text);
}

struct HandPictureSpec {
    int first; // first entry of the quarter
    int left;  // picture's left edge in the tab
    int width;
};

HandPictureSpec pictureSpec(bool yin, bool left)
{
    if (left)
        return yin ? HandPictureSpec{0, 5, 154} : HandPictureSpec{30, 163, 154};
    return yin ? HandPictureSpec{60, 494, 154} : HandPictureSpec{90, 333, 156};
}

constexpr int kPointHandTop = 237;
// The letter row: its gap below the lowest marker, its height and the room under it.
constexpr int kLetterGap = 4;
constexpr int kLetterHeight = 15;
constexpr int kLetterHalfWidth = 8;
constexpr int kBelowLetters = 3;

// The top of the letter row in the tab's scroll box.
int letterRowTop()
{
    int lowest = 0;
    for (const TreatmentPoint &tp : TreatmentPoints())
        lowest = std::max(lowest, tp.top + kMarkerSize);
    return lowest + kLetterGap;
}

int pointHandHeight()
{
    return letterRowTop() + kLetterHeight + kBelowLetters - kPointHandTop;
}

// The meridian columns of a point picture: the x of each column of dots (dots within 4 px
// make one column) in the tab's scroll box and the letter of most of its dots.
struct Column {
    double x;
    QChar letter;
};

std::vector<Column> columnsOf(bool yin, bool left)
{
    const HandPictureSpec s = pictureSpec(yin, left);
    std::vector<std::pair<double, QChar>> dots;
    for (int e = s.first; e < s.first + 30; ++e) {
        const TreatmentPoint &tp = TreatmentPoints()[size_t(e)];
        dots.emplace_back(tp.left + kMarkerSize / 2.0, QLatin1Char(tp.name[0]));
    }
    std::vector<double> xs;
    for (const auto &d : dots)
        xs.push_back(d.first);
    std::sort(xs.begin(), xs.end());
    std::vector<Column> columns;
    for (double x : xs) {
        if (columns.empty() || x - columns.back().x > 4)
            columns.push_back({x, QChar()});
    }
    for (Column &c : columns) {
        std::map<QChar, int> letters;
        for (const auto &[x, letter] : dots) {
            if (std::abs(x - c.x) <= 4)
                ++letters[letter];
        }
        int most = 0;
        for (const auto &[letter, n] : letters) {
            if (n > most) {
                most = n;
                c.letter = letter;
            }
        }
    }
    return columns;
}

} // namespace

const std::vector<ZoneShapePlace> &ZoneShapePlaces()
{
    static const std::vector<ZoneShapePlace> places = buildPlaces();
    return places;
}

QImage DrawZoneHand(bool left)
{
    QImage img(kZoneHandSize, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    if (!left) {
        p.translate(kZoneHandSize.width() - 1, 0);
        p.scale(-1, 1);
    }
    p.setPen(QPen(QColor(0x7a, 0x55, 0x3a), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(0xf6, 0xdc, 0xc4));
    p.drawPath(leftPalm());
    // The creases of the palm.
    p.setPen(QPen(QColor(0xc8, 0x9c, 0x7c), 1.2));
    p.setBrush(Qt::NoBrush);
    QPainterPath creases;
    creases.moveTo(70, 128);
    creases.cubicTo(120, 118, 190, 124, 238, 138);
    creases.moveTo(236, 170);
    creases.cubicTo(205, 178, 185, 200, 176, 232);
    p.drawPath(creases);
    p.resetTransform();

    // The numbers of the zones beside their places.
    p.setPen(QColor(0x6a, 0x6a, 0x6a));
    const QPoint at = left ? kZoneHandLeftAt : kZoneHandRightAt;
    std::map<QString, QRect> numbered;
    for (const ZoneShapePlace &z : ZoneShapePlaces()) {
        const QRect r = z.rect.translated(-at);
        if (!QRect(QPoint(0, 0), kZoneHandSize).contains(r.center()))
            continue;
        QString n = z.name.mid(4);
        const qsizetype part = n.indexOf(u'_');
        if (part >= 0) {
            if (n.mid(part + 1) != QLatin1String("1"))
                continue; // one number for a zone of four parts
            n = n.left(part);
        }
        if (n.endsWith(u'a'))
            n.chop(1);
        const QRectF text = left ? QRectF(r.right() + 1, r.top() - 9, 18, 10) : QRectF(r.left() - 19, r.top() - 9, 18, 10);
        drawText(p, text, left ? Qt::AlignLeft : Qt::AlignRight, n, 8);
    }
    drawText(p, QRectF(4, 4, 80, 14), Qt::AlignLeft, left ? QStringLiteral("L") : QString(), 11, true);
    drawText(p, QRectF(kZoneHandSize.width() - 84, 4, 80, 14), Qt::AlignRight, left ? QString() : QStringLiteral("R"), 11, true);
    p.end();
    return img;
}

QRect PointHandRect(bool yin, bool left)
{
    const HandPictureSpec s = pictureSpec(yin, left);
    return {s.left, kPointHandTop, s.width, pointHandHeight()};
}

std::vector<MeridianLetter> MeridianLetters(bool yin, bool left)
{
    std::vector<MeridianLetter> out;
    for (const Column &c : columnsOf(yin, left)) {
        const int x = int(std::lround(c.x));
        out.push_back({c.letter, QRect(x - kLetterHalfWidth, letterRowTop(), 2 * kLetterHalfWidth, kLetterHeight)});
    }
    return out;
}

int PointTabsHeight()
{
    return kPointHandTop + pointHandHeight();
}

QImage DrawPointHand(bool yin, bool left)
{
    const QRect frame = PointHandRect(yin, left);
    QImage img(frame.size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(-frame.topLeft());

    const std::vector<Column> columns = columnsOf(yin, left);
    // Two fingers of three columns each, reaching down out of the picture.
    const QColor skin = yin ? QColor(0xF7, 0xDE, 0xC9) : QColor(0xEE, 0xCF, 0xB4);
    const QColor outline(0x7A, 0x58, 0x46);
    const double top = frame.top();
    for (int f = 0; f < 2 && columns.size() >= 6; ++f) {
        const double x0 = columns[size_t(f * 3)].x - 14;
        const double x1 = columns[size_t(f * 3 + 2)].x + 14;
        p.setPen(QPen(outline, 1.6));
        p.setBrush(skin);
        p.drawPath(roundedRect(QRectF(x0, top + 6, x1 - x0, frame.height() + 60), (x1 - x0) / 2));
        if (!yin) {
            p.setPen(QPen(outline, 1.1));
            p.setBrush(QColor(0xFB, 0xEE, 0xE6));
            p.drawRoundedRect(QRectF(x0 + 9, top + 12, x1 - x0 - 18, 24), 9, 9);
        }
    }
    // Meridian lines down to the letter row, and the letters.
    for (const Column &c : columns) {
        p.setPen(QPen(QColor(0x55, 0x6B, 0x8C), 1, Qt::DashLine));
        p.drawLine(QPointF(c.x, top + 28), QPointF(c.x, letterRowTop() - 1));
    }
    p.setPen(QColor(0x2B, 0x3A, 0x55));
    for (const MeridianLetter &m : MeridianLetters(yin, left))
        drawText(p, m.rect, Qt::AlignCenter, QString(m.letter), 11, true);
    p.setPen(QPen(QColor(0x5A, 0x10, 0x10), 1));
    p.setBrush(QColor(0xB0, 0x20, 0x20));
    const HandPictureSpec s = pictureSpec(yin, left);
    for (int e = s.first; e < s.first + 30; ++e) {
        const TreatmentPoint &tp = TreatmentPoints()[size_t(e)];
        p.drawEllipse(QPointF(tp.left + kMarkerSize / 2.0, tp.top + kMarkerSize / 2.0), 2.5, 2.5);
    }
    p.end();
    return img;
}

QImage DrawNeedle(int kind)
{
    const QSize size = NeedleSize(kind);
    QImage img(size.isEmpty() ? QSize(1, 1) : size, QImage::Format_RGB32);
    img.fill(Qt::white);
    if (size.isEmpty())
        return img;
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor steel(0x40, 0x40, 0x48);
    const QColor grip(0xB0, 0x70, 0x20);
    // Each needle: a thin shaft ending in its tip and a thicker grip at the other end.
    QPointF tip, end;
    switch (kind) {
    case 1: tip = {0.5, size.height() - 0.5}; end = {size.width() - 0.5, 0.5}; break;
    case 2: tip = {size.width() - 0.5, size.height() / 2.0}; end = {0.5, size.height() / 2.0}; break;
    default: tip = {size.width() - 0.5, 0.5}; end = {0.5, size.height() - 0.5}; break;
    }
    const QPointF gripStart = end + (tip - end) * 0.4;
    p.setPen(QPen(steel, 1.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(tip, gripStart);
    p.setPen(QPen(grip, 3.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(gripStart, end);
    p.end();
    return img;
}

QString ZoneHandFile(bool left)
{
    return left ? QStringLiteral("zones_left.png") : QStringLiteral("zones_right.png");
}

QString PointHandFile(bool yin, bool left)
{
    return QStringLiteral("points_%1_%2.png").arg(yin ? QLatin1String("yin") : QLatin1String("yang"),
                                                    left ? QLatin1String("left") : QLatin1String("right"));
}

QString NeedleFile(int kind)
{
    return QStringLiteral("needle%1.png").arg(kind);
}

} // namespace treat
