#pragma once
// A client database in memory for the synchronisation's engine (core/CardSync.h): the rows of
// the client table by code (each holding its card), the cards' records, the rows that belong to
// a client (tests, each carrying the card it was made for), the client key generator, and what
// its writers changed since the last count, as the triggers of the real databases keep it, and
// the change journal a pull goes by (core/PullJournal.h). Writes go to a live state that
// commit() keeps and rollback() drops, as a transaction does; a write that breaks the table's
// rules (two rows under one code, a row renamed onto another) throws, as the database refuses
// it.
//
// A card's values here are its name, surname, birth date and city.

#include "core/CardSync.h"

#include <QCryptographicHash>
#include <QDate>

#include <map>
#include <set>
#include <stdexcept>

namespace simtest {

using cards::Dot;
using cards::Id;
using cards::Record;
using cards::Values;

enum Column { kName, kSurname, kBirthday, kCity, kColumns };

inline Values values(const QString &name, const QString &surname, const QDate &birthday, const QString &city)
{
    return {name, surname, birthday, city};
}

struct DbState {
    bool working = false;
    cards::ReplicaState replica;
    std::map<Id, Record> records;
    std::map<Id, bool> rowLive; // the record's card has a row (the LIVE column)
    std::map<Id, std::map<Dot, Values>> beside;
    std::set<Id> changed;
    std::map<Id, qint64> changedAt;
    std::map<Id, std::vector<Id>> writes; // the dots of the writes since the last count
    std::map<QString, Values> rows;
    std::map<QString, Id> rowCard; // the card each row holds
    struct Test {
        QString code;
        Id card; // the card it was made for (null: none known)
    };
    std::map<int, Test> tests;
    qint64 generator = 0;
    // The change journal: the code of every write of a row, whoever writes (the old code too
    // when it changed), and the codes a synchronisation names for records it wrote without
    // their row; and the marks of the last pulls that set them (a working database: its own
    // desk's, under ""; a shared one: each desk's). created: the database's creation (a copy
    // through a backup is a new database).
    struct Marks {
        QString desk;
        quint64 token = 0;
        size_t localMark = 0, sharedMark = 0;
        quint64 localCreated = 0, sharedCreated = 0;
    };
    std::vector<QString> journal;
    std::map<QString, Marks> marks;
    quint64 created = 0;
    // The shared database as the desks tell it from another (a copy is the same one), and the
    // one a working database last synchronised with.
    quint64 identity = 0, lastMet = 0;
    // The code of the row that holds card (empty: none).
    QString rowOf(const Id &card) const
    {
        for (const auto &[code, id] : rowCard)
            if (id == card && rows.contains(code))
                return code;
        return QString();
    }
    std::multimap<QString, int> testsByCode() const
    {
        std::multimap<QString, int> out;
        for (const auto &[test, t] : tests)
            out.emplace(t.code, test);
        return out;
    }
};

struct Broken : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class MemoryDb {
public:
    explicit MemoryDb(bool working, const Id &replica)
    {
        live.working = working;
        live.replica.id = replica;
        committed = live;
    }
    DbState live, committed;
    void commit() { committed = live; }
    void rollback() { live = committed; }

    // What the program's writers do (the card editor, the import): rows written outside the
    // synchronisation, counted by the next one.
    Id insert(const QString &code, const Values &v, qint64 at, const Id &id)
    {
        if (live.rows.contains(code))
            throw Broken("insert onto an existing code " + code.toStdString());
        live.rows[code] = v;
        live.rowCard[code] = id;
        live.journal.push_back(code);
        Record r;
        r.id = id;
        r.code = code;
        live.records[id] = r;
        live.rowLive[id] = true;
        mark(id, at);
        commit();
        return id;
    }
    void update(const QString &code, const Values &v, qint64 at)
    {
        live.rows.at(code) = v;
        live.journal.push_back(code);
        const Id id = liveRecordAt(code);
        live.records.at(id).code = code; // as the trigger writes them
        live.rowLive[id] = true;
        mark(id, at);
        commit();
    }
    void remove(const QString &code, qint64 at)
    {
        const Id id = liveRecordAt(code);
        live.rows.erase(code);
        live.rowCard.erase(code);
        live.journal.push_back(code);
        live.rowLive[id] = false;
        mark(id, at);
        commit();
    }
    // The card of the row under code (as the row holds it).
    Id liveRecordAt(const QString &code) const
    {
        const auto it = live.rowCard.find(code);
        if (it == live.rowCard.end() || !live.rows.contains(code))
            throw Broken("no row under " + code.toStdString());
        return it->second;
    }
    // A test measured for the client under code (the card its row holds).
    void measure(const QString &code, int test)
    {
        const auto it = live.rowCard.find(code);
        live.tests[test] = {code, it == live.rowCard.end() ? Id{} : it->second};
        commit();
    }
    // The last dot the writes of a card made (the trigger's).
    Id lastWrite(const Id &card) const { return committed.writes.at(card).back(); }

private:
    void mark(const Id &id, qint64 at)
    {
        live.changed.insert(id);
        live.changedAt[id] = at;
        live.writes[id].push_back(Id::random()); // as the table's trigger makes one per write
    }
};

class MemoryStore : public cards::Store {
public:
    explicit MemoryStore(MemoryDb &db) : db_(db), s_(db.live) {}

