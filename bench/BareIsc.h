/*
 * Wraps one prepared DSQL statement on a connection and transaction that the caller keeps open.
 * The constructor prepares the statement and puts every output column into one buffer, marking
 * each column nullable. It then describes the parameters and points each one's null indicator into
 * a fixed array. Use it by binding parameters by pointer, calling execute, then calling fetch
 * until it returns false and reading columns between fetches. Any engine error becomes a
 * std::runtime_error through check.
 */
#pragma once
// The floors' statements: libfbclient alone, without the program's database layer. A prepared
// DSQL statement on a connection and transaction someone else holds, its output buffers
// described once (every column may be null), its parameters bound by pointer.

#include <ibase.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace q7bench {

// Throws the engine's messages when status holds an error.
inline void check(const ISC_STATUS *status)
{
    // An error status vector has 1 in slot 0 and a nonzero error code in slot 1. fb_interpret
    // advances p by one message per call, so the messages are joined with "; ".
    if (status[0] == 1 && status[1] != 0) {
        char buf[512];
        std::string text;
        const ISC_STATUS *p = status;
        while (fb_interpret(buf, sizeof buf, &p))
            text += std::string(buf) + "; ";
        throw std::runtime_error(text);
    }
}

class BareStatement {
public:
    static constexpr short kMostColumns = 200;
    static constexpr short kMostParameters = 40;

    BareStatement(isc_db_handle *db, isc_tr_handle *tr, const QByteArray &sql) : tr_(tr)
    {
        ISC_STATUS_ARRAY st;
        isc_dsql_allocate_statement(st, db, &h_);
        check(st);
        // Both descriptor areas live in zeroed byte vectors sized for the most entries allowed.
        out_.assign(XSQLDA_LENGTH(kMostColumns), 0);
        out()->version = SQLDA_VERSION1;
        out()->sqln = kMostColumns;
        // This prepares in SQL dialect 3 and fills out() with the description of the result
        // columns.
        isc_dsql_prepare(st, tr_, &h_, 0, sql.constData(), 3, out());
        check(st);
        size_t size = 0;
        for (int i = 0; i < out()->sqld; ++i)
            size += ((out()->sqlvar[i].sqllen + 2 + 7) & ~7) + 8;
        buf_.assign(size, 0);
        size_t off = 0;
        for (int i = 0; i < out()->sqld; ++i) {
            XSQLVAR &v = out()->sqlvar[i];
            v.sqldata = buf_.data() + off;
            off += (v.sqllen + 2 + 7) & ~7;
            v.sqlind = reinterpret_cast<ISC_SHORT *>(buf_.data() + off);
            off += 8;
            // Setting the low bit makes the engine write the null indicator that isNull reads.
            v.sqltype |= 1;
        }
        in_.assign(XSQLDA_LENGTH(kMostParameters), 0);
        in()->version = SQLDA_VERSION1;
        in()->sqln = kMostParameters;
        isc_dsql_describe_bind(st, &h_, SQLDA_VERSION1, in());
        check(st);
        // Indicators are held for every allowed parameter, not only the ones described, so a
        // pointer into ind_ stays valid.
        ind_.assign(kMostParameters, 0);
        for (int i = 0; i < in()->sqld; ++i)
            in()->sqlvar[i].sqlind = &ind_[size_t(i)];
    }
    ~BareStatement()
    {
        ISC_STATUS_ARRAY st;
        isc_dsql_free_statement(st, &h_, DSQL_drop);
    }
    BareStatement(const BareStatement &) = delete;
    BareStatement &operator=(const BareStatement &) = delete;

    XSQLDA *out() { return reinterpret_cast<XSQLDA *>(out_.data()); }
    XSQLDA *in() { return reinterpret_cast<XSQLDA *>(in_.data()); }
    isc_stmt_handle *handle() { return &h_; }

