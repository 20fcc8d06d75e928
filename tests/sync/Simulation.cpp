#include "tests/sync/Simulation.h"

#include <QDate>
#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace simtest {

QString Event::text() const
{
    static const char *const names[] = {"accept",        "same person",  "edit",         "delete",        "measure",
                                        "start",         "desk away",    "desk back",    "share away",    "share back",
                                        "backup",        "restore",      "new shared",   "clock off",     "clock back",
                                        "correct",       "edit together", "working copy", "working back",  "new desk",
                                        "other program", "repair",       "damage",       "mend",          "import",
                                        "together",      "move desk"};
    static_assert(sizeof names / sizeof names[0] == Kinds);
    return QStringLiteral("%1 desk %2 (%3, %4)").arg(QLatin1String(names[kind])).arg(desk).arg(a).arg(b);
}

QString Scenario::text() const
{
    QStringList lines{QStringLiteral("seed %1, %2 desks:").arg(seed).arg(desks)};
    for (const Event &e : events)
        lines << QStringLiteral("  ") + e.text();
    return lines.join(u'\n');
}

Scenario scenarioOf(std::uint64_t seed, int most, bool databases)
{
    std::mt19937_64 rng(seed);
    const auto pick = [&rng](int n) { return int(rng() % std::uint64_t(n)); };
    Scenario s;
    s.seed = seed;
    s.desks = 2 + pick(3);
    // How often each kind comes.
    int weights[Event::Kinds] = {14, 4, 9, 5, 8, 12, 2, 2, 2, 2, 2, 2, 1, 2, 2, 7, 3, 2, 2, 1, 4, 2, 3, 2, 1, 4, 1};
    if (databases) {
        weights[Event::Repair] = 3;
        weights[Event::Import] = 5;
    }
    int total = 0;
    for (int w : weights)
        total += w;
    const int count = most / 3 + pick(most - most / 3 + 1);
    for (int i = 0; i < count; ++i) {
        int r = pick(total);
        int kind = 0;
        while (r >= weights[kind])
            r -= weights[kind++];
        Event e;
        e.kind = Event::Kind(kind);
        e.desk = pick(5);
        e.a = pick(1000);
        e.b = pick(1000);
        s.events.push_back(e);
    }
    return s;
}

QString sameFailure(const QString &failure, const QString &like)
{
    const auto kind = [](QString text) {
        text.remove(QRegularExpression(QStringLiteral("^after event \\d+: ")));
        text.replace(QRegularExpression(QStringLiteral("\\b[0-9a-f]{8}\\b|\\d+")), QStringLiteral("#"));
        return text.left(40);
    };
    return !failure.isEmpty() && kind(failure) == kind(like) ? failure : QString();
}

Scenario shortest(const Scenario &failing, const Run &run)
{
    Scenario best = failing;
    // Runs of events left out, halving; then one at a time until nothing more goes.
    for (size_t chunk = std::max<size_t>(1, best.events.size() / 2); chunk >= 1; chunk /= 2) {
        for (bool shrunk = true; shrunk;) {
            shrunk = false;
            for (size_t at = 0; at + chunk <= best.events.size();) {
                Scenario trial = best;
                trial.events.erase(trial.events.begin() + qsizetype(at), trial.events.begin() + qsizetype(at + chunk));
                if (!run(trial).isEmpty()) {
                    best = trial;
                    shrunk = true;
                } else {
                    at += chunk;
                }
            }
        }
        if (chunk == 1)
            break;
    }
    return best;
}

} // namespace simtest

// ---- The world and its oracle ------------------------------------------------------------------

namespace simtest {

namespace {

using cards::Id;
using cards::Record;
using cards::Values;

constexpr qint64 kEpoch = 1765000000000LL;
constexpr int kMostDesks = 5;
constexpr int kMostShared = 3;
constexpr int kCodeWidth = 10;
const QString kEndCode = QStringLiteral("Q799999999");

struct Person {
    const char *name;
    const char *surname;
    QDate birthday;
};

const Person kPersons[] = {
    {"Ann", "Berg", QDate(1980, 5, 17)},  {"Bob", "Cole", QDate(1975, 1, 2)},  {"Cleo", "Dahl", QDate(1990, 12, 31)},
    {"Dora", "Eck", QDate(1965, 7, 7)},   {"Erik", "Falk", QDate(2001, 3, 3)}, {"Zoe", "Gray", QDate(1999, 9, 9)},
};
constexpr int kPersonCount = int(sizeof kPersons / sizeof kPersons[0]);
const char *const kCities[] = {"Oslo", "Riga", "Kiel", "Bonn", "Graz"};

Values valuesOf(int person, int city)
{
    const Person &p = kPersons[person % kPersonCount];
    return {QString::fromLatin1(p.name), QString::fromLatin1(p.surname), p.birthday, QString::fromLatin1(kCities[city % 5])};
}

// Who a card's values name: its name, surname and birth date, without surrounding blanks and
// letter case; empty when one of them is blank (such a card is nobody else).
QString personOf(const Values &v)
{
    const QString name = v.value(0).toString().trimmed().toCaseFolded();
    const QString surname = v.value(1).toString().trimmed().toCaseFolded();
    const QDate born = v.value(2).toDate();
    if (name.isEmpty() || surname.isEmpty() || !born.isValid())
        return QString();
    return name + QChar(0x1f) + surname + QChar(0x1f) + QString::number(born.toJulianDay());
}

bool sameValues(const Values &a, const Values &b)
{
    return a.size() >= 4 && b.size() >= 4 && a[0].toString() == b[0].toString() && a[1].toString() == b[1].toString() &&
           a[2].toDate() == b[2].toDate() && a[3].toString() == b[3].toString();
}

QString describe(const Values &v)
{
    return QStringLiteral("%1 %2 %3 %4").arg(v.value(0).toString(), v.value(1).toString(), v.value(2).toDate().toString(Qt::ISODate),
                                              v.value(3).toString());
}

QString shortId(const Id &id)
{
    return id.hex().left(8);
}

// Ids as their bytes compare, big-endian.
bool idBelow(const Id &a, const Id &b)
{
    return a.bytes() < b.bytes();
}

// The number of a code "Q7<digits>" (-1: another kind of code).
qint64 numberOf(const QString &code)
{
    if (code.size() < 3 || !code.startsWith(QLatin1String("Q7")))
        return -1;
    bool ok = false;
    const qint64 n = code.mid(2).toLongLong(&ok);
    return ok && code.mid(2).front().isDigit() ? n : -1;
}

// One change of a card as the world made it.
struct Ev {
    enum Kind { Change, Delete } kind = Change;
    // (Remade: the card as its row stood when its record went, the origin a pull takes it in as.)
    enum Origin { Practitioner, OtherProgram, Import, Repair, Merged, Takes, Renamed, Undone, Remade } origin = Practitioner;
    Id card;
    Values values; // a change
    QString code;
    Id into;       // a card gone into another: that card
    std::set<int> past;
    qint64 at = 0;    // the writer's clock
    qint64 stamp = 0; // as the rules give it
    Id dot;
    int source = -1;  // a version the synchronisation made: the change whose values it carries
    int db = -1;      // where it was made
    int made = 0;     // how many log lines there were when it was made
    QString person;   // who its values name (personOf)
    bool byWriter() const { return origin <= Repair; }
};

// A write not counted yet: the card as it was counted (none: a new card) and the writes since.
struct Pending {
    bool hasBase = false;
    bool baseLive = false;
    Values baseValues;
    QString baseCode;
    std::vector<int> events;
};

// What the oracle knows of one database.
struct DbModel {
    bool working = false;
    std::map<Id, std::set<int>> known; // card -> the events it has seen
    std::map<Id, Pending> pending;
    std::map<Id, Damage> damaged;      // records that cannot be counted on
    bool personDamaged = false;
    std::map<Id, Damage> columns;      // records with one column damaged (ofColumn): not held back
    // Whether stored persons narrow the search wrongly (every one, or a record's).
    bool personsWrong() const
    {
        return personDamaged ||
               std::any_of(columns.begin(), columns.end(), [](const auto &c) { return c.second == Damage::OnePerson; });
    }
    int pulledWith = -1;               // working: the shared database of its last pull that committed
    std::map<FollowingRow, Id> following; // working: a row that follows a client -> the card it was measured for (null: none)
    std::set<QString> quietRows;       // rows added with the triggers off, not taken in yet
    // Records gone with their rows kept (Damage::Gone): the row's code and what the database had
    // seen of the card, while no record is there (no writer takes the row up meanwhile, as a row
    // added with the triggers off).
    std::map<Id, std::pair<QString, std::set<int>>> gone;
    std::set<Id> waiting;              // working: cards refused by a synchronisation since the last pull that ended
    bool synced = false;               // it took part in a synchronisation (its cards have records)
};

struct Desk {
    int db = -1;
    int share = 0; // index into the shared databases
    bool away = false;
    bool shareAway = false;
    qint64 clock = 0;
};

struct Snapshot {
    int copy = -1;
    int of = -1;
    int sharedCopy = -1; // a computer's backup: the shared database of the same moment
    int sharedOf = -1;
};

struct Side {
    std::map<Id, Record> records;
    std::map<QString, Values> rows;
    std::map<QString, Id> rowCard; // live records by code
};

class World {
public:
    World(const Scenario &s, Driver &d) : s_(s), d_(d) {}

    QString run()
    {
        shares_.push_back(d_.newShared());
        model(shares_.back());
        for (int i = 0; i < s_.desks; ++i)
            addDesk(d_.newWorking(), 0);
        for (size_t i = 0; i < s_.events.size() && failure_.isEmpty(); ++i) {
            step_ = int(i);
            const Event &e = s_.events[i];
            time_ += 1000 + qint64((e.a * 7919 + e.b) % 600) * 1000;
            if (d_.noting())
                d_.note(QStringLiteral("== %1: %2").arg(i).arg(e.text()));
            play(e);
        }
        if (failure_.isEmpty()) {
            step_ = int(s_.events.size());
            settleDown();
        }
        if (failure_.isEmpty())
            checkEnd();
        return failure_;
    }

private:
    // ---- The world ------------------------------------------------------------------------

    DbModel &model(int db)
    {
        if (db >= int(dbs_.size()))
            dbs_.resize(size_t(db) + 1);
        return dbs_[size_t(db)];
    }
    void addDesk(int db, int share)
    {
        model(db).working = true;
        Desk d;
        d.db = db;
        d.share = share;
        desks_.push_back(d);
    }
    qint64 nowAt(int desk) const { return kEpoch + time_ + desks_[size_t(desk)].clock; }
    int view(int desk) const
    {
        const Desk &d = desks_[size_t(desk)];
        if (d.away || d.shareAway)
            return -1;
        return shares_[size_t(d.share)];
    }
    void fail(const QString &what)
    {
        if (failure_.isEmpty())
            failure_ = QStringLiteral("after event %1: %2").arg(step_).arg(what);
    }

    // The codes of a database's rows a writer may take up: rows of cards counted or made here,
    // not damaged (unless allowed), not added with the triggers off.
    QStringList writable(int db, bool damagedToo = false)
    {
        QStringList out;
        const DbModel &m = model(db);
        for (const auto &[code, v] : d_.rows(db)) {
            if (m.quietRows.contains(code))
                continue;
            const Id card = d_.idAt(db, code);
            if (card.isNull() || (!damagedToo && m.damaged.contains(card)))
                continue;
            const auto k = m.known.find(card);
            if (k == m.known.end() || k->second.empty())
                continue;
            out << code;
        }
        return out;
    }

    // The card a practitioner writes: now and then one whose record another database holds
    // damaged, so that a synchronisation meets the damage.
    QString pickCode(int W, const QStringList &codes, const Event &e)
    {
        if (e.b % 3 == 0) {
            std::set<Id> cards;
            for (const auto &[db, card, how] : damages())
                if (db != W && !card.isNull())
                    cards.insert(card);
            QStringList damagedElsewhere;
            for (const QString &code : codes)
                if (cards.contains(d_.idAt(W, code)))
                    damagedElsewhere << code;
            if (!damagedElsewhere.isEmpty())
                return damagedElsewhere[e.a % damagedElsewhere.size()];
        }
        return codes[e.a % codes.size()];
    }

