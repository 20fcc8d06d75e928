// The questionnaire's text formats and codes without a database: the question lists of
// Inquirer.ini, the question definitions with their language texts, the answer codes and
// the administration password hash.

#include "localisation/LanguageFile.h"
#include "platform/CodePage.h"
#include "questionnaire/AdminPassword.h"
#include "questionnaire/AnswerCodes.h"
#include "questionnaire/InquiryMarks.h"
#include "questionnaire/Pbkdf2.h"
#include "questionnaire/QuestionImport.h"
#include "questionnaire/QuestionLists.h"
#include "tests/support/TestSupport.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quest;
using q7test::writeFile;

namespace {

// "AF" -> flags of A and F.
MeridianFlags meridians(const char *letters)
{
    MeridianFlags f{};
    for (const char *c = letters; *c; ++c)
        f[size_t(*c - 'A')] = true;
    return f;
}

EnergyFlags energies(const char *digits)
{
    EnergyFlags f{};
    for (const char *c = digits; *c; ++c)
        f[size_t(*c - '1')] = true;
    return f;
}

} // namespace

TEST(QuestionLists, MeridianAndEnergyListsSetExactlyTheNamedColumns)
{
    struct Case {
        const char *list;
        const char *expected;
    };
    const Case meridianCases[] = {
        {"MERIDIAN_A#MERIDIAN_F&", "AF"},
        {"#MERIDIAN_A#MERIDIAN_F&", "AF"},                // a "#" before the first name
        {"", ""},                                         // empty: all "0"
        {"&", ""},                                        // no item: all "0" as well
        {"MERIDIAN_A#meridian_b#FOO#MERIDIAN_&", "A"},    // exact, case-sensitive names
        {"MERIDIAN_A&MERIDIAN_B#", "A"},                  // nothing after the first "&"
        {"MERIDIAN_L", "L"},                              // no "&": the text's end ends it
        {"MERIDIAN_C##MERIDIAN_C#MERIDIAN_K&", "CK"},     // empty items and repeats
    };
    for (const Case &c : meridianCases)
        EXPECT_EQ(ReadMeridianFlags(QString::fromLatin1(c.list)), meridians(c.expected)) << c.list;

    const Case energyCases[] = {
        {"1#4&", "14"}, {"#5&", "5"}, {"", ""}, {"0#6#14#a#3&", "3"}, {"2", "2"}, {"1&2#3", "1"},
    };
    for (const Case &c : energyCases)
        EXPECT_EQ(ReadEnergyFlags(QString::fromLatin1(c.list)), energies(c.expected)) << c.list;
}

