// The client page's logic without widgets: search conditions, key filter, card texts,
// checks of the editor, what FOTO receives.

#include "core/ClientCard.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Sixteen spaces, which the card puts between a caption and its value and between the parts of the
// status text.
const QString S16(16, u' ');

} // namespace

TEST(ClientSearch, ConditionsBindTheTextAndNeverSpliceIt)
{
    struct Case {
        ClientSearchMode mode;
        QString text;
        QString condition;
        int params;
    };
    // Each searched column is matched by prefix in upper case against a parameter cast to
    // VARCHAR(100).
    const QString like = QStringLiteral("UPPER(%1) STARTING WITH UPPER(CAST(? AS VARCHAR(100)))");
    const QList<Case> cases{
        {ClientSearchMode::Id, "q7", like.arg("CODE_CLIENT"), 1},
        {ClientSearchMode::Name, "an", like.arg("NAME"), 1},
        {ClientSearchMode::Surname, "o'neil", like.arg("SURNAME"), 1},
        {ClientSearchMode::City, "gr", like.arg("CITY"), 1},
        {ClientSearchMode::Adress, "main", like.arg("ADRESS") + " OR " + like.arg("ADRESS2"), 2},
        {ClientSearchMode::Phone, "12", like.arg("TEL1") + " OR " + like.arg("TEL2") + " OR " + like.arg("TEL3"), 3},
        {ClientSearchMode::Email, "a@", like.arg("E_MAIL"), 1},
    };
    // Per mode: one bound parameter per column (two for Adress, three for Phone), each the
    // upper-cased text. The text itself never appears in the SQL, so the apostrophe in "o'neil"
    // cannot break the statement.
    for (const Case &c : cases) {
        const SqlCondition s = ClientSearchCondition(c.mode, c.text);
        EXPECT_EQ(s.condition, c.condition) << c.text.toStdString();
        ASSERT_EQ(s.params.size(), c.params);
        for (const QVariant &p : s.params)
            EXPECT_EQ(p.toString(), c.text.toUpper());
        EXPECT_FALSE(s.condition.contains(c.text, Qt::CaseInsensitive));
    }
    // An empty text lists everyone (no condition that a NULL column could fail).
    for (ClientSearchMode m : {ClientSearchMode::Id, ClientSearchMode::City, ClientSearchMode::Phone})
        EXPECT_TRUE(ClientSearchCondition(m, "").condition.isEmpty());
    // The text condition does not serve Birthday mode; ClientBirthdayCondition below does.
    EXPECT_TRUE(ClientSearchCondition(ClientSearchMode::Birthday, "12").condition.isEmpty());
    // A pasted text longer than the box still fits the cast.
    EXPECT_EQ(ClientSearchCondition(ClientSearchMode::Name, QString(150, u'x')).params[0].toString().size(), 100);

    // A valid date gives an equality with one bound QDate; an invalid QDate gives no condition at
    // all.
    const SqlCondition born = ClientBirthdayCondition(QDate(1971, 3, 14));
    EXPECT_EQ(born.condition, "BIRTHDAY = ?");
    EXPECT_EQ(born.params, QVariantList{QDate(1971, 3, 14)});
    EXPECT_TRUE(ClientBirthdayCondition(QDate()).condition.isEmpty());
}

TEST(ClientSearch, KeyFilterDropsApostrophesAndLineFeedsInIdMode)
{
    // The apostrophe passes in both modes; only a line feed with the second argument true is
    // changed, to character 17.
    EXPECT_EQ(FilterSearchKey(u'\'', false), QChar(u'\'')); // names such as O'Neil can be typed
    EXPECT_EQ(FilterSearchKey(u'\'', true), QChar(u'\''));
    EXPECT_EQ(FilterSearchKey(u'\n', true), QChar(17));
    EXPECT_EQ(FilterSearchKey(u'\n', false), QChar(u'\n'));
    EXPECT_EQ(FilterSearchKey(u'a', true), QChar(u'a'));
}

