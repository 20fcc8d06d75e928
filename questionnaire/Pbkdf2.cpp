/*
 * Derives a key with PBKDF2 over HMAC-SHA-256, using its own SHA-256 compression. The key's inner
 * and outer padded blocks are compressed once into two saved states. Each HMAC then restarts from
 * those states: afterMessage for the salt and block index, afterDigest for each 32-byte
 * intermediate. Every block of 32 output bytes xors the results of all iterations, and the final
 * block is cut to the number of bytes asked for.
 */
#include "questionnaire/Pbkdf2.h"

#include <QCryptographicHash>

#include <array>
#include <cstdint>
#include <cstring>

namespace quest {

namespace {

using State = std::array<std::uint32_t, 8>;

// Each hash here starts from this state before its first block.
constexpr State kInitial = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// One constant is added per round of compress, indexed by the round number.
constexpr std::uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5, 0xd807aa98, 0x12835b01,
    0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc,
    0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147,
    0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116, 0x1e376c08,
    0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3, 0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208,
    0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// Called only with n between 2 and 25, so neither shift reaches 32 bits.
constexpr std::uint32_t rotr(std::uint32_t x, int n)
{
    return (x >> n) | (x << (32 - n));
}

// SHA-256's compression of one block of 16 big-endian words into state.
void compress(State &state, const std::uint32_t (&block)[16])
{
    std::uint32_t w[64];
    for (int i = 0; i < 16; ++i)
        w[i] = block[i];
    // Expands the 16 block words into the 64-word schedule, one word per round.
    for (int i = 16; i < 64; ++i) {
        const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4], f = state[5], g = state[6],
                  h = state[7];
    for (int i = 0; i < 64; ++i) {
        const std::uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
        const std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

// The compression of 64 bytes, read as 16 big-endian words.
void compressBytes(State &state, const unsigned char *bytes)
{
    std::uint32_t block[16];
    for (int i = 0; i < 16; ++i)
        block[i] = std::uint32_t(bytes[4 * i]) << 24 | std::uint32_t(bytes[4 * i + 1]) << 16 |
                   std::uint32_t(bytes[4 * i + 2]) << 8 | std::uint32_t(bytes[4 * i + 3]);
    compress(state, block);
}

// The state after the key's block, padded and xored with pad (HMAC's inner or outer key).
State keyState(const QByteArray &key, unsigned char pad)
{
    unsigned char bytes[64];
    std::memset(bytes, 0, sizeof bytes);
    // key holds at most 64 bytes, because Pbkdf2HmacSha256 hashes a longer password first, so the
    // copy fits. The rest stays zero before the pad is xored in.
    std::memcpy(bytes, key.constData(), size_t(key.size()));
    for (unsigned char &b : bytes)
        b ^= pad;
    State state = kInitial;
    compressBytes(state, bytes);
    return state;
}

// The hash of a 32-byte digest that follows one block already in state: one padded block.
State afterDigest(const State &state, const State &digest)
{
    std::uint32_t block[16] = {};
    for (int i = 0; i < 8; ++i)
        block[i] = digest[size_t(i)];
    // Padding goes right after the eight digest words: a single 1 bit, then zeros. The length word
    // counts the key block already in state. (64 + 32) × 8 = 768 bits.
    block[8] = 0x80000000u;
    block[15] = (64 + 32) * 8;
    State out = state;
    compress(out, block);
    return out;
}

// The hash of message following one block already in state (any length).
State afterMessage(const State &state, const QByteArray &message)
{
    QByteArray padded = message;
    padded.append(char(0x80));
    // Pads to 8 bytes short of a block boundary. For example, 16 salt bytes plus 4 index bytes
    // give 20, then 21 with 0x80, then zeros to 56, and 64 once the length is added: one block.
    while (padded.size() % 64 != 56)
        padded.append(char(0));
    // The bit length includes the 64-byte key block already compressed into state. For 20 message
    // bytes that is (64 + 20) × 8 = 672.
    const std::uint64_t bits = std::uint64_t(64 + message.size()) * 8;
    for (int i = 7; i >= 0; --i)
        padded.append(char((bits >> (8 * i)) & 0xff));
    State out = state;
    const auto *bytes = reinterpret_cast<const unsigned char *>(padded.constData());
    for (qsizetype at = 0; at < padded.size(); at += 64)
        compressBytes(out, bytes + at);
    return out;
}

} // namespace

QByteArray Pbkdf2HmacSha256(const QByteArray &password, const QByteArray &salt, int iterations, int keyBytes)
{
    // A password of exactly 64 bytes is used as it is; only a longer one is replaced by its
    // 32-byte hash.
    const QByteArray key =
        password.size() > 64 ? QCryptographicHash::hash(password, QCryptographicHash::Sha256) : password;
    const State inner = keyState(key, 0x36);
    const State outer = keyState(key, 0x5c);
    QByteArray out;
    // A keyBytes of 0 or less returns an empty array without hashing anything.
    for (std::uint32_t index = 1; out.size() < keyBytes; ++index) {
        QByteArray first = salt;
        // The block index follows the salt as a 4-byte big-endian number, starting at 1.
        for (int i = 3; i >= 0; --i)
            first.append(char((index >> (8 * i)) & 0xff));
        // The first iteration is the HMAC of salt and index. Each later one is the HMAC of the
        // previous 32-byte result, so afterDigest serves both the inner and the outer hash.
        State u = afterDigest(outer, afterMessage(inner, first));
        State t = u;
        // With iterations at 1 or less, t stays the first HMAC.
        for (int round = 1; round < iterations; ++round) {
            u = afterDigest(outer, afterDigest(inner, u));
            for (size_t i = 0; i < 8; ++i)
                t[i] ^= u[i];
        }
        for (std::uint32_t word : t) {
            // Words are written big-endian, and writing stops mid-block at keyBytes. For example,
            // 40 bytes take all 32 bytes of block 1 and the first 8 of block 2.
            for (int i = 3; i >= 0 && out.size() < keyBytes; --i)
                out.append(char((word >> (8 * i)) & 0xff));
        }
    }
    return out;
}

} // namespace quest