    void play(const Event &e)
    {
        const int desk = e.desk % int(desks_.size());
        const int W = desks_[size_t(desk)].db;
        switch (e.kind) {
        case Event::Accept:
            accept(desk, valuesOf(e.a, e.b), e);
            break;
        case Event::SamePerson: {
            const int other = e.b % int(desks_.size());
            accept(desk, valuesOf(e.a, e.b), e);
            if (failure_.isEmpty())
                accept(other, valuesOf(e.a, e.b + 1), {e.kind, e.desk, e.b, e.a});
            break;
        }
        case Event::Edit:
        case Event::Correct: {
            const QStringList codes = writable(W);
            if (codes.isEmpty())
                return;
            const QString code = pickCode(W, codes, e);
            const Values v = e.kind == Event::Edit ? withCity(d_.rows(W).at(code), e.b) : corrected(d_.rows(W).at(code), e.b);
            change(W, code, v, nowAt(desk), Ev::Practitioner);
            push(desk, code, e);
            break;
        }
        case Event::Delete: {
            const QStringList codes = writable(W);
            if (codes.isEmpty())
                return;
            const QString code = pickCode(W, codes, e);
            removal(W, code, nowAt(desk), Ev::Practitioner);
            push(desk, code, e);
            break;
        }
        case Event::Measure: {
            const QStringList codes = writable(W, true);
            if (codes.isEmpty())
                return;
            const QString code = codes[e.a % codes.size()];
            const int test = nextTest_++;
            // The test, and now and then what is written with it.
            const QStringList all = d_.followingTables();
            QStringList tables;
            for (int i = 0; i < int(all.size()); ++i)
                if (i == 0 || (e.b >> (i - 1)) % 2)
                    tables << all[i];
            const Id card = d_.idAt(W, code);
            for (const QString &table : tables)
                model(W).following[{table, test}] = card;
            d_.measure(W, code, test, tables);
            break;
        }
        case Event::Start:
            sync(desk, QString(), kill(e));
            break;
        case Event::DeskAway:
        case Event::DeskBack:
            desks_[size_t(desk)].away = e.kind == Event::DeskAway;
            break;
        case Event::ShareAway:
        case Event::ShareBack:
            for (int d = 0; d < int(desks_.size()); ++d)
                if (d == desk || e.a % 3 == 0)
                    desks_[size_t(d)].shareAway = e.kind == Event::ShareAway;
            break;
        case Event::Backup: {
            const int S = shares_[size_t(desks_[size_t(desk)].share)];
            sharedCopies_.push_back({copy(S, e.b % 2), S, -1, -1});
            break;
        }
        case Event::Restore:
            if (sharedCopies_.empty())
                return;
            {
                const Snapshot &c = sharedCopies_[size_t(e.a) % sharedCopies_.size()];
                putBack(c.of, c.copy);
            }
            break;
        case Event::NewShared:
            if (int(shares_.size()) >= kMostShared)
                return;
            shares_.push_back(d_.newShared());
            model(shares_.back());
            desks_[size_t(desk)].share = int(shares_.size()) - 1;
            desks_[size_t(desk)].shareAway = false;
            break;
        case Event::MoveDesk:
            desks_[size_t(desk)].share = e.b % int(shares_.size());
            break;
        case Event::ClockOff: {
            const qint64 by = (e.a % 2 ? 86400000LL : 3600000LL) * (e.b % 2 ? -1 : 1);
            desks_[size_t(desk)].clock = by;
            break;
        }
        case Event::ClockBack:
            desks_[size_t(desk)].clock = 0;
            break;
        case Event::EditTogether:
            editTogether(desk, e);
            break;
        case Event::WorkingCopy: {
            // Now and then through gbak (a backup restored: every row in another place).
            Snapshot c{copy(W, e.a % 2 == 1), W, -1, -1};
            if (e.b % 2) {
                c.sharedOf = shares_[size_t(desks_[size_t(desk)].share)];
                c.sharedCopy = copy(c.sharedOf, false);
            }
            workingCopies_.push_back(c);
            break;
        }
        case Event::WorkingBack: {
            std::vector<Snapshot> mine;
            for (const Snapshot &c : workingCopies_)
                if (c.of == W)
                    mine.push_back(c);
            if (mine.empty())
                return;
            const Snapshot &c = mine[size_t(e.a) % mine.size()];
            putBack(c.of, c.copy);
            if (c.sharedCopy >= 0)
                putBack(c.sharedOf, c.sharedCopy);
            break;
        }
        case Event::NewDesk: {
            if (int(desks_.size()) >= kMostDesks)
                return;
            const int c = copy(W, e.a % 2 == 1);
            const int db = d_.workingFrom(c);
            take(db, c);
            addDesk(db, desks_[size_t(desk)].share);
            break;
        }
        case Event::OtherProgram:
            otherProgram(desk, e);
            break;
        case Event::Repair:
            repair(desk, e);
            break;
        case Event::Damage:
            damage(desk, e);
            break;
        case Event::Mend: {
            const auto all = damages();
            if (all.empty())
                return;
            const auto &[db, card, how] = all[size_t(e.a) % all.size()];
            mend(db, card, how);
            break;
        }
        case Event::Import:
            importAt(desk, e);
            break;
        case Event::Together:
            together(desk, e);
            break;
        case Event::Kinds:
            break;
        }
    }

    // A synchronisation now and then killed at a commit, or failing at a write.
    static int kill(const Event &e)
    {
        const int dice = (e.a * 31 + e.b) % 9;
        return dice == 0 ? e.b % 6 : dice == 1 && e.a % 2 ? kFailAtWrite + (e.b / 7) % 40 : -1;
    }

    static Values withCity(Values v, int city)
    {
        v[3] = QString::fromLatin1(kCities[city % 5]);
        return v;
    }

    // A name, surname or birth date corrected to another person's, as it is or in capitals or
    // with blanks around (still that person).
    static Values corrected(Values v, int how)
    {
        const int field = how % 3;
        const Person &p = kPersons[(how / 3) % kPersonCount];
        const int variant = (how / 3 / kPersonCount) % 3;
        if (field == 2) {
            v[2] = p.birthday;
            return v;
        }
        QString text = QString::fromLatin1(field == 0 ? p.name : p.surname);
        if (variant == 1)
            text = text.toUpper();
        else if (variant == 2)
            text = u' ' + text + u' ';
        v[field] = text;
        return v;
    }

    // A database takes what the oracle knows of another (a copy, a copy put back).
    void take(int db, int from)
    {
        model(std::max(db, from));
        dbs_[size_t(db)] = dbs_[size_t(from)];
    }
    int copy(int db, bool gbak)
    {
        const int c = d_.copyOf(db, gbak);
        take(c, db);
        return c;
    }
    void putBack(int db, int c)
    {
        d_.putBack(db, c);
        take(db, c);
    }

    // ---- Writes ---------------------------------------------------------------------------

    // A write into a database: an event that has seen what the database has of the card. What
    // its writer saw is written over knowingly.
    int write(int db, Ev e)
    {
        DbModel &m = model(db);
        // The table's trigger writes the record's code, LIVE and CHANGED_AT (not its person, nor
        // the columns only the synchronisation writes).
        if (const auto c = m.columns.find(e.card); c != m.columns.end() && c->second != Damage::OnePerson && c->second <= Damage::ChangedAt)
            m.columns.erase(c);
        std::set<int> &k = m.known[e.card];
        e.past = k;
        e.db = db;
        e.stamp = e.at;
        e.made = int(logLines_.size());
        if (const int p = pickOf(k); p >= 0)
            overwritten_.insert(sourceOf(p));
        Pending &p = m.pending[e.card];
        if (p.events.empty()) {
            const int base = pickOf(k);
            p.hasBase = base >= 0;
            if (p.hasBase) {
                p.baseLive = evs_[size_t(base)].kind == Ev::Change;
                p.baseValues = evs_[size_t(base)].values;
                p.baseCode = evs_[size_t(base)].code;
            }
        }
        e.person = personOf(e.values);
        if (e.dot.isNull() || byDot_.contains(e.dot)) {
            fail(QStringLiteral("a write of %1 in database %2 has no dot of its own").arg(e.code).arg(db));
            return -1;
        }
        evs_.push_back(e);
        const int n = int(evs_.size()) - 1;
        byDot_[e.dot] = n;
        k.insert(n);
        p.events.push_back(n);
        noteEvent(n);
        // Two cards of one person that a writer keeps side by side stay two.
        if (e.kind == Ev::Change) {
            const QString person = personOf(e.values);
            for (const auto &[card, known] : m.known)
                if (card != e.card && !person.isEmpty() && live(known) && evs_[size_t(pickOf(known))].person == person)
                    legit_.insert(pairOf(card, e.card));
        }
        return n;
    }

    void accept(int desk, const Values &v, const Event &e)
    {
        const int W = desks_[size_t(desk)].db;
        const Driver::Written w = d_.accept(W, v, nowAt(desk));
        Ev ev;
        ev.card = w.card;
        ev.values = v;
        ev.code = w.code;
        ev.dot = w.dot;
        ev.at = nowAt(desk);
        write(W, ev);
        push(desk, w.code, e);
    }

    void change(int db, const QString &code, const Values &v, qint64 at, Ev::Origin origin)
    {
        Ev ev;
        ev.card = d_.idAt(db, code);
        ev.dot = d_.edit(db, code, v, at);
        ev.values = v;
        ev.code = code;
        ev.at = at;
        ev.origin = origin;
        write(db, ev);
    }

    void removal(int db, const QString &code, qint64 at, Ev::Origin origin)
    {
        Ev ev;
        ev.kind = Ev::Delete;
        ev.card = d_.idAt(db, code);
        ev.dot = d_.remove(db, code, at);
        ev.code = code;
        ev.at = at;
        ev.origin = origin;
        write(db, ev);
    }

    void push(int desk, const QString &code, const Event &e) { sync(desk, code, kill(e)); }

    // Two desks edit one card at the same moment, each pushing it afterwards.
    void editTogether(int desk, const Event &e)
    {
        if (desks_.size() < 2)
            return;
        const int other = (desk + 1 + e.b % (int(desks_.size()) - 1)) % int(desks_.size());
        const int W = desks_[size_t(desk)].db, O = desks_[size_t(other)].db;
        const QStringList codes = writable(W);
        if (codes.isEmpty())
            return;
        const QString code = codes[e.a % codes.size()];
        const Id card = d_.idAt(W, code);
        QString there;
        for (const QString &c : writable(O))
            if (d_.idAt(O, c) == card)
                there = c;
        if (there.isEmpty())
            return;
        change(W, code, withCity(d_.rows(W).at(code), e.b), nowAt(desk), Ev::Practitioner);
        change(O, there, withCity(d_.rows(O).at(there), e.b + 1), nowAt(other), Ev::Practitioner);
        push(desk, code, e);
        if (failure_.isEmpty())
            push(other, there, {e.kind, e.desk, e.b, e.a});
    }

    // Another program writes into the shared database the desk reaches (its trigger makes the
    // dots as the program's own writes do).
    void otherProgram(int desk, const Event &e)
    {
        const int S = shares_[size_t(desks_[size_t(desk)].share)];
        const qint64 at = kEpoch + time_;
        const std::map<QString, Values> rows = d_.rows(S);
        switch (e.b % 4) {
        case 0:
        case 3: {
            const QString code = e.b % 4 == 3 ? kEndCode : QStringLiteral("Q7%1").arg(1 + e.a % 25);
            if (rows.contains(code))
                return;
            const Values v = valuesOf(e.a / 25, e.b / 4);
            const Driver::Written w = d_.accept(S, v, at, code);
            Ev ev;
            ev.card = w.card;
            ev.values = v;
            ev.code = w.code;
            ev.dot = w.dot;
            ev.at = at;
            ev.origin = Ev::OtherProgram;
            write(S, ev);
            break;
        }
        case 1: {
            const QStringList codes = writable(S);
            if (codes.isEmpty())
                return;
            const QString code = codes[e.a % codes.size()];
            const Values was = rows.at(code);
            change(S, code, (e.b / 4) % 2 ? corrected(was, e.b / 8) : withCity(was, e.b / 8), at, Ev::OtherProgram);
            break;
        }
        case 2: {
            const QStringList codes = writable(S);
            if (codes.isEmpty())
                return;
            removal(S, codes[e.a % codes.size()], at, Ev::OtherProgram);
            break;
        }
        }
    }

    // Rows removed or added with the triggers off (databases only): a removed row's card is
    // no longer held there; an added row is a card of its own once the program takes it in.
    void repair(int desk, const Event &e)
    {
        if (!d_.throughDatabases())
            return;
        const int db = e.b % 2 ? desks_[size_t(desk)].db : shares_[size_t(desks_[size_t(desk)].share)];
        DbModel &m = model(db);
        if (!m.synced)
            return;
        if ((e.b / 2) % 2) {
            const QStringList codes = writable(db);
            if (codes.isEmpty())
                return;
            const QString code = codes[e.a % codes.size()];
            const Id card = d_.idAt(db, code);
            if (m.pending.contains(card) && !m.pending.at(card).events.empty())
                return;
            d_.removeRowQuietly(db, code);
            m.known.erase(card);
        } else {
            const std::map<QString, Values> rows = d_.rows(db);
            int n = ++quiet_;
            while (rows.contains(QStringLiteral("Q7%1").arg(70000000 + n)))
                n = ++quiet_;
            const QString code = QStringLiteral("Q7%1").arg(70000000 + n);
            const Values v{QStringLiteral("Rita"), QStringLiteral("Repair"), QDate(1950, 1, 1).addDays(n), QStringLiteral("Kiel")};
            d_.addRowQuietly(db, code, v);
            m.quietRows.insert(code);
        }
    }

