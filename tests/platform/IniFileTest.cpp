/*
 * Checks plat::IniFile and the code-page helpers against real files in a temporary folder. Each
 * test writes bytes, opens one or more IniFile objects on them, and compares what they read, or
 * the bytes left on disk, with what is expected. Sections and keys match without regard to case,
 * and the first match wins. A write changes only its own line and must read back as written;
 * otherwise it is refused, errorString is set and the file stays as it was. A file above
 * kMaxFileBytes reads as empty, and hold() gathers writes until commit() replaces the file once.
 */
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using plat::IniFile;
using q7test::readFile;
using q7test::writeFile;

class IniFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file(const char *name = "test.ini") const { return dir.path() + u'/' + QLatin1String(name); }
};

// Within [Settings], the first ConnectionPrefix wins over its lower-case repeat. The later
// [settings] header starts a section that is never read, so Other falls back to its default.
TEST_F(IniFileTest, NamesAreCaseInsensitiveAndFirstMatchWins)
{
    writeFile(file(), "[Settings]\r\nConnectionPrefix=localhost:\r\nconnectionprefix=second\r\n"
                      "[settings]\r\nConnectionPrefix=third\r\nOther=x\r\n");
    IniFile ini(file());
    EXPECT_EQ(ini.readString("SETTINGS", "connectionPREFIX"), "localhost:");
    EXPECT_EQ(ini.readString("settings", "Other", "def"), "def"); // only the first section counts
    EXPECT_TRUE(ini.sectionExists("sEtTiNgS"));

    // Case folding reaches letters beyond ASCII, and the section name asked for is trimmed, so "
    // ärzte " finds the first section and reads 1, not the 2 of the later one.
    writeFile(file("u.ini"), "[\xC3\x84rzte]\nk=1\n[\xC3\xA4RZTE]\nk=2\n"); // UTF-8 "Ärzte", "äRZTE"
    EXPECT_EQ(IniFile(file("u.ini")).readString(QStringLiteral(" \u00e4rzte "), "K"), "1");
}

// The replacement has the same size and modification time and is renamed in under the old name,
// yet the object reads 2. So size and time alone do not decide whether it reads the file again.
TEST_F(IniFileTest, AFileReplacedWithTheSameSizeAndTimeIsReadAgain)
{
    writeFile(file(), "[s]\nk=1\n");
    IniFile ini(file());
    ASSERT_EQ(ini.readString("s", "k"), "1");
    const QDateTime written = QFileInfo(file()).lastModified();
    writeFile(file("new.ini"), "[s]\nk=2\n");
    QFile replacement(file("new.ini"));
    ASSERT_TRUE(replacement.open(QIODevice::ReadWrite));
    ASSERT_TRUE(replacement.setFileTime(written, QFileDevice::FileModificationTime));
    replacement.close();
    ASSERT_TRUE(QFile::remove(file()));
    ASSERT_TRUE(QFile::rename(file("new.ini"), file()));
    EXPECT_EQ(ini.readString("s", "k"), "2");
}

// Semicolons and backslashes inside a value are kept, and spaces around the key and the value are
// trimmed. A matching pair of double quotes is removed, but a lone quote stays. A line starting
// with ';' is no key, and readSection lists the keys in file order.
TEST_F(IniFileTest, ValuesAreVerbatim)
{
    writeFile(file(), "[a]\nsemi=one;two ; three\nback=C:\\Program Files\\Q7\\BASE.fdb\n"
                      "spaced =  padded value  \nquoted=\"in quotes\"\nhalf=\"open\n; comment=not a key\n");
    IniFile ini(file());
    EXPECT_EQ(ini.readString("a", "semi"), "one;two ; three");
    EXPECT_EQ(ini.readString("a", "back"), "C:\\Program Files\\Q7\\BASE.fdb");
    EXPECT_EQ(ini.readString("a", "spaced"), "padded value");
    EXPECT_EQ(ini.readString("a", "quoted"), "in quotes");
    EXPECT_EQ(ini.readString("a", "half"), "\"open");
    EXPECT_FALSE(ini.valueExists("a", "; comment"));
    EXPECT_EQ(ini.readSection("a"), QStringList({"semi", "back", "spaced", "quoted", "half"}));
}

