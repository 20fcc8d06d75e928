/*
 * Hashes and checks the administration password as "pbkdf2-sha256$iterations$salt$key".
 * HashAdminPassword draws a 16-byte salt from the system generator and derives a 32-byte
 * PBKDF2-HMAC-SHA256 key with 120000 iterations. parse splits a stored text back into those parts.
 * CheckAdminPassword derives the key again with the stored salt and count, or compares clear text
 * when parse fails.
 */
#include "questionnaire/AdminPassword.h"

#include "questionnaire/Pbkdf2.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QStringList>

namespace quest {

namespace {

constexpr int kIterations = 120000;
constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;
const QLatin1String kScheme("pbkdf2-sha256");

QByteArray deriveKey(const QString &password, const QByteArray &salt, int iterations)
{
    return Pbkdf2HmacSha256(password.toUtf8(), salt, iterations, kKeyBytes);
}

// Equal bytes, compared in a time that does not depend on where they differ.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

struct ParsedHash {
    int iterations = 0;
    QByteArray salt, key;
};

bool parse(const QString &stored, ParsedHash *out)
{
    const QStringList parts = stored.split(u'$');
    // Base64 never contains '$', so a well-formed hash splits into exactly four parts.
    if (parts.size() != 4 || parts[0] != kScheme)
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    // The count must lie between 1 and 10,000,000, which bounds the work a stored text can demand.
    if (!ok || iterations < 1 || iterations > 10000000)
        return false;
    const auto salt = QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto key = QByteArray::fromBase64Encoding(parts[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Bad base64, an empty salt or a key that is not 32 bytes makes the text count as clear text.
    if (!salt || !key || (*salt).isEmpty() || (*key).size() != kKeyBytes)
        return false;
    *out = {iterations, *salt, *key};
    return true;
}

} // namespace

QString HashAdminPassword(const QString &password)
{
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    // Four 32-bit words fill the 16 bytes exactly, so kSaltBytes must stay a multiple of 4.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), kSaltBytes / 4);
    const QByteArray key = deriveKey(password, salt, kIterations);
    // The count is stored with each hash, so changing kIterations still lets older hashes check.
    return QStringList{kScheme, QString::number(kIterations), QString::fromLatin1(salt.toBase64()),
                       QString::fromLatin1(key.toBase64())}
        .join(u'$');
}

bool IsAdminPasswordHash(const QString &stored)
{
    ParsedHash h;
    return parse(stored, &h);
}

bool CheckAdminPassword(const QString &stored, const QString &typed)
{
    if (stored.isEmpty())
        return false;
    ParsedHash h;
    if (parse(stored, &h))
        return sameBytes(deriveKey(typed, h.salt, h.iterations), h.key);
    // Clear text is compared byte for byte in UTF-8.
    return sameBytes(stored.toUtf8(), typed.toUtf8());
}

} // namespace quest
