/*
 * Writes and reads the two record texts of photo-point templates: a page's point list and a
 * point's prescription. Both readers pass their text to readRecords. It walks the text with a
 * FieldReader and hands each record's fields to a converter lambda. A field that does not convert,
 * or a text cut short, stops the walk and returns the items read so far with a language text as
 * the error. The writers join fields with the same separators and close each list with its end
 * mark. The frequency and flag helpers give reader and writer one shared spelling of those fields.
 */
#include "zones/PhotoPoints.h"

#include "core/LanguageTexts.h"
#include "zones/MarkerPlaces.h"

#include <QLocale>
#include <QStringList>
#include <cmath>

namespace zones {
namespace {

// Reads fields of a text one separator at a time, never past its end.
class FieldReader {
public:
    // Holds a reference to the text, so the reader must not outlive it. Callers start at 1 to skip
    // the list's opening mark.
    explicit FieldReader(const QString &text, qsizetype start) : text_(text), pos_(start) {}

    bool atEnd() const { return pos_ >= text_.size(); }
    // At the end this returns a null QChar, which equals no end mark, so readRecords enters its
    // loop and reports the unended list.
    QChar current() const { return atEnd() ? QChar() : text_.at(pos_); }

    // The characters up to the next sep (skipping it); false when there is none.
    bool field(QChar sep, QString *out)
    {
        // Example: in "#1#5#" with pos_ 1 and sep '#', the field is "1" and pos_ moves to 3.
        const qsizetype at = text_.indexOf(sep, pos_);
        if (at < 0)
            return false;
        *out = text_.mid(pos_, at - pos_);
        pos_ = at + 1;
        return true;
    }

private:
    const QString &text_;
    qsizetype pos_;
};

QString notInteger(const QString &s)
{
    return LangText("NotValidInteger", "'%1' is not a valid integer value").arg(s);
}

bool parseInt(const QString &s, int *v)
{
    bool ok = false;
    // Trimmed, so " 12 " converts. Base 10 and an int result, so "0x10" and values beyond int
    // range fail.
    const int n = s.trimmed().toInt(&ok, 10);
    // On failure *v is left as it was.
    if (ok)
        *v = n;
    return ok;
}

bool intField(const QString &s, int *v, QString &error)
{
    if (parseInt(s, v))
        return true;
    error = notInteger(s);
    return false;
}

// What a list that ends too early is told by: the keys and English texts of a list without
// its end mark and of a list that ends inside a record.
struct CutListTexts {
    const char *unendedKey, *unended, *cutKey, *cut;
};
constexpr CutListTexts kPointListTexts{"PointListUnended", "The point list ends before its end mark",
                                       "PointListCut", "The point list ends inside a point"};
constexpr CutListTexts kPrescriptionTexts{"PrescriptionUnended", "The prescription ends before its end mark",
                                          "PrescriptionCut", "The prescription ends inside a step"};

// Reads the records of a list from its second character on until `end` stands where a
// record would begin: N fields each, the last one closed by `last`, the others by `sep`.
// make converts a record's fields; false (with the error set) ends the read.
template <class T, int N, class Make>
ReadResult<T> readRecords(const QString &text, QChar sep, QChar last, QChar end, const CutListTexts &cutTexts, Make make)
{
    ReadResult<T> r;
    FieldReader in(text, 1);
    // The loop ends only where the end mark stands at the start of a record. Anything after that
    // mark is not read.
    while (in.current() != end) {
        if (in.atEnd()) {
            r.error = LangText(cutTexts.unendedKey, cutTexts.unended);
            return r;
        }
        // For the point list (N 7) this reads six fields ended by '#' and a seventh ended by '&'.
        QString f[N];
        for (int i = 0; i < N; ++i) {
            // A missing separator means the text ended inside the record.
            if (!in.field(i + 1 < N ? sep : last, &f[i])) {
                r.error = LangText(cutTexts.cutKey, cutTexts.cut);
                return r;
            }
        }
        T item;
        // A converter failure keeps every item appended before it, with the error the converter
        // set.
        if (!make(f, item, r.error))
            return r;
        r.items.append(item);
    }
    return r;
}

QString flagText(bool b)
{
    // Written as "-1" and "0". ParseFlag reads both back, and any other integer as well.
    return b ? QStringLiteral("-1") : QStringLiteral("0");
}

} // namespace

QString CleanDescription(QString text)
{
    // The parameter is a copy, so removing in place leaves the caller's text untouched.
    return text.remove(u'#');
}

QString CleanName(QString text)
{
    return text.remove(u'&');
}

QString FormatFrequency(double hz)
{
    if (!std::isfinite(hz))
        hz = 0;
    // The C locale gives a decimal point whatever the user's locale. FloatingPointShortest gives
    // the fewest digits that read back as the same double, e.g. 2.5 as "2.5" and 1 as "1".
    return QLocale::c().toString(hz, 'f', QLocale::FloatingPointShortest);
}

QString FrequencyField(const PrescriptionStep &step)
{
    double stored = 0;
    // Example: a step read as "1,5" keeps writing "1,5" while frequency is 1.5. Once frequency
    // becomes 2, it writes "2".
    if (!step.frequencyText.isEmpty() && ParseFrequency(step.frequencyText, &stored) && stored == step.frequency)
        return step.frequencyText;
    return FormatFrequency(step.frequency);
}

bool ParseFrequency(const QString &text, double *hz)
{
    QString s = text.trimmed();
    // Example: "2,5" becomes "2.5" before the C-locale conversion.
    s.replace(u',', u'.');
    bool ok = false;
    const double v = QLocale::c().toDouble(s, &ok);
    if (!ok || !std::isfinite(v))
        return false;
    *hz = v;
    return true;
}

bool ParseFlag(const QString &text, bool *value)
{
    const QString s = text.trimmed();
    // Compared case-insensitively, so "True", "TRUE" and "true" all read as true.
    if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        *value = true;
        return true;
    }
    if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        *value = false;
        return true;
    }
    int n = 0;
    if (!parseInt(s, &n))
        return false;
    *value = n != 0;
    return true;
}

