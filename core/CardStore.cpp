#include "core/CardStore.h"

#include "platform/db/Cursor.h"
#include "platform/db/Db.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QTimeZone>
#include <QtEndian>

namespace cardstore {

namespace {

QString quoted(const QString &name)
{
    return u'"' + QString(name).replace(u'"', QLatin1String("\"\"")) + u'"';
}

// A text without its trailing blanks (a CHAR column's padding, or blanks Firebird ignores).
QByteArrayView withoutTrailingBlanks(QByteArrayView v)
{
    qsizetype n = v.size();
    while (n > 0 && v[n - 1] == ' ')
        --n;
    return v.first(n);
}

void addPiece(QCryptographicHash &h, char tag, QByteArrayView bytes)
{
    const quint32 size = qToLittleEndian(quint32(bytes.size()));
    h.addData(QByteArrayView(&tag, 1));
    h.addData(QByteArrayView(reinterpret_cast<const char *>(&size), sizeof size));
    h.addData(bytes);
}

void addNumber(QCryptographicHash &h, char tag, qint64 value)
{
    const qint64 le = qToLittleEndian(value);
    addPiece(h, tag, QByteArrayView(reinterpret_cast<const char *>(&le), sizeof le));
}

std::unique_ptr<plat::db::Query> statement(Database *db, Transaction *tr, const QString &owner, const QString &sql)
{
    auto q = std::make_unique<plat::db::Query>();
    q->setObjectName(owner);
    q->setDatabase(db);
    q->setTransaction(tr);
    q->setSql(sql);
    return q;
}

} // namespace

qint64 now()
{
    const QDateTime local = QDateTime::currentDateTime();
    return QDateTime(local.date(), local.time(), Qt::UTC).toMSecsSinceEpoch();
}

// ---- Cards ------------------------------------------------------------------------------

CardReader::CardReader(Database *db, Transaction *tr, Table *table, const QStringList &names, const QString &owner)
    : db_(db), tr_(tr), cursor_(std::make_unique<Cursor>(db, tr, owner))
{
    // The code, then the columns names[1..] as they are stored. A blob column comes as two: its
    // bytes when it is short (else NULL), then its id, read only when the blob is long.
    codeColumn_ = quoted(table->Fields(0).fieldName());
    QStringList columns{codeColumn_};
    blobIds_.assign(1, false);
    for (qsizetype i = 1; i < names.size(); ++i) {
        const plat::db::Field f = table->FieldByName(names[i]); // a missing column fails here
        const QString c = quoted(f.fieldName());
        if (f.dataType() == plat::db::FieldType::Blob || f.dataType() == plat::db::FieldType::TextBlob) {
            columns << QStringLiteral("IIF(OCTET_LENGTH(%1) <= 2000, CAST(%1 AS VARCHAR(2000) CHARACTER SET OCTETS), NULL)").arg(c)
                    << c;
            blobIds_.insert(blobIds_.end(), {false, true});
        } else {
            columns << c;
            blobIds_.push_back(false);
        }
    }
    select_ = QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QLatin1String(", ")), quoted(table->tableName()));
}

CardReader::~CardReader() = default;

cards::Digest CardReader::digestOf(const Cursor &c) const
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (int i = 1; i < c.columnCount(); ++i) {
        if (i + 1 < c.columnCount() && blobIds_[size_t(i + 1)]) {
            // A blob: its bytes here when it is short, else its id in the next column.
            if (!c.isNull(i))
                addPiece(h, 'B', c.bytes(i));
            else if (!c.isNull(i + 1))
                addPiece(h, 'B', c.value(i + 1).toByteArray());
            else
                addPiece(h, 'N', {});
            ++i;
            continue;
        }
        if (c.isNull(i)) {
            addPiece(h, 'N', {});
            continue;
        }
        if (kinds_.empty()) {
            // The columns' kinds, once per reader (every row of its select has the same).
            kinds_.resize(size_t(c.columnCount()));
            for (int k = 0; k < c.columnCount(); ++k)
                kinds_[size_t(k)] = {c.fieldType(k), !c.typeKey(k).endsWith(':')};
        }
        const Kind &kind = kinds_[size_t(i)];
        switch (kind.type) {
        case plat::db::FieldType::String:
            // Text without a character set comes undecoded: decode it as the data sets do.
            if (kind.decode)
                addPiece(h, 'S', withoutTrailingBlanks(c.text(i).toUtf8()));
            else
                addPiece(h, 'S', withoutTrailingBlanks(c.bytes(i)));
            break;
        case plat::db::FieldType::Integer:
        case plat::db::FieldType::LargeInt:
        case plat::db::FieldType::Boolean:
            addNumber(h, 'I', c.value(i).toLongLong());
            break;
        case plat::db::FieldType::Float: {
            const double d = c.value(i).toDouble();
            addPiece(h, 'F', QByteArrayView(reinterpret_cast<const char *>(&d), sizeof d));
            break;
        }
        case plat::db::FieldType::Date:
            addNumber(h, 'T', c.value(i).toDate().toJulianDay() * 86400000);
            break;
        case plat::db::FieldType::DateTime: {
            const QDateTime t = c.value(i).toDateTime();
            addNumber(h, 'T', t.date().toJulianDay() * 86400000 + t.time().msecsSinceStartOfDay());
            break;
        }
        case plat::db::FieldType::Time:
            addNumber(h, 'M', c.value(i).toTime().msecsSinceStartOfDay());
            break;
        default:
            addPiece(h, '?', c.bytes(i));
            break;
        }
    }
    return cards::Digest::fromBytes(h.result().left(16));
}

