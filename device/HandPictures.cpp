/*
 * Derives everything about the 120 measuring points from fixed tables, keyed by yin or yang, hand,
 * grid row 0-5 and column 1-5: meridian letter and text, point name, energy, pixel place on a hand
 * picture, and the cx, cy that Dots.INI holds. DrawHandPicture paints one picture with the same
 * placement, so drawn points and stored positions agree. DotsIniText writes all 120 records as INI
 * text in Dots.INI's section order. Right-hand places are the left-hand ones mirrored across the
 * picture's width.
 */
#include "device/HandPictures.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kWidth = kHandPictureWidth;
constexpr int kHeight = kHandPictureHeight;

// Grid rows of a quadrant: yin A I E L D H, yang B J F C K G.
constexpr char kYinRows[6] = {'A', 'I', 'E', 'L', 'D', 'H'};
constexpr char kYangRows[6] = {'B', 'J', 'F', 'C', 'K', 'G'};

// x of each row's meridian line on the left hand's pictures: yin A I E on the first finger,
// L D H on the second; yang G K C on the first, F J B on the second.
constexpr int kYinLineX[6] = {32, 64, 96, 152, 184, 216};
// The yang lines run in reverse x order to the yin lines: row 0 (B) lies at x 216 and row 5 (G) at
// x 32.
constexpr int kYangLineX[6] = {216, 184, 152, 96, 64, 32};
// y of the five points from the fingertip down, shifted a little per row.
constexpr int kPointY[5] = {100, 168, 236, 304, 372};
// A point's y is kPointY[col - 1] + kRowShift[row]; row 1, column 2 lies at 168 + 10 = 178.
constexpr int kRowShift[6] = {0, 10, -6, 14, -10, 6};

// The first finger spans x 12 to 115 and the second 132 to 235, so the meridian lines at 32-96 and
// 152-216 fall inside them.
constexpr int kFingerLeft[2] = {12, 132};
constexpr int kFingerWidth = 104;
constexpr int kFingerTop = 26;

// Rows 0-5 hold the yin meridians in kYinRows order and rows 6-11 the yang ones in kYangRows
// order; the inner index is col - 1.
const char *const kNames[12][5] = {
    {"A14", "A11", "A10", "A9", "A5"}, {"I13", "I11", "I9", "I7", "I5"}, {"E13", "E11", "E9", "E6", "E4"},
    {"L1", "L2", "L3", "L5", "L9"},    {"D1", "D2", "D3", "D5", "D9"},   {"H2", "H3", "H4", "H7", "H10"},
    {"B1", "B2", "B3", "B5", "B10"},   {"J1", "J2", "J3", "J5", "J11"},  {"F1", "F2", "F3", "F5", "F8"},
    {"C44", "C43", "C42", "C40", "C35"}, {"K34", "K33", "K32", "K29", "K25"}, {"G70", "G69", "G68", "G64", "G43"},
};

int leftX(bool yin, int row)
{
    return yin ? kYinLineX[row] : kYangLineX[row];
}

// Reflects x across the picture, so 0 and kWidth - 1 change places.
int mirrored(int x)
{
    return kWidth - 1 - x;
}

} // namespace

char HandMeridianLetter(bool yin, int row)
{
    // A row outside 0-5 gives '?', which HandMeridianText then turns into an empty text because it
    // lies outside A-L.
    if (row < 0 || row > 5)
        return '?';
    return yin ? kYinRows[row] : kYangRows[row];
}

QString HandPointName(bool yin, int row, int col)
{
    if (row < 0 || row > 5 || col < 1 || col > 5)
        return {};
    return QLatin1String(kNames[(yin ? 0 : 6) + row][col - 1]);
}

