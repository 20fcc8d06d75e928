#pragma once
// Errors of the data-set layer (namespace plat::db).
//
// Every failure of the database layer is thrown as plat::db::Error. Errors reported by
// Firebird carry the server's own message text (the interpreted status vector, one line
// per status entry, joined with "\n"), its SQLCODE and its leading GDS code; errors of
// the layer itself (a field that does not exist, a post outside edit mode) carry a
// message of ours and code 0.

#include <QString>
#include <stdexcept>

namespace plat::db {

class Error : public std::runtime_error {
public:
    explicit Error(const QString &message, int sqlCode = 0, long gdsCode = 0)
        : std::runtime_error(message.toStdString()), message_(message), sqlCode_(sqlCode), gdsCode_(gdsCode)
    {
    }

    // The message text, as Firebird formats it for its own errors.
    const QString &message() const { return message_; }
    int sqlCode() const { return sqlCode_; }
    long gdsCode() const { return gdsCode_; }

private:
    QString message_;
    int sqlCode_;
    long gdsCode_;
};

} // namespace plat::db