    bool working() const override { return s_.working; }
    cards::ReplicaState replica() override { return s_.replica; }
    void setReplica(const Id &id, quint64 counter) override
    {
        s_.replica.id = id;
        s_.replica.counter = counter;
    }
    void setPeer(const Id &replica, const cards::Peer &peer) override { s_.replica.peers[replica] = peer; }
    void setLearnt() override { s_.replica.learnt = true; }

    // A record without a version is a card not counted yet, unless it is damaged.
    void all(const std::function<void(Record &&)> &f) override
    {
        for (const auto &[id, r] : s_.records)
            if (!r.version.isEmpty() || r.damaged)
                f(withRow(r));
    }
    std::optional<Record> byId(const Id &id) override
    {
        const auto it = s_.records.find(id);
        if (it == s_.records.end() || (it->second.version.isEmpty() && !it->second.damaged))
            return std::nullopt;
        return withRow(it->second);
    }
    std::vector<Record> byCode(const QString &code) override
    {
        std::vector<Record> out;
        for (const auto &[id, r] : s_.records)
            if ((r.code == code || s_.rowOf(id) == code) && (!r.version.isEmpty() || r.damaged))
                out.push_back(withRow(r));
        return out;
    }
    std::vector<Record> byPerson(const cards::Digest &person) override
    {
        std::vector<Record> out;
        for (const auto &[id, r] : s_.records)
            if (r.person == person && !r.version.isEmpty() && !s_.rowOf(id).isEmpty())
                out.push_back(withRow(r));
        return out;
    }
    std::vector<cards::Changed> changed() override
    {
        std::vector<cards::Changed> out;
        for (const Id &id : s_.changed) {
            const Record &r = s_.records.at(id);
            cards::Changed c;
            c.id = id;
            const QString row = s_.rowOf(id);
            c.code = row.isEmpty() ? r.code : row;
            c.live = !row.isEmpty();
            c.changedAt = s_.changedAt.at(id);
            if (const auto w = s_.writes.find(id); w != s_.writes.end())
                c.writes = w->second;
            if (!r.version.isEmpty() || r.damaged)
                c.record = r;
            out.push_back(c);
        }
        return out;
    }
    Values values(const Record &r, const cards::Sibling &s) override
    {
        const Record &stored = s_.records.at(r.id);
        const cards::Sibling *shown = stored.version.shown();
        if (const QString row = s_.rowOf(r.id); shown && *shown == s && !s.deleted && !row.isEmpty())
            return s_.rows.at(row);
        const auto it = s_.beside.find(r.id);
        if (it == s_.beside.end() || !it->second.contains(s.dot))
            return {};
        return it->second.at(s.dot);
    }
    Values rowValues(const QString &code) override
    {
        const auto it = s_.rows.find(code);
        return it == s_.rows.end() ? Values{} : it->second;
    }
    bool hasRow(const QString &code) override { return s_.rows.contains(code); }

    cards::Digest digestOf(const Values &v) override { return digest(QStringLiteral("values"), v); }
    cards::Digest personOf(const Values &v) override
    {
        return cards::personDigest(v.value(kName).toString(), v.value(kSurname).toString(), v.value(kBirthday).toDate());
    }
    QString refusal(const Values &v) override
    {
        if (v.value(kName).toString().trimmed().isEmpty())
            return QStringLiteral("no name");
        const QDate b = v.value(kBirthday).toDate();
        if (!b.isValid() || b.year() < 1850)
            return QStringLiteral("no plausible birth date");
        return QString();
    }
    QString describe(const Values &v) override
    {
        return QStringLiteral("NAME=%1, SURNAME=%2, BIRTHDAY=%3, CITY=%4")
            .arg(v.value(kName).toString(), v.value(kSurname).toString(), v.value(kBirthday).toDate().toString(Qt::ISODate),
                 v.value(kCity).toString());
    }
    QString whoOf(const Values &v) override { return v.value(kName).toString() + u' ' + v.value(kSurname).toString(); }