TEST(QuestionLists, PointPairsAreReadInOrderAndEndAtTheFirstAmpersand)
{
    struct Case {
        const char *list;
        QList<PointPair> pairs;
    };
    const Case cases[] = {
        {"A9#Red#E11#Green&", {{"A9", "Red"}, {"E11", "Green"}}},
        {"A9#1#E11#3&", {{"A9", "1"}, {"E11", "3"}}},
        {"#A9#1&", {{"A9", "1"}}},
        {"A9#Red&E11#Green&", {{"A9", "Red"}}},
        {"A9#Red#E11", {{"A9", "Red"}}},        // a name without its value is dropped
        {"A9#Red", {{"A9", "Red"}}},            // no "&"
        {"A9##E11#Green&", {{"A9", ""}, {"E11", "Green"}}},
        {"", {}},
        {"&", {}},
        {"A9", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReadPointPairs(QString::fromLatin1(c.list)), c.pairs) << c.list;
}

TEST(QuestionLists, ColourAndNeedleValues)
{
    struct Case {
        const char *name;
        std::optional<uint32_t> colour;
        int code;
    };
    const Case cases[] = {
        {"Red", 0xFF, 4},        {"Green", 0x8000, 3}, {"Greed", 0x8000, 3}, {"Brown", 0x80, 5},
        {"Black", 0x808080, 6}, {"red", {}, 0},       {"", {}, 0},           {"White", {}, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ColorFromName(QString::fromLatin1(c.name)), c.colour) << c.name;
        EXPECT_EQ(ColorNameCode(QString::fromLatin1(c.name)), c.code) << c.name;
    }
    EXPECT_EQ(NeedleKindFromValue("1"), 1);
    for (const char *v : {"2", "3", "", "01", "x"})
        EXPECT_EQ(NeedleKindFromValue(QString::fromLatin1(v)), 3) << v;
}

TEST(MarksFromAnswers, ColourListsMarkBothHandsAndTheLaterQuestionWins)
{
    // A9 is entry 3 (63 on the right hand), E11 11 (71), B1 55 (115).
    QStringList skipped;
    EXPECT_EQ(ColorMarksFromLists({"A9#Red#E11#Green&", "", "A9#Brown&"}, &skipped),
              (QList<PointMark>{{3, 4}, {63, 4}, {11, 3}, {71, 3}, {3, 5}, {63, 5}}));
    EXPECT_TRUE(skipped.isEmpty());
    // Unknown points and colours are skipped and named; "Black" marks gray, not "no mark".
    EXPECT_EQ(ColorMarksFromLists({"Z99#Red#E4#Blue#B1#Black#a9#Red#E11#red&"}, &skipped),
              (QList<PointMark>{{55, 6}, {115, 6}}));
    ASSERT_EQ(skipped.size(), 4);
    EXPECT_TRUE(skipped[0].contains("\"Z99\""));
    EXPECT_TRUE(skipped[1].contains("\"Blue\""));
    EXPECT_TRUE(skipped[3].contains("\"red\""));
    // Every mark is a colour code of the seven: nothing outside 1..7, no entry outside 0..119.
    for (const PointMark &m : ColorMarksFromLists({"A14#Greed#B10#Green#H10#Brown#G70#Black&"})) {
        EXPECT_GE(m.mark, 1);
        EXPECT_LE(m.mark, 7);
        EXPECT_LT(m.entry, 120);
    }
}

TEST(MarksFromAnswers, NeedleListsPlaceTheFirstQuestionsNeedleOnBothHands)
{
    treat::PointDigits none{};
    QStringList skipped;
    // "1" is kind 1, any other value kind 3; A9 keeps the first question's needle. H10 is
    // entry 29 (89).
    EXPECT_EQ(NeedleMarksFromLists({"A9#1#E11#2&", "A9#3#E11#3#H10#1#Q1#1&"}, none, &skipped),
              (QList<PointMark>{{3, 1}, {63, 1}, {11, 3}, {71, 3}, {29, 1}, {89, 1}}));
    ASSERT_EQ(skipped.size(), 1);
    EXPECT_TRUE(skipped[0].contains("\"Q1\""));
    // A needle already on the left hand keeps the point as it is on both hands; one only on
    // the right hand is not placed twice.
    treat::PointDigits placed{};
    placed[3] = 2;
    placed[71] = 1;
    EXPECT_EQ(NeedleMarksFromLists({"A9#1#E11#1&"}, placed), (QList<PointMark>{{11, 1}}));
}

TEST(QuestionDefinitions, LanguageFileOfALanguageName)
{
    // The language subsystem's one rule: the whole name + ".lang", English is default.lang.
    struct Case {
        const char *language, *file;
    };
    for (const Case &c : {Case{"English", "/d/languages/default.lang"}, Case{"english", "/d/languages/english.lang"},
                          Case{"Deutsch", "/d/languages/Deutsch.lang"}, Case{"pt.BR", "/d/languages/pt.BR.lang"},
                          Case{"Deutsch.txt", "/d/languages/Deutsch.txt.lang"},
                          // A name that could leave the languages folder has no file.
                          Case{"../../etc/passwd", ""}, Case{"..\\x.lang", ""}, Case{"", ""}})
        EXPECT_EQ(lang::FileOfLanguage("/d", QString::fromUtf8(c.language)), QString::fromUtf8(c.file)) << c.language;
}

TEST(QuestionDefinitions, QuestionsWithoutTextAreLeftOutAndTheirListsNotRead)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("Inquirer.ini");
    const QString lang = dir.filePath("Deutsch.lang");
    writeFile(ini, "[COUNT]\r\ncount=3\r\n"
                   "[question1]\r\nMERIDIAN=MERIDIAN_A#MERIDIAN_F&\r\nEnergy=1#4&\r\nSide=L\r\nPower=O\r\n"
                   "Color=A9#Red#E11#Green&\r\nNeedle=A9#1;x&\r\n"
                   "[Question2]\r\nMeridian=MERIDIAN_B&\r\nEnergy=2&\r\n"
                   "[Question3]\r\nMeridian=MERIDIAN_C&\r\nEnergy=3&\r\nSide=LP\r\nColor=C:\\dir#Brown&\r\n"
                   "[Question4]\r\nMeridian=MERIDIAN_D&\r\n");
    writeFile(lang, "[language]\r\nquestion1=  Kopfschmerzen?  \r\nQuestion3=Schwindel?\r\nQuestion4=Not counted\r\n");
    const QList<QuestionDefinition> qs = ReadQuestionDefinitions(ini, lang);
    ASSERT_EQ(qs.size(), 2);
    EXPECT_EQ(qs[0].text, "Kopfschmerzen?");
    EXPECT_EQ(qs[0].meridians, meridians("AF"));
    EXPECT_EQ(qs[0].energies, energies("14"));
    EXPECT_EQ(qs[0].side, "L");
    EXPECT_EQ(qs[0].power, "O");
    EXPECT_EQ(qs[0].color, "A9#Red#E11#Green&");
    EXPECT_EQ(qs[0].needle, "A9#1;x&"); // values verbatim: ';' is no comment
    EXPECT_EQ(qs[1].text, "Schwindel?");
    EXPECT_EQ(qs[1].meridians, meridians("C"));
    EXPECT_EQ(qs[1].side, "LP");
    EXPECT_EQ(qs[1].power, "");
    EXPECT_EQ(qs[1].color, "C:\\dir#Brown&");
    EXPECT_EQ(qs[1].needle, "");
}

