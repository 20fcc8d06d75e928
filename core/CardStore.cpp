#include "core/CardStore.h"

#include "core/ClientCard.h"
#include "core/SessionLog.h"
#include "platform/Checkpoint.h"
#include "platform/Clock.h"
#include "platform/db/Cursor.h"
#include "platform/db/Db.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QIODevice>
#include <QTimeZone>
#include <QtEndian>

#include <future>
#include <set>

namespace cardstore {

using cards::Digest;
using cards::Id;
using cards::Record;
using cards::Values;
using plat::db::Cursor;

namespace {

// The transaction that wrote the row of a card last (the client table, quoted; the card's id,
// then its code, as parameters): positive for a row that holds the card, negative for a
// row that holds no card and is the card's by its code (a row of an older version, given no
// card yet): the check of rows and records tells the two apart.
QString rowTransOf(const QString &quotedTable)
{
    return QStringLiteral("COALESCE((SELECT FIRST 1 T.RDB$RECORD_VERSION FROM %1 T WHERE T.CARD_ID = ?), -(SELECT FIRST 1 "
                          "T.RDB$RECORD_VERSION FROM %1 T WHERE T.CODE_CLIENT = ? AND T.CARD_ID IS NULL))")
        .arg(quotedTable);
}

// The rows a first preparation reads ahead while the batch before is worked out (fewer when
// its parts are smaller).
constexpr int kPreparedBatch = 2000;

QString quoted(const QString &name)
{
    return u'"' + QString(name).replace(u'"', QLatin1String("\"\"")) + u'"';
}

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

Digest digest16(QCryptographicHash &h)
{
    return Digest::fromBytes(h.result().left(16));
}

// A version's stored form as the two columns keep it: VERSION, and VERSION_MORE when it is
// longer than VERSION holds.
std::pair<QVariant, QVariant> storedVersion(const cards::Version &v)
{
    QByteArray bytes = cards::encode(v);
    if (bytes.size() <= kVersionInline)
        return {QVariant(std::move(bytes)), QVariant()};
    return {QVariant(QByteArray("")), QVariant(std::move(bytes))};
}

QVariant bytesOrNull(const Digest &d)
{
    return d.isNull() ? QVariant() : QVariant(d.bytes());
}

// The stamps of the previous version: its writers' wall clock counted as if it were UTC.
qint64 fromLegacyStamp(qint64 stamp, bool *countable)
{
    *countable = stamp >= 0 && stamp <= cards::kMaxStamp;
    if (!*countable)
        return 0;
    const QDateTime wall = QDateTime::fromMSecsSinceEpoch(stamp, Qt::UTC);
    return cards::clampStamp(QDateTime(wall.date(), wall.time()).toMSecsSinceEpoch());
}

} // namespace

qint64 now()
{
    return cards::clampStamp(plat::Clock::now().toMSecsSinceEpoch());
}

// ---- Values ---------------------------------------------------------------------------------

Columns::Columns(const QStringList &names)
{
    // The card a row holds is not one of its values.
    for (const QString &n : names)
        if (n.compare(QLatin1String("CARD_ID"), Qt::CaseInsensitive) != 0)
            names_ << n;
    const QStringList &kept = names_;
    for (int i = 1; i < kept.size(); ++i) {
        const QString n = kept[i].toUpper();
        if (n == QLatin1String("NAME"))
            name_ = i - 1;
        else if (n == QLatin1String("SURNAME"))
            surname_ = i - 1;
        else if (n == QLatin1String("BIRTHDAY"))
            birthday_ = i - 1;
    }
}

Digest Columns::digestOf(const Values &v) const
{
    // Each value as what it is, not its declared type, so that equal cards of both tables have
    // equal digests in every run and on every machine.
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const QVariant &x : v) {
        if (x.isNull() || !x.isValid()) {
            addPiece(h, 'N', {});
            continue;
        }
        switch (x.typeId()) {
        case QMetaType::QByteArray:
            addPiece(h, 'B', x.toByteArray());
            break;
        case QMetaType::QString:
            addPiece(h, 'S', withoutTrailingBlanks(x.toString().toUtf8()));
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Bool:
            addNumber(h, 'I', x.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float: {
            const double d = x.toDouble();
            addPiece(h, 'F', QByteArrayView(reinterpret_cast<const char *>(&d), sizeof d));
            break;
        }
        case QMetaType::QDate:
            addNumber(h, 'T', x.toDate().toJulianDay() * 86400000);
            break;
        case QMetaType::QDateTime: {
            const QDateTime t = x.toDateTime();
            addNumber(h, 'T', t.date().toJulianDay() * 86400000 + t.time().msecsSinceStartOfDay());
            break;
        }
        case QMetaType::QTime:
            addNumber(h, 'M', x.toTime().msecsSinceStartOfDay());
            break;
        default:
            addPiece(h, '?', x.toString().toUtf8());
            break;
        }
    }
    return digest16(h);
}

Digest Columns::personOf(const Values &v) const
{
    if (name_ < 0 || surname_ < 0 || birthday_ < 0)
        return {};
    return cards::personDigest(v.value(name_).toString(), v.value(surname_).toString(), v.value(birthday_).toDate());
}

QString Columns::refusal(const Values &v) const
{
    if (name_ >= 0 && v.value(name_).toString().trimmed().isEmpty())
        return QStringLiteral("the card has no name");
    if (birthday_ >= 0 && !PlausibleBirthday(v.value(birthday_).toDate()))
        return QStringLiteral("the card's birth date %1 is not plausible").arg(v.value(birthday_).toDate().toString(Qt::ISODate));
    return QString();
}

QString Columns::describe(const Values &v) const
{
    QStringList parts;
    for (int i = 0; i < v.size() && i + 1 < names_.size(); ++i) {
        const QVariant &x = v[i];
        if (x.isNull() || !x.isValid())
            continue;
        if (x.typeId() == QMetaType::QByteArray)
            parts << QStringLiteral("%1=(%2 bytes)").arg(names_[i + 1]).arg(x.toByteArray().size());
        else if (x.typeId() == QMetaType::QDate)
            parts << names_[i + 1] + u'=' + x.toDate().toString(QStringLiteral("dd.MM.yyyy"));
        else if (!x.toString().isEmpty())
            parts << names_[i + 1] + u'=' + x.toString();
    }
    return parts.join(QLatin1String(", "));
}

QString Columns::whoOf(const Values &v) const
{
    return (v.value(name_).toString().trimmed() + u' ' + v.value(surname_).toString().trimmed()).trimmed();
}

// ---- The store ------------------------------------------------------------------------------

DbStore::DbStore(Database *db, Transaction *tr, bool working, const QString &table, const Columns &columns, const QString &owner)
    : db_(db), tr_(tr), working_(working), table_(table), quotedTable_(quoted(table)), columns_(columns), owner_(owner)
{
    QStringList cols;
    for (const QString &n : columns_.valueNames())
        cols << quoted(n);
    valueSelect_ = cols.join(QLatin1String(", "));
}

DbStore::~DbStore() = default;

plat::db::Query &DbStore::statement(const QString &sql)
{
    auto &q = statements_[sql];
    if (!q) {
        q = std::make_shared<plat::db::Query>();
        q->setObjectName(owner_);
        q->setDatabase(db_);
        q->setTransaction(tr_);
        q->setSql(sql);
    }
    return *q;
}

Cursor &DbStore::run(const QString &sql, const QVariantList &params)
{
    std::unique_ptr<Cursor> &c = cursors_[sql];
    if (!c)
        c = std::make_unique<Cursor>(db_, tr_, owner_);
    c->open(sql, params);
    return *c;
}

cards::ReplicaState DbStore::replica()
{
    cards::ReplicaState r;
    Cursor &c = run(QStringLiteral("SELECT ID, COUNTER, LEARNT FROM REPLICA"));
    if (c.next()) {
        r.id = Id::fromBytes(c.bytes(0).toByteArray());
        const qint64 n = c.value(1).toLongLong();
        r.counter = n < 0 ? cards::kMaxCounter : std::min(quint64(n), cards::kMaxCounter);
        r.learnt = !c.isNull(2) && c.value(2).toInt() == 1;
        c.close();
    }
    if (r.id.isNull())
        r.id = Id::random();
    Cursor &p = run(QStringLiteral("SELECT ID, COUNTER, HELD FROM REPLICA_PEERS"));
    while (p.next()) {
        const qint64 n = p.value(1).toLongLong(), held = p.value(2).toLongLong();
        r.peers[Id::fromBytes(p.bytes(0).toByteArray())] = {quint64(std::max<qint64>(0, n)), quint64(std::max<qint64>(0, held))};
    }
    return r;
}

void DbStore::setReplica(const Id &id, quint64 counter)
{
    statement(QStringLiteral("UPDATE OR INSERT INTO REPLICA (ONE, ID, COUNTER) VALUES (1, ?, ?) MATCHING (ONE)"))
        .ExecQuery({id.bytes(), qint64(counter)});
}

void DbStore::setLearnt()
{
    statement(QStringLiteral("UPDATE REPLICA SET LEARNT = 1")).ExecQuery();
}

void DbStore::setPeer(const Id &replica, const cards::Peer &peer)
{
    statement(QStringLiteral("UPDATE OR INSERT INTO REPLICA_PEERS (ID, COUNTER, HELD) VALUES (?, ?, ?) MATCHING (ID)"))
        .ExecQuery({replica.bytes(), qint64(peer.counter), qint64(peer.held)});
}

QString DbStore::recordColumns() const
{
    // The code of the card's row, where a row holds it (its record's code may be damaged; of two
    // rows that hold it, the one under its code); a row under the code of a live record that
    // holds no card, or the card of another row whose record names another code (written past
    // the triggers), is taken for that record's card.
    return QStringLiteral("V.CARD_ID, COALESCE((SELECT FIRST 1 TRIM(TRAILING FROM T.CODE_CLIENT) FROM %1 T WHERE T.CARD_ID = "
                          "V.CARD_ID AND T.CODE_CLIENT = V.CODE), (SELECT FIRST 1 TRIM(TRAILING FROM T.CODE_CLIENT) FROM %1 T "
                          "WHERE T.CARD_ID = V.CARD_ID), V.CODE), V.VERSION, V.PERSON, NULL, "
                          "IIF(EXISTS (SELECT 1 FROM %1 T WHERE T.CARD_ID = V.CARD_ID) OR (V.LIVE = 1 AND EXISTS (SELECT 1 FROM %1 T "
                          "WHERE T.CODE_CLIENT = V.CODE AND (T.CARD_ID IS NULL OR (EXISTS (SELECT 1 FROM %1 T3 WHERE T3.CARD_ID = "
                          "T.CARD_ID AND T3.CODE_CLIENT <> T.CODE_CLIENT) AND NOT EXISTS (SELECT 1 FROM CARD_VERSIONS V2 WHERE "
                          "V2.CARD_ID = T.CARD_ID AND V2.CODE = V.CODE))))), 1, 0), V.DIRTY")
        .arg(quotedTable_);
}

Record DbStore::recordOf(const Cursor &c, int first) const
{
    Record r;
    r.id = Id::fromBytes(c.bytes(first).toByteArray());
    r.code = c.text(first + 1);
    if (c.isNull(first + 2)) {
        // No version where a history is due (a record the synchronisation wrote, written over
        // by another program): it cannot be counted on. A card another writer made that was not
        // counted yet has none either, and is counted before anything else is read.
        r.damaged = c.value(first + 6).toInt() == 0;
    } else {
        QByteArray bytes = c.bytes(first + 2).toByteArray();
        if (bytes.isEmpty()) {
            // Longer than the column: read from where it was put.
            Cursor &more = const_cast<DbStore *>(this)->run(QStringLiteral("SELECT VERSION_MORE FROM CARD_VERSIONS WHERE CARD_ID = ?"),
                                                            {r.id.bytes()});
            if (more.next()) {
                bytes = more.value(0).toByteArray();
                more.close();
            }
        }
        if (const std::optional<cards::Version> v = cards::decode(bytes))
            r.version = *v;
        else
            r.damaged = true;
        // Values the version keeps beside the row that cannot be read (damaged) would pass for
        // values never kept: a merge undone would take the card for another person, or give it
        // other values. The card waits, as for a version that cannot be read.
        if (!r.damaged && cards::keepsValuesBeside(r.version)) {
            if (!cards::decodeBesideValues(const_cast<DbStore *>(this)->besideBytes(r.id))) {
                r.version = {};
                r.damaged = true;
            }
        }
    }
    if (!c.isNull(first + 3))
        r.person = Digest::fromBytes(c.bytes(first + 3).toByteArray());
    r.hasRow = c.value(first + 5).toInt() != 0;
    r.rowMissing = !r.damaged && !r.version.isEmpty() && !r.version.deleted() && !r.hasRow;
    return r;
}

void DbStore::all(const std::function<void(Record &&)> &f)
{
    Cursor &c = run(QStringLiteral("SELECT %1 FROM CARD_VERSIONS V WHERE V.VERSION IS NOT NULL OR V.DIRTY = 0").arg(recordColumns()));
    while (c.next())
        f(recordOf(c, 0));
    for (Record &r : rowsWithoutRecord(QStringLiteral("1 = 1"), {}))
        f(std::move(r));
}

std::vector<Record> DbStore::rowsWithoutRecord(const QString &where, const QVariantList &params)
{
    std::vector<Record> out;
    Cursor &c = run(QStringLiteral("SELECT TRIM(TRAILING FROM T.CODE_CLIENT), T.CARD_ID, %2 FROM %1 T WHERE T.CARD_ID IS NOT NULL AND NOT "
                                   "EXISTS (SELECT 1 FROM CARD_VERSIONS V WHERE V.CARD_ID = T.CARD_ID) AND %3")
                        .arg(quotedTable_, valueSelect_, where),
                    params);
    while (c.next()) {
        const Values v = valuesAt(c, 2);
        Record r;
        r.id = Id::fromBytes(c.bytes(1).toByteArray());
        r.code = c.text(0);
        r.hasRow = true;
        r.person = columns_.personOf(v);
        cards::Sibling origin;
        origin.code = r.code;
        origin.digest = columns_.digestOf(v);
        r.version.siblings.push_back(origin);
        out.push_back(std::move(r));
    }
    return out;
}

bool DbStore::readsBeside() const
{
    return !db_->tracesAny();
}

std::optional<Record> DbStore::byId(const Id &id)
{
    Cursor &c = run(QStringLiteral("SELECT %1 FROM CARD_VERSIONS V WHERE V.CARD_ID = ? AND (V.VERSION IS NOT NULL OR V.DIRTY = 0)")
                        .arg(recordColumns()),
                    {id.bytes()});
    std::optional<Record> out;
    while (c.next())
        out = recordOf(c, 0);
    if (!out)
        for (Record &r : rowsWithoutRecord(QStringLiteral("T.CARD_ID = ?"), {id.bytes()}))
            out = std::move(r);
    return out;
}

std::vector<Record> DbStore::byCode(const QString &code)
{
    // The records of that code, and the one of the card of the row under it (whatever code its
    // record names).
    std::vector<Record> out;
    const QString bare = cards::withoutTrailingBlanks(code);
    for (const QString &where : {QStringLiteral("V.CODE = ?"),
                                 QStringLiteral("V.CARD_ID = (SELECT FIRST 1 T.CARD_ID FROM %1 T WHERE T.CODE_CLIENT = ?)").arg(quotedTable_)}) {
        Cursor &c = run(QStringLiteral("SELECT %1 FROM CARD_VERSIONS V WHERE %2 AND (V.VERSION IS NOT NULL OR V.DIRTY = 0)")
                            .arg(recordColumns(), where),
                        {bare});
        while (c.next()) {
            Record r = recordOf(c, 0);
            if (std::none_of(out.begin(), out.end(), [&r](const Record &o) { return o.id == r.id; }))
                out.push_back(std::move(r));
        }
    }
    for (Record &r : rowsWithoutRecord(QStringLiteral("T.CODE_CLIENT = ?"), {bare}))
        out.push_back(std::move(r));
    return out;
}

std::vector<Record> DbStore::byPerson(const Digest &person)
{
    std::vector<Record> out;
    Cursor &c = run(QStringLiteral("SELECT %1 FROM CARD_VERSIONS V WHERE V.PERSON = ? AND V.LIVE = 1 AND V.VERSION IS NOT NULL")
                        .arg(recordColumns()),
                    {person.bytes()});
    while (c.next())
        out.push_back(recordOf(c, 0));
    return out;
}

std::vector<cards::Changed> DbStore::changed()
{
    std::vector<cards::Changed> out;
    Cursor &w = run(QStringLiteral("SELECT %1, V.LIVE, V.CHANGED_AT, V.WRITES FROM CARD_VERSIONS V WHERE V.DIRTY = 1").arg(recordColumns()));
    while (w.next()) {
        const Record r = recordOf(w, 0);
        cards::Changed c;
        c.id = r.id;
        c.code = r.code;
        c.live = r.hasRow;
        if (!w.isNull(8))
            c.changedAt = cards::clampStamp(w.value(8).toDateTime().toMSecsSinceEpoch());
        if (!w.isNull(9)) {
            // The dots of the writes, 16 bytes each, each write's trigger appending its own: they
            // are read back from the end, so that bytes before them that are no whole dot (a
            // damaged column the next write appended to) are left out and never shift a dot.
            const QByteArray writes = w.value(9).toByteArray();
            for (qsizetype at = writes.size() % 16; at + 16 <= writes.size(); at += 16)
                if (const Id dot = Id::fromBytes(writes.mid(at, 16)); !dot.isNull())
                    c.writes.push_back(dot);
        }
        if (!r.version.isEmpty() || r.damaged)
            c.record = r;
        out.push_back(c);
    }
    return out;
}

Values DbStore::valuesAt(Cursor &c, int first) const
{
    Values v;
    v.reserve(c.columnCount() - first);
    for (int i = first; i < c.columnCount(); ++i)
        v << (c.isNull(i) ? QVariant() : c.value(i));
    return v;
}

Values DbStore::rowValues(const QString &code)
{
    Cursor &c = run(QStringLiteral("SELECT %1 FROM %2 WHERE CODE_CLIENT = ?").arg(valueSelect_, quotedTable_), {code});
    Values v;
    if (c.next()) {
        v = valuesAt(c, 0);
        c.close();
    }
    return v;
}

QByteArray DbStore::besideBytes(const Id &id)
{
    Cursor &c = run(QStringLiteral("SELECT SIBLINGS FROM CARD_VERSIONS WHERE CARD_ID = ?"), {id.bytes()});
    QByteArray bytes;
    if (c.next()) {
        bytes = c.value(0).toByteArray();
        c.close();
    }
    return bytes;
}

Values DbStore::values(const Record &r, const cards::Sibling &s)
{
    const cards::Sibling *shown = r.version.shown();
    if (shown && *shown == s && !s.deleted && r.hasRow)
        return rowValues(r.code);
    const auto beside = cards::decodeBesideValues(besideBytes(r.id));
    if (!beside)
        return {};
    const auto it = beside->find(s.dot);
    return it == beside->end() ? Values{} : it->second;
}

bool DbStore::hasRow(const QString &code)
{
    // A few codes are looked up one by one; many (a first comparison) in the codes read once.
    if (!clientCodesKnown_ && ++clientRowsAsked_ > 64) {
        Cursor c(db_, tr_, owner_);
        c.open(QStringLiteral("SELECT TRIM(TRAILING FROM CODE_CLIENT) FROM %1").arg(quotedTable_));
        while (c.next())
            clientCodes_.insert(c.text(0));
        clientCodesKnown_ = true;
    }
    if (clientCodesKnown_)
        return clientCodes_.contains(cards::withoutTrailingBlanks(code));
    Cursor &c = run(QStringLiteral("SELECT 1 FROM %1 WHERE CODE_CLIENT = ?").arg(quotedTable_), {code});
    const bool found = c.next();
    c.close();
    return found;
}

void DbStore::removeRow(const QString &code)
{
    statement(QStringLiteral("DELETE FROM %1 WHERE CODE_CLIENT = ?").arg(quotedTable_)).ExecQuery({code});
    clientCodes_.remove(cards::withoutTrailingBlanks(code));
}

void DbStore::putRow(const QString &code, const Id &card, const Values &v, bool exists)
{
    const QStringList names = columns_.valueNames();
    QVariantList params;
    if (exists) {
        QStringList sets;
        for (const QString &n : names)
            sets << quoted(n) + QStringLiteral(" = ?");
        params = v;
        params << card.bytes() << code;
        statement(QStringLiteral("UPDATE %1 SET %2, CARD_ID = ? WHERE CODE_CLIENT = ?").arg(quotedTable_, sets.join(QLatin1String(", "))))
            .ExecQuery(params);
    } else {
        params << code << card.bytes();
        params += v;
        statement(QStringLiteral("INSERT INTO %1 (CODE_CLIENT, CARD_ID, %2) VALUES (?, ?%3)")
                      .arg(quotedTable_, valueSelect_, QStringLiteral(", ?").repeated(names.size())))
            .ExecQuery(params);
        if (clientCodesKnown_)
            clientCodes_.insert(cards::withoutTrailingBlanks(code));
    }
}

void DbStore::renameRow(const QString &from, const QString &to)
{
    statement(QStringLiteral("UPDATE %1 SET CODE_CLIENT = ? WHERE CODE_CLIENT = ?").arg(quotedTable_)).ExecQuery({to, from});
    if (clientCodesKnown_ && clientCodes_.remove(cards::withoutTrailingBlanks(from)))
        clientCodes_.insert(cards::withoutTrailingBlanks(to));
    if (!to.startsWith(u'~'))
        plat::checkpoint("client code given");
}

void DbStore::writeRecord(const Record &r, const std::map<cards::Dot, Values> &values)
{
    const cards::Sibling *shown = r.version.shown();
    const bool live = shown && !shown->deleted;
    const QByteArray beside = cards::encodeBesideValues(values);
    auto [version, versionMore] = storedVersion(r.version);
    // The transaction that wrote its row last: that of the row itself.
    statement(QStringLiteral("UPDATE OR INSERT INTO CARD_VERSIONS (CARD_ID, CODE, LIVE, VERSION, DIGEST, PERSON, ROWS_CODE, "
                             "DIRTY, CHANGED_AT, SIBLINGS, VERSION_MORE, WRITES, ROW_TRANS) VALUES (?, ?, ?, ?, ?, ?, NULL, 0, NULL, "
                             "?, ?, NULL, %1) MATCHING (CARD_ID)")
                  .arg(rowTransOf(quotedTable_)))
        .ExecQuery({r.id.bytes(), r.code, live ? 1 : 0, std::move(version), live ? bytesOrNull(shown->digest) : QVariant(),
                    live ? bytesOrNull(r.person) : QVariant(), beside.isEmpty() ? QVariant() : QVariant(beside),
                    std::move(versionMore), r.id.bytes(), r.code});
}

void DbStore::dropRecord(const Id &id)
{
    statement(QStringLiteral("DELETE FROM CARD_VERSIONS WHERE CARD_ID = ?")).ExecQuery({id.bytes()});
}

void DbStore::clearChanged(const Id &id)
{
    statement(QStringLiteral("UPDATE CARD_VERSIONS SET DIRTY = 0, CHANGED_AT = NULL, WRITES = NULL WHERE CARD_ID = ?")).ExecQuery({id.bytes()});
}

void DbStore::journal(const QString &code)
{
    statement(QStringLiteral("INSERT INTO CLIENT_JOURNAL (TRANS, CODE) VALUES (CURRENT_TRANSACTION, ?)")).ExecQuery({code});
}

void DbStore::readRowCodes()
{
    rowTables();
    if (rowCodesKnown_)
        return;
    for (const QString &tableColumn : std::as_const(rowTables_)) {
        Cursor c(db_, tr_, owner_);
        c.open(QStringLiteral("SELECT DISTINCT %2 FROM %1").arg(quoted(tableColumn.section(u'.', 0, 0)), quoted(tableColumn.section(u'.', 1))));
        while (c.next())
            if (!c.isNull(0))
                rowCodes_.insert(c.text(0));
    }
    rowCodesKnown_ = true;
}

std::vector<Id> DbStore::cardsOfRowsUnder(const QString &code)
{
    std::vector<Id> out;
    if (code.isEmpty())
        return out;
    rowTables();
    // Rows kept apart are asked for by card (one each a synchronisation looks at, found there
    // or not): those codes are read once, through the index of each table's code. A few other
    // codes are looked up one by one; many (a first comparison) in the codes read once.
    if (!rowCodesKnown_ && code.startsWith(cards::kApartMark)) {
        if (!apartCodesKnown_) {
            for (const QString &tableColumn : std::as_const(rowTables_)) {
                Cursor c(db_, tr_, owner_);
                c.open(QStringLiteral("SELECT DISTINCT %2 FROM %1 WHERE %2 STARTING WITH ?")
                           .arg(quoted(tableColumn.section(u'.', 0, 0)), quoted(tableColumn.section(u'.', 1))),
                       {QString(QChar(cards::kApartMark))});
                while (c.next())
                    if (!c.isNull(0))
                        apartCodes_.insert(c.text(0));
            }
            apartCodesKnown_ = true;
        }
        if (!apartCodes_.contains(code))
            return out;
    } else if (!rowCodesKnown_ && ++rowsAsked_ > 64) {
        readRowCodes();
    }
    if (rowCodesKnown_ && !rowCodes_.contains(code))
        return out;
    // Rows that hold no card (of an older version) are the card's under whose code they are:
    // they are given it here, before anything moves them.
    std::set<Id> cards;
    std::optional<Id> holder;
    for (const QString &tableColumn : std::as_const(rowTables_)) {
        const QString table = quoted(tableColumn.section(u'.', 0, 0));
        const QString column = quoted(tableColumn.section(u'.', 1));
        Cursor &c = run(QStringLiteral("SELECT DISTINCT CARD_ID FROM %1 WHERE %2 = ?").arg(table, column), {code});
        bool none = false;
        while (c.next()) {
            if (c.isNull(0))
                none = true;
            else
                cards.insert(Id::fromBytes(c.bytes(0).toByteArray()));
        }
        if (!none)
            continue;
        if (!holder)
            holder = cardForRowsUnder(code);
        statement(QStringLiteral("UPDATE %1 SET CARD_ID = ? WHERE %2 = ? AND CARD_ID IS NULL").arg(table, column)).ExecQuery({holder->bytes(), code});
        cards.insert(*holder);
    }
    out.assign(cards.begin(), cards.end());
    return out;
}

void DbStore::placeRows(const Id &card, const QString &code)
{
    for (const QString &tableColumn : rowTables()) {
        const QString table = quoted(tableColumn.section(u'.', 0, 0));
        const QString column = quoted(tableColumn.section(u'.', 1));
        // Through the index of the rows' card; only the rows not under code yet are written.
        statement(QStringLiteral("UPDATE %1 SET %2 = ? WHERE CARD_ID = ? AND %2 IS DISTINCT FROM ?").arg(table, column))
            .ExecQuery({code, card.bytes(), code});
    }
    if (rowCodesKnown_)
        rowCodes_.insert(code);
    if (apartCodesKnown_ && code.startsWith(cards::kApartMark))
        apartCodes_.insert(code);
}

Id DbStore::cardForRowsUnder(const QString &code)
{
    // The client under that code; else the card that had it last (deleted since); else, for
    // a code an older version kept rows apart under, the card it kept them for.
    for (const QString &sql :
         {QStringLiteral("SELECT FIRST 1 CARD_ID FROM %1 WHERE CODE_CLIENT = ? AND CARD_ID IS NOT NULL").arg(quotedTable_),
          QStringLiteral("SELECT FIRST 1 CARD_ID FROM CARD_VERSIONS WHERE CODE = ? ORDER BY LIVE DESC, CHANGED_AT DESC NULLS LAST"),
          QStringLiteral("SELECT FIRST 1 CARD_ID FROM CARD_VERSIONS WHERE ROWS_CODE = ?")}) {
        Cursor &c = run(sql, {cards::withoutTrailingBlanks(code)});
        if (c.next()) {
            const Id id = Id::fromBytes(c.bytes(0).toByteArray());
            c.close();
            if (!id.isNull())
                return id;
        }
    }
    // No card is known for them: a card of their own, which no client is, keeps them apart.
    return Id::fromBytes(QCryptographicHash::hash(QByteArrayLiteral("q7 rows of no card\x1f") + code.toUtf8(), QCryptographicHash::Sha256).left(16));
}

void DbStore::takeMergedRowNames(std::vector<Id> *adopted)
{
    if (plat::db::selectRows(db_, tr_, owner_, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'MERGED_ROWS'"))
            .value(0)
            .value(0)
            .toLongLong() == 0)
        return;
    // The card each card went into, as far as the cards go.
    QHash<QByteArray, QByteArray> into;
    const auto intoOf = [this, &into](const QByteArray &card) -> QByteArray {
        const auto it = into.constFind(card);
        if (it != into.cend())
            return *it;
        QByteArray next;
        const std::optional<Record> r = byId(Id::fromBytes(card));
        if (r && !r->damaged)
            next = r->mergedInto().isNull() ? QByteArray() : r->mergedInto().bytes();
        into.insert(card, next);
        return next;
    };
    for (const QString &tableColumn : rowTables()) {
        const QString table = tableColumn.section(u'.', 0, 0);
        const QString column = quoted(tableColumn.section(u'.', 1));
        const QString key = rowKeyOf(table);
        // The names of each row that carries no card yet, and the code it stands under.
        Cursor c(db_, tr_, owner_);
        c.open(QStringLiteral("SELECT M.ROW_KEY, M.CARD_ID, T.%2 FROM MERGED_ROWS M JOIN %1 T ON %3 = M.ROW_KEY WHERE "
                              "M.TABLE_NAME = ? AND T.CARD_ID IS NULL")
                   .arg(quoted(table), column, key),
               {table});
        struct Named {
            QString code;
            std::vector<QByteArray> names;
        };
        std::map<QByteArray, Named> rows;
        while (c.next()) {
            Named &n = rows[c.bytes(0).toByteArray()];
            n.names.push_back(c.bytes(1).toByteArray());
            n.code = c.text(2);
        }
        for (const auto &[rowKey, n] : rows) {
            // The card it stands under; a name holds where its cards lead there, and the row
            // was made for the name that leads there the longest way.
            const QByteArray holder = cardForRowsUnder(n.code).bytes();
            QByteArray best;
            int longest = -1;
            for (const QByteArray &name : n.names) {
                QByteArray at = name;
                for (int hops = 0; hops < 64 && !at.isEmpty(); ++hops) {
                    if (at == holder) {
                        if (hops > longest) {
                            longest = hops;
                            best = name;
                        }
                        break;
                    }
                    at = intoOf(at);
                }
            }
            if (best.isEmpty())
                continue;
            statement(QStringLiteral("UPDATE %1 T SET T.CARD_ID = ? WHERE %2 = ?").arg(quoted(table), key)).ExecQuery({best, rowKey});
            adopted->push_back(Id::fromBytes(best));
        }
    }
    statement(QStringLiteral("DELETE FROM MERGED_ROWS")).ExecQuery();
}

std::vector<Id> DbStore::adoptClientRows()
{
    std::vector<Id> adopted;
    if (!working_)
        return adopted;
    takeMergedRowNames(&adopted);
    std::sort(adopted.begin(), adopted.end());
    adopted.erase(std::unique(adopted.begin(), adopted.end()), adopted.end());
    return adopted;
}

std::vector<qint64> DbStore::codeNumbers()
{
    std::vector<qint64> out;
    QStringList sql{QStringLiteral("SELECT TRIM(CODE_CLIENT) FROM %1").arg(quotedTable_), QStringLiteral("SELECT CODE FROM CARD_VERSIONS"),
                    QStringLiteral("SELECT ROWS_CODE FROM CARD_VERSIONS WHERE ROWS_CODE IS NOT NULL")};
    if (working_)
        for (const QString &tableColumn : rowTables())
            sql << QStringLiteral("SELECT DISTINCT TRIM(%2) FROM %1")
                       .arg(quoted(tableColumn.section(u'.', 0, 0)), quoted(tableColumn.section(u'.', 1)));
    for (const QString &q : std::as_const(sql)) {
        Cursor c(db_, tr_, owner_);
        c.open(q);
        while (c.next())
            if (!c.isNull(0))
                if (const qint64 n = cards::codeNumber(c.text(0)); n >= 0)
                    out.push_back(n);
    }
    return out;
}

const QStringList &DbStore::rowTables()
{
    if (!rowTablesRead_) {
        rowTables_ = clientRowTables(db_, tr_, table_);
        rowTablesRead_ = true;
    }
    return rowTables_;
}

QString DbStore::rowKeyOf(const QString &table)
{
    auto it = rowKeys_.find(table);
    if (it == rowKeys_.end()) {
        // A key of one column identifies a row for good; a table without one, by where the row is.
        const QList<QVariantList> segments = plat::db::selectRows(
            db_, tr_, owner_,
            QStringLiteral("SELECT TRIM(S.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS C JOIN RDB$INDEX_SEGMENTS S ON "
                           "S.RDB$INDEX_NAME = C.RDB$INDEX_NAME WHERE C.RDB$RELATION_NAME = ? AND C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"),
            {table});
        const QString key = segments.size() == 1
                                ? QStringLiteral("CAST(CAST(T.%1 AS VARCHAR(60)) AS VARCHAR(64) CHARACTER SET OCTETS)").arg(quoted(segments[0].value(0).toString()))
                                : QStringLiteral("CAST(T.RDB$DB_KEY AS VARCHAR(64) CHARACTER SET OCTETS)");
        it = rowKeys_.insert(table, key);
    }
    return *it;
}

qint64 DbStore::generator()
{
    if (!working_)
        return -1;
    // Read once: only the synchronisation moves it meanwhile (moveGeneratorTo).
    if (generator_ < 0)
        generator_ = plat::db::selectRows(db_, tr_, owner_, QStringLiteral("SELECT GEN_ID(GEN_CLIENTS_ID, 0) FROM RDB$DATABASE"))
                         .value(0)
                         .value(0)
                         .toLongLong();
    return generator_;
}

void DbStore::moveGeneratorTo(qint64 number)
{
    if (!working_)
        return;
    const qint64 key = generator();
    if (number > key) {
        Cursor &c = run(QStringLiteral("SELECT GEN_ID(GEN_CLIENTS_ID, CAST(? AS BIGINT)) FROM RDB$DATABASE"), {number - key});
        generator_ = c.next() ? c.value(0).toLongLong() : number;
        c.close();
    }
}

int DbStore::codeWidth()
{
    if (codeWidth_ < 0) {
        const QVariant v = plat::db::selectRows(db_, tr_, owner_,
                                                QStringLiteral("SELECT F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS RF JOIN "
                                                               "RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE WHERE "
                                                               "RF.RDB$RELATION_NAME = ? AND RF.RDB$FIELD_NAME = 'CODE_CLIENT'"),
                                                {table_.toUpper()})
                               .value(0)
                               .value(0);
        codeWidth_ = v.isNull() || v.toInt() <= 0 ? 10 : v.toInt();
    }
    return codeWidth_;
}

bool rowsMatchRecords(Database *db, Transaction *tr, const QString &owner, const QString &table)
{
    const auto sums = [&](const QString &sql) {
        const QVariantList r = plat::db::selectRows(db, tr, owner, sql).value(0);
        return std::pair{r.value(0).toLongLong(), r.value(1).toLongLong()};
    };
    // Each row by its card (x: it holds none and is its code's), code and the transaction that
    // wrote it; each live record by the same as it keeps them (a negative transaction: its row
    // holds no card; a NULL makes the sums differ).
    return sums(QStringLiteral("SELECT COUNT(*), COALESCE(SUM(MOD(HASH(COALESCE(CARD_ID, 'x') || '/' || TRIM(TRAILING FROM "
                               "CODE_CLIENT) || '/' || RDB$RECORD_VERSION), 1000000007)), 0) FROM %1")
                    .arg(quoted(table))) ==
           sums(QStringLiteral("SELECT COUNT(*), COALESCE(SUM(MOD(HASH(IIF(ROW_TRANS < 0, 'x', CARD_ID) || '/' || CODE || '/' || "
                               "ABS(ROW_TRANS)), 1000000007)), 0) - COUNT(*) + COUNT(ROW_TRANS) FROM CARD_VERSIONS WHERE LIVE = 1"));
}

int DbStore::mend(const std::function<void(const QString &)> &log)
{
    const QString where = working_ ? QStringLiteral("the working database") : QStringLiteral("the shared client database");
    int touched = 0;
    const auto idOf = [this](const QString &code, const Values &v) {
        QStringList parts;
        for (const QVariant &x : v)
            parts << (x.typeId() == QMetaType::QDate ? x.toDate().toString(Qt::ISODate) : x.toString());
        Id id = cards::idFromValues(code, parts);
        const auto taken = [this](const Id &x) {
            return plat::db::selectRows(db_, tr_, owner_,
                                        QStringLiteral("SELECT (SELECT COUNT(*) FROM CARD_VERSIONS WHERE CARD_ID = ?) + (SELECT COUNT(*) "
                                                       "FROM %1 WHERE CARD_ID = ?) FROM RDB$DATABASE")
                                            .arg(quotedTable_),
                                        {x.bytes(), x.bytes()})
                       .value(0)
                       .value(0)
                       .toLongLong() > 0;
        };
        if (taken(id))
            id = Id::random();
        return id;
    };

    // 1. Rows without a card, or with a card another row holds too (all but the row its record
    // names keep it): each takes a card of its own.
    {
        Cursor c(db_, tr_, owner_);
        c.open(QStringLiteral("SELECT TRIM(TRAILING FROM T.CODE_CLIENT), T.CARD_ID, (SELECT FIRST 1 V.CODE FROM CARD_VERSIONS V WHERE "
                              "V.CARD_ID = T.CARD_ID), %2 FROM %1 T WHERE T.CARD_ID IS NULL OR EXISTS (SELECT 1 FROM %1 T2 WHERE "
                              "T2.CARD_ID = T.CARD_ID AND T2.CODE_CLIENT <> T.CODE_CLIENT) ORDER BY 1")
                   .arg(quotedTable_, valueSelect_));
        struct Row {
            QString code;
            QByteArray card;
            QString recordCode;
            Values values;
        };
        std::vector<Row> rows;
        while (c.next())
            rows.push_back({c.text(0), c.isNull(1) ? QByteArray() : c.bytes(1).toByteArray(), c.isNull(2) ? QString() : c.text(2),
                            valuesAt(c, 3)});
        QSet<QByteArray> kept; // cards held by two rows: the one row that keeps each
        for (const Row &r : rows)
            if (!r.card.isEmpty() && r.code == r.recordCode)
                kept.insert(r.card);
        for (const Row &r : rows) {
            if (!r.card.isEmpty() && !kept.contains(r.card)) {
                kept.insert(r.card); // the first of them by code keeps it
                continue;
            }
            if (!r.card.isEmpty() && r.code == r.recordCode)
                continue;
            // A row that lost its card: the live record of its code that no row holds.
            {
                const QVariant lost = plat::db::selectRows(db_, tr_, owner_,
                                                           QStringLiteral("SELECT FIRST 1 V.CARD_ID FROM CARD_VERSIONS V WHERE V.CODE = ? AND "
                                                                          "V.LIVE = 1 AND NOT EXISTS (SELECT 1 FROM %1 T WHERE T.CARD_ID = "
                                                                          "V.CARD_ID)")
                                                               .arg(quotedTable_),
                                                           {r.code})
                                          .value(0)
                                          .value(0);
                if (lost.isValid() && !lost.isNull()) {
                    statement(QStringLiteral("UPDATE %1 SET CARD_ID = ? WHERE CODE_CLIENT = ?").arg(quotedTable_)).ExecQuery({lost, r.code});
                    log(QStringLiteral("SYNCHR. %1 in %2 holds %3: it is the card its record names again")
                            .arg(r.code, where, r.card.isEmpty() ? QStringLiteral("no card") : QStringLiteral("the card of another row")));
                    ++touched;
                    continue;
                }
            }
            const Id id = idOf(r.code, r.values);
            statement(QStringLiteral("UPDATE %1 SET CARD_ID = ? WHERE CODE_CLIENT = ?").arg(quotedTable_)).ExecQuery({id.bytes(), r.code});
            log(QStringLiteral("SYNCHR. %1 in %2 holds %3: it is a card of its own")
                    .arg(r.code, where, r.card.isEmpty() ? QStringLiteral("no card") : QStringLiteral("the card of another row")));
            ++touched;
        }
    }

    // 2. Rows whose card has no record: the record that lost it (live, held by no row, its
    // version showing the row's code and values), else a record without a history.
    {
        Cursor c(db_, tr_, owner_);
        c.open(QStringLiteral("SELECT TRIM(TRAILING FROM T.CODE_CLIENT), T.CARD_ID, T.RDB$RECORD_VERSION, %2 FROM %1 T WHERE NOT EXISTS "
                              "(SELECT 1 FROM CARD_VERSIONS V WHERE V.CARD_ID = T.CARD_ID)")
                   .arg(quotedTable_, valueSelect_));
        struct Row {
            QString code;
            Id card;
            qint64 trans = 0;
            Values values;
        };
        std::vector<Row> rows;
        while (c.next())
            rows.push_back({c.text(0), Id::fromBytes(c.bytes(1).toByteArray()), c.value(2).toLongLong(), valuesAt(c, 3)});
        std::vector<std::pair<Id, cards::Version>> lost; // records no row holds
        if (!rows.empty()) {
            Cursor l(db_, tr_, owner_);
            l.open(QStringLiteral("SELECT V.CARD_ID, COALESCE(V.VERSION_MORE, V.VERSION) FROM CARD_VERSIONS V WHERE V.VERSION IS NOT "
                                  "NULL AND NOT EXISTS (SELECT 1 FROM %1 T WHERE T.CARD_ID = V.CARD_ID)")
                       .arg(quotedTable_));
            while (l.next())
                if (const auto v = cards::decode(l.value(1).toByteArray()); v && !v->deleted())
                    lost.emplace_back(Id::fromBytes(l.bytes(0).toByteArray()), *v);
        }
        for (const Row &r : rows) {
            const Digest digest = columns_.digestOf(r.values);
            std::vector<Id> found;
            for (const auto &[id, v] : lost)
                if (v.shown()->code == r.code && v.shown()->digest == digest)
                    found.push_back(id);
            if (found.size() == 1) {
                statement(QStringLiteral("UPDATE CARD_VERSIONS SET CARD_ID = ?, CODE = ?, LIVE = 1, ROW_TRANS = ? WHERE CARD_ID = ?"))
                    .ExecQuery({r.card.bytes(), r.code, r.trans, found.front().bytes()});
                std::erase_if(lost, [&](const auto &x) { return x.first == found.front(); });
                log(QStringLiteral("SYNCHR. %1 in %2: its record named another card; it is the row's again").arg(r.code, where));
            } else {
                cards::Sibling origin;
                origin.code = r.code;
                origin.digest = digest;
                cards::Version v;
                v.siblings.push_back(origin);
                auto [version, versionMore] = storedVersion(v);
                statement(QStringLiteral("INSERT INTO CARD_VERSIONS (CARD_ID, CODE, LIVE, VERSION, DIGEST, PERSON, DIRTY, VERSION_MORE, "
                                         "ROW_TRANS) VALUES (?, ?, 1, ?, ?, ?, 0, ?, ?)"))
                    .ExecQuery({r.card.bytes(), r.code, std::move(version), digest.bytes(), bytesOrNull(columns_.personOf(r.values)),
                                std::move(versionMore), r.trans});
                journal(r.code); // the other desks' pulls read it though its row was not written now
                log(QStringLiteral("SYNCHR. %1 in %2 has no record: it is taken as it is, without a history").arg(r.code, where));
            }
            ++touched;
        }
    }

    // 3. Records that do not follow their row: the code and LIVE follow it; a row written past
    // the triggers with other values than its record shows is a change of this database.
    {
        Cursor c(db_, tr_, owner_);
        c.open(QStringLiteral("SELECT V.CARD_ID, COALESCE(V.VERSION_MORE, V.VERSION), V.DIRTY, TRIM(TRAILING FROM T.CODE_CLIENT), "
                              "T.RDB$RECORD_VERSION, %2 FROM CARD_VERSIONS V JOIN %1 T ON T.CARD_ID = V.CARD_ID WHERE V.LIVE <> 1 OR "
                              "V.CODE <> TRIM(TRAILING FROM T.CODE_CLIENT) OR V.ROW_TRANS IS DISTINCT FROM T.RDB$RECORD_VERSION")
                   .arg(quotedTable_, valueSelect_));
        struct Row {
            Id card;
            std::optional<cards::Version> version;
            bool dirty = false;
            QString code;
            qint64 trans = 0;
            Values values;
        };
        std::vector<Row> rows;
        while (c.next())
            rows.push_back({Id::fromBytes(c.bytes(0).toByteArray()), c.isNull(1) ? std::nullopt : cards::decode(c.value(1).toByteArray()),
                            c.value(2).toInt() != 0, c.text(3), c.value(4).toLongLong(), valuesAt(c, 5)});
        for (const Row &r : rows) {
            const cards::Sibling *shown = r.version ? r.version->shown() : nullptr;
            const bool same = !shown || r.dirty || (!shown->deleted && shown->code == r.code && shown->digest == columns_.digestOf(r.values));
            if (same) {
                statement(QStringLiteral("UPDATE CARD_VERSIONS SET CODE = ?, LIVE = 1, ROW_TRANS = ? WHERE CARD_ID = ?"))
                    .ExecQuery({r.code, r.trans, r.card.bytes()});
            } else {
                statement(QStringLiteral("UPDATE CARD_VERSIONS SET CODE = ?, LIVE = 1, ROW_TRANS = ?, DIRTY = 1, CHANGED_AT = "
                                         "CURRENT_TIMESTAMP, WRITES = ? WHERE CARD_ID = ?"))
                    .ExecQuery({r.code, r.trans, Id::random().bytes(), r.card.bytes()});
                journal(r.code);
                log(QStringLiteral("SYNCHR. %1 was written in %2 past its triggers: its values there are counted as a change of it (%3)")
                        .arg(r.code, where, columns_.describe(r.values)));
            }
            ++touched;
        }
    }

    // 4. Records of a card no row holds: LIVE says so (a version that shows the card is then
    // a row missing here). The pulls read such a card through the journal: the other desks'
    // pulls, of the shared database, where a row they hold is what it lacks now; this desk's
    // next pull, of the working database, where the shared database's row is what it lacks, even
    // when the pull that mends it here ends before that row is written (the mend itself leaves
    // nothing for the next start's check to find).
    {
        QStringList codes;
        {
            Cursor c(db_, tr_, owner_);
            c.open(QStringLiteral("SELECT V.CODE FROM CARD_VERSIONS V WHERE V.LIVE = 1 AND NOT EXISTS (SELECT 1 FROM %1 T WHERE "
                                  "T.CARD_ID = V.CARD_ID)")
                       .arg(quotedTable_));
            while (c.next())
                codes << c.text(0);
        }
        for (const QString &code : std::as_const(codes))
            journal(code);
    }
    statement(QStringLiteral("UPDATE CARD_VERSIONS V SET V.LIVE = 0 WHERE V.LIVE = 1 AND NOT EXISTS (SELECT 1 FROM %1 T WHERE "
                             "T.CARD_ID = V.CARD_ID)")
                  .arg(quotedTable_))
        .ExecQuery();
    return touched;
}

// ---- Older databases -------------------------------------------------------------------------

namespace {

bool hasTable(Database *db, Transaction *tr, const QString &table)
{
    return plat::db::selectRows(db, tr, QStringLiteral("CardStore"), QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?"),
                                {table})
               .value(0)
               .value(0)
               .toLongLong() > 0;
}

} // namespace

bool versionsPrepared(Database *db, Transaction *tr)
{
    return plat::db::selectRows(db, tr, QStringLiteral("CardStore"), QStringLiteral("SELECT COUNT(*) FROM REPLICA WHERE PREPARED = 1"))
               .value(0)
               .value(0)
               .toLongLong() > 0;
}

Legacy legacyOf(Database *db, Transaction *tr, const QStringList &owedCodes)
{
    Legacy l;
    for (const QString &c : owedCodes)
        l.owed.insert(c.trimmed());
    const QString owner = QStringLiteral("CardStore");
    if (!hasTable(db, tr, QStringLiteral("SHARED_BASES")))
        return l;
    const QVariant last =
        plat::db::selectRows(db, tr, owner, QStringLiteral("SELECT FIRST 1 IDENTITY FROM SHARED_BASES WHERE LAST_MET = 1")).value(0).value(0);
    if (!last.isValid())
        return l;
    if (hasTable(db, tr, QStringLiteral("SHARED_OWED")))
        for (const QVariantList &r :
             plat::db::selectRows(db, tr, owner, QStringLiteral("SELECT CODE FROM SHARED_OWED WHERE IDENTITY = ?"), {last}))
            l.owed.insert(r.value(0).toString().trimmed());
    if (!hasTable(db, tr, QStringLiteral("SHARED_AGREED")) || !hasTable(db, tr, QStringLiteral("AGREED_BASES")))
        return l;
    Cursor c(db, tr, owner);
    c.open(QStringLiteral("SELECT A.CODE, A.DIGEST, A.DELETED FROM SHARED_AGREED A JOIN AGREED_BASES B ON B.BASE_NO = A.BASE_NO "
                          "WHERE B.IDENTITY = ?"),
           {last});
    while (c.next()) {
        l.agreed.insert(c.text(0).trimmed(), c.value(2).toInt() != 0 || c.isNull(1) ? QByteArray() : c.bytes(1).toByteArray());
        l.anyAgreed = true;
    }
    return l;
}

Digest legacyDigest(const Cursor &c, int first, int count)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (int i = first; i < first + count && i < c.columnCount(); ++i) {
        if (c.isNull(i)) {
            addPiece(h, 'N', {});
            continue;
        }
        switch (c.fieldType(i)) {
        case plat::db::FieldType::Blob:
        case plat::db::FieldType::TextBlob:
            addPiece(h, 'B', c.value(i).toByteArray());
            break;
        case plat::db::FieldType::String:
            if (!c.typeKey(i).endsWith(':'))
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
    return digest16(h);
}

void prepareVersions(Database *db, Transaction *tr, bool working, const QString &table, const Columns &columns,
                     const Legacy &legacy, int part, const std::function<void(qint64, qint64)> &progress)
{
    const QString owner = QStringLiteral("CardStore");
    if (versionsPrepared(db, tr))
        return;
    DbStore store(db, tr, working, table, columns, owner);
    cards::ReplicaState replica = store.replica();
    store.setReplica(replica.id, replica.counter);
    const bool stamps = hasTable(db, tr, QStringLiteral("CARD_STAMPS"));
    const QString quotedTable = quoted(table);
    const QStringList valueNames = columns.valueNames();
    QStringList cols;
    for (const QString &n : valueNames)
        cols << u'T' + QStringLiteral(".") + quoted(n);
    const QString names = cols.join(QLatin1String(", "));
    const auto column = [&valueNames](const char *name) { return int(valueNames.indexOf(QLatin1String(name))); };
    // The values a card's id is made of, when the previous version kept none.
    const int idColumns[] = {column("DATECREATE"), column("NAME"), column("SURNAME"), column("BIRTHDAY")};
    const int dateCreate = idColumns[0];
    // A card's stamp from the day it was made: that day's local midnight. Each conversion of a
    // local time has the C library look at the time zone file again, and a practice makes its
    // cards on a few thousand days: each day is converted once.
    QHash<qint64, qint64> midnights;
    const auto createdStamp = [&midnights](const QDate &day) {
        auto it = midnights.constFind(day.toJulianDay());
        if (it == midnights.cend())
            it = midnights.insert(day.toJulianDay(), cards::clampStamp(QDateTime(day, QTime(0, 0)).toMSecsSinceEpoch()));
        return *it;
    };
    const qint64 total =
        plat::db::selectRows(db, tr, owner, QStringLiteral("SELECT COUNT(*) FROM %1").arg(quotedTable)).value(0).value(0).toLongLong();

    plat::db::Query insert;
    insert.setObjectName(owner);
    insert.setDatabase(db);
    insert.setTransaction(tr);
    // A row that holds no card (one of an older version) stays as it is: it is its card's by its
    // code (the record keeps the transaction that wrote it as a negative number).
    insert.setSql(QStringLiteral("INSERT INTO CARD_VERSIONS (CARD_ID, CODE, LIVE, VERSION, DIGEST, PERSON, DIRTY, VERSION_MORE, "
                                 "ROW_TRANS) VALUES (?, ?, ?, ?, ?, ?, 0, ?, %1)")
                      .arg(rowTransOf(quotedTable)));
    insert.setCountsRows(false);
    // The ids in use, and the codes of the cards that have their record already (a preparation
    // that was stopped after some parts): those cards are passed over below.
    QSet<QByteArray> ids;
    QSet<QString> recorded;
    std::map<Id, quint64> counted; // replicas' counters the records made before hold (learnt below)
    {
        Cursor c(db, tr, owner);
        c.open(QStringLiteral("SELECT CARD_ID, LIVE, CODE, COALESCE(VERSION_MORE, VERSION) FROM CARD_VERSIONS"));
        while (c.next()) {
            ids.insert(c.bytes(0).toByteArray());
            if (c.value(1).toInt() == 1)
                recorded.insert(c.text(2));
            if (const auto v = c.isNull(3) ? std::nullopt : cards::decode(c.value(3).toByteArray()))
                for (const auto &e : v->vector.entries())
                    if (e.counter > 1)
                        counted[e.replica] = std::max(counted[e.replica], e.counter);
        }
    }
    const auto version = [&](const QString &code, qint64 stamp, bool deleted, const Digest &digest, bool changedHere) {
        cards::Sibling s;
        s.stamp = stamp;
        s.deleted = deleted;
        s.code = code;
        s.digest = deleted ? Digest{} : digest;
        cards::Version v;
        if (changedHere) {
            s.dot = cards::freshDot();
            v.vector.set(s.dot.replica, s.dot.counter);
        }
        v.siblings.push_back(s);
        return v;
    };

    // Every card without a record, in parts. The rows are read in batches; while the next
    // batch is read, a thread of its own works out the digests, persons and ids of the one
    // before (plain computing, no database), and the records are then written in the rows'
    // order: the same records, counters and parts as one row at a time.
    Cursor c(db, tr, owner);
    c.open(QStringLiteral("SELECT TRIM(TRAILING FROM T.CODE_CLIENT), %2, T.CARD_ID%3 FROM %1 T%4")
               .arg(quotedTable, names, stamps ? QStringLiteral(", S.STAMP, S.CARD_ID") : QString(),
                    stamps ? QStringLiteral(" LEFT JOIN CARD_STAMPS S ON S.CODE = TRIM(T.CODE_CLIENT)") : QString()));
    const int valueCount = int(valueNames.size());
    qint64 done = plat::db::selectRows(db, tr, owner, QStringLiteral("SELECT COUNT(*) FROM CARD_VERSIONS WHERE LIVE = 1")).value(0).value(0).toLongLong();
    struct Row {
        QString code;
        Values values;
        qint64 stamp = 0;
        QByteArray rowId;         // the card the row holds already (written since the upgrade)
        QByteArray keptId;        // the id the previous version kept, if any
        bool changedHere = false; // since this desk last agreed with its shared database, or owed
        Digest digest, person;
        QByteArray valuesId;      // the id made of the card's values, when no kept id
    };
    // The values a card's id is made of, when the previous version kept none.
    const auto idOfValues = [&idColumns](const Row &r) {
        QStringList parts;
        for (const int at : idColumns) {
            const QVariant x = at >= 0 ? r.values.value(at) : QVariant();
            parts << (x.typeId() == QMetaType::QDate ? x.toDate().toString(Qt::ISODate) : x.toString());
        }
        return cards::idFromValues(r.code, parts).bytes();
    };
    const auto compute = [&columns, &idOfValues](std::vector<Row> *rows) {
        for (Row &r : *rows) {
            r.digest = columns.digestOf(r.values);
            r.person = columns.personOf(r.values);
            if (r.keptId.size() != 16 && r.rowId.size() != 16)
                r.valuesId = idOfValues(r);
        }
    };
    const size_t batchSize = size_t(std::clamp(part, 1, kPreparedBatch));
    const auto readBatch = [&](std::vector<Row> *rows) {
        rows->clear();
        while (rows->size() < batchSize && c.next()) {
            const QString code = c.text(0);
            if (recorded.contains(code))
                continue;
            Row &r = rows->emplace_back();
            r.code = code;
            r.values.reserve(valueCount);
            for (int i = 1; i <= valueCount; ++i)
                r.values << (c.isNull(i) ? QVariant() : c.value(i));
            if (!c.isNull(valueCount + 1))
                r.rowId = c.bytes(valueCount + 1).toByteArray();
            bool countable = true;
            if (stamps && !c.isNull(valueCount + 2))
                r.stamp = fromLegacyStamp(c.value(valueCount + 2).toLongLong(), &countable);
            else if (dateCreate >= 0 && r.values.value(dateCreate).toDate().isValid())
                r.stamp = createdStamp(r.values.value(dateCreate).toDate());
            if (!countable)
                WriteLog(QStringLiteral("SYNCHR. The stamp of %1's last change cannot be counted on: it is taken as unknown").arg(r.code));
            if (stamps && !c.isNull(valueCount + 3))
                r.keptId = c.bytes(valueCount + 3).toByteArray();
            if (working) {
                if (legacy.owed.contains(r.code)) {
                    r.changedHere = true;
                } else if (legacy.anyAgreed) {
                    const auto agreed = legacy.agreed.constFind(r.code);
                    r.changedHere = agreed == legacy.agreed.cend() || agreed->isEmpty() ||
                                    Digest::fromBytes(*agreed) != legacyDigest(c, 1, valueCount);
                }
            }
        }
        return !rows->empty();
    };
    int inPart = 0;
    std::vector<Row> batch, next;
    bool more = readBatch(&batch);
    while (more) {
        {
            // The computing thread is waited for however this block is left.
            auto computed = std::async(std::launch::async, compute, &batch);
            more = readBatch(&next);
            computed.get();
        }
        for (Row &r : batch) {
            QByteArray id = r.rowId.size() == 16 && !ids.contains(r.rowId) ? r.rowId : r.keptId;
            if (id.size() != 16 || ids.contains(id)) {
                id = r.valuesId.isEmpty() ? idOfValues(r) : r.valuesId;
                if (ids.contains(id))
                    id = Id::random().bytes();
            }
            ids.insert(id);
            auto [stored, overflow] = storedVersion(version(r.code, r.stamp, false, r.digest, r.changedHere));
            insert.ExecQuery({id, r.code, 1, std::move(stored), r.digest.bytes(), bytesOrNull(r.person), std::move(overflow), id, r.code});
            ++done;
            if (++inPart >= part) {
                inPart = 0;
                store.setReplica(replica.id, replica.counter);
                tr->CommitRetaining();
                plat::checkpoint("versions part committed");
                if (progress)
                    progress(done, total);
            }
        }
        std::swap(batch, next);
    }
    // The deletions the previous version recorded, with the card's id.
    if (stamps) {
        Cursor d(db, tr, owner);
        d.open(QStringLiteral("SELECT S.CODE, S.STAMP, S.CARD_ID FROM CARD_STAMPS S WHERE S.DELETED = 1 AND S.CARD_ID IS NOT NULL"));
        std::vector<std::tuple<QString, qint64, QByteArray>> deletions;
        while (d.next())
            deletions.emplace_back(d.text(0).trimmed(), d.value(1).toLongLong(), d.bytes(2).toByteArray());
        for (const auto &[code, legacyStamp, id] : deletions) {
            if (id.size() != 16 || ids.contains(id))
                continue;
            ids.insert(id);
            bool countable = true;
            const qint64 stamp = fromLegacyStamp(legacyStamp, &countable);
            const bool changedHere = working && legacy.anyAgreed && !(legacy.agreed.contains(code) && legacy.agreed.value(code).isEmpty());
            auto [stored, overflow] = storedVersion(version(code, stamp, true, {}, changedHere));
            insert.ExecQuery({id, code, 0, std::move(stored), QVariant(), QVariant(), std::move(overflow), id, QString()});
        }
    }
    for (const auto &[id, counter] : counted)
        if (id == replica.id)
            replica.counter = std::max(replica.counter, counter);
        else if (counter > replica.peer(id).counter)
            store.setPeer(id, {counter, replica.peer(id).held});
    store.setReplica(replica.id, replica.counter);
    plat::db::execute(db, tr, owner, QStringLiteral("UPDATE REPLICA SET PREPARED = 1, LEARNT = 1"));
    tr->CommitRetaining();
    plat::checkpoint("versions prepared");
    if (progress)
        progress(total, total);
}

QStringList clientRowTables(Database *db, Transaction *tr, const QString &clientTable)
{
    QStringList out;
    const auto rows = plat::db::selectRows(
        db, tr, QStringLiteral("ClientRows"),
        QStringLiteral("SELECT TRIM(F.RDB$RELATION_NAME), TRIM(F.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS F "
                       "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = F.RDB$RELATION_NAME "
                       "WHERE F.RDB$FIELD_NAME IN ('CODE_CLIENT', 'ID_CLIENT') AND COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 "
                       "AND R.RDB$VIEW_BLR IS NULL AND F.RDB$RELATION_NAME <> ? ORDER BY 1, 2"),
        {clientTable.toUpper()});
    for (const QVariantList &r : rows)
        out << r.value(0).toString() + u'.' + r.value(1).toString();
    return out;
}

bool rowsUnder(Database *db, Transaction *tr, const QString &clientTable, const QString &code)
{
    for (const QString &tableColumn : clientRowTables(db, tr, clientTable)) {
        Cursor c(db, tr, QStringLiteral("ClientRows"));
        c.open(QStringLiteral("SELECT FIRST 1 1 FROM %1 WHERE %2 = ?")
                   .arg(quoted(tableColumn.section(u'.', 0, 0)), quoted(tableColumn.section(u'.', 1))),
               {code});
        const bool found = c.next();
        c.close();
        if (found)
            return true;
    }
    return false;
}

} // namespace cardstore
