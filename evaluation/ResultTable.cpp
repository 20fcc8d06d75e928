/*
 * Paints the value table of a test either onto a given painter or into a new image of
 * kResultTableSize. The table has a grey head column and letter row, black grid lines, bold heads
 * and meridian letters, and regular values only when values are given. ResultTableImage creates a
 * white RGB32 image, lets DrawResultTable paint it and ends the painter before returning the
 * image.
 */
#include "evaluation/ResultTable.h"

#include "core/SharedTypes.h"

#include <QPainter>

namespace eval {

namespace {

void text(QPainter &p, int x, int y, const QString &s)
{
    // Each text goes into a 60 × 16 px box whose top-left corner is (x, y), aligned to that
    // corner.
    p.drawText(QRect(x, y, 60, 16), Qt::AlignLeft | Qt::AlignTop, s);
}

} // namespace

QFont ResultTableFont(bool bold)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(11);
    f.setBold(bold);
    return f;
}

QRect ResultTableRowRect(int row)
{
    // The height is one more than the row height, so the rect covers the grid line above the row
    // and the one below it: row 2 spans y 40 to 60.
    return {0, row * kResultTableRowHeight, kResultTableSize.width(), kResultTableRowHeight + 1};
}

void DrawResultTable(QPainter &p, const TestValueArray *values, const QString &leftText, const QString &rightText)
{
    const int right = kResultTableSize.width() - 1;
    const int bottom = kResultTableSize.height() - 1;
    const QColor grey(0xEA, 0xEA, 0xEA);
    p.fillRect(QRect(QPoint(0, 0), kResultTableSize), Qt::white);
    p.fillRect(QRect(0, 0, 2 * kResultTableColumnWidth, kResultTableSize.height()), grey);
    p.fillRect(ResultTableRowRect(kResultTableRows - 1), grey);

    p.setPen(Qt::black);
    // Skipping k == 1 leaves out the line at x = 25, so the first two columns read as one head
    // column; the lines fall at x = 0, 50, 75 … 350, the last being the picture's right edge.
    for (int k = 0; k <= kResultTableColumns; ++k) {
        if (k != 1)
            p.drawLine(kResultTableColumnWidth * k, 0, kResultTableColumnWidth * k, bottom);
    }
    for (int k = 0; k <= kResultTableRows; ++k)
        p.drawLine(0, kResultTableRowHeight * k, right, kResultTableRowHeight * k);

    p.setFont(ResultTableFont(true));
    text(p, 5, 5, leftText);
    text(p, 5, 25, rightText);
    text(p, 5, 45, QStringLiteral("Mer"));
    // Letter k stands at x = 55 + 25k, 5 px inside column k + 2.
    for (int k = 0; k < 12; ++k)
        text(p, 55 + 25 * k, 45, QString(QLatin1Char(kTestLayoutMeridians[size_t(k)])));

    // Without values the picture still holds the grid, the heads and the letters.
    if (!values)
        return;
    p.setFont(ResultTableFont(false));
    for (int k = 0; k < 12; ++k) {
        // Elements 0..11 are the left side (row 0) and elements 12..23 the right side (row 1),
        // both in TestLayout order.
        text(p, 55 + 25 * k, 5, QString::number((*values)[size_t(k)]));
        text(p, 55 + 25 * k, 25, QString::number((*values)[size_t(12 + k)]));
    }
}

QImage ResultTableImage(const TestValueArray *values, const QString &leftText, const QString &rightText)
{
    QImage img(kResultTableSize, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    DrawResultTable(p, values, leftText, rightText);
    p.end();
    return img;
}

} // namespace eval
