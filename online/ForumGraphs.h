#pragma once
// The forum list graphs.txt: one forum client a line (lines end with CR LF, CR or LF), four
// fields separated by single blanks: name, date (the system's short date format), number,
// text; no field holds a blank. A line with another number of fields gives a nameless entry.

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QLocale>
#include <QString>

struct TForumGraph {
    QString ClientName;
    QDate EntryDate;
    int EntryNumber = 0;
    QString EntryText;
};

// The number of fields: 1 plus the separators found at positions 1 to length - 1 (so one
// separator as the very last character does not count); an empty text has 1.
int SplitCount(const QString &text, const QString &separator);
// Field n (1-based): the text between the (n-1)-th and the n-th separator; with fewer
// separators, the text after the last one.
QString SplitPart(const QString &text, const QString &separator, int n);

// A date in the locale's short date format, read leniently (day, month and year in the
// format's order, one or two digits for day and month, two or four for the year).
QDate ParseShortDate(const QString &text, const QLocale &locale = QLocale());

// One entry from one line. Answers false with the reason when a well-formed line's date or
// number does not convert.
bool ParseForumGraph(const QString &line, TForumGraph *graph, QString *error, const QLocale &locale = QLocale());

// Every line of a file's bytes (in the system's code page), in order. Answers false with
// the reason at the first line that does not convert; the list is then empty.
bool ParseForumGraphs(const QByteArray &content, QList<TForumGraph> *list, QString *error,
                      const QLocale &locale = QLocale());
// The same from a file; a missing or unreadable file is an error.
bool LoadForumGraphs(const QString &fileName, QList<TForumGraph> *list, QString *error);