// A missing file gives every default and no section. readInteger reads decimal, 0x and $ hex (0x1F
// is 31, $10 is 16) and a minus sign, and falls back on text and on an empty value. readBool is
// true for the nonzero 12 and takes the default for a missing key.
TEST_F(IniFileTest, DefaultsForMissingKeysFilesAndBadNumbers)
{
    IniFile missing(file("nothere.ini"));
    EXPECT_EQ(missing.readString("About", "Name", "none"), "none");
    EXPECT_EQ(missing.readInteger("correct", "value", 7), 7);
    EXPECT_FALSE(missing.sectionExists("About"));

    writeFile(file(), "[n]\na=12\nb=abc\nc=0x1F\nd=$10\ne=-3\nf=\n");
    IniFile ini(file());
    EXPECT_EQ(ini.readInteger("n", "a", 0), 12);
    EXPECT_EQ(ini.readInteger("n", "b", 5), 5);
    EXPECT_EQ(ini.readInteger("n", "c", 0), 31);
    EXPECT_EQ(ini.readInteger("n", "d", 0), 16);
    EXPECT_EQ(ini.readInteger("n", "e", 0), -3);
    EXPECT_EQ(ini.readInteger("n", "f", 9), 9);
    EXPECT_TRUE(ini.readBool("n", "a", false));
    EXPECT_FALSE(ini.readBool("n", "zz", false));
}

TEST_F(IniFileTest, BadFilesReadAsDefaultsAndStayUntouched)
{
    // Each of these is read: an empty file, the binary bytes, a last line cut short and a section
    // header cut short. None gives x/k or About/Phone1.
    const QByteArray binary("\x00\x01\xFF[x]\x00k=v\xFE\xFF\x00", 13);
    const QList<QByteArray> cases{QByteArray(), binary, QByteArray("[About]\nName=Trunc"), QByteArray("[Abo")};
    for (const QByteArray &content : cases) {
        writeFile(file(), content);
        IniFile ini(file());
        EXPECT_EQ(ini.readString("x", "k", "def"), "def");
        EXPECT_EQ(ini.readString("About", "Phone1", "p"), "p");
        EXPECT_EQ(readFile(file()), content) << "reading must not rewrite the file";
    }
    // A truncated last line still gives its value.
    writeFile(file(), "[About]\nName=Trunc");
    EXPECT_EQ(IniFile(file()).readString("About", "Name"), "Trunc");
    // An unreadable path (a folder) reads as empty.
    EXPECT_EQ(IniFile(dir.path()).readString("a", "b", "d"), "d");
}

TEST_F(IniFileTest, AFileLargerThanAnyOfOursReadsAsEmptyAndNoWriterReplacesIt)
{
    // A file of the largest size is read; one byte more and it is none of the program's.
    for (const qint64 size : {IniFile::kMaxFileBytes, IniFile::kMaxFileBytes + 1}) {
        // The section and key take ten bytes, and a ';' comment of size − 11 x's pads the file to
        // exactly size bytes without adding a key.
        QByteArray bytes = "[a]\r\nk=v\r\n";
        bytes += ';' + QByteArray(size - bytes.size() - 1, 'x');
        ASSERT_EQ(bytes.size(), size);
        writeFile(file(), bytes);
        IniFile ini(file());
        // At kMaxFileBytes the value reads and a write goes through. One byte more and the whole
        // file reads as empty, tooLarge turns true, and the write is refused with the TooLarge
        // reason, whose text names 1024 KB.
        const bool fits = size <= IniFile::kMaxFileBytes;
        EXPECT_EQ(ini.readString("a", "k", "def"), fits ? "v" : "def") << size;
        EXPECT_EQ(ini.tooLarge(), !fits) << size;
        EXPECT_EQ(ini.writeString("a", "k", "w"), fits) << size;
        if (!fits) {
            EXPECT_EQ(readFile(file()), bytes) << size;
            // The refusal says why, and the reads that follow see the file, not the refused value.
            EXPECT_EQ(ini.errorString(), IniFile::refusalReason(plat::IniFile::Refusal::TooLarge));
            EXPECT_TRUE(ini.errorString().contains("1024 KB")) << ini.errorString().toStdString();
            EXPECT_EQ(ini.readString("a", "k", "def"), "def");
        }
    }
}