    // Only a pointer to the bytes is kept, so s must outlive execute. The length is cut to short.
    void bindText(int i, const QByteArray &s) { bindRaw(i, SQL_TEXT, const_cast<char *>(s.constData()), short(s.size())); }
    void bindRaw(int i, short type, void *data, short len)
    {
        XSQLVAR &v = in()->sqlvar[i];
        // The low bit is set so the engine reads the indicator, and the indicator is set to 0 to
        // mean not null.
        v.sqltype = short(type | 1);
        v.sqlscale = 0;
        v.sqllen = len;
        v.sqldata = static_cast<char *>(data);
        ind_[size_t(i)] = 0;
    }
    void execute()
    {
        ISC_STATUS_ARRAY st;
        // A null descriptor is passed when the statement has no parameters.
        isc_dsql_execute(st, tr_, &h_, SQLDA_VERSION1, in()->sqld ? in() : nullptr);
        check(st);
    }
    // The next row; false (and the cursor closed) after the last.
    bool fetch()
    {
        ISC_STATUS_ARRAY st;
        const ISC_STATUS rc = isc_dsql_fetch(st, &h_, SQLDA_VERSION1, out());
        // A return of 100 means there are no more rows. Closing the cursor lets the next execute
        // open it again.
        if (rc == 100) {
            isc_dsql_free_statement(st, &h_, DSQL_close);
            return false;
        }
        check(st);
        return true;
    }

    bool isNull(int i) { return *out()->sqlvar[i].sqlind == -1; }
    // The bytes of a column as fetched: a VARCHAR's text, a CHAR's, others as stored.
    QByteArrayView bytes(int i)
    {
        const XSQLVAR &v = out()->sqlvar[i];
        // A VARCHAR holds a 2-byte length before its text. memcpy reads it without regard to
        // alignment.
        if ((v.sqltype & ~1) == SQL_VARYING) {
            short len;
            std::memcpy(&len, v.sqldata, 2);
            return QByteArrayView(v.sqldata + 2, len);
        }
        return QByteArrayView(v.sqldata, v.sqllen);
    }
    QString text(int i) { return isNull(i) ? QString() : QString::fromUtf8(bytes(i)); }
    int integer(int i)
    {
        int x;
        std::memcpy(&x, out()->sqlvar[i].sqldata, 4);
        return x;
    }
    // A blob's contents.
    void readBlob(isc_db_handle *db, int i, QByteArray *into)
    {
        into->clear();
        ISC_STATUS_ARRAY st;
        isc_blob_handle b = 0;
        // The column's data holds the blob id.
        isc_open_blob2(st, db, tr_, &b, reinterpret_cast<ISC_QUAD *>(out()->sqlvar[i].sqldata), 0, nullptr);
        check(st);
        char seg[8192];
        for (;;) {
            unsigned short len = 0;
            const ISC_STATUS rc = isc_get_segment(st, &b, &len, sizeof seg, seg);
            // isc_segment means the buffer was filled with part of a segment and more remains. Any
            // other failure, including the end of the blob, ends the loop.
            if (rc != 0 && st[1] != isc_segment)
                break;
            into->append(seg, len);
        }
        isc_close_blob(st, &b);
    }
    // The engine's plan of the statement.
    QString plan()
    {
        ISC_STATUS_ARRAY st;
        const char items[] = {isc_info_sql_get_plan};
        char info[2048] = {};
        isc_dsql_sql_info(st, &h_, sizeof items, items, sizeof info, info);
        if (info[0] != isc_info_sql_get_plan)
            return QString();
        // The reply is laid out as the item byte, a 2-byte little-endian length, then the plan
        // text.
        const short len = short(isc_vax_integer(info + 1, 2));
        return QString::fromUtf8(info + 3, len).trimmed();
    }

private:
    // Not owned here. Statement handles and blobs are opened on this transaction.
    isc_tr_handle *tr_;
    isc_stmt_handle h_ = 0;
    // Column pointers in out() point into buf_, so buf_ must never be resized.
    std::vector<char> out_, in_, buf_;
    std::vector<ISC_SHORT> ind_;
};

} // namespace q7bench
