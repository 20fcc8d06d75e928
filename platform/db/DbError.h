#pragma once
// Errors of the data-set layer (namespace plat::db).
//
// Every failure of the database layer is thrown as plat::db::Error. Errors reported by
// Firebird carry the server's own message text (the interpreted status vector, one line
// per status entry, joined with "\n"), its SQLCODE and its leading GDS code; errors of
// the layer itself (a field that does not exist, a post outside edit mode) carry a
// message of ours and code 0. A Firebird error also names every GDS code of its status
// vector, each with its text arguments (the operation and the file of an I/O error).

#include <QList>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace plat::db {

// One GDS code of a status vector and its text arguments, in order.
struct StatusCode {
    long code = 0;
    QStringList texts;
};

class Error : public std::runtime_error {
public:
    explicit Error(const QString &message, int sqlCode = 0, long gdsCode = 0, QList<StatusCode> codes = {})
        : std::runtime_error(message.toStdString()), message_(message), sqlCode_(sqlCode), gdsCode_(gdsCode),
          codes_(std::move(codes))
    {
    }

    // The message text, as Firebird formats it for its own errors.
    const QString &message() const { return message_; }
    int sqlCode() const { return sqlCode_; }
    long gdsCode() const { return gdsCode_; }
    // Every GDS code of the status vector (the first is gdsCode()), warnings left out.
    const QList<StatusCode> &codes() const { return codes_; }
    // The entry of code (nullptr when the status names no such code).
    const StatusCode *find(long code) const
    {
        for (const StatusCode &c : codes_)
            if (c.code == code)
                return &c;
        return nullptr;
    }
    // Whether another process holds what the statement needed: the database file (another
    // embedded engine has it open: an I/O error of the "lock" operation, "database already
    // opened with engine instance, incompatible with current", "the file is in use by another
    // process") or a row another transaction has written and not committed yet (a lock
    // conflict, an update conflict with a concurrent transaction, as through a server). Such an
    // error passes when the other process is done.
    bool inUseByAnother() const;
    // Whether the statement met what it would make already there under the same key or name,
    // committed or not: a row under a unique key, a table or an index of the database.
    bool alreadyThere() const;

private:
    QString message_;
    int sqlCode_;
    long gdsCode_;
    QList<StatusCode> codes_;
};

} // namespace plat::db