    // Records that cannot be counted on keep their card as it is on both sides of every
    // synchronisation until they are mended.
    void damage(int desk, const Event &e)
    {
        const int db = e.b % 2 ? desks_[size_t(desk)].db : shares_[size_t(desks_[size_t(desk)].share)];
        // (The damages of one column come with the draws from 800 on, those through the
        // databases only with the draws from 900 on there: the earlier draws keep their meaning.
        // In memory every draw from 800 on keeps its meaning.)
        const Damage how = e.b < 800                              ? Damage((e.b / 2) % 4)
                           : e.b >= 900 && d_.throughDatabases() ? Damage(int(Damage::RowsCode) + ((e.b - 900) / 2) % kDatabaseColumns)
                                                                  : Damage(int(Damage::Code) + ((e.b - 800) / 2) % kEveryColumn);
        DbModel &m = model(db);
        if (how == Damage::Person) {
            if (m.personDamaged)
                return;
            d_.damage(db, Id{}, how);
            m.personDamaged = true;
            return;
        }
        // (The last two draws of SIBLINGS through the databases, 998 and 999, damage a record
        // that keeps values beside its row instead: from before a merge, of a card gone into
        // another. Unreadable, they hold the card back until mended, as a version that cannot be
        // read does.)
        const bool keptBeside = how == Damage::Siblings && e.b >= 998;
        // (And the last two draws of a record gone, 992 and 993, every record of the database
        // gone at once, the table emptied: only where each could go alone.)
        const bool everyRecord = how == Damage::Gone && e.b >= 992 && e.b <= 993;
        std::vector<Id> cards;
        const std::map<QString, Values> rows = d_.rows(db);
        for (const Record &r : d_.records(db)) {
            if (r.damaged || r.rowMissing || m.damaged.contains(r.id) || m.columns.contains(r.id) || !m.known.contains(r.id) ||
                (m.pending.contains(r.id) && !m.pending.at(r.id).events.empty()))
                continue;
            const bool withRow = r.live() && rows.contains(r.code);
            if ((how == Damage::NullVersion || how == Damage::Code || how == Damage::OnePerson || how == Damage::Gone) && !withRow)
                continue;
            // (SIBLINGS only where the record keeps no values beside its row: where the values
            // from before a merge are kept there alone, unreadable they make the synchronisation
            // take a card gone into another for another person and write it deleted by itself, or
            // give a card that took another's values other values than the later change's when
            // the merge is undone.)
            if (keptBeside ? !cards::keepsValuesBeside(r.version)
                           : how == Damage::Siblings &&
                                 !(withRow && r.version.siblings.size() == 1 && r.version.shown() && r.version.shown()->before.isNull()))
                continue;
            if ((how == Damage::CodeTwice || how == Damage::RowsCode) && !(withRow && rows.size() >= 2))
                continue;
            cards.push_back(r.id);
        }
        if (cards.empty())
            return;
        if (everyRecord) {
            if (cards.size() != d_.records(db).size() || !m.gone.empty() || !m.quietRows.empty())
                return;
            for (const Id &card : cards)
                damageOne(db, card, how, keptBeside, rows);
            return;
        }
        damageOne(db, cards[size_t(e.a) % cards.size()], how, keptBeside, rows);
    }

    void damageOne(int db, const Id &card, Damage how, bool keptBeside, const std::map<QString, Values> &rows)
    {
        DbModel &m = model(db);
        QString code;
        bool nothingToRaise = false;
        for (const Record &r : d_.records(db)) {
            if (r.id == card) {
                code = r.code;
                nothingToRaise = how == Damage::Raised && r.version.vector.entries().empty();
            }
        }
        // A version that counts no change (a row taken in as it is) has no counters: raised, it
        // stays as it was, and nothing is damaged.
        if (nothingToRaise)
            return;
        d_.damage(db, card, how);
        if (ofColumn(how) && !keptBeside)
            m.columns[card] = how;
        else
            m.damaged[card] = how;
        if (how == Damage::Gone) {
            // What the database had seen of the card went with its record: it holds the row as
            // it stands, an origin (no dot, no time) that every change of the card is written over.
            m.gone[card] = {code, m.known.at(card)};
            Ev o;
            o.card = card;
            o.origin = Ev::Remade;
            o.code = code;
            o.values = rows.at(code);
            o.person = personOf(o.values);
            o.db = db;
            o.made = int(logLines_.size());
            evs_.push_back(o);
            m.known[card] = {int(evs_.size()) - 1};
            noteEvent(int(evs_.size()) - 1);
            m.quietRows.insert(code);
        }
    }

    // A record gone that a synchronisation made again: its row is the card's again.
    void goneAfter(int db)
    {
        DbModel &m = model(db);
        for (auto it = m.gone.begin(); it != m.gone.end();) {
            const auto &[card, was] = *it;
            if (d_.holds(db, card, Damage::Gone)) {
                ++it;
                continue;
            }
            m.quietRows.erase(was.first);
            it = m.gone.erase(it);
        }
    }

    std::vector<std::tuple<int, Id, Damage>> damages()
    {
        std::vector<std::tuple<int, Id, Damage>> out;
        std::vector<int> live;
        for (const Desk &d : desks_)
            live.push_back(d.db);
        live.insert(live.end(), shares_.begin(), shares_.end());
        for (int db : live) {
            for (const auto &[card, how] : model(db).damaged)
                out.emplace_back(db, card, how);
            for (const auto &[card, how] : model(db).columns)
                out.emplace_back(db, card, how);
            if (model(db).personDamaged)
                out.emplace_back(db, Id{}, Damage::Person);
        }
        return out;
    }

    void mend(int db, const Id &card, Damage how)
    {
        // A record gone put back as it was: the database knows again what it had seen of the card.
        const bool gone = how == Damage::Gone && model(db).gone.contains(card) && d_.holds(db, card, how);
        d_.mend(db, card, how);
        if (gone && !d_.holds(db, card, how)) {
            DbModel &m = model(db);
            m.known[card] = m.gone.at(card).second;
            m.quietRows.erase(m.gone.at(card).first);
            m.gone.erase(card);
        }
        if (how == Damage::Person)
            model(db).personDamaged = false;
        else if (ofColumn(how))
            model(db).columns.erase(card);
        if (!ofColumn(how) || how == Damage::Siblings) // (SIBLINGS kept beside: held back)
            model(db).damaged.erase(card);
    }

    // A desk imports the working database of another desk (a copy of it) while it reaches no
    // shared database: a client of a person it holds joins that card with its tests, any other
    // becomes a card of its own; the desk's tests, result texts, colour and needle plans and
    // points are those of the imported database, its answers and treatments stay.
    void importAt(int desk, const Event &e)
    {
        if (!d_.throughDatabases() || desks_.size() < 2)
            return;
        const int from = (desk + 1 + e.b % (int(desks_.size()) - 1)) % int(desks_.size());
        const int W = desks_[size_t(desk)].db, E = desks_[size_t(from)].db;
        if (!model(W).quietRows.empty() || !model(E).quietRows.empty())
            return;
        // What the imported file holds.
        const std::map<QString, Values> oldClients = d_.rows(E);
        const std::multimap<QString, FollowingRow> oldRows = d_.following(E);
        const std::map<QString, Values> rowsBefore = d_.rows(W);
        std::map<QString, std::vector<Id>> heldHere; // person -> the live cards here
        for (const auto &[code, v] : rowsBefore)
            if (!model(W).quietRows.contains(code) && !personOf(v).isEmpty())
                heldHere[personOf(v)].push_back(d_.idAt(W, code));
        const qint64 at = nowAt(desk);
        const std::vector<Driver::Written> made = d_.importFrom(W, E, at);
        const std::map<QString, Values> rowsAfter = d_.rows(W);
        // Each person the desk does not hold comes in once, with the values of one of its clients.
        std::map<QString, std::vector<QString>> byPerson; // person -> old codes
        for (const auto &[code, v] : oldClients)
            byPerson[personOf(v)].push_back(code);
        std::map<QString, Id> madeFor; // person -> the card made
        for (const Driver::Written &w : made) {
            const auto row = rowsAfter.find(w.code);
            if (row == rowsAfter.end())
                return fail(QStringLiteral("the import made card %1 without a row").arg(w.code));
            const QString person = personOf(row->second);
            const auto group = byPerson.find(person);
            if (group == byPerson.end() || heldHere.contains(person) || madeFor.contains(person))
                return fail(QStringLiteral("the import made %1 (%2), which is no client of its own here").arg(w.code, describe(row->second)));
            if (std::none_of(group->second.begin(), group->second.end(), [&](const QString &c) { return sameValues(oldClients.at(c), row->second); }))
                return fail(QStringLiteral("the import made %1 with values no imported client had: %2").arg(w.code, describe(row->second)));
            // Its own code while no card here has it; else a code neither here nor imported.
            const bool own = std::find(group->second.begin(), group->second.end(), w.code) != group->second.end();
            if (rowsBefore.contains(w.code) || (!own && oldClients.contains(w.code)))
                return fail(QStringLiteral("the import gave %1 the code %2, which another client has").arg(describe(row->second), w.code));
            // (The import takes the clients in the order of their codes: of a person's clients
            // the first gives the card its code, the others join it.)
            if (!own && !rowsBefore.contains(group->second.front()))
                return fail(QStringLiteral("the import gave %1 a new code though its own is free here").arg(describe(row->second)));
            madeFor[person] = w.card;
            Ev ev;
            ev.card = w.card;
            ev.values = row->second;
            ev.code = w.code;
            ev.dot = w.dot;
            ev.at = at;
            ev.origin = Ev::Import;
            write(W, ev);
        }
        for (const auto &[person, codes] : byPerson)
            if (!person.isEmpty() && !heldHere.contains(person) && !madeFor.contains(person))
                return fail(QStringLiteral("the import lost the client %1").arg(describe(oldClients.at(codes.front()))));
        // The rows of the tables it takes: under the card their client is here; a row of no
        // client under no card. The rows of the other tables stay as they were.
        static const QStringList taken{QStringLiteral("TESTS"), QStringLiteral("TEST_RESULTS"), QStringLiteral("COLOR"),
                                       QStringLiteral("NEEDLE"), QStringLiteral("DOTS")};
        std::map<FollowingRow, Id> rows;
        for (const auto &[row, card] : model(W).following)
            if (!taken.contains(row.first))
                rows[row] = card;
        const std::multimap<QString, FollowingRow> rowsHere = d_.following(W);
        for (const auto &[oldCode, row] : oldRows) {
            if (!taken.contains(row.first))
                continue;
            const auto client = oldClients.find(oldCode);
            if (client == oldClients.end()) {
                rows[row] = Id{};
                continue;
            }
            const QString person = personOf(client->second);
            if (madeFor.contains(person)) {
                rows[row] = madeFor.at(person);
            } else if (heldHere.contains(person)) {
                // Any card of the person here (one kept twice: either).
                const std::vector<Id> &cards = heldHere.at(person);
                Id under;
                for (const auto &[code, r] : rowsHere)
                    if (r == row)
                        under = d_.idAt(W, code);
                rows[row] = std::find(cards.begin(), cards.end(), under) != cards.end() ? under : cards.front();
            }
        }
        model(W).following = rows;
        checkFollowing(W);
    }

    // Two or three desks start at the same moment: the program lets one synchronisation have
    // the shared database at a time, in an order no one chooses; one may be cut at a commit
    // and start again after the others.
    void together(int desk, const Event &e)
    {
        std::vector<int> who{desk};
        const int n = int(desks_.size());
        for (int i = 1; i < n && int(who.size()) < 2 + e.a % 2; ++i) {
            const int d = (desk + i * (1 + e.b % 2)) % n;
            if (std::find(who.begin(), who.end(), d) == who.end())
                who.push_back(d);
        }
        std::mt19937 order(unsigned(e.a * 1000 + e.b));
        std::shuffle(who.begin(), who.end(), order);
        if (d_.overlaps() && startTogether(who))
            return;
        const bool cut = (e.a / 7) % 3 == 0;
        for (size_t i = 0; i < who.size() && failure_.isEmpty(); ++i)
            sync(who[i], QString(), i == 0 && cut ? (e.b / 5) % 6 : -1);
        if (cut && failure_.isEmpty())
            sync(who[0], QString(), -1);
    }

    // Through a driver that overlaps them: the desks that reach one shared database start at
    // once (none cut), and the oracle takes their synchronisations in one by one, in the order in
    // which they held it. The shared database between two of them cannot be read: a pull that
    // ended leaves it holding what its working database holds (every card compared, in step),
    // so the next one met that, and the last one's is read. Where a record is damaged or a row
    // was added with the triggers off the two need not be alike: then one after the other, as
    // where the driver cannot overlap them.
    bool startTogether(const std::vector<int> &who)
    {
        const int S = view(who.front());
        const auto alike = [&](int db) {
            const DbModel &m = model(db);
            return m.damaged.empty() && m.columns.empty() && !m.personDamaged && m.quietRows.empty();
        };
        std::vector<int> group, others;
        for (int d : who)
            (view(d) == S ? group : others).push_back(d);
        if (S < 0 || group.size() < 2 || !alike(S))
            return false;
        for (int d : group)
            if (!alike(desks_[size_t(d)].db))
                return false;
        std::vector<Step> steps;
        std::vector<Driver::Start> starts;
        for (int d : group) {
            steps.push_back(begin(d, QString(), S));
            starts.push_back({steps.back().W, steps.back().now});
        }
        const std::vector<std::pair<size_t, Driver::Outcome>> done = d_.startTogether(starts, S);
        if (done.empty())
            return false;
        std::set<size_t> seen;
        for (const auto &[i, o] : done)
            if (i >= steps.size() || !seen.insert(i).second || !o.ended)
                fail(QStringLiteral("the desks that started together did not each end one synchronisation"));
        if (seen.size() != steps.size())
            fail(QStringLiteral("the desks that started together did not each end one synchronisation"));
        for (size_t k = 0; k < done.size() && failure_.isEmpty(); ++k) {
            Step &x = steps[done[k].first];
            if (k > 0) {
                x.before[1] = steps[done[k - 1].first].after[1];
                x.used.merge(codesHeld(S, x.before[1]));
            }
            if (k + 1 < done.size()) {
                x.after[1] = read(x.W);
                x.sharedGiven = true;
            }
            takeIn(x, done[k].second);
        }
        for (size_t i = 0; i < others.size() && failure_.isEmpty(); ++i)
            sync(others[i], QString(), -1);
        return true;
    }

