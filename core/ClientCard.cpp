/*
 * Turns the client page's inputs into SQL conditions and display texts without touching any
 * widget. The search mode and text become a parameterised condition, and a CLIENTS row becomes the
 * captioned lines of the card. The editor's fields are checked in a fixed order before Accept
 * writes them. Dates are shown as dd.MM.yyyy, the form ParseShortDate reads back. FotoToStore and
 * HasPhoto share kNoPhoto as the mark of a client without a photo.
 */
#include "core/ClientCard.h"

#include "platform/Clock.h"

#include "core/SharedTypes.h"

namespace {

// The columns each text search looks at.
QStringList searchColumns(ClientSearchMode mode)
{
    // Birthday falls through to the empty list, so ClientSearchCondition builds no condition for
    // it; date searches go through ClientBirthdayCondition instead.
    switch (mode) {
    case ClientSearchMode::Id:
        return {QStringLiteral("CODE_CLIENT")};
    case ClientSearchMode::Name:
        return {QStringLiteral("NAME")};
    case ClientSearchMode::Surname:
        return {QStringLiteral("SURNAME")};
    case ClientSearchMode::City:
        return {QStringLiteral("CITY")};
    case ClientSearchMode::Adress:
        return {QStringLiteral("ADRESS"), QStringLiteral("ADRESS2")};
    case ClientSearchMode::Phone:
        return {QStringLiteral("TEL1"), QStringLiteral("TEL2"), QStringLiteral("TEL3")};
    case ClientSearchMode::Email:
        return {QStringLiteral("E_MAIL")};
    case ClientSearchMode::Birthday:
        break;
    }
    return {};
}

} // namespace

SqlCondition ClientSearchCondition(ClientSearchMode mode, const QString &text)
{
    SqlCondition out;
    if (text.isEmpty())
        return out; // every client, whatever its columns hold
    const QStringList columns = searchColumns(mode);
    // An empty column list, as in Birthday mode, also returns the empty condition, which lists
    // every row.
    if (columns.isEmpty())
        return out;
    // Served by the index of UPPER(column) (data/sql/indexes.sql). The text is cast wider
    // than any column, so that a long text cannot fail with a truncation error; it then
    // simply matches nothing.
    const QString prefix = text.left(kClientSearchMaxLength).toUpper();
    // The text is cut to kClientSearchMaxLength first, so the bound value always fits the VARCHAR
    // it is cast to.
    QStringList parts;
    for (const QString &c : columns) {
        // Each column gets its own placeholder and its own copy of the prefix, because every '?'
        // binds one value in order. Phone with "ab" gives three conditions joined by OR, with
        // params "AB", "AB", "AB".
        parts << QStringLiteral("UPPER(%1) STARTING WITH UPPER(CAST(? AS VARCHAR(%2)))").arg(c).arg(kClientSearchMaxLength);
        out.params << prefix;
    }
    out.condition = parts.join(QStringLiteral(" OR "));
    return out;
}

SqlCondition ClientBirthdayCondition(const QDate &date)
{
    // An invalid date, such as none chosen, gives the empty condition, which lists every client
    // rather than none.
    if (!date.isValid())
        return {};
    return {QStringLiteral("BIRTHDAY = ?"), {date}};
}

QChar FilterSearchKey(QChar key, bool idMode)
{
    // Only ID mode replaces the line feed; in the other modes it passes through unchanged.
    if (idMode && key == u'\n')
        return QChar(17);
    return key;
}

QString NewClientCode(const QString &key)
{
    return QStringLiteral("Q7") + key;
}

QString CardLine(const QString &caption, const QString &value)
{
    // An empty value still leaves the caption followed by the 16 blanks.
    return caption + QString(16, u' ') + value;
}