QString WritePhotoPointList(const QList<PhotoPoint> &points, bool hasList)
{
    // A page without a list is "$" alone, which differs from an empty list, "#$".
    if (!hasList)
        return QStringLiteral("$");
    QString out = QStringLiteral("#");
    for (const PhotoPoint &p : points) {
        // Field order: number, top, left, colour, description, prescription, name. Only the
        // description and the name are cleaned.
        out += QString::number(p.number) + u'#' + QString::number(p.top) + u'#' + QString::number(p.left) + u'#' +
               QString::number(p.color) + u'#' + CleanDescription(p.description) + u'#' + p.prescription + u'#' +
               CleanName(p.name) + u'&';
    }
    out += u'$';
    return out;
}

ReadResult<PhotoPoint> ReadPhotoPointList(const QString &text)
{
    // An empty text, or one starting with "$", gives no points and no error.
    if (text.isEmpty() || text.at(0) == u'$')
        return {};
    // Points are numbered 1, 2, 3 in reading order; field 0 is never converted.
    int number = 0;
    return readRecords<PhotoPoint, 7>(text, u'#', u'&', u'$', kPointListTexts,
                                      [&number](const QString *f, PhotoPoint &p, QString &error) {
                                          p.number = ++number;
                                          int color = 0;
                                          if (!intField(f[1], &p.top, error) || !intField(f[2], &p.left, error) ||
                                              !intField(f[3], &color, error))
                                              return false;
                                          // Coordinates are bounded only after they parse, so any
                                          // int is accepted and then limited.
                                          p.top = BoundMarkerCoordinate(p.top);
                                          p.left = BoundMarkerCoordinate(p.left);
                                          p.color = color;
                                          p.description = f[4];
                                          p.prescription = f[5];
                                          p.name = f[6];
                                          return true;
                                      });
}

QString WritePointPrescription(const QList<PrescriptionStep> &steps)
{
    if (steps.isEmpty())
        return QStringLiteral("%");
    QString out = QStringLiteral("!");
    for (const PrescriptionStep &s : steps) {
        out += QString::number(s.color) + u'!' + flagText(s.colorShown) + u'!' + FrequencyField(s) + u'!' +
               QString::number(s.duration) + u'!' + QString::number(s.signalKind) + u'!' + flagText(s.signalShown) +
               u'!' + flagText(s.upper) + u'!' + flagText(s.lower) + u'?';
    }
    out += u'%';
    return out;
}

ReadResult<PrescriptionStep> ReadPointPrescription(const QString &text)
{
    // An empty text or "%" alone gives no steps and no error.
    if (text.isEmpty() || text == QLatin1String("%"))
        return {};
    return readRecords<PrescriptionStep, 8>(
        text, u'!', u'?', u'%', kPrescriptionTexts, [](const QString *f, PrescriptionStep &s, QString &error) {
            int color = 0;
            if (!intField(f[0], &color, error))
                return false;
            s.color = color;
            // The frequency is parsed before its text is kept, so frequencyText is only set for a
            // text that converts.
            if (!ParseFrequency(f[2], &s.frequency)) {
                error = LangText("NotValidFloat", "'%1' is not a valid floating point value").arg(f[2]);
                return false;
            }
            s.frequencyText = f[2];
            if (!intField(f[3], &s.duration, error) || !intField(f[4], &s.signalKind, error))
                return false;
            // The four flag fields by index: 1 colour shown, 5 signal shown, 6 upper, 7 lower. The
            // first that does not convert is named in the error.
            for (auto [index, target] : {std::pair{1, &s.colorShown}, std::pair{5, &s.signalShown},
                                         std::pair{6, &s.upper}, std::pair{7, &s.lower}}) {
                if (!ParseFlag(f[index], target)) {
                    error = LangText("NotValidBoolean", "'%1' is not a valid boolean value").arg(f[index]);
                    return false;
                }
            }
            return true;
        });
}

} // namespace zones