// A write either reads back as written or is refused with its reason, the file as it was:
// a value that would take the file past the size the reader takes (after which the whole file
// would read as empty), letters the file's code page has no byte for (they would read back
// as '?').
TEST_F(IniFileTest, AWriteThatWouldNotReadBackIsRefusedAndTheFileStaysAsItWas)
{
    using Refusal = IniFile::Refusal;
    const QByteArray plain = "[a]\r\nk=v\r\n[b]\r\nx=1\r\n";              // k=<value> is 7 bytes besides the value
    const QByteArray legacy = "[a]\r\nk=caf\xE9\r\n[b]\r\nx=1\r\n";       // one byte that is not UTF-8
    const QByteArray cp1251 = "[a]\r\nk=" + plat::encode(QStringLiteral("Жук"), "CP1251") + "\r\n[b]\r\nx=1\r\n";
    // plain is 20 bytes and its value v is one byte, so a value of room bytes makes the file 20 −
    // 1 + room, exactly kMaxFileBytes; room + 1 is one byte too many.
    const qsizetype room = IniFile::kMaxFileBytes - plain.size() + 1; // the longest value of k that fits
    const QString legacyPage = QString::fromLatin1(plat::legacyCodePage());
    // The NotInCodePage reason lists the letters the page lacks, in the order they appear. "Жук и
    // café" in the legacy page gives Жуки, since é is there, while "Жук, café" in CP1251 gives
    // only é.
    const struct {
        const char *what;
        QByteArray before;
        QByteArray codePage;
        QString section, value;
        bool written;
        QString reason;
        QString old; // what k read before
    } cases[] = {
        {"a value that fills the file to the size the reader takes", plain, {}, "a", QString(room, u'x'), true, {}, "v"},
        {"a value one byte longer", plain, {}, "a", QString(room + 1, u'x'), false,
         IniFile::refusalReason(Refusal::WouldBeTooLarge), "v"},
        {"a new section past the size", plain, {}, "c", QString(IniFile::kMaxFileBytes, u'x'), false,
         IniFile::refusalReason(Refusal::WouldBeTooLarge), "v"},
        {"letters outside the legacy code page", legacy, {}, "a", QStringLiteral("Жук и café"), false,
         IniFile::refusalReason(Refusal::NotInCodePage, legacyPage, QStringLiteral("Жуки")), QStringLiteral("café")},
        {"a section name outside the legacy code page", legacy, {}, QStringLiteral("Жар"), "v", false,
         IniFile::refusalReason(Refusal::NotInCodePage, legacyPage, QStringLiteral("Жар")), QStringLiteral("café")},
        {"letters of the legacy code page", legacy, {}, "a", QStringLiteral("déjà vu"), true, {}, QStringLiteral("café")},
        {"a letter outside the file's own code page", cp1251, "CP1251", "a", QStringLiteral("Жук, café"), false,
         IniFile::refusalReason(Refusal::NotInCodePage, "CP1251", QStringLiteral("é")), QStringLiteral("Жук")},
        {"letters of the file's own code page", cp1251, "CP1251", "a", QStringLiteral("Ёж"), true, {}, QStringLiteral("Жук")},
    };
    // Each case starts from its own bytes. After the write, a second object reads the file afresh,
    // so the other section must still read and the file must not have passed the limit.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(file(), c.before);
        IniFile ini(file(), c.codePage);
        ASSERT_EQ(ini.readString("a", "k"), c.old);
        EXPECT_EQ(ini.writeString(c.section, "k", c.value), c.written);
        const IniFile after(file(), c.codePage);
        EXPECT_EQ(after.readString("b", "x"), "1") << "the other values still read";
        EXPECT_FALSE(after.tooLarge());
        if (c.written) {
            EXPECT_EQ(after.readString(c.section, "k"), c.value);
            continue;
        }
        // On refusal the reason matches, the bytes are those from before, and both the writing
        // object and the fresh one read the old value of k.
        EXPECT_EQ(ini.errorString(), c.reason);
        EXPECT_EQ(readFile(file()), c.before);
        EXPECT_EQ(ini.readString("a", "k"), c.old) << "the object reads the file, not the refused value";
        EXPECT_EQ(after.readString("a", "k"), c.old);
        EXPECT_FALSE(after.valueExists(c.section, "k") && c.section != "a");
    }
    EXPECT_TRUE(IniFile::refusalReason(Refusal::WouldBeTooLarge).contains("1024 KB"));
}