QString ShortDateText(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

QDate ParseShortDate(const QString &text)
{
    // Trimming turns the blank box text "  .  .    " into ".  .", whose length is not 10, so it
    // yields an invalid date. The digit checks run before toInt, so "1a.02.2020" is rejected
    // rather than half read.
    const QString t = text.trimmed();
    if (t.size() != 10 || t[2] != u'.' || t[5] != u'.')
        return {};
    const QString day = t.mid(0, 2), month = t.mid(3, 2), year = t.mid(6, 4);
    if (!IsDigits(day) || !IsDigits(month) || !IsDigits(year))
        return {};
    return QDate(year.toInt(), month.toInt(), day.toInt()); // invalid for 31.02. and the like
}

QStringList MessengerKinds()
{
    return {QStringLiteral("Skype"), QStringLiteral("MSN"),   QStringLiteral("ICQ"),
            QStringLiteral("AOL"),   QStringLiteral("Yahoo"), QStringLiteral("Goole talk ")};
}

QString MessengerKind(const QString &skypeType, const QStringList &kinds)
{
    const QString fallback = QStringLiteral("Skype");
    // Empty text, "0" or any text with a non-digit (a minus sign too) gives Skype. With the six
    // kinds of MessengerKinds, "3" gives "AOL", while "9" is past the end and falls back to Skype.
    // A digit string too long for int fails toInt and also falls back.
    if (skypeType.isEmpty() || skypeType == QLatin1String("0") || !IsDigits(skypeType))
        return fallback;
    bool ok = false;
    const int index = skypeType.toInt(&ok);
    return ok && index < kinds.size() ? kinds[index] : fallback;
}

CardTexts ClientCardTexts(const ClientValues &c, const CardCaptions &cap)
{
    CardTexts t;
    // The date text is built once and used twice: bare in birthday2 for the short card, and
    // captioned in birthday.
    const QString born = ShortDateText(c.birthday);
    t.name = c.name;
    t.surname = c.surname;
    t.birthday2 = born;
    t.id = c.code;
    t.city2 = c.city;
    t.birthday = CardLine(cap.birthday, born);
    // For any value other than "1" or "2", sex stays empty, so the line shows only the caption and
    // the blanks.
    QString sex;
    if (c.sex == QLatin1String("1"))
        sex = cap.male;
    else if (c.sex == QLatin1String("2"))
        sex = cap.female;
    t.sex = CardLine(cap.sex, sex);
    t.city = CardLine(cap.city, c.city);
    t.adress = CardLine(cap.adress, c.adress);
    t.adress2 = CardLine(cap.adress2, c.adress2);
    t.index_ = CardLine(cap.index, c.index1);
    t.web = CardLine(cap.web, c.sait);
    t.email = CardLine(cap.email, c.email);
    t.work = CardLine(cap.workPhone, c.tel1);
    t.home = CardLine(cap.homePhone, c.tel2);
    t.mobile = CardLine(cap.cellPhone, c.tel3);
    t.comments = c.comment;
    t.height = CardLine(cap.height, c.height);
    t.weight = CardLine(cap.weight, c.weight);
    t.country = CardLine(cap.country, c.country);
    t.skype = CardLine(MessengerKind(c.skypeType, cap.messengerKinds), c.skype);
    t.status = c.code + QString(16, u' ') + c.name + QString(16, u' ') + c.surname;
    return t;
}

bool PlausibleBirthday(const QDate &date)
{
    // Both ends are included: 1 January 1850 passes, and so does today as plat::Clock gives it,
    // while tomorrow fails.
    return date.isValid() && date.year() >= 1850 && date <= plat::Clock::now().date();
}

CardCheck CheckClientCard(const CardInput &in)
{
    // The checks stop at the first failure, so a card missing both a name and a birth date reports
    // only NoName. A name of blanks alone counts as missing.
    if (in.name.trimmed().isEmpty())
        return CardCheck::NoName;
    if (in.surname.trimmed().isEmpty())
        return CardCheck::NoSurname;
    // A blank or partly typed date is no birth date.
    if (in.birthdayText.trimmed().isEmpty() || in.birthdayText == QLatin1String(kBlankDateText) ||
        !PlausibleBirthday(ParseShortDate(in.birthdayText)))
        return CardCheck::NoBirthday;
    // Index 0 fails as well as -1 (nothing chosen), so the first item of the sex box counts as no
    // choice.
    if (in.sexIndex <= 0)
        return CardCheck::NoSex;
    return CardCheck::Ok;
}

QString CardCheckKey(CardCheck check)
{
    // Ok, like any value outside the cases, gives the empty string; CardCheckDefault does the
    // same.
    switch (check) {
    case CardCheck::NoName:
        return QStringLiteral("msgnotname");
    case CardCheck::NoSurname:
        return QStringLiteral("msgnotsurname");
    case CardCheck::NoBirthday:
        return QStringLiteral("msgnotbirthday");
    case CardCheck::NoSex:
        return QStringLiteral("msgnotsex");
    case CardCheck::Ok:
        break;
    }
    return QString();
}

QString CardCheckDefault(CardCheck check)
{
    switch (check) {
    case CardCheck::NoName:
        return QStringLiteral("You have not entered a name");
    case CardCheck::NoSurname:
        return QStringLiteral("You have not entered a surname");
    case CardCheck::NoBirthday:
        return QStringLiteral("You have not named date of the birth");
    case CardCheck::NoSex:
        return QStringLiteral("You have not specified the sex");
    case CardCheck::Ok:
        break;
    }
    return QString();
}

bool HasPhoto(const QByteArray &foto)
{
    return !foto.isEmpty() && foto != kNoPhoto;
}

std::optional<QByteArray> FotoToStore(bool newClient, const QByteArray &chosenPicture, bool cleared)
{
    // A chosen picture wins even when Clear was also pressed. Without one, a new or cleared client
    // gets kNoPhoto, and an edited client gets nullopt so its stored photo stays.
    if (!chosenPicture.isEmpty())
        return chosenPicture;
    if (newClient || cleared)
        return kNoPhoto;
    return std::nullopt;
}