    void removeRow(const QString &code) override
    {
        if (!s_.rows.erase(code))
            throw Broken("no row to remove under " + code.toStdString());
        s_.rowCard.erase(code);
        s_.journal.push_back(code);
    }
    void putRow(const QString &code, const Id &card, const Values &v, bool exists) override
    {
        if (s_.rows.contains(code) != exists)
            throw Broken((exists ? "no row to update under " : "a row already under ") + code.toStdString());
        if (v.size() != kColumns)
            throw Broken("a row without its values under " + code.toStdString());
        s_.rows[code] = v;
        s_.rowCard[code] = card;
        s_.journal.push_back(code);
    }
    void renameRow(const QString &from, const QString &to) override
    {
        if (!s_.rows.contains(from) || s_.rows.contains(to))
            throw Broken("a row renamed from " + from.toStdString() + " onto " + to.toStdString());
        s_.rows[to] = s_.rows.at(from);
        s_.rows.erase(from);
        if (const auto it = s_.rowCard.find(from); it != s_.rowCard.end()) {
            s_.rowCard[to] = it->second;
            s_.rowCard.erase(from);
        }
        s_.journal.push_back(from);
        s_.journal.push_back(to);
    }
    void writeRecord(const Record &r, const std::map<Dot, Values> &values) override
    {
        if (r.version.isEmpty())
            throw Broken("an empty version written");
        Record kept = r;
        kept.rowMissing = false;
        s_.records[r.id] = kept;
        s_.rowLive[r.id] = r.live();
        s_.beside[r.id] = values;
        s_.changed.erase(r.id);
        s_.writes.erase(r.id);
    }
    void dropRecord(const Id &id) override
    {
        s_.records.erase(id);
        s_.rowLive.erase(id);
        s_.beside.erase(id);
        s_.changed.erase(id);
        s_.writes.erase(id);
    }
    void clearChanged(const Id &id) override
    {
        s_.changed.erase(id);
        s_.writes.erase(id);
    }
    void journal(const QString &code) override { s_.journal.push_back(code); }

    std::vector<Id> cardsOfRowsUnder(const QString &code) override
    {
        std::set<Id> out;
        for (const auto &[test, t] : s_.tests)
            if (t.code == code && !t.card.isNull())
                out.insert(t.card);
        return {out.begin(), out.end()};
    }
    void placeRows(const Id &card, const QString &code) override
    {
        for (auto &[test, t] : s_.tests)
            if (t.card == card)
                t.code = code;
    }

    std::vector<qint64> codeNumbers() override
    {
        std::vector<qint64> out;
        for (const auto &[code, v] : s_.rows)
            out.push_back(cards::codeNumber(code));
        for (const auto &[id, r] : s_.records)
            out.push_back(cards::codeNumber(r.code));
        for (const auto &[test, t] : s_.tests)
            out.push_back(cards::codeNumber(t.code));
        std::erase_if(out, [](qint64 n) { return n < 0; });
        return out;
    }
    qint64 generator() override { return s_.working ? s_.generator : -1; }
    void moveGeneratorTo(qint64 number) override { s_.generator = std::max(s_.generator, number); }
    int codeWidth() override { return 10; }

private:
    Record withRow(const Record &r) const
    {
        Record out = r;
        const QString row = s_.rowOf(r.id);
        out.hasRow = !row.isEmpty();
        if (out.hasRow)
            out.code = row;
        out.rowMissing = !r.damaged && !r.version.isEmpty() && !r.version.deleted() && !out.hasRow;
        return out;
    }
    static cards::Digest digest(const QString &kind, const Values &v)
    {
        QByteArray bytes = kind.toUtf8();
        for (const QVariant &x : v)
            bytes += '\x1f' + (x.typeId() == QMetaType::QDate ? x.toDate().toString(Qt::ISODate) : x.toString()).toUtf8();
        const QByteArray h = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
        return cards::Digest::fromBytes(h.left(16));
    }

    MemoryDb &db_;
    DbState &s_;
};

} // namespace simtest
