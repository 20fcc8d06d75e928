#pragma once
// PBKDF2 with HMAC-SHA-256 (RFC 8018), as the administration password's hash uses it.
//
// Each of its iterations is an HMAC of 32 bytes: with the key's padded blocks hashed once, two
// rounds of SHA-256's compression. Qt's QPasswordDigestor builds every HMAC anew (four
// compressions and the buffers around them), which made a password's check take a second.

#include <QByteArray>

namespace quest {

// The derived key of keyBytes bytes for password and salt after iterations rounds (>= 1).
QByteArray Pbkdf2HmacSha256(const QByteArray &password, const QByteArray &salt, int iterations, int keyBytes);

} // namespace quest