    void noteEvent(int n)
    {
        if (!d_.noting())
            return;
        const Ev &e = evs_[size_t(n)];
        static const char *const origins[] = {"practitioner", "other program", "import", "repair", "merged", "takes", "renamed", "undone", "remade"};
        QStringList past;
        for (int p : e.past)
            past << QString::number(p);
        d_.note(QStringLiteral("event %1: %2 %3 of %4 %5 %6 into %7, dot %8, past {%9}")
                    .arg(n)
                    .arg(QLatin1String(origins[e.origin]), e.kind == Ev::Delete ? QStringLiteral("deletion") : QStringLiteral("change"),
                         shortId(e.card), e.code, describe(e.values), e.into.isNull() ? QStringLiteral("-") : shortId(e.into),
                         shortId(e.dot), past.join(u',')));
    }

    // ---- Views ----------------------------------------------------------------------------

    // Whether the first change wins over the second when both are the last ones of a card: a
    // change over a deletion, the later stamp, the higher dot.
    bool beats(int x, int y) const
    {
        const Ev &a = evs_[size_t(x)], &b = evs_[size_t(y)];
        if ((a.kind == Ev::Delete) != (b.kind == Ev::Delete))
            return a.kind == Ev::Change;
        if (a.stamp != b.stamp)
            return a.stamp > b.stamp;
        return b.dot.bytes() < a.dot.bytes();
    }

    // The events of a set that no other event of it has seen.
    std::vector<int> frontier(const std::set<int> &events) const
    {
        std::set<int> seen;
        for (int e : events)
            for (int p : evs_[size_t(e)].past)
                if (events.contains(p))
                    seen.insert(p);
        // A card remade from its row is under every other change of the card.
        for (int o : events)
            if (evs_[size_t(o)].origin == Ev::Remade)
                for (int e : events)
                    if (evs_[size_t(e)].origin != Ev::Remade && evs_[size_t(e)].card == evs_[size_t(o)].card)
                        seen.insert(o);
        std::vector<int> out;
        for (int e : events)
            if (!seen.contains(e))
                out.push_back(e);
        return out;
    }

    // The change a database that has seen these events shows (-1: none).
    int pickOf(const std::set<int> &events) const
    {
        int best = -1;
        for (int e : frontier(events))
            if (best < 0 || beats(e, best))
                best = e;
        return best;
    }
    bool live(const std::set<int> &events) const
    {
        const int p = pickOf(events);
        return p >= 0 && evs_[size_t(p)].kind == Ev::Change;
    }
    int sourceOf(int e) const
    {
        for (int depth = 0; depth < 64 && evs_[size_t(e)].source >= 0; ++depth)
            e = evs_[size_t(e)].source;
        return e;
    }
    // The latest stamp of the last changes (the writes counted with a later one never show one).
    qint64 latestStamp(const std::set<int> &events) const
    {
        qint64 latest = -1;
        for (int e : frontier(events))
            latest = std::max(latest, evs_[size_t(e)].stamp);
        return latest;
    }
    static std::pair<Id, Id> pairOf(const Id &a, const Id &b) { return idBelow(a, b) ? std::pair{a, b} : std::pair{b, a}; }
    const std::set<int> &knownOf(int db, const Id &card)
    {
        static const std::set<int> none;
        const auto it = model(db).known.find(card);
        return it == model(db).known.end() ? none : it->second;
    }

    // Where the rows that follow a card belong in a database: under one of the live cards in *out
    // (Known), anywhere (Free: a practitioner deleted the card), or not known there.
    enum class Home { Known, Free, Unknown };
    Home homeOf(int db, const Id &card, std::set<Id> *out, const std::set<Id> &refused = {}, int depth = 0)
    {
        const std::set<int> &k = knownOf(db, card);
        if (k.empty() || depth > 16)
            return Home::Unknown;
        // A card left as it is: its rows stay where they are or are kept apart.
        if (refused.contains(card) && !live(k))
            return Home::Free;
        if (live(k)) {
            out->insert(card);
            return Home::Known;
        }
        std::vector<Id> into;
        for (int e : frontier(k)) {
            if (evs_[size_t(e)].kind == Ev::Delete && evs_[size_t(e)].into.isNull())
                return Home::Free;
            if (evs_[size_t(e)].kind == Ev::Delete)
                into.push_back(evs_[size_t(e)].into);
        }
        Home h = Home::Known;
        for (const Id &k2 : into) {
            const Home next = homeOf(db, k2, out, refused, depth + 1);
            if (next != Home::Known)
                h = next;
        }
        return into.empty() ? Home::Free : h;
    }

    // ---- Counting -------------------------------------------------------------------------

    // A database's writes are counted: writes that left a card as it was counted are no
    // change; the last write of a card takes the stamp the rules give it (its writer's clock,
    // never earlier than what it has seen + 1 ms).
    void settle(int db)
    {
        DbModel &m = model(db);
        for (auto &[card, p] : m.pending) {
            if (p.events.empty())
                continue;
            std::set<int> &k = m.known[card];
            std::set<int> base = k;
            for (int e : p.events)
                base.erase(e);
            Ev &last = evs_[size_t(p.events.back())];
            if (p.hasBase && p.baseLive && last.kind == Ev::Change && sameValues(last.values, p.baseValues) && last.code == p.baseCode) {
                for (int e : p.events)
                    k.erase(e);
                continue;
            }
            last.stamp = base.empty() ? last.at : std::max(last.at, latestStamp(base) + 1);
        }
        m.pending.clear();
    }

    // ---- Synchronisations ------------------------------------------------------------------

    Side read(int db)
    {
        Side s;
        for (Record &r : d_.records(db)) {
            if (r.live())
                s.rowCard[r.code] = r.id;
            s.records.emplace(r.id, std::move(r));
        }
        s.rows = d_.rows(db);
        return s;
    }
    static bool valid(const Side &s, const Id &card)
    {
        const auto it = s.records.find(card);
        return it != s.records.end() && !it->second.damaged && !it->second.rowMissing && !it->second.version.isEmpty();
    }
    std::set<qint64> codesHeld(int db, const Side &s)
    {
        std::set<qint64> out;
        for (const auto &[code, v] : s.rows)
            out.insert(numberOf(code));
        for (const auto &[id, r] : s.records)
            out.insert(numberOf(r.code));
        if (model(db).working)
            for (const auto &[code, row] : d_.following(db))
                out.insert(numberOf(code));
        // Cards written and not counted yet have records too.
        for (const auto &[card, p] : model(db).pending)
            for (int e : p.events)
                out.insert(numberOf(evs_[size_t(e)].code));
        out.erase(-1);
        return out;
    }

    struct Step {
        int W = -1, S = -1;
        qint64 now = 0;
        bool pull = true, ended = false;
        bool surelyFull = false; // a pull with another shared database than the desk's last one that committed
        std::set<Id> refused, pushed;
        std::set<qint64> used;
        qint64 generator = -1;
        int firstLine = 0;
        Side before[2], after[2];
        bool sharedGiven = false;             // after[1] was given: the shared database is not read
        std::map<Id, std::set<int>> T[2];     // what each side had of each card to give
        std::map<Id, std::vector<int>> made;  // versions the synchronisation made, by card
        std::map<Id, Id> mergedInto;
        std::set<Id> touched;
        std::map<Id, int> shown[2];           // the change each side showed before (live cards)
        std::map<QString, Id> refusedRows[2]; // rows of refused cards that no record counts yet, by code
        std::set<QString> quietRows[2];       // rows added with the triggers off, not taken in before
    };

    // A pushed card may wait, as it is on both sides and said so, where the database it goes to
    // holds a row added with the triggers off under its code: it comes once a pull's check has
    // taken that row in (a new code for it would move a client every desk holds).
    bool waitsForRowTakenIn(const Step &x, const Id &card) const
    {
        for (int side : {0, 1}) {
            const auto there = x.before[1 - side].records.find(card);
            if (there == x.before[1 - side].records.end() || x.before[side].records.contains(card) ||
                !x.quietRows[side].contains(there->second.code))
                continue;
            const QString said = QStringLiteral(" is left as it is on both sides: ");
            const QString why = QStringLiteral("holds a client under %1 that it has no record of").arg(there->second.code);
            for (int i = x.firstLine; i < int(logLines_.size()); ++i)
                if (logLines_[i].contains(there->second.code + said) && logLines_[i].contains(why))
                    return true;
        }
        return false;
    }

    bool sync(int desk, const QString &push, int killAt, int shared = -2)
    {
        const int S = shared == -2 ? view(desk) : shared;
        if (S < 0)
            return false;
        Step x = begin(desk, push, S);
        takeIn(x, d_.sync(x.W, S, push, x.now, killAt));
        return true;
    }

    // What the oracle reads before a synchronisation of desk with S.
    Step begin(int desk, const QString &push, int S)
    {
        Step x;
        x.W = desks_[size_t(desk)].db;
        x.S = S;
        x.now = nowAt(desk);
        x.pull = push.isEmpty();
        x.before[0] = read(x.W);
        x.before[1] = read(S);
        x.used = codesHeld(x.W, x.before[0]);
        x.used.merge(codesHeld(S, x.before[1]));
        x.generator = d_.generator(x.W);
        for (int side : {0, 1})
            for (const QString &code : model(dbOf(x, side)).quietRows)
                if (x.before[side].rows.contains(code))
                    x.quietRows[side].insert(code);
        for (int db : {x.W, S})
            for (const auto &[card, how] : model(db).damaged)
                x.refused.insert(card);
        for (const Side &s : x.before)
            if (const auto it = s.rowCard.find(push); !push.isEmpty() && it != s.rowCard.end())
                x.pushed.insert(it->second);
        // The marks a pull goes by are those of the shared database the desk last pulled with:
        // with another one, the lists are compared in full.
        x.surelyFull = x.pull && model(x.W).pulledWith != S;
        return x;
    }

    // The outcome of the synchronisation x, taken in and checked.
    void takeIn(Step &x, const Driver::Outcome &o)
    {
        const int W = x.W, S = x.S;
        x.ended = o.ended;
        x.firstLine = int(logLines_.size());
        logLines_ += o.log;
        if (!columnsAfter(W, S, x.pull && o.ended))
            return;
        if (x.pull && o.settledWorking) // (marks may have been set: a kill after the last commit)
            model(W).pulledWith = S;
        for (int side : {0, 1})
            for (const Id &card : x.refused)
                if (const auto p = model(dbOf(x, side)).pending.find(card); p != model(dbOf(x, side)).pending.end() && !p->second.events.empty())
                    if (const Ev &last = evs_[size_t(p->second.events.back())];
                        last.kind == Ev::Change && x.before[side].rows.contains(last.code))
                        x.refusedRows[side][last.code] = card;
        if (o.settledWorking)
            settle(W);
        if (o.settledShared)
            settle(S);
        model(W).synced = model(W).synced || o.settledWorking;
        model(S).synced = model(S).synced || o.settledShared;
        afterSync(x);
        for (int db : {W, S})
            goneAfter(db);
    }

    // The damages of one column either database held: a pull that ended mended those its check
    // of the rows against the records finds (a code, LIVE); the others go when the column no
    // longer holds the damage (a write of the record). False when one was left.
    bool columnsAfter(int W, int S, bool pullEnded)
    {
        for (int db : {W, S}) {
            DbModel &m = model(db);
            for (auto it = m.columns.begin(); it != m.columns.end();) {
                const auto &[card, how] = *it;
                const bool holds = d_.holds(db, card, how);
                if (holds && pullEnded && (how == Damage::Code || how == Damage::CodeTwice || how == Damage::Live)) {
                    fail(QStringLiteral("the damaged %1 of card %2 in database %3 was not mended by a pull")
                             .arg(how == Damage::Live ? QStringLiteral("LIVE") : QStringLiteral("CODE"), shortId(card))
                             .arg(db));
                    return false;
                }
                if (holds && pullEnded && how == Damage::Gone) {
                    fail(QStringLiteral("the record of card %1 gone in database %2 was not made again by a pull").arg(shortId(card)).arg(db));
                    return false;
                }
                it = holds ? std::next(it) : m.columns.erase(it);
            }
        }
        return true;
    }

    int dbOf(const Step &x, int side) const { return side == 0 ? x.W : x.S; }