void CardReader::all(const std::function<void(const QString &, const cards::Digest &)> &f)
{
    cursor_->open(select_);
    while (cursor_->next())
        f(cursor_->text(0), digestOf(*cursor_));
}

bool CardReader::one(const QString &code, QString *stored, cards::Digest *digest)
{
    cursor_->open(select_ + QStringLiteral(" WHERE %1 = CAST(? AS VARCHAR(100))").arg(codeColumn_), {code});
    bool found = false;
    while (cursor_->next()) {
        if (!found) {
            *stored = cursor_->text(0);
            *digest = digestOf(*cursor_);
            found = true;
        }
    }
    return found;
}

// ---- Stamps -----------------------------------------------------------------------------

Stamps::Stamps(Database *db, Transaction *tr, const QString &owner)
    : db_(db), tr_(tr), cursor_(std::make_unique<Cursor>(db, tr, owner)),
      write_(statement(db, tr, owner,
                       QStringLiteral("UPDATE OR INSERT INTO CARD_STAMPS (CODE, STAMP, DELETED, CARD_ID) VALUES (?, ?, ?, ?) "
                                      "MATCHING (CODE)")))
{
}

Stamps::~Stamps() = default;

namespace {
QVariant digestParam(const cards::Digest &d)
{
    return d == cards::Digest{} ? QVariant() : QVariant(d.bytes());
}
cards::Digest digestColumn(const Cursor &c, int col)
{
    return c.isNull(col) ? cards::Digest{} : cards::Digest::fromBytes(c.bytes(col).toByteArray());
}
Stamp stampOf(const Cursor &c)
{
    return {c.value(1).toLongLong(), c.value(2).toInt() != 0, true, c.isNull(3) ? QByteArray() : c.bytes(3).toByteArray()};
}
} // namespace

void Stamps::all(const std::function<void(const QString &, const Stamp &)> &f)
{
    cursor_->open(QStringLiteral("SELECT CODE, STAMP, DELETED, CARD_ID FROM CARD_STAMPS"));
    while (cursor_->next())
        f(cursor_->text(0), stampOf(*cursor_));
}

Stamp Stamps::one(const QString &code)
{
    cursor_->open(QStringLiteral("SELECT CODE, STAMP, DELETED, CARD_ID FROM CARD_STAMPS WHERE CODE = CAST(? AS VARCHAR(100))"), {code});
    Stamp s;
    while (cursor_->next())
        s = stampOf(*cursor_);
    return s;
}

void Stamps::write(const QString &code, qint64 stamp, bool deleted, const QByteArray &id)
{
    write_->ExecQuery({code.trimmed(), stamp, deleted ? 1 : 0, id.isEmpty() ? QVariant() : QVariant(id)});
}

// ---- Agreed state -----------------------------------------------------------------------

Agreed::Agreed(Database *db, Transaction *tr, const QString &identity)
    : db_(db), tr_(tr), cursor_(std::make_unique<Cursor>(db, tr, QStringLiteral("SharedAgreed"))),
      write_(statement(db, tr, QStringLiteral("SharedAgreed"),
                       QStringLiteral("UPDATE OR INSERT INTO SHARED_AGREED (BASE_NO, CODE, DIGEST, STAMP, DELETED) "
                                      "VALUES (?, ?, ?, ?, ?) MATCHING (BASE_NO, CODE)"))),
      forget_(statement(db, tr, QStringLiteral("SharedAgreed"),
                        QStringLiteral("DELETE FROM SHARED_AGREED WHERE BASE_NO = ? AND CODE = CAST(? AS VARCHAR(100))")))
{
    const QString owner = QStringLiteral("SharedAgreed");
    const QVariant no =
        plat::db::selectRows(db, tr, owner, QStringLiteral("SELECT BASE_NO FROM AGREED_BASES WHERE IDENTITY = ?"), {identity}).value(0).value(0);
    if (no.isValid() && !no.isNull()) {
        base_ = no.toInt();
        return;
    }
    base_ = plat::db::selectRows(db, tr, owner, QStringLiteral("SELECT COALESCE(MAX(BASE_NO), 0) + 1 FROM AGREED_BASES")).value(0).value(0).toInt();
    plat::db::execute(db, tr, owner, QStringLiteral("INSERT INTO AGREED_BASES (BASE_NO, IDENTITY) VALUES (?, ?)"), {base_, identity});
}

Agreed::~Agreed() = default;