TEST(QuestionDefinitions, MalformedOrMissingFilesGiveNoQuestions)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("Inquirer.ini");
    const QString lang = dir.filePath("default.lang");
    writeFile(lang, "[language]\nQuestion1=One\nQuestion2147483647=Far\n");
    EXPECT_TRUE(ReadQuestionDefinitions(ini, lang).isEmpty()); // no Inquirer.ini
    for (const char *count : {"x", "", "-3", "0", "1.5"}) {
        writeFile(ini, QByteArray("[count]\ncount=") + count + "\n[Question1]\nMeridian=MERIDIAN_A&\n");
        EXPECT_TRUE(ReadQuestionDefinitions(ini, lang).isEmpty()) << count;
    }
    // A count of two billion reads only the questions the language has texts for.
    writeFile(ini, "[count]\ncount=2147483647\n");
    const QList<QuestionDefinition> qs = ReadQuestionDefinitions(ini, lang);
    ASSERT_EQ(qs.size(), 2);
    EXPECT_EQ(qs[1].text, "Far");
    EXPECT_EQ(qs[1].meridians, meridians(""));
}

TEST(QuestionDefinitions, TextsOfAnEightBitLanguageFileFollowItsCharacterSet)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("Inquirer.ini");
    const QString lang = dir.filePath("Russian.lang");
    writeFile(ini, "[count]\ncount=1\n");
    writeFile(lang, "[Font]\r\ncharset=204\r\n[language]\r\nQuestion1=" +
                        plat::encode(QStringLiteral("Кашель?"), "CP1251") + "\r\n");
    const QList<QuestionDefinition> qs = ReadQuestionDefinitions(ini, lang);
    ASSERT_EQ(qs.size(), 1);
    EXPECT_EQ(qs[0].text, QStringLiteral("Кашель?"));
}

TEST(AnswerCodes, ChoicesGiveTheStoredCodes)
{
    struct Case {
        AnswerChoice choice;
        const char *power, *side;
        bool incomplete;
    };
    const Case cases[] = {
        {{2, true, false, true, false}, "O ", "L ", false},
        {{0, false, true, true, true}, "X ", "LP", false},
        {{4, false, true, false, true}, "X ", "P ", false},
        {{4, false, false, true, false}, "", "L ", true},  // no power
        {{1, true, false, false, false}, "O ", "", true},  // no side
        {{-1, false, false, true, false}, "", "L ", false}, // no degree: nothing to complete
    };
    for (const Case &c : cases) {
        EXPECT_EQ(PowerCode(c.choice), QLatin1String(c.power));
        EXPECT_EQ(SideCode(c.choice), QLatin1String(c.side));
        EXPECT_EQ(AnswerIncomplete(c.choice), c.incomplete);
    }
}