QString HandMeridianText(char letter)
{
    // Indexed by letter - 'A', so the names follow the letters A to L; 'D' gives "D - Spleen
    // (pancreas)".
    static const char *const names[12] = {"Lung",         "Large intestine", "Stomach",           "Spleen (pancreas)",
                                          "Heart",        "Small intestine", "Urinary bladder",   "Kidney",
                                          "Heart constrictor", "Triple heater", "Gall bladder",   "Liver"};
    if (letter < 'A' || letter > 'L')
        return {};
    return QString(QLatin1Char(letter)) + QStringLiteral(" - ") + QLatin1String(names[letter - 'A']);
}

QString HandPointEnergy(bool yin, int col)
{
    static const char *const yinEnergies[5] = {"Wood", "Fire", "Earth", "Metal", "Water"};
    static const char *const yangEnergies[5] = {"Metal", "Water", "Wood", "Fire", "Earth"};
    if (col < 1 || col > 5)
        return {};
    return QLatin1String(yin ? yinEnergies[col - 1] : yangEnergies[col - 1]);
}

// The tables are indexed directly, so callers must pass row 0-5 and col 1-5.
QPoint HandPointOnPicture(bool yin, bool left, int row, int col)
{
    const int x = leftX(yin, row);
    const int y = kPointY[col - 1] + kRowShift[row];
    return {left ? x : mirrored(x), y};
}

// Left yin row 0, column 1: the picture place is (32, 100), so cx = 32 and cy = 99, and the
// marker's top-left corner is (27, 95).
QPoint HandPointDotsPosition(bool yin, bool left, int row, int col)
{
    const QPoint onLeft = HandPointOnPicture(yin, true, row, col);
    // PlaceMarker: left hand x = cx - 5 (centre cx); right hand 276 - x (yin) or 270 - x
    // (yang), centre 286 - cx or 280 - cx; top y = cy - 4 (centre cy + 1).
    int cx = onLeft.x();
    if (!left)
        cx = (yin ? 286 : 280) - mirrored(onLeft.x());
    // The marker's centre falls at cy + 1, so cy is one less than the picture's y.
    return {cx, onLeft.y() - 1};
}

QString HandPictureFile(HandPicture which)
{
    switch (which) {
    case HandPicture::InL: return QStringLiteral("hand_yin_left.png");
    case HandPicture::InR: return QStringLiteral("hand_yin_right.png");
    case HandPicture::YanL: return QStringLiteral("hand_yang_left.png");
    case HandPicture::YanR: return QStringLiteral("hand_yang_right.png");
    }
    return {};
}