bool Agreed::any()
{
    cursor_->open(QStringLiteral("SELECT FIRST 1 1 FROM SHARED_AGREED WHERE BASE_NO = ?"), {base_});
    const bool found = cursor_->next();
    cursor_->close();
    return found;
}

bool Agreed::anyAtAll()
{
    cursor_->open(QStringLiteral("SELECT FIRST 1 1 FROM SHARED_AGREED"));
    const bool found = cursor_->next();
    cursor_->close();
    return found;
}

QString Agreed::markToken()
{
    return plat::db::selectRows(db_, tr_, QStringLiteral("SharedAgreed"), QStringLiteral("SELECT MARK_TOKEN FROM AGREED_BASES WHERE BASE_NO = ?"),
                                {base_})
        .value(0)
        .value(0)
        .toString();
}

void Agreed::setMarkToken(const QString &token)
{
    plat::db::execute(db_, tr_, QStringLiteral("SharedAgreed"), QStringLiteral("UPDATE AGREED_BASES SET MARK_TOKEN = ? WHERE BASE_NO = ?"),
                      {token.isEmpty() ? QVariant() : QVariant(token), base_});
}

namespace {
cards::Version versionOf(const Cursor &c, int first)
{
    cards::Version v;
    v.stamp = c.value(first + 1).toLongLong();
    if (c.value(first + 2).toInt() != 0) {
        v.held = cards::Held::Deleted;
    } else {
        v.held = cards::Held::Card;
        v.digest = digestColumn(c, first);
    }
    return v;
}
} // namespace

void Agreed::all(const std::function<void(const QString &, const cards::Version &)> &f)
{
    cursor_->open(QStringLiteral("SELECT CODE, DIGEST, STAMP, DELETED FROM SHARED_AGREED WHERE BASE_NO = ?"), {base_});
    while (cursor_->next())
        f(cursor_->text(0), versionOf(*cursor_, 1));
}

cards::Version Agreed::one(const QString &code)
{
    cursor_->open(QStringLiteral("SELECT CODE, DIGEST, STAMP, DELETED FROM SHARED_AGREED WHERE BASE_NO = ? AND CODE = CAST(? AS VARCHAR(100))"),
                  {base_, code});
    cards::Version v;
    while (cursor_->next())
        v = versionOf(*cursor_, 1);
    return v;
}

void Agreed::write(const QString &code, const cards::Version &v)
{
    if (v.held == cards::Held::None) {
        forget(code);
        return;
    }
    const bool deleted = v.held == cards::Held::Deleted;
    write_->ExecQuery({base_, code.trimmed(), deleted ? QVariant() : digestParam(v.digest), v.stamp, deleted ? 1 : 0});
}


void Agreed::forget(const QString &code)
{
    forget_->ExecQuery({base_, code.trimmed()});
}

// ---- Rows of a client -------------------------------------------------------------------

QStringList clientRowTables(Database *db, Transaction *tr)
{
    QStringList out;
    const auto rows = plat::db::selectRows(
        db, tr, QStringLiteral("ClientRows"),
        QStringLiteral("SELECT TRIM(F.RDB$RELATION_NAME), TRIM(F.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS F "
                       "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = F.RDB$RELATION_NAME "
                       "WHERE F.RDB$FIELD_NAME IN ('CODE_CLIENT', 'ID_CLIENT') AND COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 "
                       "AND R.RDB$VIEW_BLR IS NULL AND F.RDB$RELATION_NAME <> 'CLIENTS' ORDER BY 1, 2"));
    for (const QVariantList &r : rows)
        out << r.value(0).toString() + u'.' + r.value(1).toString();
    return out;
}

void moveClientRows(Database *db, Transaction *tr, const QString &from, const QString &to)
{
    for (const QString &tableColumn : clientRowTables(db, tr)) {
        const QString table = tableColumn.section(u'.', 0, 0);
        const QString column = tableColumn.section(u'.', 1);
        plat::db::execute(db, tr, QStringLiteral("ClientRows"),
                          QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = CAST(? AS VARCHAR(100))").arg(quoted(table), quoted(column)),
                          {to, from});
    }
}

qint64 highestCodeNumber(Database *db, Transaction *tr, const QString &table)
{
    const QVariant v =
        plat::db::selectRows(db, tr, QStringLiteral("ClientCodes"),
                             QStringLiteral("SELECT MAX(N) FROM ("
                                            "SELECT CAST(SUBSTRING(TRIM(CODE_CLIENT) FROM 3) AS BIGINT) AS N FROM %1 "
                                            "WHERE TRIM(CODE_CLIENT) SIMILAR TO 'Q7[0-9]{1,17}' UNION ALL "
                                            "SELECT CAST(SUBSTRING(CODE FROM 3) AS BIGINT) FROM CARD_STAMPS "
                                            "WHERE CODE SIMILAR TO 'Q7[0-9]{1,17}')")
                                 .arg(quoted(table)))
            .value(0)
            .value(0);
    return v.isNull() || !v.isValid() ? -1 : v.toLongLong();
}

} // namespace cardstore