TEST(AnswerCodes, HistoryTextsOfTheCodes)
{
    const AnswerWords w;
    struct Case {
        const char *code, *degree, *power, *side;
    };
    const Case cases[] = {
        {"100", "100%", "", ""}, {"20", "20%", "", ""},  {"15", "", "", ""},
        {"O ", "", "less than two weeks", ""},           {"X ", "", "over two weeks", ""},
        {"LP", "", "", "both"}, {"L ", "", "", "left"}, {"P ", "", "", "right"},
        {"L", "", "", ""},      {"O", "", "", ""},      {"", "", "", ""},
    };
    for (const Case &c : cases) {
        const QString code = QString::fromLatin1(c.code);
        EXPECT_EQ(DegreeText(code), QLatin1String(c.degree)) << c.code;
        EXPECT_EQ(PowerText(code, w), QLatin1String(c.power)) << c.code;
        EXPECT_EQ(SideText(code, w), QLatin1String(c.side)) << c.code;
    }
}

TEST(AdminPassword, StoredAsASaltedHashThatOnlyTheRightPasswordMatches)
{
    const QString h1 = HashAdminPassword("geheim");
    const QString h2 = HashAdminPassword("geheim");
    EXPECT_TRUE(IsAdminPasswordHash(h1));
    EXPECT_NE(h1, h2); // salted
    EXPECT_FALSE(h1.contains("geheim"));
    EXPECT_LE(h1.size(), 255); // fits PASSWORD.TEXT
    EXPECT_TRUE(CheckAdminPassword(h1, "geheim"));
    EXPECT_TRUE(CheckAdminPassword(h2, "geheim"));
    for (const char *wrong : {"Geheim", "geheim ", "", "geheimx"})
        EXPECT_FALSE(CheckAdminPassword(h1, QString::fromLatin1(wrong))) << wrong;
    // Unicode passwords.
    EXPECT_TRUE(CheckAdminPassword(HashAdminPassword(QStringLiteral("пароль")), QStringLiteral("пароль")));
}

// The derivation gives the published keys of PBKDF2-HMAC-SHA256 and the keys Qt's own
// derivation gives: keys of one and of several blocks, a password longer than a block, bytes 0.
TEST(AdminPassword, TheKeyIsPbkdf2WithHmacSha256)
{
    const struct {
        QByteArray password, salt;
        int iterations, bytes;
        const char *key;
    } cases[] = {
        {"password", "salt", 1, 32, "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
        {"password", "salt", 2, 32, "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43"},
        {"password", "salt", 4096, 32, "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 40,
         "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
        {QByteArray("pass\0word", 9), QByteArray("sa\0lt", 5), 4096, 16, "89b69d0516f829893c696226650a8687"},
        {QByteArray(100, 'x'), "salt", 3, 64,
         "59bfa49750dd5462ce38370a1e7abe0736ff334cf1c2f0d84f23a03435d660d1537367bcfb776a103c5ccee2fb714fb7ed7f2563b3eb88c72457fbae9f0191e5"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.password.toStdString());
        EXPECT_EQ(Pbkdf2HmacSha256(c.password, c.salt, c.iterations, c.bytes).toHex(), QByteArray(c.key));
    }
    for (const QString &password : {QStringLiteral("geheim"), QStringLiteral("пароль"), QString(70, u'ä')}) {
        const QByteArray salt = QByteArray::fromHex("00112233445566778899aabbccddeeff");
        EXPECT_EQ(Pbkdf2HmacSha256(password.toUtf8(), salt, 1000, 32),
                  QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, 1000, 32))
            << password.toStdString();
    }
}

TEST(AdminPassword, ClearTextOfOlderDatabasesAndDamagedHashes)
{
    // A clear password of an older database is compared exactly.
    EXPECT_FALSE(IsAdminPasswordHash("oldpw"));
    EXPECT_TRUE(CheckAdminPassword("oldpw", "oldpw"));
    EXPECT_FALSE(CheckAdminPassword("oldpw", "OLDPW"));
    // No stored password matches nothing, not even the empty one.
    EXPECT_FALSE(CheckAdminPassword("", ""));
    EXPECT_FALSE(CheckAdminPassword("", "x"));
    // Texts that only look like a hash are clear text.
    const QString h = HashAdminPassword("pw");
    QString damaged = h;
    damaged.chop(4);
    for (const QString &s : {damaged, QStringLiteral("pbkdf2-sha256$0$AAAA$AAAA"), QStringLiteral("pbkdf2-sha256$x$y$z"),
                             QStringLiteral("pbkdf2-sha256$99999999$AAAA$") + h.section(u'$', 3)}) {
        EXPECT_FALSE(IsAdminPasswordHash(s)) << s.toStdString();
        EXPECT_FALSE(CheckAdminPassword(s, "pw"));
        EXPECT_TRUE(CheckAdminPassword(s, s));
    }
}
