#pragma once
// The two text formats of photo-point templates: a page's points (PhotoPointList, the
// POINTS column of DIAGNOSTICS and BUFER1) and a point's prescription (PointPrescription,
// carried inside a point record).
//
//   PhotoPointList    := "$" | "#" Record* "$"
//   Record            := Number "#" Top "#" Left "#" Colour "#" Description "#" Prescription "#" Name "&"
//   PointPrescription := "%" | "!" Step* "%"
//   Step              := Colour "!" ColourShown "!" Frequency "!" Duration "!" Kind "!"
//                        SignalShown "!" Upper "!" Lower "?"
//
// Nothing is escaped. A "#" inside a description would shift the later fields and a "&"
// inside a name would end the record early, so the editor refuses those characters where
// they are typed and the writer drops them (CleanDescription, CleanName). Colours are
// Windows colour references (0x00BBGGRR) written as signed decimal integers; booleans
// are written "-1" and "0". Frequencies are written with a decimal point whatever the
// locale ("2.5", whole values without a fraction, as many digits as the value needs) and
// read with a point or a comma; a frequency read from a text is written back as it stood
// there while its value is unchanged.
//
// Readers never read past the end of a text. A field that does not convert, or a text
// that ends before its closing mark, ends the read: what was read before stays, and the
// error text says what went wrong. An empty text reads as "no points" / "no steps". A
// marker's top and left are bounded when read (BoundMarkerCoordinate, MarkerPlaces.h).

#include <QList>
#include <QString>
#include <cstdint>

namespace zones {

inline constexpr uint32_t kWhite = 16777215; // colour of a new point and of a new step

struct PrescriptionStep {
    int32_t color = int32_t(kWhite);
    bool colorShown = false;  // a colour step
    double frequency = 1;     // Hz, 0 to 1e9
    int duration = 10;        // seconds, 0 to 900
    int signalKind = 1;       // 1 to 5 (another value shows no picture)
    bool signalShown = false; // a signal (frequency) step
    bool upper = false;       // belongs to the range above UP
    bool lower = true;        // belongs to the range below DOWN
    // Field 3 as it was read ("1,5", "2.50"); written back instead of the number while it
    // still reads as `frequency`. Empty for a step made here.
    QString frequencyText;
    // Steps are equal when their values are, however their frequencies were spelled.
    bool operator==(const PrescriptionStep &o) const
    {
        return color == o.color && colorShown == o.colorShown && frequency == o.frequency && duration == o.duration &&
               signalKind == o.signalKind && signalShown == o.signalShown && upper == o.upper && lower == o.lower;
    }
};

struct PhotoPoint {
    int number = 0; // as written; readers number the points themselves
    int top = 0;    // top and left of the 8 x 8 marker
    int left = 0;
    int32_t color = int32_t(kWhite);
    QString description; // line breaks as CR LF
    QString prescription = QStringLiteral("%");
    QString name;
    bool operator==(const PhotoPoint &) const = default;
};

template <class T> struct ReadResult {
    QList<T> items;
    QString error; // empty when the whole text was read
    bool ok() const { return error.isEmpty(); }
};

// "$" without a list; otherwise "#", the records and "$" (an empty list gives "#$").
QString WritePhotoPointList(const QList<PhotoPoint> &points, bool hasList = true);
ReadResult<PhotoPoint> ReadPhotoPointList(const QString &text);

// "%" without steps; otherwise "!", the steps and "%".
QString WritePointPrescription(const QList<PrescriptionStep> &steps);
ReadResult<PrescriptionStep> ReadPointPrescription(const QString &text);

// A frequency as field 3 holds it: "1", "2.5", "0.0004", "1000000000": the shortest text
// that reads back as the same number, never with an exponent.
QString FormatFrequency(double hz);
// Field 3 of a step as the writer writes it: its frequencyText while that still reads as its
// frequency, else FormatFrequency.
QString FrequencyField(const PrescriptionStep &step);
// Field 3 read back: a point or a comma as the decimal separator. False when it is no number.
bool ParseFrequency(const QString &text, double *hz);
// Booleans as the readers take them: "0" false, any other integer true, "True"/"False".
bool ParseFlag(const QString &text, bool *value);

// The texts with the characters that would break a record removed: "#" from a
// description, "&" from a name.
QString CleanDescription(QString text);
QString CleanName(QString text);

} // namespace zones