    void afterSync(Step &x)
    {
        x.after[0] = read(x.W);
        if (!x.sharedGiven)
            x.after[1] = read(x.S);
        std::set<Id> cards;
        for (int side : {0, 1}) {
            const DbModel &m = model(dbOf(x, side));
            for (const auto &[card, k] : m.known) {
                if (const int p = pickOf(k); p >= 0 && evs_[size_t(p)].kind == Ev::Change &&
                                              (!m.damaged.contains(card) || m.damaged.at(card) == Damage::Raised))
                    x.shown[side][card] = p;
                std::set<int> t = k;
                if (const auto p = m.pending.find(card); p != m.pending.end())
                    for (int e : p->second.events)
                        t.erase(e);
                if (!t.empty())
                    x.T[side][card] = std::move(t);
                cards.insert(card);
            }
            for (const auto &[id, r] : x.after[side].records)
                cards.insert(id);
        }
        // What each card's records hold that no event known yet is: versions this
        // synchronisation made.
        for (const Id &card : cards)
            if (!x.refused.contains(card))
                takeMade(x, card);
        if (!failure_.isEmpty())
            return;
        checkMerges(x);
        if (!failure_.isEmpty())
            return;
        // What each side learnt: all the other had of a card, or nothing of it.
        for (const Id &card : cards) {
            if (x.refused.contains(card))
                continue;
            std::set<int> next[2];
            for (int side : {0, 1}) {
                DbModel &m = model(dbOf(x, side));
                next[side] = knownOf(dbOf(x, side), card);
                std::set<Id> dots;
                if (valid(x.after[side], card)) {
                    for (const auto &e : x.after[side].records.at(card).version.vector.entries())
                        dots.insert(e.replica);
                    // (Any version holds a card's origin, which has no dot: a change is written
                    // over it.)
                    dots.insert(Id{});
                }
                const std::set<int> &mine = x.T[side][card], &theirs = x.T[1 - side][card];
                std::vector<int> news;
                std::set_difference(theirs.begin(), theirs.end(), mine.begin(), mine.end(), std::back_inserter(news));
                if (!news.empty() && std::all_of(news.begin(), news.end(), [&](int e) { return dots.contains(evs_[size_t(e)].dot); }))
                    next[side].insert(news.begin(), news.end());
                for (int e : x.made[card])
                    if (dots.contains(evs_[size_t(e)].dot))
                        next[side].insert(e);
                // (A card remade from its row is under every other change of the card: a database
                // that has seen one does not keep it.)
                if (std::any_of(next[side].begin(), next[side].end(), [this](int e) { return evs_[size_t(e)].origin != Ev::Remade; }))
                    std::erase_if(next[side], [this](int e) { return evs_[size_t(e)].origin == Ev::Remade; });
                if (next[side] != knownOf(dbOf(x, side), card))
                    x.touched.insert(card);
                if (next[side].empty())
                    m.known.erase(card);
                else
                    m.known[card] = next[side];
            }
            if (!x.ended)
                continue;
            // A synchronisation that ended compared a card on both sides or on neither; a pull
            // compares every card, a push the card it pushes.
            if (next[0] == next[1])
                continue;
            if (x.pull && (!next[0].empty() || !next[1].empty()))
                return fail(QStringLiteral("after a pull of desk database %1 with %2, card %3 is not in step (%4 and %5 changes seen)")
                                .arg(x.W)
                                .arg(x.S)
                                .arg(shortId(card))
                                .arg(next[0].size())
                                .arg(next[1].size()));
            if (next[0] != x.T[0][card] || next[1] != x.T[1][card])
                return fail(QStringLiteral("card %1 was compared, but only one side took what the other had").arg(shortId(card)));
            if (x.pushed.contains(card) && !waitsForRowTakenIn(x, card))
                return fail(QStringLiteral("the pushed card %1 is not in step afterwards").arg(shortId(card)));
        }
        checkRefused(x);
        for (int side : {0, 1})
            checkState(dbOf(x, side), x.after[side]);
        checkApart(x);
        // The rows that follow a card refused here wait until a pull that ends compares it again (a
        // card refused at an earlier synchronisation too, whatever this one met).
        DbModel &w = model(x.W);
        std::set<Id> leave = x.refused;
        leave.insert(w.waiting.begin(), w.waiting.end());
        if (failure_.isEmpty())
            checkFollowing(x.W, x.after[0], leave);
        if (x.pull && x.ended)
            w.waiting = x.refused;
        else
            w.waiting = std::move(leave);
        for (int side : {0, 1})
            if (!sameSide(x.before[side], x.after[side]))
                wrote_ = true;
        // Cards kept side by side: those a refused card kept apart, and those a card went
        // into in place of one kept beside another.
        for (const auto &[c, k] : x.mergedInto) {
            std::vector<std::pair<Id, Id>> add;
            for (const auto &[a, b] : legit_)
                if (a == c || b == c)
                    add.push_back(pairOf(k, a == c ? b : a));
            legit_.insert(add.begin(), add.end());
        }
        // Stored persons that are damaged narrow the search wrongly: cards of one person that
        // came in beside each other stay apart (killed or not).
        if (model(x.W).personsWrong() || model(x.S).personsWrong())
            for (int side : {0, 1}) {
                std::map<QString, std::vector<Id>> byPerson;
                for (const auto &[code, card] : x.after[side].rowCard)
                    if (const int p = pickOf(knownOf(dbOf(x, side), card)); p >= 0 && !evs_[size_t(p)].person.isEmpty())
                        byPerson[evs_[size_t(p)].person].push_back(card);
                for (const auto &[person, same] : byPerson)
                    for (size_t i = 0; i < same.size(); ++i)
                        for (size_t j = i + 1; j < same.size(); ++j)
                            legit_.insert(pairOf(same[i], same[j]));
            }
        // A refused card cannot be compared: a card of its person that came in beside it stays
        // a card of its own.
        for (int side : {0, 1})
            for (const Id &r : x.refused) {
                const int p = pickOf(knownOf(dbOf(x, side), r));
                if (p < 0 || evs_[size_t(p)].kind != Ev::Change || evs_[size_t(p)].person.isEmpty())
                    continue;
                for (const auto &[code, card] : x.after[side].rowCard)
                    if (card != r && x.after[side].rows.contains(code) &&
                        personOf(x.after[side].rows.at(code)) == evs_[size_t(p)].person)
                        legit_.insert(pairOf(r, card));
            }
    }

    // The versions of a card this synchronisation made, taken in as events once they are checked
    // against the rules: a card gone into another (a deletion naming it), a card taking the
    // values of the later change of its person, a card given a new code; and, through the
    // databases, a row added with the triggers off that the program took in.
    void takeMade(Step &x, const Id &card)
    {
        std::set<int> join = x.T[0][card];
        join.insert(x.T[1][card].begin(), x.T[1][card].end());
        std::set<Id> unknown;
        // A version that undid a merge is made of what it is written over alone (its dot and
        // stamp too): a synchronisation that meets the same versions again, where the one that
        // made it first was lost since (killed, or its database put back), makes the same
        // version, which is the same change.
        std::set<int> known;
        for (int side : {0, 1}) {
            if (!valid(x.after[side], card))
                continue;
            for (const auto &e : x.after[side].records.at(card).version.vector.entries()) {
                if (e.counter != 1)
                    return fail(QStringLiteral("card %1 holds a dot counted %2 times in database %3").arg(shortId(card)).arg(e.counter).arg(dbOf(x, side)));
                if (!byDot_.contains(e.replica)) {
                    unknown.insert(e.replica);
                    continue;
                }
                if (const int ev = byDot_.at(e.replica); !join.contains(ev))
                    known.insert(ev);
            }
        }
        // (One after another, as they were made: each written over what it is made of, and the
        // one before.)
        std::vector<int> again;
        for (bool found = true; found;) {
            found = false;
            std::set<int> over = join;
            if (!again.empty())
                over.insert(again.back());
            for (int ev : known)
                if (evs_[size_t(ev)].card == card && evs_[size_t(ev)].origin == Ev::Undone && evs_[size_t(ev)].past == over &&
                    std::find(again.begin(), again.end(), ev) == again.end()) {
                    again.push_back(ev);
                    found = true;
                    break;
                }
        }
        x.made[card].insert(x.made[card].end(), again.begin(), again.end());
        if (unknown.empty() && !again.empty())
            return;
        if (unknown.empty()) {
            // A row added with the triggers off that the program took in as it is: a card
            // without a history (an origin), under its own code.
            if (!knownOf(x.W, card).empty() || !knownOf(x.S, card).empty())
                return;
            for (int side : {0, 1}) {
                if (!valid(x.after[side], card))
                    continue;
                const cards::Version &v = x.after[side].records.at(card).version;
                if (!v.vector.isEmpty() || v.siblings.size() != 1 || !v.siblings.front().dot.origin() || v.siblings.front().deleted)
                    continue;
                const cards::Sibling &o = v.siblings.front();
                int where = -1;
                for (int s2 : {0, 1})
                    if (model(dbOf(x, s2)).quietRows.contains(o.code) && x.before[s2].rows.contains(o.code))
                        where = s2;
                if (where < 0)
                    return fail(QStringLiteral("card %1 (%2) is one no one made").arg(shortId(card), o.code));
                takenIn(x, card, where, o.code, o.stamp);
                return;
            }
            return;
        }
        const auto siblingOf = [&](const Id &dot) -> const cards::Sibling * {
            for (int side : {0, 1})
                if (valid(x.after[side], card))
                    for (const cards::Sibling &s : x.after[side].records.at(card).version.siblings)
                        if (s.dot.replica == dot)
                            return &s;
            return nullptr;
        };
        std::vector<Id> order(unknown.begin(), unknown.end());
        std::stable_partition(order.begin(), order.end(), [&](const Id &d) { return siblingOf(d) == nullptr; });
        // (A merge undone, a merge and a new code: three at most, one after the other.)
        if (order.size() > 3 || std::any_of(order.begin(), order.end() - 1, [&](const Id &d) { return siblingOf(d) != nullptr; }))
            return fail(QStringLiteral("card %1 holds %2 changes no one made").arg(shortId(card)).arg(order.size()));
        int previous = again.empty() ? -1 : again.back();
        for (const Id &dot : order) {
            const cards::Sibling *s = siblingOf(dot);
            Ev e;
            e.card = card;
            e.dot = dot;
            e.past = join;
            if (previous >= 0)
                e.past.insert(previous);
            e.at = x.now;
            e.db = x.W;
            e.made = x.firstLine;
            e.stamp = e.past.empty() ? x.now : std::max(x.now, latestStamp(e.past) + 1);
            if (e.past.empty()) {
                // A row added with the triggers off, taken in by the program.
                const QString code = s ? s->code : QString();
                int where = -1;
                for (int side : {0, 1})
                    if (model(dbOf(x, side)).quietRows.contains(code) && x.before[side].rows.contains(code))
                        where = side;
                // Or taken in and given a new code in one synchronisation: the row added with the
                // triggers off whose values the card shows under its new code, its own code held by
                // another card by then.
                QString quiet;
                if (s && !s->deleted && where < 0) {
                    const auto shows = [&](const Values &v) {
                        return (x.after[0].rows.contains(code) && x.after[0].rows.at(code) == v) ||
                               (x.after[1].rows.contains(code) && x.after[1].rows.at(code) == v);
                    };
                    for (int side : {0, 1})
                        for (const QString &c : x.quietRows[side])
                            if (quiet.isEmpty() && c != code && model(dbOf(x, side)).quietRows.contains(c) && shows(x.before[side].rows.at(c))) {
                                quiet = c;
                                where = side;
                            }
                }
                if (!s || s->deleted || where < 0)
                    return fail(QStringLiteral("card %1 (%2) is one no one made").arg(shortId(card), code));
                if (quiet.isEmpty()) {
                    e.origin = Ev::Repair;
                    e.code = code;
                    e.values = x.before[where].rows.at(code);
                    e.stamp = s->stamp;
                    e.db = dbOf(x, where);
                    model(dbOf(x, where)).quietRows.erase(code);
                } else {
                    // (The origin without a history: older than every change made since.)
                    const int origin = takenIn(x, card, where, quiet, 0);
                    e.past = {origin};
                    e.stamp = std::max(x.now, latestStamp(e.past) + 1);
                    e.code = code;
                    e.origin = Ev::Renamed;
                    e.source = origin;
                    e.values = evs_[size_t(origin)].values;
                }
            } else if (s && s->deleted) {
                e.kind = Ev::Delete;
                e.origin = Ev::Merged;
                e.into = s->into;
                e.code = s->code;
                if (e.into.isNull())
                    return fail(QStringLiteral("card %1 was deleted by the synchronisation").arg(shortId(card)));
                x.mergedInto[card] = e.into;
            } else {
                const int was = pickOf(e.past);
                e.code = s ? s->code : evs_[size_t(was)].code;
                e.origin = was >= 0 && e.code != evs_[size_t(was)].code ? Ev::Renamed : Ev::Takes;
                e.source = was; // the values it carries (the later change of the person: checkMerges)
                if (was >= 0)
                    e.values = evs_[size_t(was)].values;
            }
            e.person = personOf(e.values);
            evs_.push_back(e);
            previous = int(evs_.size()) - 1;
            byDot_[dot] = previous;
            x.made[card].push_back(previous);
            noteEvent(previous);
        }
    }

    // A row added with the triggers off that the synchronisation x took in as it is, as card: a
    // card without a history (an origin) under the row's code, with the row's values. Answers
    // its event.
    int takenIn(Step &x, const Id &card, int where, const QString &code, qint64 stamp)
    {
        Ev e;
        e.card = card;
        e.origin = Ev::Repair;
        e.code = code;
        e.values = x.before[where].rows.at(code);
        e.person = personOf(e.values);
        e.stamp = stamp;
        e.at = x.now;
        e.db = dbOf(x, where);
        e.made = x.firstLine;
        model(dbOf(x, where)).quietRows.erase(code);
        evs_.push_back(e);
        const int made = int(evs_.size()) - 1;
        x.made[card].push_back(made);
        noteEvent(made);
        return made;
    }

