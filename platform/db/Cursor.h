#pragma once
// A forward-only walk over the rows of a select that keeps nothing: each row is read, looked
// at and dropped, so that a walk over a big table costs the memory of one row (a data set
// keeps every row it has read). For bulk work of the program itself, not for views.
//
//   plat::db::Cursor c(db, tr);
//   c.open("SELECT CODE_CLIENT, NAME FROM CLIENTS WHERE CITY = ?", {city});
//   while (c.next())
//       use(c.text(0), c.bytes(1));
//
// Failures are thrown as plat::db::Error (with Firebird's message).

#include "platform/db/DataSet.h"
#include "platform/db/Database.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <memory>

namespace plat::db {

namespace detail {
class Statement;
}

class Cursor {
public:
    // name: the owner named in monitor events and errors.
    Cursor(Database *db, Transaction *tr, const QString &name = QStringLiteral("Cursor"));
    ~Cursor();
    Cursor(const Cursor &) = delete;
    Cursor &operator=(const Cursor &) = delete;

    // Prepares and runs the select (starting the transaction when needed); params are bound.
    // The same select opened again runs the statement prepared the first time.
    void open(const QString &sql, const QVariantList &params = {});
    // Moves to the next row: false after the last one (the cursor is then closed).
    bool next();
    void close();

    int columnCount() const;
    bool isNull(int col) const;
    // The value as a data set's field gives it (blobs read, text decoded).
    QVariant value(int col) const;
    QString text(int col) const;
    // The value as Firebird delivers it: text its bytes, numbers and dates in their native
    // form, blobs their id. Equal values of columns of one type have equal bytes.
    QByteArrayView bytes(int col) const;
    // A key of the column's type (type, sub-type or character set, scale, size): columns of
    // two statements whose keys are equal deliver equal values as equal bytes.
    QByteArray typeKey(int col) const;
    FieldType fieldType(int col) const;

private:
    Database *db_;
    Transaction *tr_;
    std::unique_ptr<detail::Statement> st_;
    QByteArray row_;
};

} // namespace plat::db