QImage DrawHandPicture(HandPicture which)
{
    const bool yin = PictureIsYin(which);
    const bool left = which == HandPicture::InL || which == HandPicture::YanL;
    // px turns a left-hand x into the x on this picture.
    auto px = [left](int x) { return left ? x : mirrored(x); };

    QImage image(kWidth, kHeight, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    const QColor skin = yin ? QColor(0xF7, 0xDE, 0xC9) : QColor(0xEE, 0xCF, 0xB4);
    const QColor outline(0x7A, 0x58, 0x46);
    for (int f = 0; f < 2; ++f) {
        // On the right hand the finger's right edge is mirrored, so x0 is again the left edge and
        // the rectangle keeps a positive width.
        const int x0 = left ? kFingerLeft[f] : mirrored(kFingerLeft[f] + kFingerWidth - 1);
        QPainterPath finger;
        // The rectangle reaches 120 px past the bottom, so only its rounded top shows as a
        // fingertip.
        finger.addRoundedRect(QRectF(x0, kFingerTop, kFingerWidth, kHeight + 120), kFingerWidth / 2.0, kFingerWidth / 2.0);
        p.setPen(QPen(outline, 2));
        p.setBrush(skin);
        p.drawPath(finger);
        if (!yin) {
            // Fingernail.
            p.setPen(QPen(outline, 1.5));
            p.setBrush(QColor(0xFB, 0xEE, 0xE6));
            p.drawRoundedRect(QRectF(x0 + 20, kFingerTop + 12, kFingerWidth - 40, 48), 18, 18);
        } else {
            // Finger creases.
            p.setPen(QPen(outline.lighter(150), 1));
            for (int y : {140, 270})
                p.drawLine(QPointF(x0 + 14, y), QPointF(x0 + kFingerWidth - 14, y));
        }
    }

    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(9);
    QFont letterFont(QStringLiteral("DejaVu Sans"));
    letterFont.setPixelSize(13);
    letterFont.setBold(true);
    for (int row = 0; row < 6; ++row) {
        const int x = px(leftX(yin, row));
        p.setPen(QPen(QColor(0x55, 0x6B, 0x8C), 1, Qt::DashLine));
        // Each dashed line starts 24 px above its row's first point and ends 30 px above the
        // bottom, leaving room for the letter drawn beneath it.
        p.drawLine(QPointF(x, kPointY[0] - 24 + kRowShift[row]), QPointF(x, kHeight - 30));
        p.setFont(letterFont);
        p.setPen(QColor(0x2B, 0x3A, 0x55));
        p.drawText(QRectF(x - 10, kHeight - 26, 20, 18), Qt::AlignCenter, QString(QLatin1Char(HandMeridianLetter(yin, row))));
        p.setFont(small);
        for (int col = 1; col <= 5; ++col) {
            const QPoint c = HandPointOnPicture(yin, left, row, col);
            p.setPen(QPen(QColor(0x5A, 0x10, 0x10), 1));
            p.setBrush(QColor(0xB0, 0x20, 0x20));
            p.drawEllipse(QPointF(c), 3.5, 3.5);
            p.setPen(QColor(0x40, 0x20, 0x20));
            // Labels sit right of the point on left-hand pictures and left of it on right-hand
            // ones, so the mirrored pictures mirror their labels too.
            const QRectF label = left ? QRectF(c.x() + 5, c.y() - 12, 26, 11) : QRectF(c.x() - 31, c.y() - 12, 26, 11);
            p.drawText(label, left ? Qt::AlignLeft : Qt::AlignRight, HandPointName(yin, row, col));
        }
    }
    p.end();
    return image;
}

QByteArray DotsIniText()
{
    // Lines end in CR LF, and the texts are written as Latin-1.
    QByteArray out = "; The 120 measuring points: their names, meridians and energies, where they lie on the\r\n"
                     "; hand pictures (cx, cy) and their cell in the 120-point grid (col, row).\r\n"
                     "; Sections 1-30: yang points of the right hand, 31-60: yin points of the right hand,\r\n"
                     "; 61-90: yang points of the left hand, 91-120: yin points of the left hand.\r\n";
    // Record e becomes section e + 1, and e / 30 picks the quadrant. For e = 37: block 1 (yin,
    // right), row 7 / 5 = 1, col 37 % 5 + 1 = 3, so section 38 is I9.
    for (int e = 0; e < 120; ++e) {
        const int block = e / 30;
        const bool yin = block % 2 == 1;
        const bool left = block >= 2;
        const int row = (e % 30) / 5;
        const int col = e % 5 + 1;
        const QPoint pos = HandPointDotsPosition(yin, left, row, col);
        const char letter = HandMeridianLetter(yin, row);
        out += "[" + QByteArray::number(e + 1) + "]\r\n";
        out += "name=" + HandPointName(yin, row, col).toLatin1() + "\r\n";
        out += "meridian=" + HandMeridianText(letter).toLatin1() + "\r\n";
        out += "energy=" + HandPointEnergy(yin, col).toLatin1() + "\r\n";
        out += "cx=" + QByteArray::number(pos.x()) + "\r\n";
        out += "cy=" + QByteArray::number(pos.y()) + "\r\n";
        out += "col=" + QByteArray::number(col) + "\r\n";
        out += "row=" + QByteArray::number(row) + "\r\n";
        out += "inyan=" + QByteArray(yin ? "1" : "0") + "\r\n";
        out += "leftright=" + QByteArray(left ? "1" : "0") + "\r\n";
        out += "picture=" + HandPictureFile(PictureOf(yin, left)).toLatin1() + "\r\n";
    }
    return out;
}