// Held writes (several sections, a new code page) replace the file once, or not at all.
TEST_F(IniFileTest, HeldWritesReplaceTheFileOnceOrNotAtAll)
{
    // Cyrillic text in CP1251 under charset 204, which codePageForCharset maps to CP1251.
    const QByteArray russian = "[Font]\r\ncharset=204\r\n[language]\r\nA=" +
                               plat::encode(QStringLiteral("Альфа"), "CP1251") + "\r\n";
    {
        SCOPED_TRACE("every write made");
        writeFile(file(), russian);
        IniFile ini(file(), "CP1251");
        // Between hold() and commit(), the recode and the writes change only the text the object
        // holds: reads see it, and the file keeps its bytes. The commit then writes the file once,
        // all in UTF-8, with the A line recoded and B added after it.
        ini.hold();
        EXPECT_TRUE(ini.recode("UTF-8"));
        EXPECT_TRUE(ini.writeString("Font", "charset", "1"));
        EXPECT_TRUE(ini.writeString("language", "B", QStringLiteral("Бета")));
        EXPECT_EQ(ini.readString("language", "B"), QStringLiteral("Бета")) << "reads see the held text";
        EXPECT_EQ(readFile(file()), russian) << "nothing written before the commit";
        EXPECT_TRUE(ini.commit());
        EXPECT_EQ(QString::fromUtf8(readFile(file())),
                  QStringLiteral("[Font]\r\ncharset=1\r\n[language]\r\nA=Альфа\r\nB=Бета\r\n"));
        EXPECT_EQ(ini.readString("language", "A"), QStringLiteral("Альфа"));
        EXPECT_EQ(IniFile(file()).readString("language", "B"), QStringLiteral("Бета"));
    }
    // Each case follows one held write that would succeed. The refused step fails either at once
    // (a letter CP1251 lacks, or CP1252, which has no byte for the Cyrillic of A) or, for the long
    // text, only at commit.
    const struct {
        const char *what;
        std::function<bool(IniFile &)> refused;
    } cases[] = {
        {"a text too long", [](IniFile &ini) { return ini.writeString("language", "C", QString(IniFile::kMaxFileBytes, u'x')); }},
        {"a letter the code page lacks", [](IniFile &ini) { return ini.writeString("language", "C", QStringLiteral("café")); }},
        {"a new code page without the file's letters", [](IniFile &ini) { return ini.recode("CP1252"); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(file(), russian);
        IniFile ini(file(), "CP1251");
        ini.hold();
        EXPECT_TRUE(ini.writeString("Font", "charset", "238"));
        // A text too long is only known when the whole file is.
        const bool refusedAtOnce = !c.refused(ini);
        // When the refusal came at once, the next held write must fail too; when it comes only at
        // commit, this write may still return true.
        EXPECT_FALSE(ini.writeString("language", "B", QStringLiteral("Бета")) && refusedAtOnce)
            << "no write goes on after a refused one";
        // After the failed commit the file is as it was, and the object reads it again: 204, not
        // the held 238. The next write goes straight to disk, as the fresh object reading B shows.
        EXPECT_FALSE(ini.commit());
        EXPECT_FALSE(ini.errorString().isEmpty());
        EXPECT_EQ(readFile(file()), russian);
        EXPECT_EQ(ini.readString("Font", "charset"), "204");
        EXPECT_EQ(ini.readString("language", "A"), QStringLiteral("Альфа"));
        EXPECT_TRUE(ini.writeString("language", "B", QStringLiteral("Бета"))) << "the object writes again";
        EXPECT_EQ(IniFile(file(), "CP1251").readString("language", "B"), QStringLiteral("Бета"));
    }
}

// Name is rewritten in place under the file's own spelling. A new key goes after the last key of
// its section, before the blank line, and a new section goes at the end. New lines take the file's
// CRLF, and the leading comment stays.
TEST_F(IniFileTest, WritesKeepOtherLinesAndOrder)
{
    writeFile(file(), "; options\r\n[About]\r\nName=Anna\r\n\r\n[settings]\r\nConnectionPrefix=localhost:\r\n");
    IniFile ini(file());
    ASSERT_TRUE(ini.writeString("about", "NAME", "Berta"));
    ASSERT_TRUE(ini.writeString("About", "Phone1", "123"));
    ASSERT_TRUE(ini.writeString("Device", "Name", "/x/device1.so"));
    ASSERT_TRUE(ini.writeInteger("settings", "version", 2));
    EXPECT_EQ(readFile(file()), QByteArray("; options\r\n[About]\r\nName=Berta\r\nPhone1=123\r\n\r\n[settings]\r\n"
                                           "ConnectionPrefix=localhost:\r\nversion=2\r\n[Device]\r\nName=/x/device1.so\r\n"));
    ASSERT_TRUE(ini.deleteKey("About", "phone1"));
    ASSERT_TRUE(ini.eraseSection("DEVICE"));
    IniFile again(file());
    EXPECT_FALSE(again.valueExists("About", "Phone1"));
    EXPECT_FALSE(again.sectionExists("Device"));
    EXPECT_EQ(again.readString("settings", "version"), "2");
}

TEST_F(IniFileTest, AWriteChangesOnlyTheLineItWrites)
{
    // Every byte outside the written line stays: letters the guessed code page cannot map
    // (CP1251 text read as CP1252), a BOM, mixed line ends, a binary line, no final line end.
    const QByteArray cyrillic = plat::encode(QString::fromUtf8("Ѓ Ќ Џ ђ ќ Русский"), "CP1251");
    const QByteArray binary("\x01\x00\xFF", 3);
    struct Case {
        const char *what;
        QByteArray before, after;
    };
    // The written value is always an empty ConnectionPrefix in settings. New lines take the file's
    // line end, LF or CRLF. A last line without an end gets one before anything is added after it.
    // In the last case, the ConnectionPrefix above every section belongs to none and is left
    // alone.
    const Case cases[] = {
        {"legacy code page", "[language]\r\nTitle=" + cyrillic + "\r\n[settings]\r\nConnectionPrefix=localhost:\r\n",
         "[language]\r\nTitle=" + cyrillic + "\r\n[settings]\r\nConnectionPrefix=\r\n"},
        {"mixed line ends and a binary line", "[a]\nx=1\r\n" + binary + " junk\n[settings]\r\nConnectionPrefix=z\n",
         "[a]\nx=1\r\n" + binary + " junk\n[settings]\r\nConnectionPrefix=\n"},
        {"BOM and no final line end", "\xEF\xBB\xBF[settings]\r\nConnectionPrefix=a\r\nversion=1",
         "\xEF\xBB\xBF[settings]\r\nConnectionPrefix=\r\nversion=1"},
        {"new key after a last line without line end", "[x]\r\n" + cyrillic + "\r\n[settings]\r\nversion=1",
         "[x]\r\n" + cyrillic + "\r\n[settings]\r\nversion=1\r\nConnectionPrefix=\r\n"},
        {"new section", "[x]\n" + cyrillic, "[x]\n" + cyrillic + "\n[settings]\nConnectionPrefix=\n"},
        {"BOM on the written line", "\xEF\xBB\xBF" "ConnectionPrefix=a\n[settings]\nConnectionPrefix=b\n",
         "\xEF\xBB\xBF" "ConnectionPrefix=a\n[settings]\nConnectionPrefix=\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(file(), c.before);
        IniFile ini(file());
        ASSERT_TRUE(ini.writeString("settings", "ConnectionPrefix", QString()));
        EXPECT_EQ(readFile(file()), c.after);
    }
    // The first line with a BOM can be the written one.
    writeFile(file(), "\xEF\xBB\xBFk=1\r\n");
    IniFile bom(file());
    bom.writeString("s", "k", "2");
    EXPECT_EQ(readFile(file()), "\xEF\xBB\xBFk=1\r\n[s]\r\nk=2\r\n");
    // Deleting keys and sections takes exactly their lines.
    writeFile(file(), "[a]\r\nt=" + cyrillic + "\r\n[b]\nk=1\nj=2\n[c]\r\nz=" + cyrillic);
    IniFile del(file());
    ASSERT_TRUE(del.deleteKey("b", "k"));
    ASSERT_TRUE(del.eraseSection("a"));
    EXPECT_EQ(readFile(file()), "[b]\nj=2\n[c]\r\nz=" + cyrillic);
}

// A value is quoted when it starts or ends with white space, or when it starts and ends with the
// same quote, single or double, which the reader would strip. A lone quote, unmatched quotes or
// quotes inside stay unquoted, since the reader leaves those alone.
TEST_F(IniFileTest, EveryValueReadsBackAsItWasWritten)
{
    // A value the reader would trim or unquote is written in quotes; any other as it is.
    const struct {
        const char *value, *line;
    } cases[] = {
        {"Device ID: ", "k=\"Device ID: \""},
        {" power", "k=\" power\""},
        {"\ttab\t", "k=\"\ttab\t\""},
        {"   ", "k=\"   \""},
        {"\"quoted\"", "k=\"\"quoted\"\""},
        {"'single'", "k=\"'single'\""},
        {"(a \"#\", or a leading \"&\"): ", "k=\"(a \"#\", or a leading \"&\"): \""},
        {"\"#\" and \"&\"", "k=\"\"#\" and \"&\"\""},
        {"\"", "k=\""},
        {"\"open", "k=\"open"},
        {"a \"b\" c", "k=a \"b\" c"},
        {"'mixed\"", "k='mixed\""},
        {"plain text", "k=plain text"},
        {"", "k="},
    };
    // Each case starts from the same three lines; the value replaces its line in place with next=1
    // still after it. The same value also reads back when written as a new key by writeStrings and
    // into a new section.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        writeFile(file(), "[s]\r\nk=old\r\nnext=1\r\n");
        ASSERT_TRUE(IniFile(file()).writeString("s", "k", QString::fromUtf8(c.value)));
        EXPECT_EQ(QString::fromUtf8(readFile(file())), QStringLiteral("[s]\r\n") + QString::fromUtf8(c.line) + "\r\nnext=1\r\n");
        EXPECT_EQ(IniFile(file()).readString("s", "k"), QString::fromUtf8(c.value));
        // New keys and sections the same.
        ASSERT_TRUE(IniFile(file()).writeStrings("s", {{"added", QString::fromUtf8(c.value)}}));
        ASSERT_TRUE(IniFile(file()).writeString("new", "k", QString::fromUtf8(c.value)));
        EXPECT_EQ(IniFile(file()).readString("s", "added"), QString::fromUtf8(c.value));
        EXPECT_EQ(IniFile(file()).readString("new", "k"), QString::fromUtf8(c.value));
    }
    // A NUL would make the line one that is not read: it becomes a blank, as a line break
    // does; a CR alone ends no line.
    ASSERT_TRUE(IniFile(file()).writeString("s", "k", QStringLiteral("a\r\nb\nc") + QChar(0) + QStringLiteral("d\re ")));
    // CRLF, LF and NUL each turn into one blank and the lone CR stays; the trailing blank of "e "
    // still reads back.
    EXPECT_EQ(IniFile(file()).readString("s", "k"), "a b c d\re ");
}

TEST_F(IniFileTest, AWriteLeavesALineThatAlreadyReadsAsTheValue)
{
    // Each line already reads as the value given: quoted with its blank, trimmed, single-quoted,
    // and Case under a key of another case. writeStrings therefore leaves every byte. Changing
    // spaced to "padded " rewrites just that line, with no blanks around the sign and the value
    // quoted.
    const QByteArray before = "[s]\r\nDeviceID=\"Device ID: \"\r\nspaced =  padded  \r\nquoted='x'\r\nCase=1\r\n";
    writeFile(file(), before);
    IniFile ini(file());
    ASSERT_TRUE(ini.writeStrings("S", {{"deviceid", "Device ID: "}, {"spaced", "padded"}, {"quoted", "x"}, {"case", "1"}}));
    EXPECT_EQ(readFile(file()), before);
    ASSERT_TRUE(ini.writeString("s", "spaced", "padded "));
    EXPECT_EQ(readFile(file()), "[s]\r\nDeviceID=\"Device ID: \"\r\nspaced=\"padded \"\r\nquoted='x'\r\nCase=1\r\n");
}

// b first reads a file that does not exist yet. Its write comes after a's, and c reads both keys,
// so b writes over the file as it is now, not as b last saw it.
TEST_F(IniFileTest, TwoObjectsOnOneFileSeeEachOthersWrites)
{
    IniFile a(file());
    IniFile b(file());
    EXPECT_EQ(b.readString("s", "k", "none"), "none");
    a.writeString("s", "k", "1");
    b.writeString("s", "other", "2"); // must not drop a's key
    IniFile c(file());
    EXPECT_EQ(c.readString("s", "k"), "1");
    EXPECT_EQ(c.readString("s", "other"), "2");
}

// After freeze() the object keeps the version it read, k=1, even when another object writes 2. Its
// own write still starts from the file on disk, so both k=2 and other=3 are there afterwards.
TEST_F(IniFileTest, AFrozenObjectReadsTheFileOnceAndWritesOverTheFileOnDisk)
{
    writeFile(file(), "[s]\nk=1\n");
    IniFile frozen(file());
    frozen.freeze();
    ASSERT_EQ(frozen.readString("s", "k"), "1");
    IniFile(file()).writeString("s", "k", "2");
    EXPECT_EQ(frozen.readString("s", "k"), "1"); // the pass sees one version of the file
    frozen.writeString("s", "other", "3");       // does not drop the other writer's value
    IniFile now(file());
    EXPECT_EQ(now.readString("s", "k"), "2");
    EXPECT_EQ(now.readString("s", "other"), "3");
}

// Here CP1251 has one byte per letter, twelve for twelve. With the page given, the title reads
// back, the new value is stored in CP1251, and the file stays invalid as UTF-8.
TEST_F(IniFileTest, Cp1251RoundTrip)
{
    const QString russian = QString::fromUtf8("Русский язык");
    const QByteArray cp1251 = plat::encode(russian, "CP1251");
    ASSERT_EQ(cp1251.size(), russian.size()); // one byte per letter
    writeFile(file(), "[language]\r\nTitle=" + cp1251 + "\r\n[Font]\r\ncharset=204\r\n");

    IniFile ini(file(), "CP1251");
    EXPECT_EQ(ini.readString("language", "Title"), russian);
    ASSERT_TRUE(ini.writeString("language", "Other", QString::fromUtf8("Ёжик")));
    const QByteArray bytes = readFile(file());
    EXPECT_TRUE(bytes.contains("Title=" + cp1251 + "\r\n"));
    EXPECT_TRUE(bytes.contains("Other=" + plat::encode(QString::fromUtf8("Ёжик"), "CP1251")));
    EXPECT_FALSE(plat::isValidUtf8(bytes));

    // Without a code page a non-UTF-8 file is read in the legacy code page and written back in it.
    IniFile guessed(file());
    EXPECT_EQ(guessed.codePage(), plat::legacyCodePage());
    guessed.writeString("x", "y", "z");
    EXPECT_TRUE(readFile(file()).contains("Title=" + cp1251 + "\r\n"));
}

// Opening in ISO-8859-1 and then calling setCodePage must give the same value and codePage() as
// opening in the target page. This holds for ASCII bytes and for CP1251 bytes, across single-byte,
// multi-byte and UTF pages.
TEST_F(IniFileTest, ACodePageChosenAfterReadingReadsAsIfChosenBefore)
{
    const QByteArray ascii = "[a]\r\npath=C:\\q7\\x+y-z~{w}\r\n";
    const QByteArray russian = "[a]\r\npath=" + plat::encode(QString::fromUtf8("Путь"), "CP1251") + "\r\n";
    for (const QByteArray &content : {ascii, russian}) {
        writeFile(file(), content);
        for (const char *codePage : {"CP1252", "CP1251", "SHIFT_JIS", "UTF-7", "UTF-16LE", "UTF-8"}) {
            SCOPED_TRACE(std::string(codePage) + (content == ascii ? " ascii" : " cp1251"));
            IniFile after(file(), "ISO-8859-1");
            ASSERT_FALSE(after.readString("a", "path").isEmpty());
            after.setCodePage(codePage);
            const IniFile before(file(), codePage);
            EXPECT_EQ(after.readString("a", "path"), before.readString("a", "path"));
            EXPECT_EQ(after.codePage(), before.codePage());
        }
    }
}

// Charset 204 maps to CP1251, 238 to CP1250 and 0 to CP1252. isValidUtf8 rejects a lead byte
// without its continuation and a lone byte above ASCII.
TEST(CodePage, CharsetsAndUtf8Check)
{
    EXPECT_EQ(plat::codePageForCharset(204), "CP1251");
    EXPECT_EQ(plat::codePageForCharset(238), "CP1250");
    EXPECT_EQ(plat::codePageForCharset(0), "CP1252");
    EXPECT_TRUE(plat::isValidUtf8("plain"));
    EXPECT_TRUE(plat::isValidUtf8(QString::fromUtf8("Grüße").toUtf8()));
    EXPECT_FALSE(plat::isValidUtf8("\xC3"));
    EXPECT_FALSE(plat::isValidUtf8("abc\xE9"));
    // Overlong forms, surrogates and code points above U+10FFFF are not UTF-8 (they would
    // not decode without loss).
    for (const char *bad : {"\xC0\x80", "\xE0\x80\x80", "\xED\xA0\x80", "\xF0\x80\x80\x80", "\xF4\x90\x80\x80"})
        EXPECT_FALSE(plat::isValidUtf8(bad)) << bad;
    EXPECT_TRUE(plat::isValidUtf8("\xF4\x8F\xBF\xBF\xEF\xBF\xBF\xE0\xA0\x80"));
    // encode writes '?' for a letter CP1251 has no byte for, the loss that the refused writes
    // above guard against.
    EXPECT_EQ(plat::decode("\xE9t\xE9", "CP1252"), QString::fromUtf8("été"));
    EXPECT_EQ(plat::encode(QString::fromUtf8("Ω"), "CP1251"), "?");
}
