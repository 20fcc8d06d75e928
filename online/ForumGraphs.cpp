/*
 * Reads forum client lines into entries. SplitCount and SplitPart cut each line into
 * blank-separated fields; ParseShortDate reads the second as a short date and the third is read as
 * a decimal integer. ParseForumGraphs applies this to every line of the content and keeps all
 * entries or none, and LoadForumGraphs reads the file's bytes first.
 */
#include "online/ForumGraphs.h"

#include "core/LanguageTexts.h"
#include "online/TextLines.h"

#include <QFile>

int SplitCount(const QString &text, const QString &separator)
{
    int count = 1;
    if (separator.isEmpty())
        return count;
    // p stops one short of the end, so a separator as the last character adds no field: "a b "
    // counts 2, as "a b" does.
    for (qsizetype p = 0; p + 1 < text.size(); ++p) {
        if (QStringView(text).mid(p).startsWith(separator))
            ++count;
    }
    return count;
}

QString SplitPart(const QString &text, const QString &separator, int n)
{
    if (separator.isEmpty())
        return text;
    // Only the separator's first character is used. For "Ann 3.4.2021 7 hi" and n 4, three blanks
    // are passed and the rest, "hi", comes back.
    const QChar sep = separator.at(0);
    int k = 0;
    qsizetype start = 0;
    for (qsizetype p = 0; p < text.size(); ++p) {
        if (text.at(p) != sep)
            continue;
        if (++k == n)
            return text.mid(start, p - start);
        start = p + 1;
    }
    return text.mid(start);
}

QDate ParseShortDate(const QString &text, const QLocale &locale)
{
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    // The order of day, month and year and the separator, as the format gives them.
    QString order;
    QChar separator;
    for (const QChar c : format) {
        // Only upper-case 'M' is month, so a lower-case 'm' never counts; other letters are
        // lowered, so "dd.MM.yyyy" gives order "dMy" and separator '.'.
        const QChar k = c == u'M' ? u'M' : c.toLower();
        if ((k == u'd' || k == u'M' || k == u'y') && !order.contains(k))
            order += k;
        else if (separator.isNull() && !c.isLetter())
            separator = c;
    }
    if (order.size() == 3 && !separator.isNull()) {
        const QStringList parts = text.trimmed().split(separator);
        if (parts.size() == 3) {
            int day = 0, month = 0, year = 0;
            bool ok = true;
            for (int i = 0; i < 3 && ok; ++i) {
                const QString &part = parts.at(i);
                bool digits = !part.isEmpty() && part.size() <= 4;
                for (const QChar c : part)
                    digits = digits && c.isDigit() && c.unicode() < 128;
                if (!digits) {
                    ok = false;
                    break;
                }
                const int v = part.toInt();
                if (order.at(i) == u'd')
                    day = v;
                else if (order.at(i) == u'M')
                    month = v;
                else
                    year = part.size() <= 2 ? (v < 50 ? 2000 + v : 1900 + v) : v;
            }
            const QDate d(year, month, day);
            if (ok && d.isValid())
                return d;
        }
    }
    // A format with month names: the locale's own reading.
    return locale.toDate(text.trimmed(), QLocale::ShortFormat);
}

bool ParseForumGraph(const QString &line, TForumGraph *graph, QString *error, const QLocale &locale)
{
    *graph = TForumGraph();
    const QString blank = QStringLiteral(" ");
    if (SplitCount(line, blank) != 4)
        return true;
    const QString date = SplitPart(line, blank, 2);
    const QDate d = ParseShortDate(date, locale);
    if (!d.isValid()) {
        *error = LangText("NotValidDate", "'%1' is not a valid date").arg(date);
        return false;
    }
    const QString number = SplitPart(line, blank, 3);
    bool ok = false;
    const int n = number.toInt(&ok, 10);
    if (!ok) {
        *error = LangText("NotValidInteger", "'%1' is not a valid integer value").arg(number);
        return false;
    }
    graph->ClientName = SplitPart(line, blank, 1);
    graph->EntryDate = d;
    graph->EntryNumber = n;
    graph->EntryText = SplitPart(line, blank, 4);
    return true;
}

bool ParseForumGraphs(const QByteArray &content, QList<TForumGraph> *list, QString *error, const QLocale &locale)
{
    list->clear();
    for (const QString &line : SplitLines(content)) {
        TForumGraph g;
        if (!ParseForumGraph(line, &g, error, locale)) {
            // The first bad line empties the list, so callers never see a partial set.
            list->clear();
            return false;
        }
        list->append(g);
    }
    return true;
}

bool LoadForumGraphs(const QString &fileName, QList<TForumGraph> *list, QString *error)
{
    list->clear();
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = LangText("FileNotOpened", "Cannot open file \"%1\". %2").arg(fileName, f.errorString());
        return false;
    }
    return ParseForumGraphs(f.readAll(), list, error);
}