    // Whether a change of the card that stayed in a merge was made knowing that the card went
    // into it: it is, or has seen, a change that took it in, and no change it has seen since
    // gave it back.
    bool knowsMerge(int e, const Id &went) const
    {
        std::set<int> upTo = evs_[size_t(e)].past;
        upTo.insert(e);
        for (int t : upTo) {
            const auto took = tookBy_.find(t);
            if (took == tookBy_.end() || std::find(took->second.begin(), took->second.end(), went) == took->second.end())
                continue;
            bool gaveBack = false;
            for (int u : upTo)
                if (const auto g = gaveBackBy_.find(u); g != gaveBackBy_.end() && evs_[size_t(u)].past.contains(t) &&
                                                         std::find(g->second.begin(), g->second.end(), went) != g->second.end())
                    gaveBack = true;
            if (!gaveBack)
                return true;
        }
        return false;
    }

    int winnerAmong(const std::vector<int> &of) const
    {
        int best = -1;
        for (int e : of)
            if (best < 0 || beats(e, best))
                best = e;
        return best;
    }

    // Merges a change made without knowledge of them undoes. A card that went into another is
    // one person with it no longer where the card that went, or the card that stayed, has a
    // change beside the merge that was made without knowledge of it, and the two are then two
    // persons: the card that went by that change (else by the values it had when it went), the
    // card that stayed by its own change (else by its values from before the merge). Both then
    // stand: the card that went with those values, the card that stayed with its change made
    // without knowledge of the merge, else with its values from before it. A pull that ended
    // must have undone every such merge; a push, those of the cards it pushed.
    void checkUndone(Step &x)
    {
        const auto joinedOf = [&](const Id &card) {
            std::set<int> j = x.T[0][card];
            j.insert(x.T[1][card].begin(), x.T[1][card].end());
            return j;
        };
        std::set<Id> cards;
        for (int side : {0, 1})
            for (const auto &[card, k] : x.T[side])
                cards.insert(card);
        struct Pair {
            Id went, stayed;
            int carries = -1; // the change whose values the card that went stands with
        };
        std::vector<Pair> due;
        std::set<std::pair<Id, Id>> pairs;
        for (const Id &card : cards) {
            if (x.refused.contains(card))
                continue;
            for (int e : frontier(joinedOf(card))) {
                const Ev &ev = evs_[size_t(e)];
                if (ev.kind == Ev::Delete && !ev.into.isNull())
                    pairs.insert({card, ev.into});
                if (ev.kind == Ev::Change)
                    for (const auto &[t, took] : tookBy_)
                        for (const Id &w : took)
                            if (knowsMerge(e, w))
                                pairs.insert({w, card});
            }
        }
        for (const auto &[went, stayed] : pairs) {
            if (went == stayed || x.refused.contains(went) || x.refused.contains(stayed))
                continue;
            const std::set<int> jx = joinedOf(went), jk = joinedOf(stayed);
            if (jx.empty() || jk.empty())
                continue;
            std::vector<int> xMerge, xOwn, kWith, kWithout;
            for (int e : frontier(jx)) {
                if (evs_[size_t(e)].kind == Ev::Change)
                    xOwn.push_back(e);
                else if (evs_[size_t(e)].into == stayed)
                    xMerge.push_back(e);
            }
            for (int e : frontier(jk))
                if (evs_[size_t(e)].kind == Ev::Change)
                    (knowsMerge(e, went) ? kWith : kWithout).push_back(e);
            if (xMerge.empty())
                continue; // given back already, or gone on into another card since
            const bool xChanged = !xOwn.empty();
            const bool kChanged = !kWith.empty() && !kWithout.empty();
            if (!xChanged && !kChanged)
                continue;
            int carries = winnerAmong(xOwn);
            if (carries < 0)
                carries = pickOf(evs_[size_t(winnerAmong(xMerge))].past);
            if (carries >= 0 && evs_[size_t(carries)].kind != Ev::Change)
                carries = -1;
            QString kPerson;
            if (kChanged) {
                kPerson = evs_[size_t(winnerAmong(kWithout))].person;
            } else if (const int shown = pickOf(jk); shown >= 0 && evs_[size_t(shown)].kind == Ev::Change) {
                const int own = tookBy_.contains(shown) ? pickOf(evs_[size_t(shown)].past) : shown;
                kPerson = own >= 0 ? evs_[size_t(own)].person : QString();
            } else {
                // The card that stayed went on into another since: who that one is.
                int at = shown;
                for (int depth = 0; at >= 0 && evs_[size_t(at)].kind == Ev::Delete && !evs_[size_t(at)].into.isNull() && depth < 16; ++depth)
                    at = pickOf(joinedOf(evs_[size_t(at)].into));
                if (at >= 0 && evs_[size_t(at)].kind == Ev::Change)
                    kPerson = evs_[size_t(at)].person;
            }
            if (carries >= 0 && !kPerson.isEmpty() && evs_[size_t(carries)].person == kPerson)
                continue; // still one person
            due.push_back({went, stayed, carries});
        }
        // A version that undoes a merge is stamped after the last changes of both cards (so
        // that whichever desk undoes it, it is the same version) and after what it is written
        // over; what was made of the card after it, after it.
        const auto stampAfter = [&](const Id &card, const std::vector<Id> &with, int undid) {
            qint64 latest = latestStamp(joinedOf(card));
            for (const Id &o : with)
                latest = std::max(latest, latestStamp(joinedOf(o)));
            const std::vector<int> &made = x.made.at(card);
            const auto at = std::find(made.begin(), made.end(), undid);
            evs_[size_t(undid)].stamp = std::max(latest, latestStamp(evs_[size_t(undid)].past)) + 1;
            for (auto it = at + 1; it != made.end(); ++it)
                evs_[size_t(*it)].stamp = std::max(x.now, latestStamp(evs_[size_t(*it)].past) + 1);
        };
        // The versions that gave back a card that went into another here (a card that took
        // others in and went into another itself has one version for each).
        std::set<int> asWent;
        // The versions made for them: the first version made of each card.
        std::map<Id, std::vector<Id>> gaveBack;
        for (const Pair &p : due) {
            const bool demanded = x.ended && (x.pull || (x.pushed.contains(p.went) && x.pushed.contains(p.stayed)));
            const auto made = x.made.find(p.went);
            const bool madeOne = made != x.made.end() && !made->second.empty();
            gaveBack[p.stayed].push_back(p.went);
            if (!madeOne) {
                if (demanded && p.carries >= 0)
                    return fail(QStringLiteral("card %1 went into %2, which a change made without knowledge of that makes another person: the "
                                               "merge holds")
                                    .arg(shortId(p.went), shortId(p.stayed)));
                continue;
            }
            Ev &ev = evs_[size_t(made->second.front())];
            asWent.insert(made->second.front());
            if (ev.origin == Ev::Undone)
                continue; // undone with another card that stayed, or made again
            if (p.carries < 0) {
                if (ev.kind != Ev::Delete)
                    return fail(QStringLiteral("card %1 stands again with values it no longer had").arg(shortId(p.went)));
            } else {
                if (ev.kind != Ev::Change)
                    return fail(QStringLiteral("card %1 stays deleted though the merge into %2 is undone").arg(shortId(p.went), shortId(p.stayed)));
                ev.values = evs_[size_t(p.carries)].values;
                ev.person = evs_[size_t(p.carries)].person;
                ev.source = p.carries;
            }
            ev.origin = Ev::Undone;
            if (made->second.size() > 2) // (the last one is shown: the others come in no order)
                unordered_.insert(made->second.front());
            stampAfter(p.went, {p.stayed}, made->second.front());
        }
        for (const auto &[stayed, wentOut] : gaveBack) {
            const std::set<int> jk = joinedOf(stayed);
            const int shown = pickOf(jk);
            if (shown < 0 || evs_[size_t(shown)].kind != Ev::Change)
                continue;
            std::vector<int> kept;
            bool named = false;
            for (int e : frontier(jk)) {
                if (evs_[size_t(e)].kind != Ev::Change)
                    continue;
                const bool namesOne = std::any_of(wentOut.begin(), wentOut.end(), [&](const Id &w) { return knowsMerge(e, w); });
                named = named || namesOne;
                if (!namesOne)
                    kept.push_back(e);
            }
            if (!named)
                continue;
            int carries = winnerAmong(kept);
            if (carries < 0)
                carries = tookBy_.contains(shown) ? pickOf(evs_[size_t(shown)].past) : shown;
            // The version made of it here, after the one that gave it back out of another card.
            int undid = -1;
            if (const auto made = x.made.find(stayed); made != x.made.end())
                for (int e : made->second)
                    if (!asWent.contains(e)) {
                        undid = e;
                        break;
                    }
            if (undid < 0 && !(x.ended && x.pull))
                continue; // cut short before it was written, or a push that did not meet it
            if (undid < 0 || evs_[size_t(undid)].kind != Ev::Change)
                return fail(QStringLiteral("card %1 kept what %2 brought in, though that merge was undone").arg(shortId(stayed), shortId(wentOut.front())));
            Ev &ev = evs_[size_t(undid)];
            ev.origin = Ev::Undone;
            if (carries >= 0) {
                ev.values = evs_[size_t(carries)].values;
                ev.person = evs_[size_t(carries)].person;
                ev.source = carries;
            }
            gaveBackBy_[undid] = wentOut;
            stampAfter(stayed, wentOut, undid);
        }
    }