TEST(ClientCard, TextsOfTheCard)
{
    CardCaptions cap;
    cap.birthday = "Birth date";
    cap.sex = "Sex";
    cap.height = "Height";
    cap.weight = "Weight";
    cap.adress = "Address";
    cap.adress2 = "Address2";
    cap.city = "City";
    cap.index = "Zip code";
    cap.country = "Country";
    cap.cellPhone = "Cell phone";
    cap.workPhone = "Work phone";
    cap.homePhone = "Home phone";
    cap.web = "WEB";
    cap.email = "E-mail";
    cap.male = "Male";
    cap.female = "Female";
    cap.messengerKinds = MessengerKinds();

    ClientValues v;
    v.code = "Q71";
    v.name = "Anna";
    v.surname = "Berger";
    v.birthday = QDate(1971, 3, 14);
    v.sex = "2";
    v.city = "Graz";
    v.tel1 = "111";
    v.tel2 = "222";
    v.tel3 = "333";
    v.skype = "anna.b";
    v.skypeType = "2";
    // Sex "2" shows the Female caption, and skypeType "2" shows "ICQ" from MessengerKinds.
    // birthday2 is the bare date; birthday carries the caption.
    const CardTexts t = ClientCardTexts(v, cap);
    EXPECT_EQ(t.birthday2, "14.03.1971");
    EXPECT_EQ(t.birthday, "Birth date" + S16 + "14.03.1971");
    EXPECT_EQ(t.sex, "Sex" + S16 + "Female");
    EXPECT_EQ(t.city, "City" + S16 + "Graz");
    // TEL1 is what the editor calls the work phone, TEL2 the home phone.
    EXPECT_EQ(t.work, "Work phone" + S16 + "111");
    // TEL3 appears as the cell phone.
    EXPECT_EQ(t.home, "Home phone" + S16 + "222");
    EXPECT_EQ(t.mobile, "Cell phone" + S16 + "333");
    EXPECT_EQ(t.skype, "ICQ" + S16 + "anna.b");
    // The status line joins code, name and surname with S16.
    EXPECT_EQ(t.status, "Q71" + S16 + "Anna" + S16 + "Berger");

    struct SexCase {
        QString code, shown;
    };
    // Only codes "1" and "2" name a sex; an empty code or any other code leaves the caption and
    // separator alone.
    for (const SexCase &c : QList<SexCase>{{"1", "Male"}, {"2", "Female"}, {"", ""}, {"0", ""}, {"7", ""}}) {
        v.sex = c.code;
        EXPECT_EQ(ClientCardTexts(v, cap).sex, "Sex" + S16 + c.shown) << c.code.toStdString();
    }
    // Empty, non-numeric, out-of-range and negative kinds all fall back to "Skype"; kind "5" gives
    // its text exactly, trailing space included.
    for (const QString &kind : QStringList{"", "0", "x", "9", "-1"})
        EXPECT_EQ(MessengerKind(kind, cap.messengerKinds), "Skype") << kind.toStdString();
    EXPECT_EQ(MessengerKind("5", cap.messengerKinds), "Goole talk ");
    // A new code is "Q7" followed by the number.
    EXPECT_EQ(NewClientCode("42"), "Q742");
}

TEST(ClientCard, ChecksComeInOrderAndRefuseAPartlyTypedDate)
{
    struct Case {
        CardInput input;
        CardCheck expected;
    };
    const QString blank = kBlankDateText;
    // Each input gives name, surname, birth date text and a fourth value, where 0 and -1 count as
    // no sex chosen. The checks run in that order and the first failing one is reported, so a
    // whitespace-only name fails first even when everything else is valid.
    const QList<Case> cases{
        {{"", "", blank, 0}, CardCheck::NoName},
        {{"   ", "Berger", "14.03.1971", 1}, CardCheck::NoName},
        {{"Anna", " ", blank, 0}, CardCheck::NoSurname},
        {{"Anna", "Berger", blank, 0}, CardCheck::NoBirthday},
        {{"Anna", "Berger", "", 1}, CardCheck::NoBirthday},
        {{"Anna", "Berger", "14.03.19  ", 1}, CardCheck::NoBirthday},
        {{"Anna", "Berger", "31.02.1971", 1}, CardCheck::NoBirthday},
        {{"Anna", "Berger", "14.03.1971", 0}, CardCheck::NoSex},
        {{"Anna", "Berger", "14.03.1971", -1}, CardCheck::NoSex},
        {{"Anna", "Berger", "14.03.1971", 2}, CardCheck::Ok},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CheckClientCard(c.input), c.expected) << c.input.name.toStdString() << "|"
                                                        << c.input.birthdayText.toStdString();
    // Each check result maps to a text key and to a default message.
    EXPECT_EQ(CardCheckKey(CardCheck::NoBirthday), "msgnotbirthday");
    EXPECT_EQ(CardCheckDefault(CardCheck::NoSex), "You have not specified the sex");
    // ParseShortDate accepts 29 February only in a leap year.
    EXPECT_EQ(ParseShortDate("29.02.2024"), QDate(2024, 2, 29));
    EXPECT_FALSE(ParseShortDate("29.02.2023").isValid());
}

TEST(ClientCard, WhatFotoReceives)
{
    // A few bytes that stand for a chosen picture; FotoToStore only passes them through.
    const QByteArray jpeg("\xff\xd8\xff\xe0 picture");
    // With the first argument true and no picture, "0" is stored. With it false and no picture,
    // nullopt means FOTO is not written. A chosen picture is stored in both cases, and the third
    // argument true stores "0".
    EXPECT_EQ(FotoToStore(true, {}, false), std::optional<QByteArray>("0"));
    EXPECT_EQ(FotoToStore(true, jpeg, false), std::optional<QByteArray>(jpeg));
    EXPECT_EQ(FotoToStore(false, {}, false), std::nullopt); // the stored photo stays
    EXPECT_EQ(FotoToStore(false, jpeg, false), std::optional<QByteArray>(jpeg));
    EXPECT_EQ(FotoToStore(false, {}, true), std::optional<QByteArray>("0")); // "Clear"
    // Both "0" and an empty value count as no photo.
    EXPECT_FALSE(HasPhoto("0"));
    EXPECT_FALSE(HasPhoto(""));
    EXPECT_TRUE(HasPhoto(jpeg));
}
