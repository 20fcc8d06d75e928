#pragma once
// The logic of the client page without its widgets: the quick-search conditions with their
// bound values, the key filter of the search box, the texts of the client card, the checks
// of the card editor and the choice of what the photo column receives.

#include <QByteArray>
#include <QChar>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

// The search modes of the "Fast search" radio boxes.
enum class ClientSearchMode { Id, Name, Surname, City, Adress, Phone, Email, Birthday };

// An SQL condition for Table::setFilter and the values of its '?' parameters. An empty
// condition lists every row.
struct SqlCondition {
    QString condition;
    QVariantList params;
};

// The longest search text that reaches the database (the search box holds no more).
inline constexpr int kClientSearchMaxLength = 100;

// The condition of a quick search: the rows whose column (or one of the columns) of the
// mode begins with text, without regard to case (UPPER(column) STARTING WITH, which the
// column's index of UPPER(column) serves). The text is bound as a parameter, never spliced
// into the SQL, so any character may be searched for and stands for itself ("%" and "_"
// too). An empty text lists every client, also those whose searched
// columns are empty (NULL). ClientSearchMode::Birthday gives no condition here (see
// ClientBirthdayCondition).
SqlCondition ClientSearchCondition(ClientSearchMode mode, const QString &text);

// The condition of the birth-date search: the clients born on date.
SqlCondition ClientBirthdayCondition(const QDate &date);

// The key filter of the search box: a line feed in ID mode becomes character 17 (not
// entered); every other key stays as it is. An apostrophe is typed like any letter ("O'Neil"):
// the search text only ever reaches the database as a bound value.
QChar FilterSearchKey(QChar key, bool idMode);

// "Q7" followed by the key drawn from SP_GEN_CLIENTS_ID.
QString NewClientCode(const QString &key);

// caption + 16 blanks + value: one line of the client card.
QString CardLine(const QString &caption, const QString &value);

// A date as the card and the date boxes show it (dd.mm.yyyy); the empty text for none.
QString ShortDateText(const QDate &date);
// The date of a date box's text: a complete dd.mm.yyyy that names a real day; an invalid
// QDate for a blank or partly typed text.
QDate ParseShortDate(const QString &text);
// The text of a date box that nothing was typed into.
inline constexpr const char *kBlankDateText = "  .  .    ";

// The messenger kinds of crSkypeType, in item order (the item index is SKYPETYPE).
QStringList MessengerKinds();
// The kind shown before the account: "Skype", or item number skypeType of kinds when
// skypeType is digits other than "0" and names an item.
QString MessengerKind(const QString &skypeType, const QStringList &kinds);

// Whether a birth date is one a client can have: a real day from 1850 to today.
bool PlausibleBirthday(const QDate &date);

// The values of one CLIENTS row as texts (BIRTHDAY as a date).
struct ClientValues {
    QString code, name, surname;
    QDate birthday;
    QString sex, height, weight, country, city, adress, adress2, index1;
    QString tel1, tel2, tel3, email, sait, comment, skype, skypeType;
};

// The captions the card lines begin with (the caption labels and language texts).
struct CardCaptions {
    QString birthday, sex, height, weight, adress, adress2, city, index, country;
    QString cellPhone, workPhone, homePhone, web, email;
    QString male, female;
    QStringList messengerKinds;
};

// The texts of the card controls, each under the name of its control.
struct CardTexts {
    QString name, surname, birthday2, id, city2; // the short card
    QString birthday, sex, height, weight, adress, adress2, city, index_, country;
    QString home, work, mobile, web, email, skype;
    QString comments;
    QString status; // spSkinStatusPanel1
};

// The card of a client. TEL1 is the work phone and TEL2 the home phone, as the editor
// edits them; a sex other than "1" or "2" shows the sex caption without a value.
CardTexts ClientCardTexts(const ClientValues &client, const CardCaptions &captions);

// What the editor holds when Accept checks it.
struct CardInput {
    QString name, surname;
    QString birthdayText; // the date box's text as shown ("  .  .    " when blank)
    int sexIndex = -1;    // item index of the sex box
};

// The first check that fails, in the order they are made.
enum class CardCheck { Ok, NoName, NoSurname, NoBirthday, NoSex };
CardCheck CheckClientCard(const CardInput &input);
// The language key of a failed check and its English default.
QString CardCheckKey(CardCheck check);
QString CardCheckDefault(CardCheck check);

// Whether a FOTO value holds a picture (neither empty nor the text "0").
bool HasPhoto(const QByteArray &foto);
// The text of FOTO for a client without a photo.
inline const QByteArray kNoPhoto = QByteArrayLiteral("0");

// What Accept writes into FOTO: the bytes of a chosen picture; "0" for a new client or
// after "Clear"; nothing (the stored photo stays) for an edited client otherwise.
std::optional<QByteArray> FotoToStore(bool newClient, const QByteArray &chosenPicture, bool cleared);