    // The cards of one person that this synchronisation made one, and the new codes it gave,
    // against the rules.
    void checkMerges(Step &x)
    {
        // Who each card was on each side before, and what it shows once both sides are joined.
        const auto shownBefore = [&](int side, const Id &card) -> int {
            const auto it = x.shown[side].find(card);
            return it == x.shown[side].end() ? -1 : it->second;
        };
        const auto joined = [&](const Id &card) -> int {
            // A refused card is who the working database shows it as, where the shared one
            // (if it can tell) shows the same person.
            if (x.refused.contains(card)) {
                const int here = shownBefore(0, card);
                if (here < 0 || model(x.S).damaged.contains(card) || knownOf(x.S, card).empty())
                    return here;
                const int there = shownBefore(1, card);
                return there >= 0 && evs_[size_t(there)].person == evs_[size_t(here)].person ? here : -1;
            }
            // A card a merge undone here gave back stands with what it was given.
            if (const auto made = x.made.find(card); made != x.made.end() && !made->second.empty() &&
                                                     evs_[size_t(made->second.front())].origin == Ev::Undone)
                return evs_[size_t(made->second.front())].kind == Ev::Change ? made->second.front() : -1;
            std::set<int> j = x.T[0][card];
            j.insert(x.T[1][card].begin(), x.T[1][card].end());
            const int p = pickOf(j);
            return p >= 0 && evs_[size_t(p)].kind == Ev::Change ? p : -1;
        };
        checkUndone(x);
        if (!failure_.isEmpty())
            return;
        std::map<Id, std::vector<Id>> groups;
        for (const auto &[c, k] : x.mergedInto)
            groups[k].push_back(c);
        for (auto &[k, members] : groups) {
            members.push_back(k);
            const int pk = joined(k);
            if (pk < 0)
                return fail(QStringLiteral("card %1 went into %2, which is no live card").arg(shortId(members.front()), shortId(k)));
            const QString person = evs_[size_t(pk)].person;
            int winner = pk;
            for (const Id &c : members) {
                if (c == k)
                    continue;
                const int pc = joined(c);
                if (x.refused.contains(c))
                    return fail(QStringLiteral("the refused card %1 went into %2").arg(shortId(c), shortId(k)));
                if (pc < 0 || person.isEmpty() || evs_[size_t(pc)].person != person)
                    return fail(QStringLiteral("card %1 (%2) went into %3 (%4): not one person")
                                    .arg(shortId(c), pc < 0 ? QStringLiteral("deleted") : describe(evs_[size_t(pc)].values), shortId(k),
                                         describe(evs_[size_t(pk)].values)));
                if (!idBelow(k, c))
                    return fail(QStringLiteral("card %1 went into %2, whose id is higher: the lower id stays").arg(shortId(c), shortId(k)));
                if (evs_[size_t(x.made[c].front())].code != evs_[size_t(pc)].code)
                    return fail(QStringLiteral("card %1 went into another under a code it did not show").arg(shortId(c)));
                if (beats(pc, winner))
                    winner = pc;
            }
            // Versions made in one synchronisation one after another hold no order of their own:
            // where a merge undone and a merge wrote one card, which of the two marks the undoing
            // took cannot be told. Between such a version and another stamped alike the mark
            // decides; the one the database shows is then the later change.
            if (!x.refused.contains(k)) {
                std::vector<int> top;
                bool unsure = false;
                for (const Id &c : members)
                    if (const int pc = c == k ? pk : joined(c); pc >= 0 && evs_[size_t(pc)].stamp == evs_[size_t(winner)].stamp) {
                        top.push_back(pc);
                        unsure = unsure || unordered_.contains(pc);
                    }
                if (unsure && top.size() > 1)
                    for (int side : {0, 1})
                        for (const auto &[code, card] : x.after[side].rowCard)
                            if (card == k)
                                for (int t : top)
                                    if (sameValues(evs_[size_t(t)].values, x.after[side].rows.at(code)))
                                        winner = t;
            }
            for (size_t i = 0; i < members.size(); ++i)
                for (size_t j = i + 1; j < members.size(); ++j)
                    if (sideBySide(x, members[i], members[j]))
                        return fail(QStringLiteral("cards %1 and %2 became one, though database %3 held them side by side")
                                        .arg(shortId(members[i]), shortId(members[j]))
                                        .arg(sideBySide(x, members[i], members[j])));
            // The card that stays takes the values of the later change among them.
            int takes = -1;
            for (int e : x.made[k])
                if (evs_[size_t(e)].origin == Ev::Takes)
                    takes = e;
            const bool due = winner != pk && !x.refused.contains(k);
            // (A merge is written into the card that stays too, with the values it shows: its
            // own, where they are the later change.)
            // (What it shows is checked against the database's rows: checkState.)
            if (takes >= 0 && !due) {
                evs_[size_t(takes)].values = evs_[size_t(pk)].values;
                evs_[size_t(takes)].person = evs_[size_t(pk)].person;
                evs_[size_t(takes)].source = pk;
            }
            if (takes < 0 && due && x.ended)
                return fail(QStringLiteral("card %1 did not take the values of the later change (%2) of its person")
                                .arg(shortId(k), describe(evs_[size_t(winner)].values)));
            if (takes >= 0)
                for (const Id &c : members)
                    if (c != k)
                        tookBy_[takes].push_back(c);
            if (takes >= 0) {
                evs_[size_t(takes)].values = evs_[size_t(winner)].values;
                evs_[size_t(takes)].person = evs_[size_t(winner)].person;
                evs_[size_t(takes)].source = winner;
            }
        }
        // Values a synchronisation made without a card going into it: only a card that took the
        // values of a merge cut short by a kill, where the later change of its person is known.
        for (const auto &[card, made] : x.made)
            for (int e : made) {
                Ev &ev = evs_[size_t(e)];
                if (ev.origin != Ev::Takes || groups.contains(card))
                    continue;
                if (x.ended)
                    return fail(QStringLiteral("card %1 took other values without another card going into it").arg(shortId(card)));
                // The values its row shows where it was written are those of a later change of
                // a card of its person that could have gone into it.
                const int pk = joined(card);
                Values shown;
                for (int side : {0, 1})
                    if (const auto r = x.after[side].records.find(card); r != x.after[side].records.end() && valid(x.after[side], card) &&
                                                                         r->second.version.vector.get(ev.dot) > 0 &&
                                                                         x.after[side].rows.contains(r->second.code))
                        shown = x.after[side].rows.at(r->second.code);
                // (What either side had, counted or not: the engine counted it in the part the
                // kill dropped.)
                std::set<Id> others;
                for (int side : {0, 1})
                    for (const auto &[other, k] : model(dbOf(x, side)).known)
                        others.insert(other);
                const auto seenAll = [&](const Id &other) {
                    std::set<int> j = knownOf(x.W, other);
                    j.insert(knownOf(x.S, other).begin(), knownOf(x.S, other).end());
                    const int p = pickOf(j);
                    return p >= 0 && evs_[size_t(p)].kind == Ev::Change ? p : -1;
                };
                bool found = false;
                for (const Id &other : others) {
                    const int po = seenAll(other);
                    if (other != card && po >= 0 && pk >= 0 && evs_[size_t(po)].person == evs_[size_t(pk)].person &&
                        beats(po, pk) && idBelow(card, other) && !sideBySide(x, card, other) && sameValues(evs_[size_t(po)].values, shown)) {
                        ev.values = evs_[size_t(po)].values;
                        ev.person = evs_[size_t(po)].person;
                        ev.source = po;
                        found = true;
                    }
                }
                if (!found)
                    return fail(QStringLiteral("card %1 took values of no later change of its person").arg(shortId(card)));
            }
        // New codes: never one either database holds or has held, above them all unless the
        // codes are used up; the card the shared database holds under a code keeps it.
        const qint64 highest = std::max(x.used.empty() ? 0 : *x.used.rbegin(), x.generator);
        const bool roomAbove = QStringLiteral("Q7%1").arg(highest + 1).size() <= kCodeWidth;
        std::set<QString> given;
        for (const auto &[card, made] : x.made)
            for (int e : made) {
                Ev &ev = evs_[size_t(e)];
                if (ev.origin != Ev::Renamed)
                    continue;
                const int was = pickOf(std::set<int>(ev.past));
                const QString from = evs_[size_t(was)].code;
                const qint64 n = numberOf(ev.code);
                if (n < 0 || ev.code.size() > kCodeWidth || x.used.contains(n) || !given.insert(ev.code).second ||
                    (roomAbove && n <= highest))
                    return fail(QStringLiteral("card %1 was given the code %2 (codes held: up to %3, generator %4)")
                                    .arg(shortId(card), ev.code)
                                    .arg(highest)
                                    .arg(x.generator));
                // A refused card keeps the code it holds (it stays as it is), even against the
                // card the shared database holds under it.
                bool refusedHolds = false;
                for (int side : {0, 1})
                    for (const Id &r : x.refused)
                        if (const auto rec = x.before[side].records.find(r); r != card && rec != x.before[side].records.end() &&
                                                                             rec->second.code == from && x.before[side].rows.contains(from))
                            refusedHolds = true;
                for (int side : {0, 1})
                    if (const auto h = x.refusedRows[side].find(from); h != x.refusedRows[side].end() && h->second != card)
                        refusedHolds = true;
                if (const auto s = x.before[1].rowCard.find(from); s != x.before[1].rowCard.end() && s->second == card && !refusedHolds)
                    return fail(QStringLiteral("card %1 lost its code %2 that the shared database holds it under").arg(shortId(card), from));
                bool clash = refusedHolds;
                // (A row another card held it under before: that card may not have been compared.)
                for (int side : {0, 1})
                    if (const auto h = x.before[side].rowCard.find(from); h != x.before[side].rowCard.end() && h->second != card)
                        clash = true;
                // (Or a row added with the triggers off that no card held yet, other than the
                // one the card itself was taken in from: the card it becomes holds the code.)
                for (int side : {0, 1})
                    clash = clash || (x.quietRows[side].contains(from) &&
                                      !(evs_[size_t(was)].origin == Ev::Repair && evs_[size_t(was)].db == dbOf(x, side)));
                // (Or the row of a card whose record was gone.)
                for (int side : {0, 1})
                    for (const auto &[other, g] : model(dbOf(x, side)).gone)
                        clash = clash || (other != card && g.first == from && x.before[side].rows.contains(from));
                for (const auto &[other, t] : x.T[0])
                    clash = clash || (other != card && joined(other) >= 0 && evs_[size_t(joined(other))].code == from &&
                                      !x.mergedInto.contains(other));
                for (const auto &[other, t] : x.T[1])
                    clash = clash || (other != card && joined(other) >= 0 && evs_[size_t(joined(other))].code == from &&
                                      !x.mergedInto.contains(other));
                if (!clash)
                    return fail(QStringLiteral("card %1 was given a new code though no other card has %2").arg(shortId(card), from));
                ev.values = evs_[size_t(was)].values;
                ev.person = evs_[size_t(was)].person;
                ev.source = was;
            }
    }

    // The database (1: working, 2: shared) that held both cards live as one person before the
    // synchronisation (0: neither).
    int sideBySide(const Step &x, const Id &a, const Id &b) const
    {
        for (int side : {0, 1}) {
            const auto pa = x.shown[side].find(a), pb = x.shown[side].find(b);
            if (pa == x.shown[side].end() || pb == x.shown[side].end())
                continue;
            const QString p = evs_[size_t(pa->second)].person;
            if (!p.isEmpty() && p == evs_[size_t(pb->second)].person)
                return side + 1;
        }
        return 0;
    }

    // After a synchronisation that ended: two live cards of one person in either database were
    // kept apart only because a database held them (or cards that went into them) side by side,
    // or one is refused, or (a push) neither was compared.
    void checkApart(Step &x)
    {
        if (!x.ended || !failure_.isEmpty())
            return;
        std::map<Id, std::vector<Id>> group;
        for (const auto &[c, k] : x.mergedInto)
            group[k].push_back(c);
        for (int side : {0, 1}) {
            // Who the live cards are (their rows show the values checkState found right).
            std::map<QString, std::vector<Id>> byPerson;
            for (const auto &[code, card] : x.after[side].rowCard) {
                const int p = pickOf(knownOf(dbOf(x, side), card));
                if (p >= 0 && evs_[size_t(p)].kind == Ev::Change && !evs_[size_t(p)].person.isEmpty())
                    byPerson[evs_[size_t(p)].person].push_back(card);
            }
            for (const auto &[person, same] : byPerson)
                for (size_t i = 0; i < same.size(); ++i)
                    for (size_t j = i + 1; j < same.size(); ++j) {
                        const Id &a = same[i], &b = same[j];
                        if (x.refused.contains(a) || x.refused.contains(b))
                            continue;
                        // (Kept side by side by a writer once: a merge undone brings them back so.)
                        if (legit_.contains(pairOf(a, b)))
                            continue;
                        if (!x.pull && !x.touched.contains(a) && !x.touched.contains(b))
                            continue;
                        std::vector<Id> ga{a}, gb{b};
                        ga.insert(ga.end(), group[a].begin(), group[a].end());
                        gb.insert(gb.end(), group[b].begin(), group[b].end());
                        bool beside = false;
                        for (const Id &p : ga)
                            for (const Id &q : gb)
                                beside = beside || sideBySide(x, p, q) > 0;
                        // Stored persons that are damaged narrow the search wrongly: cards of
                        // one person it misses stay apart (the program cannot tell them without
                        // reading every card's values).
                        if (!beside && (model(x.W).personsWrong() || model(x.S).personsWrong()))
                            legit_.insert(pairOf(a, b));
                        else if (!beside)
                            return fail(QStringLiteral("cards %1 and %2 of one person made apart are both kept in database %3")
                                            .arg(shortId(a), shortId(b))
                                            .arg(dbOf(x, side)));
                    }
        }
    }

    // A damaged record keeps its card as it is on both sides: the damaged record and its row
    // stay as they are, the other side takes nothing of it (its own writes are counted), with a
    // log line when a pull had something for it.
    void checkRefused(Step &x)
    {
        for (const Id &card : x.refused) {
            for (int side : {0, 1}) {
                if (!model(dbOf(x, side)).damaged.contains(card))
                    continue;
                const auto b = x.before[side].records.find(card), a = x.after[side].records.find(card);
                const bool had = b != x.before[side].records.end(), has = a != x.after[side].records.end();
                if (had != has || (had && (b->second.version != a->second.version || b->second.code != a->second.code ||
                                           b->second.damaged != a->second.damaged)))
                    return fail(QStringLiteral("the damaged record of %1 changed in database %2").arg(shortId(card)).arg(dbOf(x, side)));
                // Its row, where the card lives there.
                const int shown = pickOf(knownOf(dbOf(x, side), card));
                if (had && shown >= 0 && evs_[size_t(shown)].kind == Ev::Change && evs_[size_t(shown)].code == b->second.code) {
                    const auto rb = x.before[side].rows.find(b->second.code), ra = x.after[side].rows.find(b->second.code);
                    if (rb != x.before[side].rows.end() && (ra == x.after[side].rows.end() || !sameValues(rb->second, ra->second)))
                        return fail(QStringLiteral("the row of the refused card %1 changed in database %2").arg(shortId(card)).arg(dbOf(x, side)));
                }
            }
            // (A pull that goes by the journals looks at it when either side wrote it since the
            // desk's last pull, or that pull left it as it was.)
            if (x.ended && x.pull && (x.T[0][card] != x.T[1][card] || x.surelyFull)) {
                // Named by a code it has on either side (as counted there).
                QStringList codes;
                for (int side : {0, 1}) {
                    if (const auto r = x.before[side].records.find(card); r != x.before[side].records.end())
                        codes << r->second.code;
                    if (const int p = pickOf(knownOf(dbOf(x, side), card)); p >= 0)
                        codes << evs_[size_t(p)].code;
                }
                if (codes.isEmpty())
                    continue;
                const QString code = codes.front();
                bool logged = false;
                for (int i = x.firstLine; i < int(logLines_.size()); ++i)
                    if (logLines_[i].contains(QLatin1String("is left as it is on both sides")))
                        for (const QString &c : codes)
                            logged = logged || logLines_[i].contains(c + QLatin1String(" is left"));
                if (!logged)
                    return fail(QStringLiteral("the refused card %1 (%2) has no log line in the pull of database %3 with %4")
                                    .arg(shortId(card), code)
                                    .arg(x.W)
                                    .arg(x.S));
            }
        }
    }

