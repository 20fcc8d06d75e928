#pragma once
// The pieces of the synchronisation's own stored formats (core/CardVersion.cpp, the values kept
// beside a row in core/CardSync.cpp): unsigned LEB128 varints, 8-byte little-endian integers,
// and a reader that never reads past its bytes.

#include <QByteArray>
#include <QtEndian>

namespace cards::wire {

inline void putVarint(QByteArray &out, quint64 v)
{
    while (v >= 0x80) {
        out.append(char(0x80 | (v & 0x7f)));
        v >>= 7;
    }
    out.append(char(v));
}

inline void putInt64(QByteArray &out, qint64 v)
{
    const qint64 le = qToLittleEndian(v);
    out.append(reinterpret_cast<const char *>(&le), sizeof le);
}

// Reads b from its start; each call answers false, taking nothing further, where b ends first
// or a varint runs past 64 bits.
class Reader {
public:
    explicit Reader(const QByteArray &b) : b_(b) {}
    bool varint(quint64 *v)
    {
        quint64 out = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (pos_ >= b_.size())
                return false;
            const quint8 byte = quint8(b_[pos_++]);
            out |= quint64(byte & 0x7f) << shift;
            if (!(byte & 0x80)) {
                *v = out;
                return true;
            }
        }
        return false;
    }
    bool bytes(quint64 n, QByteArray *out)
    {
        if (n > quint64(left()))
            return false;
        *out = b_.mid(pos_, qsizetype(n));
        pos_ += qsizetype(n);
        return true;
    }
    bool byte(quint8 *v)
    {
        if (pos_ >= b_.size())
            return false;
        *v = quint8(b_[pos_++]);
        return true;
    }
    bool int64(qint64 *v)
    {
        QByteArray raw;
        if (!bytes(8, &raw))
            return false;
        *v = qFromLittleEndian<qint64>(raw.constData());
        return true;
    }
    qsizetype left() const { return b_.size() - pos_; }
    bool atEnd() const { return pos_ == b_.size(); }

private:
    const QByteArray &b_;
    qsizetype pos_ = 0;
};

} // namespace cards::wire
