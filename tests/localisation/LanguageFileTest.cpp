// Language files: names and paths, the current language, the character set and code page
// a file is read in, and the INI rules its texts follow.

#include "localisation/LanguageFile.h"
#include "platform/IniFile.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lang;
using q7test::readFile;
using q7test::writeFile;

// Each name maps to <dir>/languages/<name>.lang, and NameFromPath strips only the final extension,
// so dotted names such as pt.BR and Chinese.Trad come back intact.
TEST(LanguageNames, OneRuleTurnsANameIntoItsFileAndBack)
{
    struct Case {
        const char *name, *file;
    };
    for (const Case &c : {Case{"Russian", "/d/languages/Russian.lang"}, Case{"pt.BR", "/d/languages/pt.BR.lang"},
                          Case{"Chinese.Trad", "/d/languages/Chinese.Trad.lang"}, Case{"default", "/d/languages/default.lang"}}) {
        const QString path = LanguageFilePath(QStringLiteral("/d"), QString::fromUtf8(c.name));
        EXPECT_EQ(path, QString::fromUtf8(c.file));
        EXPECT_EQ(NameFromPath(path), QString::fromUtf8(c.name)) << "the name comes back from its file";
    }
    // The last suffix is dropped whatever its case or kind, and a path with no suffix keeps its
    // whole base name.
    EXPECT_EQ(NameFromPath(QStringLiteral("/x/Russian.LANG")), "Russian");
    EXPECT_EQ(NameFromPath(QStringLiteral("/x/Polish.txt")), "Polish");
    EXPECT_EQ(NameFromPath(QStringLiteral("/x/Polish")), "Polish");
}

// Spaces inside a name, parentheses, apostrophes and non-Latin letters pass; empty names, either
// slash, a leading dot or space, ".." anywhere, a drive colon and control characters are refused.
TEST(LanguageNames, NamesThatCouldLeaveTheFolderAreRefused)
{
    for (const char *good : {"Russian", "pt.BR", "Deutsch (Schweiz)", "Русский", "O'Brien"})
        EXPECT_TRUE(IsSafeLanguageName(QString::fromUtf8(good))) << good;
    for (const char *bad : {"", "../Options", "..", "a/b", "a\\b", ".hidden", "x..y", "c:evil", " lead", "tab\tname",
                            "line\nbreak"})
        EXPECT_FALSE(IsSafeLanguageName(QString::fromUtf8(bad))) << bad;
    // A name of 101 plain letters is refused, so length alone can make a name unsafe.
    EXPECT_FALSE(IsSafeLanguageName(QString(101, u'a')));
}

TEST(LanguageNames, CurrentLanguageOfTheOptionsValue)
{
    EXPECT_EQ(CurrentLanguageOf("default"), "English");
    EXPECT_EQ(CurrentLanguageOf("Default"), "Default") << "only the exact reference name is English";
    EXPECT_EQ(CurrentLanguageOf("Russian"), "Russian");
    EXPECT_EQ(CurrentLanguageOf(""), "");
    // FileNameOfLanguage goes the other way, turning English back into the reference file's name
    // and passing other names through unchanged.
    EXPECT_EQ(FileNameOfLanguage("English"), "default");
    EXPECT_EQ(FileNameOfLanguage("Russian"), "Russian");
}

TEST(LanguageFiles, CharsetTextsAndTheirCodePages)
{
    struct Case {
        const char *text;
        int charset;
    };
    // Anything that is not a whole number, including empty text and trailing letters as in "12a",
    // parses to charset 1.
    for (const Case &c : {Case{"204", 204}, Case{"0", 0}, Case{"", 1}, Case{"abc", 1}, Case{"12a", 1}, Case{"238", 238}})
        EXPECT_EQ(ParseCharset(QString::fromLatin1(c.text)), c.charset) << c.text;
    EXPECT_EQ(CodePageOfCharset(204), "CP1251");
    EXPECT_EQ(CodePageOfCharset(238), "CP1250");
    EXPECT_EQ(CodePageOfCharset(0), "CP1252");
    EXPECT_TRUE(CodePageOfCharset(1).isEmpty()) << "DEFAULT: the file's bytes decide";
}