    // A database holds exactly what it has seen of each card, shows the change the rules pick
    // among the last ones, and has one row for each live card.
    void checkState(int db, const Side &s)
    {
        if (!failure_.isEmpty())
            return;
        DbModel &m = model(db);
        const auto waiting = [&m](const Id &card) {
            const auto p = m.pending.find(card);
            return p != m.pending.end() && !p->second.events.empty();
        };
        for (const auto &[card, r] : s.records) {
            if (m.damaged.contains(card) || waiting(card) || r.rowMissing)
                continue;
            if (r.damaged || r.version.isEmpty())
                return fail(QStringLiteral("database %1 holds a damaged record of %2").arg(db).arg(shortId(card)));
            const std::set<int> &k = knownOf(db, card);
            if (k.empty())
                return fail(QStringLiteral("database %1 holds card %2 (%3), which it has not seen").arg(db).arg(shortId(card), r.code));
            std::set<Id> dots, expected;
            for (const auto &e : r.version.vector.entries())
                dots.insert(e.replica);
            for (int e : k)
                if (!evs_[size_t(e)].dot.isNull() || r.version.vector.isEmpty())
                    expected.insert(evs_[size_t(e)].dot);
            if (r.version.vector.isEmpty())
                dots.insert(Id{}); // its origin
            if (dots != expected)
                return fail(QStringLiteral("database %1 holds card %2 (%3) with %4 changes seen, not the %5 it has seen")
                                .arg(db)
                                .arg(shortId(card), r.code)
                                .arg(dots.size())
                                .arg(expected.size()));
            const std::vector<int> last = frontier(k);
            std::set<Id> lastDots;
            for (int e : last)
                lastDots.insert(evs_[size_t(e)].dot);
            std::set<Id> siblings;
            for (const cards::Sibling &sib : r.version.siblings) {
                siblings.insert(sib.dot.replica);
                const auto it = byDot_.find(sib.dot.replica);
                if (it == byDot_.end())
                    continue;
                const Ev &ev = evs_[size_t(it->second)];
                if (sib.stamp != ev.stamp || sib.deleted != (ev.kind == Ev::Delete) || sib.code != ev.code || sib.into != ev.into)
                    return fail(QStringLiteral("database %1 holds card %2 with a change stamped %3 (%4, %5), made as %6 (%7, %8)")
                                    .arg(db)
                                    .arg(shortId(card))
                                    .arg(sib.stamp)
                                    .arg(sib.code, sib.deleted ? QStringLiteral("deleted") : QStringLiteral("live"))
                                    .arg(ev.stamp)
                                    .arg(ev.code, ev.kind == Ev::Delete ? QStringLiteral("deleted") : QStringLiteral("live")));
            }
            if (siblings != lastDots)
                return fail(QStringLiteral("database %1 holds card %2 with %3 last changes, not the %4 made without knowledge of each other")
                                .arg(db)
                                .arg(shortId(card))
                                .arg(siblings.size())
                                .arg(lastDots.size()));
            const Ev &shown = evs_[size_t(pickOf(k))];
            if (shown.kind == Ev::Change) {
                const auto row = s.rows.find(shown.code);
                if (r.version.deleted() || r.code != shown.code || row == s.rows.end() || !sameValues(row->second, shown.values))
                    return fail(QStringLiteral("database %1 shows card %2 as %3 under %4, not %5 under %6 (the change the rules pick)")
                                    .arg(db)
                                    .arg(shortId(card))
                                    .arg(row == s.rows.end() || r.version.deleted() ? QStringLiteral("deleted") : describe(row->second),
                                         r.code, describe(shown.values), shown.code));
            } else if (!r.version.deleted()) {
                return fail(QStringLiteral("database %1 shows card %2, which the rules delete").arg(db).arg(shortId(card)));
            }
        }
        std::set<QString> keptAsTheyAre;
        for (const auto &[card, r] : s.records)
            if (m.damaged.contains(card))
                keptAsTheyAre.insert(r.code);
        for (const auto &[code, v] : s.rows) {
            if (m.quietRows.contains(code) || keptAsTheyAre.contains(code))
                continue;
            const auto it = s.rowCard.find(code);
            if (it == s.rowCard.end()) {
                // A card made here and not counted yet has no version.
                if (!waiting(d_.idAt(db, code)))
                    return fail(QStringLiteral("database %1 holds the row %2 of no card").arg(db).arg(code));
            }
        }
        for (const auto &[card, k] : m.known)
            if (!k.empty() && !s.records.contains(card) && !waiting(card) && !m.damaged.contains(card) && !m.gone.contains(card))
                return fail(QStringLiteral("database %1 lost card %2, which it had seen").arg(db).arg(shortId(card)));
    }

    // Every row that follows a client at a desk is there, under the card it was measured for
    // or the card that card went into (a row of no card: under no live card).
    void checkFollowing(int W) { checkFollowing(W, read(W), {}); }
    void checkFollowing(int W, const Side &s, const std::set<Id> &refused)
    {
        if (!failure_.isEmpty())
            return;
        DbModel &m = model(W);
        const std::multimap<QString, FollowingRow> rows = d_.following(W);
        std::set<FollowingRow> seen;
        for (const auto &[code, row] : rows) {
            const QString what = QStringLiteral("%1 row %2").arg(row.first).arg(row.second);
            if (!seen.insert(row).second)
                return fail(QStringLiteral("desk database %1 holds the %2 twice").arg(W).arg(what));
            if (!m.following.contains(row))
                return fail(QStringLiteral("desk database %1 holds the %2, which no one measured there").arg(W).arg(what));
            const Id card = m.following.at(row);
            if (m.gone.contains(card))
                continue; // under the row of a card without a record
            const auto under = s.rowCard.find(code);
            if (card.isNull()) {
                if (under != s.rowCard.end())
                    return fail(QStringLiteral("desk database %1: the %2 of no card is under %3's card").arg(W).arg(what, code));
                continue;
            }
            std::set<Id> homes;
            if (homeOf(W, card, &homes, refused) != Home::Known)
                continue;
            bool fits = false;
            QStringList where;
            for (const Id &h : homes) {
                const int p = pickOf(knownOf(W, h));
                where << evs_[size_t(p)].code;
                fits = fits || evs_[size_t(p)].code == code;
            }
            if (!fits)
                return fail(QStringLiteral("desk database %1: the %2 of card %3 is under %4, not under %5")
                                .arg(W)
                                .arg(what, shortId(card), code, where.join(QLatin1String(" or "))));
        }
        for (const auto &[row, card] : m.following)
            if (!seen.contains(row))
                return fail(QStringLiteral("desk database %1 lost the %2 row %3 of card %4").arg(W).arg(row.first).arg(row.second).arg(shortId(card)));
    }

    // ---- The end --------------------------------------------------------------------------

    // Every record mended, every desk back with its clock right, started against every shared
    // database in turn until nothing changes.
    void settleDown()
    {
        for (const auto &[db, card, how] : damages())
            mend(db, card, how);
        for (Desk &d : desks_) {
            d.away = false;
            d.shareAway = false;
            d.clock = 0;
        }
        // One desk first carries everything through every shared database twice: desks that
        // bridge two shared databases with what each saw last can otherwise give two cards
        // that met under one code new codes in turn for ever (each shared database keeps
        // the card it holds).
        for (int pass = 0; pass < 2; ++pass)
            for (int s : shares_)
                if (failure_.isEmpty())
                    sync(0, QString(), -1, s);
        for (int round = 0; round < 8; ++round) {
            time_ += 60000;
            wrote_ = false;
            for (int s : shares_)
                for (int d = 0; d < int(desks_.size()) && failure_.isEmpty(); ++d)
                    sync(d, QString(), -1, s);
            if (!failure_.isEmpty() || !wrote_)
                return;
        }
        fail(QStringLiteral("the desks still write after 8 rounds of starts"));
    }

    // Whether a synchronisation left a side's records and rows as they were.
    static bool sameSide(const Side &a, const Side &b)
    {
        if (a.records.size() != b.records.size() || a.rows.size() != b.rows.size())
            return false;
        for (auto i = a.records.begin(), j = b.records.begin(); i != a.records.end(); ++i, ++j)
            if (i->first != j->first || i->second.version != j->second.version || i->second.code != j->second.code ||
                i->second.rowMissing != j->second.rowMissing)
                return false;
        for (auto i = a.rows.begin(), j = b.rows.begin(); i != a.rows.end(); ++i, ++j)
            if (i->first != j->first || !sameValues(i->second, j->second))
                return false;
        return true;
    }

    std::vector<int> finalDatabases() const
    {
        std::vector<int> out;
        for (const Desk &d : desks_)
            out.push_back(d.db);
        out.insert(out.end(), shares_.begin(), shares_.end());
        return out;
    }

    void checkEnd()
    {
        // The same list everywhere.
        std::map<Id, std::pair<QString, QString>> list;
        bool first = true;
        for (int db : finalDatabases()) {
            const Side s = read(db);
            checkState(db, s);
            if (model(db).working)
                checkFollowing(db);
            if (!failure_.isEmpty())
                return;
            std::map<Id, std::pair<QString, QString>> mine;
            for (const auto &[code, card] : s.rowCard)
                mine[card] = {code, s.rows.count(code) ? describe(s.rows.at(code)) : QString()};
            if (s.rows.size() != mine.size())
                return fail(QStringLiteral("database %1 holds %2 rows for %3 live cards").arg(db).arg(s.rows.size()).arg(mine.size()));
            if (first)
                list = mine;
            else if (mine != list)
                return fail(QStringLiteral("database %1 holds another list (%2 cards) than desk database %3 (%4 cards)")
                                .arg(db)
                                .arg(mine.size())
                                .arg(desks_.front().db)
                                .arg(list.size()));
            first = false;
        }
        const int W = desks_.front().db;
        // No person twice, unless a writer kept both cards side by side.
        std::map<QString, std::vector<Id>> persons;
        for (const auto &[card, cv] : list) {
            const int p = pickOf(knownOf(W, card));
            if (p >= 0 && !evs_[size_t(p)].person.isEmpty())
                persons[evs_[size_t(p)].person].push_back(card);
        }
        for (const auto &[person, same] : persons)
            for (size_t i = 0; i < same.size(); ++i)
                for (size_t j = i + 1; j < same.size(); ++j)
                    if (!legit_.contains(pairOf(same[i], same[j])))
                        return fail(QStringLiteral("%1 is twice in the list (%2 and %3), never kept side by side by a writer")
                                        .arg(cv(list, same[i]), shortId(same[i]), shortId(same[j])));
        // Nothing lost: a card that is gone was deleted by a writer, or went into a card that
        // lives (or was deleted by a writer).
        std::set<int> finalEvents;
        for (const auto &[card, k] : model(W).known) {
            finalEvents.insert(k.begin(), k.end());
            std::set<Id> homes;
            if (!live(k) && homeOf(W, card, &homes) == Home::Known)
                for (const Id &h : homes)
                    if (!list.contains(h))
                        return fail(QStringLiteral("card %1 went into %2, which is gone").arg(shortId(card), shortId(h)));
        }
        // Values no card shows any more were written over by someone who saw them, or are in
        // the log.
        std::set<int> alive;
        std::vector<Values> shown;
        for (const auto &[card, cv] : list) {
            const int p = pickOf(knownOf(W, card));
            alive.insert(sourceOf(p));
            if (p >= 0 && evs_[size_t(p)].kind == Ev::Change)
                shown.push_back(evs_[size_t(p)].values);
        }
        // Values a merge handed to the card that stayed, where that change was then lost with a
        // database put back: lost by the world, not the program.
        for (size_t e = 0; e < evs_.size(); ++e)
            if (evs_[e].origin == Ev::Takes && !finalEvents.contains(int(e)) && evs_[e].source >= 0)
                alive.insert(sourceOf(int(e)));
        for (int e : finalEvents) {
            const Ev &ev = evs_[size_t(e)];
            if (!ev.byWriter() || ev.kind != Ev::Change || alive.contains(e) || overwritten_.contains(e))
                continue;
            // (Values a card shows, made by another change as well, are not lost.)
            if (std::any_of(shown.begin(), shown.end(), [&ev](const Values &v) { return sameValues(v, ev.values); }))
                continue;
            const QString name = QStringLiteral("NAME=") + ev.values.value(0).toString();
            const QString city = QStringLiteral("CITY=") + ev.values.value(3).toString();
            bool logged = false;
            for (int i = ev.made; i < int(logLines_.size()) && !logged; ++i)
                logged = logLines_[i].contains(name) && logLines_[i].contains(city);
            if (!logged)
                return fail(QStringLiteral("the values %1 of card %2 (%3) are lost: no card shows them and no log line has them")
                                .arg(describe(ev.values), shortId(ev.card), ev.code));
        }
    }

    static QString cv(const std::map<Id, std::pair<QString, QString>> &list, const Id &card) { return list.at(card).second; }

    const Scenario &s_;
    Driver &d_;
    std::vector<Desk> desks_;
    std::vector<int> shares_;
    std::vector<Snapshot> sharedCopies_, workingCopies_;
    std::vector<DbModel> dbs_;
    std::vector<Ev> evs_;
    std::map<Id, int> byDot_;
    std::set<std::pair<Id, Id>> legit_;
    // The merges the oracle has taken in: the cards each change of a card that stayed took in,
    // and the cards each change that undid merges gave back.
    std::map<int, std::vector<Id>> tookBy_, gaveBackBy_;
    // Versions that undid a merge, made in a synchronisation that wrote their card again.
    std::set<int> unordered_;
    std::set<int> overwritten_;
    QStringList logLines_;
    qint64 time_ = 0;
    int step_ = 0;
    int nextTest_ = 0;
    int quiet_ = 0;
    bool wrote_ = false; // a synchronisation of this round of starts wrote something
    QString failure_;
};

} // namespace

QString runScenario(const Scenario &s, Driver &driver)
{
    return World(s, driver).run();
}

} // namespace simtest
