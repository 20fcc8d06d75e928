#include "evaluation/ResultTable.h"

#include "core/SharedTypes.h"

#include <QPainter>

namespace eval {

namespace {

void text(QPainter &p, int x, int y, const QString &s)
{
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

void DrawResultTable(QPainter &p, const TestValueArray *values, const QString &leftText, const QString &rightText)
{
    const QColor grey(0xEA, 0xEA, 0xEA);
    p.setPen(Qt::white);
    p.setBrush(Qt::white);
    p.drawRect(0, 0, 349, 59);
    p.setPen(grey);
    p.setBrush(grey);
    p.drawRect(0, 0, 49, 59);
    p.drawRect(0, 40, 349, 19);

    p.setPen(Qt::black);
    for (int k = 0; k <= 14; ++k) {
        if (k != 1)
            p.drawLine(25 * k, 0, 25 * k, 60);
    }
    for (int k = 0; k <= 3; ++k)
        p.drawLine(0, 20 * k, 350, 20 * k);

    p.setFont(ResultTableFont(true));
    text(p, 5, 5, leftText);
    text(p, 5, 25, rightText);
    text(p, 5, 45, QStringLiteral("Mer"));
    for (int k = 0; k < 12; ++k)
        text(p, 55 + 25 * k, 45, QString(QLatin1Char(kTestLayoutMeridians[size_t(k)])));

    if (!values)
        return;
    p.setFont(ResultTableFont(false));
    for (int k = 0; k < 12; ++k) {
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