TEST(LanguageFiles, TextsAreReadInTheCodePageOfTheFilesCharset)
{
    QTemporaryDir dir;
    const QString ru = dir.filePath("ru.lang"), ce = dir.filePath("ce.lang");
    // Both files hold the same single byte and differ only in their charset line, so the letter
    // read back shows which code page decoded it.
    writeFile(ru, "[Font]\r\ncharset=204\r\n[language]\r\nletter=\xC0\r\n");
    writeFile(ce, "[Font]\r\ncharset=238\r\n[language]\r\nletter=\xC0\r\n");
    EXPECT_EQ(LanguageFile(ru).text("letter", {}), QString(QChar(0x0410)));
    EXPECT_EQ(LanguageFile(ce).text("letter", {}), QString(QChar(0x0154)));
}

TEST(LanguageFiles, KeysMatchWithoutCaseAndAnEmptyTextIsNoDefault)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("x.lang");
    // Section and key differ in case from their lookups, one key has a space inside, one value is
    // empty, one ends in a space and point appears twice.
    writeFile(path, "[LANGUAGE]\nPOINT=Punkt\nmsgnotname=\nDatabase maintnance = Wartung\nColorCount=Anzahl \n"
                    "point=second\n");
    const LanguageFile f(path);
    EXPECT_EQ(f.text("point", "Point"), "Punkt");
    EXPECT_EQ(f.text("Point", "Point"), "Punkt") << "one entry for both spellings; the first line wins";
    // A key present with an empty value returns empty rather than the default passed; only a key
    // absent from the file falls back to it.
    EXPECT_EQ(f.text("msgnotname", "You have not entered a name"), "");
    EXPECT_EQ(f.text("Database maintnance", "x"), "Wartung");
    EXPECT_EQ(f.text("missing", "built-in"), "built-in");
    // The space after Anzahl in the file is trimmed when the text is read.
    EXPECT_EQ(f.text("ColorCount", ""), "Anzahl");
}

TEST(LanguageFiles, FontSectionDefaults)
{
    QTemporaryDir dir;
    // Reading a file that does not exist is not an error: font values take fixed defaults and
    // every text falls back to the default it is asked with.
    const LanguageFile none(dir.filePath("missing.lang"));
    EXPECT_FALSE(none.exists());
    EXPECT_EQ(none.fontName(), "Arial");
    EXPECT_EQ(none.fontCharset(), 1);
    EXPECT_EQ(none.fontSize(), 0);
    EXPECT_EQ(none.text("anything", "default"), "default");

    const QString path = dir.filePath("f.lang");
    // The key Charset is capitalised and its value is not a number, so it parses to 1 as
    // ParseCharset does; name and size read as written.
    writeFile(path, "[settings]\nname=Deutsch\n[Font]\nname=DejaVu Sans\nCharset=abc\nsize=12\n");
    const LanguageFile f(path);
    EXPECT_EQ(f.displayName(), "Deutsch");
    EXPECT_EQ(f.fontName(), "DejaVu Sans");
    EXPECT_EQ(f.fontCharset(), 1);
    EXPECT_EQ(f.fontSize(), 12);
}

TEST(LanguageFiles, LineBreaksInAWrittenValueKeepTheFileValid)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("w.lang");
    // Opened with CP1251, so every value written is encoded in that code page.
    plat::IniFile ini(path, "CP1251");
    ASSERT_TRUE(ini.writeStrings("language", {{"a", QStringLiteral("Первая\r\nвторая\nтретья")}, {"b", "next"}}));
    const QByteArray bytes = readFile(path);
    // Three newline bytes are one for the section header and one for each entry, so the value's
    // own line breaks were not written as breaks; reading it back shows each became a single
    // space.
    EXPECT_EQ(bytes.count('\n'), 3) << bytes.constData();
    EXPECT_EQ(ini.readString("language", "a"), QStringLiteral("Первая вторая третья"));
    EXPECT_EQ(ini.readString("language", "b"), "next");
    EXPECT_TRUE(bytes.contains("\xCF\xE5\xF0")) << "written in the file's code page";
}
