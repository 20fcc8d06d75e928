#pragma once
// The administration password as PASSWORD.TEXT keeps it: a salted PBKDF2 hash
// ("pbkdf2-sha256$<iterations>$<salt>$<key>", salt and key in base64), never the password
// itself. A stored text that is not such a hash comes from an older database (which kept
// the password in the clear): it is compared as it stands, and the caller replaces it with
// its hash once it has opened the administration. An empty stored text (or no row) means
// that no password has been set yet.

#include <QString>

namespace quest {

// A new hash of password with a fresh random salt.
QString HashAdminPassword(const QString &password);
// Whether stored is a hash written by HashAdminPassword.
bool IsAdminPasswordHash(const QString &stored);
// Whether typed is the password stored (hash or, from an older database, clear text).
// An empty stored text matches nothing.
bool CheckAdminPassword(const QString &stored, const QString &typed);

} // namespace quest
