// The forum list graphs.txt: fields counted and cut as the list has always been read, dates in
// the system's short format, and the lines that make nameless entries or stop the loading.

#include "online/ForumGraphs.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// SplitCount counts the fields between single blanks, and SplitPart returns field n, counting from
// 1.
TEST(ForumList, CountsAndCutsFieldsAtSingleBlanks)
{
    struct Case {
        QString text;
        int count;
        // Asking for a field past the last one returns the last field: in "a b c", field 4 is "c".
        QStringList parts; // fields 1 to 4
    } cases[] = {
        {"a b c d", 4, {"a", "b", "c", "d"}},
        {"a b c d ", 4, {"a", "b", "c", "d"}}, // a blank at the very end is not counted
        {"a b c", 3, {"a", "b", "c", "c"}},
        {"", 1, {"", "", "", ""}},
        {"a  b c", 4, {"a", "", "b", "c"}},
        {" a b c", 4, {"", "a", "b", "c"}},
        {"a b c d e", 5, {"a", "b", "c", "d"}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SplitCount(c.text, " "), c.count) << c.text.toStdString();
        for (int n = 1; n <= 4; ++n)
            EXPECT_EQ(SplitPart(c.text, " ", n), c.parts[n - 1]) << c.text.toStdString() << " field " << n;
    }
    // A text of two fields asked for field 9 gives its last field.
    EXPECT_EQ(SplitPart("a b", " ", 9), "b");
}

TEST(ForumList, ReadsDatesInTheSystemsShortFormat)
{
    // The locale is passed in, so the results do not depend on the machine's settings.
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale american(QLocale::English, QLocale::UnitedStates);
    struct Case {
        QLocale locale;
        const char *text;
        QDate date;
    } cases[] = {
        {german, "21.04.2010", QDate(2010, 4, 21)}, {german, "1.4.2010", QDate(2010, 4, 1)},
        {german, "21.04.10", QDate(2010, 4, 21)},   {german, "21.13.2010", QDate()},
        {german, "21-04-2010", QDate()},            {german, "", QDate()},
        {american, "4/21/2010", QDate(2010, 4, 21)}, {american, "21/4/2010", QDate()},
    };
    // The day and month order follows the locale: "21/4/2010" fails in the American format because
    // 21 is not a month. A two-digit year "10" gives 2010.
    for (const Case &c : cases)
        EXPECT_EQ(ParseShortDate(QLatin1String(c.text), c.locale), c.date) << c.text;
}

TEST(ForumList, MakesOneEntryALineAndStopsAtAValueThatDoesNotConvert)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    QList<TForumGraph> list;
    QString error;
    // The lines end with CRLF, LF and lone CR. The blank after "hi" is not kept, and the final
    // newline makes no extra entry.
    ASSERT_TRUE(ParseForumGraphs("Anna 21.04.2010 5 hello\r\nBoris 22.04.2010 -3 hi \n"
                                 "two words 21.04.2010 5 a b\rthree 21.04.2010 5\n\n",
                                 &list, &error, german))
        << error.toStdString();
    ASSERT_EQ(list.size(), 5);
    EXPECT_EQ(list[0].ClientName, "Anna");
    EXPECT_EQ(list[0].EntryDate, QDate(2010, 4, 21));
    EXPECT_EQ(list[0].EntryNumber, 5);
    EXPECT_EQ(list[0].EntryText, "hello");
    EXPECT_EQ(list[1].ClientName, "Boris");
    EXPECT_EQ(list[1].EntryNumber, -3);
    EXPECT_EQ(list[1].EntryText, "hi");
    // Lines of five fields, three fields and an empty line give entries with no name and the
    // number 0.
    for (int i = 2; i < 5; ++i) { // five fields, three fields, an empty line: no name
        EXPECT_EQ(list[i].ClientName, "") << i;
        EXPECT_EQ(list[i].EntryNumber, 0) << i;
    }

    struct Bad {
        QByteArray content;
        const char *error;
    } bad[] = {
        {"Anna 21.04.2010 5 hello\nn  01.02.2010 5", "'' is not a valid date"},
        {"n 31.02.2010 5 x", "'31.02.2010' is not a valid date"},
        {"n 01.02.2010 five x", "'five' is not a valid integer value"},
    };
    for (const Bad &b : bad) {
        EXPECT_FALSE(ParseForumGraphs(b.content, &list, &error, german)) << b.content.constData();
        EXPECT_EQ(error, QLatin1String(b.error));
        EXPECT_TRUE(list.isEmpty());
    }

    QTemporaryDir dir;
    // The temporary folder has no graphs.txt, so loading fails with an error about opening the
    // file.
    EXPECT_FALSE(LoadForumGraphs(dir.path() + "/graphs.txt", &list, &error));
    EXPECT_TRUE(error.startsWith("Cannot open file")) << error.toStdString();
}
