#include "core/Synchronization.h"

#include "core/CardRules.h"
#include "core/CardStore.h"
#include "core/Data.h"
#include "core/DataModule1.h"
#include "core/Form1.h"
#include "core/PullJournal.h"
#include "core/SessionLog.h"
#include "core/SharedIdentity.h"
#include "core/SyncSchema.h"
#include "core/UserFolders.h"
#include "platform/Checkpoint.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/db/Cursor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>

#include <exception>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

using plat::db::Table;

namespace {

// How the pull goes (SetPullIncremental) and how the last one went.
bool pullIncrementalOn = true;
bool lastPullWasIncremental = false;

// The last problem ReportSharedBaseProblem was given (StartNewSharedBase tells it).
QString lastProblem;

// The codes the last synchronisation gave to local cards in place of codes another client
// holds in the shared database (old code -> new code).
QHash<QString, QString> lastRenamed;

LanguageText owedRecordNotWritten(const QString &localPath, const QString &error)
{
    return {"OwedRecordNotWritten", "The record of pushes owed to the shared client database %1 cannot be written: %2",
            {OwedRecordPath(localPath), error}};
}

// HoldWorkingDatabaseAfterPull asked for the next pull; the connection is held.
bool holdNext = false;
bool held = false;
// The road and file of the held connection.
QString heldPrefix;
QString heldPath;

QString &systemSource()
{
    static QString path = QStringLiteral("/opt/Commora Base/Commora.fdb");
    return path;
}

const plat::UserFolders &folders()
{
    static plat::UserFolders fallback;
    if (!AppFolders().dataDir.isEmpty())
        return AppFolders();
    fallback = plat::userFolders();
    return fallback;
}

QString sharedBasePath()
{
    return folders().sharedBaseDir + QStringLiteral("/Commora.fdb");
}

// A code without its trailing spaces, which Firebird's '=' ignores.
QString withoutTrailingSpaces(const QString &stored)
{
    qsizetype n = stored.size();
    while (n > 0 && stored[n - 1] == u' ')
        --n;
    return stored.left(n);
}

// Whether Firebird's '=' pairs the code with exactly the codes the synchronisation pairs it
// with (equal without surrounding blanks): no blank before it, none but spaces after it.
bool plainCode(const QString &stored)
{
    const QString s = withoutTrailingSpaces(stored);
    return s == s.trimmed();
}

QString quoted(const QString &name)
{
    return u'"' + QString(name).replace(u'"', QLatin1String("\"\"")) + u'"';
}

// Sets the columns names[first..] of to's current row from from's (by name, values as
// they are: dates as dates, blobs byte for byte).
void copyColumns(Table *from, Table *to, const QStringList &names, int first)
{
    for (int i = first; i < names.size(); ++i)
        to->FieldByName(names[i]).assign(from->FieldByName(names[i]));
}

bool sameColumns(Table *a, Table *b, const QStringList &names, int first)
{
    for (int i = first; i < names.size(); ++i) {
        const plat::db::Field fa = a->FieldByName(names[i]);
        const plat::db::Field fb = b->FieldByName(names[i]);
        if (fa.isNull() != fb.isNull() || fa.value() != fb.value())
            return false;
    }
    return true;
}

// Only the row whose first column is code as stored (found through the key's index).
void narrowExactly(Table *t, const QString &code)
{
    t->setFilter(QStringLiteral("%1 = CAST(? AS VARCHAR(100))").arg(quoted(t->Fields(0).fieldName())), {code});
    t->First();
}

// Gives `to` the card `from` holds under fromKey. `to`'s row is the one under toKey, or under
// newKey while `to` has none; one is appended where it is missing (toKey becomes fromKey), and
// edited only where its values differ.
void copyCard(Table *from, const QString &fromKey, Table *to, QString &toKey, const QString &newKey,
              const QStringList &names)
{
    narrowExactly(from, fromKey);
    narrowExactly(to, toKey.isEmpty() ? newKey : toKey);
    if (to->IsEmpty()) {
        to->Append();
        copyColumns(from, to, names, 0);
        to->Post();
        toKey = fromKey;
    } else if (!sameColumns(from, to, names, 1)) {
        to->Edit();
        copyColumns(from, to, names, 1);
        to->Post();
    }
}

// Deletes t's row under key, if any, and forgets the key.
void deleteCard(Table *t, QString &key)
{
    if (key.isEmpty())
        return;
    narrowExactly(t, key);
    if (!t->IsEmpty())
        t->Delete();
    key.clear();
}

// The current row as the log shows it: its columns and values, a blob by its size.
QString describe(Table *t, const QStringList &names)
{
    QStringList parts;
    for (const QString &name : names) {
        const plat::db::Field f = t->FieldByName(name);
        if (f.isNull())
            continue;
        if (f.dataType() == plat::db::FieldType::Blob || f.dataType() == plat::db::FieldType::TextBlob)
            parts << QStringLiteral("%1=(%2 bytes)").arg(name).arg(f.asBytes().size());
        else if (!f.asString().isEmpty())
            parts << name + u'=' + f.asString();
    }
    return parts.join(QLatin1String(", "));
}

// Rows handled by narrowing to one code at a time beyond which the journals are not read:
// the whole lists are compared instead.
constexpr int kMostRowsNarrowed = 2000;

// The first value of a one-row select on the working database, in its transaction.
qint64 localValue(TData *d, const QString &select, const QVariantList &params = {})
{
    plat::db::Query q;
    q.setObjectName(QStringLiteral("LocalTable"));
    q.setDatabase(d->LokalDatabase);
    q.setTransaction(d->LokalTransaction);
    q.setSql(select);
    q.setParams(params);
    q.Open();
    const qint64 value = q.Fields(0).asLargeInt();
    q.Close();
    return value;
}

qint64 clientKey(TData *d)
{
    return localValue(d, QStringLiteral("SELECT GEN_ID(GEN_CLIENTS_ID, 0) FROM RDB$DATABASE"));
}

// Moves the client key generator up to at least number.
void moveClientKeyTo(TData *d, qint64 number)
{
    const qint64 key = clientKey(d);
    if (number > key)
        localValue(d, QStringLiteral("SELECT GEN_ID(GEN_CLIENTS_ID, CAST(? AS BIGINT)) FROM RDB$DATABASE"), {number - key});
}

// The number of a code "Q7<digits>" (-1: another kind of code).
qint64 codeNumber(const QString &code)
{
    static const QRegularExpression numbered(QStringLiteral("^Q7([0-9]{1,17})$"));
    const QRegularExpressionMatch m = numbered.match(code);
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

// What MoveClientKeyPastCodes does after a pull by the journals, without reading every
// code: the key generator was past every code after the pull that set the marks (it stood
// at keyThen); the codes that came in or were made since are among the journaled ones, of
// which highest is the highest number. False, having done nothing, when the generator went
// back below keyThen (a repair): then only reading every code tells.
bool moveClientKeyPast(TData *d, qint64 highest, qint64 keyThen)
{
    const qint64 key = clientKey(d);
    if (keyThen < 0 || key < keyThen)
        return false;
    moveClientKeyTo(d, highest);
    return true;
}

void abandon(plat::db::Transaction *tr, plat::db::Database *db)
{
    try {
        tr->Rollback();
    } catch (const std::exception &) {
    }
    try {
        db->Close();
    } catch (const std::exception &) {
    }
}

// ---- The card-by-card synchronisation ------------------------------------------------------

// One code as both sides and the agreed state know it.
struct Entry {
    QString localStored;  // the code as CLIENTS stores it (empty: no local card)
    QString sharedStored; // the code as TABLE1 stores it (empty: no shared card)
    cards::Card card;
};

// What one synchronisation did, for the log.
struct Tally {
    int taken = 0;        // cards or deletions taken from the shared database
    int given = 0;        // cards or deletions given to it
    int agreed = 0;       // equal on both sides, newly agreed on
    int wentBack = 0;     // given again: the shared database held an older state
    int split = 0;        // local cards given new codes
    int conflicts = 0;    // changed on both sides
    bool duplicates = false; // a code stored twice in one table (with blanks): left as it is
    bool anyWrite() const { return taken + given + split > 0; }
};

// Compares the client lists of both databases card by card against the state they last
// agreed on (core/CardRules.h) and makes them equal.
class CardSync {
public:
    CardSync(TData *d, const QStringList &names, const QString &identity)
        : d_(d), local_(d->LocalTable), general_(d->GeneralTable), names_(names),
          localCards_(d->LokalDatabase, d->LokalTransaction, d->LocalTable, names, QStringLiteral("LocalTable")),
          sharedCards_(d->GeneralDatabase, d->GeneralTransaction, d->GeneralTable, names, QStringLiteral("GeneralTable")),
          localStamps_(d->LokalDatabase, d->LokalTransaction, QStringLiteral("LocalStamps")),
          sharedStamps_(d->GeneralDatabase, d->GeneralTransaction, QStringLiteral("SharedStamps")),
          agreed_(d->LokalDatabase, d->LokalTransaction, identity)
    {
    }

    cardstore::Agreed &agreed() { return agreed_; }
    const Tally &tally() const { return tally_; }
    // Whether every code met is stored plainly (core/PullJournal.h) and once per table.
    bool plain() const { return plain_ && !tally_.duplicates; }
    // The highest number of the codes "Q7<n>" the local list holds among those met (-1: none).
    qint64 highestNumber() const { return highest_; }
    qint64 highestAllocated() const { return nextNumber_ - 1; }

    // Every card of both lists, and every record of either side and of the agreed state.
    void gatherAll()
    {
        localCards_.all([this](const QString &stored, const cards::Digest &digest) {
            Entry &e = entry(stored);
            if (!e.localStored.isEmpty()) {
                tally_.duplicates = true;
                return;
            }
            e.localStored = stored;
            e.card.local = {cards::Held::Card, digest, e.card.local.stamp};
        });
        sharedCards_.all([this](const QString &stored, const cards::Digest &digest) {
            Entry &e = entry(stored);
            if (!e.sharedStored.isEmpty()) {
                tally_.duplicates = true;
                return;
            }
            e.sharedStored = stored;
            e.card.shared = {cards::Held::Card, digest, e.card.shared.stamp};
        });
        localStamps_.all([this](const QString &code, const cardstore::Stamp &s) { stamp(code, s, &cards::Card::local); });
        sharedStamps_.all([this](const QString &code, const cardstore::Stamp &s) { stamp(code, s, &cards::Card::shared); });
        agreed_.all([this](const QString &code, const cards::Version &v) { entries_[code].card.agreed = v; });
    }

    // The cards of these codes (plain, without trailing spaces) only.
    void gatherCodes(const QStringList &codes)
    {
        for (const QString &code : codes) {
            const QString key = code.trimmed();
            if (entries_.contains(key))
                continue;
            Entry &e = entries_[key];
            cards::Digest digest;
            QString stored;
            if (localCards_.one(key, &stored, &digest)) {
                e.localStored = stored;
                e.card.local = {cards::Held::Card, digest, cards::kNoStamp};
            }
            if (sharedCards_.one(key, &stored, &digest)) {
                e.sharedStored = stored;
                e.card.shared = {cards::Held::Card, digest, cards::kNoStamp};
            }
            stamp(key, localStamps_.one(key), &cards::Card::local);
            stamp(key, sharedStamps_.one(key), &cards::Card::shared);
            e.card.agreed = agreed_.one(key);
        }
    }

    // Decides and writes every code gathered. owed: codes this desk owes the shared database;
    // sharedJournaled: codes the shared journal names since trusted marks (older versions).
    void run(const cards::Context &ctx, const QSet<QString> &owed, const QSet<QString> &sharedJournaled)
    {
        // In the order of the codes, so that the log reads the same however they were gathered.
        QStringList codes = entries_.keys();
        codes.sort();
        for (const QString &code : codes) {
            Entry &e = entries_[code];
            plain_ = plain_ && (e.localStored.isEmpty() || plainCode(e.localStored)) &&
                     (e.sharedStored.isEmpty() || plainCode(e.sharedStored));
            e.card.owed = owed.contains(code);
            e.card.sharedJournaled = sharedJournaled.contains(code);
            const cards::Decision decision = cards::decide(e.card, ctx, [&] { return samePerson(e); });
            apply(code, e, decision, ctx);
        }
    }

private:
    Entry &entry(const QString &stored) { return entries_[stored.trimmed()]; }

    void stamp(const QString &code, const cardstore::Stamp &s, cards::Version cards::Card::*side)
    {
        if (!s.found)
            return;
        cards::Version &v = entries_[code.trimmed()].card.*side;
        v.stamp = s.stamp;
        v.id = s.id;
        if (s.deleted && v.held != cards::Held::Card)
            v.held = cards::Held::Deleted;
    }

    // Same name, surname and birth date (blanks around them and letter case aside).
    bool samePerson(const Entry &e)
    {
        const auto person = [this](Table *t, const QString &stored) {
            narrowExactly(t, stored);
            QStringList p;
            for (const char *column : {"NAME", "SURNAME"})
                p << t->FieldByName(QLatin1String(column)).asString().trimmed().toCaseFolded();
            p << t->FieldByName(QStringLiteral("BIRTHDAY")).asString();
            return p;
        };
        return person(local_, e.localStored) == person(general_, e.sharedStored);
    }

    // The id a copied version keeps: the copied side's, else the other side's.
    static QByteArray idOf(const cards::Version &from, const cards::Version &other)
    {
        return !from.id.isEmpty() ? from.id : other.id;
    }

    void apply(const QString &code, Entry &e, const cards::Decision &decision, const cards::Context &ctx)
    {
        using cards::Action;
        using cards::Reason;
        if (decision.reason == Reason::WentBack)
            ++tally_.wentBack;
        switch (decision.action) {
        case Action::Nothing:
            break;
        case Action::Agree:
            // Both sides hold one version of one card from now on.
            if (e.card.shared.held == cards::Held::Card &&
                (e.card.local.id != idOf(e.card.shared, e.card.local) || e.card.local.stamp != decision.stamp))
                localStamps_.write(code, decision.stamp, false, idOf(e.card.shared, e.card.local));
            if (e.card.shared.held == cards::Held::Card && e.card.shared.id.isEmpty() && !e.card.local.id.isEmpty())
                sharedStamps_.write(code, decision.stamp, false, e.card.local.id);
            agreed_.write(code, {e.card.shared.held, e.card.shared.digest, decision.stamp});
            ++tally_.agreed;
            break;
        case Action::TakeShared:
            take(code, e, decision);
            break;
        case Action::GiveLocal:
            give(code, e, decision);
            break;
        case Action::Split:
            split(code, e, decision, ctx);
            break;
        }
        const QString stored = e.localStored.isEmpty() ? QString() : withoutTrailingSpaces(e.localStored);
        if (!stored.isEmpty())
            highest_ = qMax(highest_, codeNumber(stored));
    }

    // The local side becomes what the shared side holds.
    void take(const QString &code, Entry &e, const cards::Decision &decision)
    {
        using cards::Reason;
        if (decision.reason == Reason::LaterWins || decision.reason == Reason::SamePerson) {
            ++tally_.conflicts;
            narrowExactly(local_, e.localStored);
            if (!local_->IsEmpty())
                WriteLog(QStringLiteral("SYNCHR. %1: %2; the values here were: %3")
                             .arg(code,
                                  decision.reason == Reason::SamePerson
                                      ? QStringLiteral("the same client was made here and in the shared client database, "
                                                       "which holds other values; the shared values are kept")
                                      : QStringLiteral("changed here and in the shared client database; the later change, "
                                                       "made there, is kept"),
                                  describe(local_, names_)));
        } else if (decision.reason == Reason::ChangeOverDeletion) {
            WriteLog(QStringLiteral("SYNCHR. %1 was deleted here and changed in the shared client database: the card comes back")
                         .arg(code));
        } else if (decision.reason == Reason::OrphansMoved) {
            keepOrphansApart(code);
        }
        if (e.card.shared.held == cards::Held::Card) {
            copyCard(general_, e.sharedStored, local_, e.localStored, e.sharedStored, names_);
            // The card here is that version of that card.
            localStamps_.write(code, decision.stamp, false, idOf(e.card.shared, e.card.local));
            agreed_.write(code, {cards::Held::Card, e.card.shared.digest, decision.stamp});
        } else {
            deleteCard(local_, e.localStored);
            const QByteArray id = idOf(e.card.local, e.card.shared);
            localStamps_.write(code, decision.stamp, true, id);
            // A deletion the shared database knows only by its journal is recorded there.
            if (e.card.shared.held != cards::Held::Deleted)
                sharedStamps_.write(code, decision.stamp, true, id);
            agreed_.write(code, {cards::Held::Deleted, {}, decision.stamp});
        }
        ++tally_.taken;
    }

    // The shared side becomes what the local side holds.
    void give(const QString &code, Entry &e, const cards::Decision &decision)
    {
        using cards::Reason;
        if (decision.reason == Reason::LaterWins) {
            ++tally_.conflicts;
            narrowExactly(general_, e.sharedStored);
            if (!general_->IsEmpty())
                WriteLog(QStringLiteral("SYNCHR. %1: changed here and in the shared client database; the later change, made "
                                        "here, is kept; the shared values were: %2")
                             .arg(code, describe(general_, names_)));
        } else if (decision.reason == Reason::ChangeOverDeletion) {
            WriteLog(QStringLiteral("SYNCHR. %1 was deleted in the shared client database and changed here: the card is given back")
                         .arg(code));
        }
        if (e.card.local.held == cards::Held::Card) {
            copyCard(local_, e.localStored, general_, e.sharedStored, code, names_);
            const QByteArray id = idOf(e.card.local, e.card.shared);
            sharedStamps_.write(code, decision.stamp, false, id);
            localStamps_.write(code, decision.stamp, false, id);
            agreed_.write(code, {cards::Held::Card, e.card.local.digest, decision.stamp});
        } else {
            deleteCard(general_, e.sharedStored);
            const QByteArray id = idOf(e.card.local, e.card.shared);
            sharedStamps_.write(code, decision.stamp, true, id);
            localStamps_.write(code, decision.stamp, true, id);
            agreed_.write(code, {cards::Held::Deleted, {}, decision.stamp});
        }
        ++tally_.given;
    }

    // Two clients under one code: the local card takes a new code, with everything that
    // belongs to it, and is given under it; the shared card (or its deletion) is taken under
    // the old one.
    void split(const QString &code, Entry &e, const cards::Decision &decision, const cards::Context &ctx)
    {
        const QString fresh = allocateCode();
        narrowExactly(local_, e.localStored);
        const QString who = (local_->FieldByName(QStringLiteral("NAME")).asString().trimmed() + u' ' +
                             local_->FieldByName(QStringLiteral("SURNAME")).asString().trimmed())
                                .trimmed();
        plat::db::execute(d_->LokalDatabase, d_->LokalTransaction, QStringLiteral("LocalTable"),
                          QStringLiteral("UPDATE CLIENTS SET CODE_CLIENT = ? WHERE CODE_CLIENT = CAST(? AS VARCHAR(100))"),
                          {fresh, e.localStored});
        cardstore::moveClientRows(d_->LokalDatabase, d_->LokalTransaction, e.localStored, fresh);
        plat::checkpoint("client code given");
        WriteLog(QStringLiteral("SYNCHR. Code %1 given to %2 as %3: %4")
                     .arg(code, who, fresh,
                          decision.reason == cards::Reason::TwoPeople
                              ? QStringLiteral("the shared client database holds another client under %1").arg(code)
                              : QStringLiteral("the shared client database recorded the deletion of another client under %1")
                                    .arg(code)));
        renamed_.append({code, who, fresh});
        lastRenamed.insert(code, fresh);
        ++tally_.split;

        // The card under its new code goes to the shared database.
        Entry moved;
        moved.localStored = fresh;
        moved.card.local = e.card.local;
        cards::Decision give;
        give.action = cards::Action::GiveLocal;
        give.stamp = e.card.local.stamp != cards::kNoStamp ? e.card.local.stamp : ctx.now;
        this->give(fresh, moved, give);
        --tally_.given;
        highest_ = qMax(highest_, codeNumber(fresh));

        // The old code takes what the shared database holds under it.
        e.localStored.clear();
        e.card.local = {};
        cards::Decision take;
        take.action = cards::Action::TakeShared;
        take.stamp = decision.stamp;
        this->take(code, e, take);
        --tally_.taken;
    }

    // Rows of a card deleted here (tests and the rest) under a code that another client of the
    // shared database comes in under: they move to a code of their own, so that they never
    // show under that client.
    void keepOrphansApart(const QString &code)
    {
        bool any = false;
        for (const QString &tableColumn : rowTables()) {
            const QVariant n = plat::db::selectRows(d_->LokalDatabase, d_->LokalTransaction, QStringLiteral("LocalTable"),
                                                    QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = CAST(? AS VARCHAR(100))")
                                                        .arg(quoted(tableColumn.section(u'.', 0, 0)),
                                                             quoted(tableColumn.section(u'.', 1))),
                                                    {code})
                                   .value(0)
                                   .value(0);
            any = any || n.toLongLong() > 0;
        }
        if (!any)
            return;
        const QString apart = allocateCode();
        cardstore::moveClientRows(d_->LokalDatabase, d_->LokalTransaction, code, apart);
        WriteLog(QStringLiteral("SYNCHR. The tests and records of the client deleted here under %1 are kept under %2: another "
                                "client of the shared client database comes in under %1")
                     .arg(code, apart));
    }

    const QStringList &rowTables()
    {
        if (!rowTablesRead_) {
            rowTables_ = cardstore::clientRowTables(d_->LokalDatabase, d_->LokalTransaction);
            rowTablesRead_ = true;
        }
        return rowTables_;
    }

    // A code above every code either side has held and above the client key generator.
    QString allocateCode()
    {
        if (nextNumber_ < 0) {
            nextNumber_ = qMax(clientKey(d_), qMax(cardstore::highestCodeNumber(d_->LokalDatabase, d_->LokalTransaction,
                                                                              QStringLiteral("CLIENTS")),
                                                   cardstore::highestCodeNumber(d_->GeneralDatabase, d_->GeneralTransaction,
                                                                              d_->GeneralTable->tableName()))) +
                          1;
        }
        const qint64 number = nextNumber_++;
        if (number > 99999999)
            throw plat::db::Error(QStringLiteral("No client code is free above Q7%1").arg(number - 1));
        moveClientKeyTo(d_, number);
        return QStringLiteral("Q7%1").arg(number);
    }

public:
    struct Renamed {
        QString from, who, to;
    };
    const QList<Renamed> &renamed() const { return renamed_; }

private:
    TData *d_;
    Table *local_;
    Table *general_;
    QStringList names_;
    cardstore::CardReader localCards_;
    cardstore::CardReader sharedCards_;
    cardstore::Stamps localStamps_;
    cardstore::Stamps sharedStamps_;
    cardstore::Agreed agreed_;
    QHash<QString, Entry> entries_; // by the code without surrounding blanks
    Tally tally_;
    bool plain_ = true;
    qint64 highest_ = -1;
    qint64 nextNumber_ = -1;
    QStringList rowTables_;
    bool rowTablesRead_ = false;
    QList<Renamed> renamed_;
};

// The journals of both databases as a pull uses them: what it read before anything else
// (the new marks) and the marks of the last pull that set them.
struct Journals {
    bool usable = false; // both databases have the journal
    bool added = false;  // ... since now: this pull cannot trust them yet
    pulljournal::Facts local, general;
    pulljournal::Marks last;

    // Whether both databases have their journal; a database that cannot have one is logged.
    // schemaAdded: either database was given its journal just now (changes before it went
    // unjournaled).
    void check(TData *d, bool schemaAdded)
    {
        QString why;
        usable = pulljournal::keyed(d->LokalDatabase, d->LocalTable->tableName(), &why) &&
                 pulljournal::keyed(d->GeneralDatabase, d->GeneralTable->tableName(), &why);
        added = schemaAdded;
        if (!usable)
            WriteLog(QStringLiteral("SYNCHR. The client lists are compared in full: no change journal (%1)").arg(why));
    }

    // Right after both transactions started, before anything else is read.
    void readFacts(TData *d)
    {
        if (!usable)
            return;
        local = pulljournal::facts(d->LokalDatabase, d->LokalTransaction);
        general = pulljournal::facts(d->GeneralDatabase, d->GeneralTransaction);
        usable = local.mark >= 0 && general.mark >= 0 && !local.created.isEmpty() && !general.created.isEmpty();
    }

    // The codes changed on each side since the last marks (as stored). False when the journals
    // cannot be trusted or say too little (see PullJournal.h).
    bool changedCodes(TData *d, int most, QStringList *localCodes, QStringList *sharedCodes)
    {
        if (!usable)
            return false;
        try {
            last = pulljournal::read(d->LokalDatabase, d->LokalTransaction);
            if (!last.found || added)
                return false;
            const pulljournal::Marks shared = pulljournal::read(d->GeneralDatabase, d->GeneralTransaction, last.desk);
            if (!shared.found || shared.token != last.token || last.localCreated != local.created ||
                last.sharedCreated != general.created || shared.localMark != last.localMark || shared.sharedMark != last.sharedMark)
                return false;
            if (!pulljournal::changedCodes(d->LokalDatabase, d->LokalTransaction, last.localMark, most, localCodes) ||
                !pulljournal::changedCodes(d->GeneralDatabase, d->GeneralTransaction, last.sharedMark, most, sharedCodes))
                return false;
            // A prune that went past this desk's mark deleted its row first.
            const pulljournal::Marks again = pulljournal::read(d->GeneralDatabase, d->GeneralTransaction, last.desk);
            return again.found && again.token == last.token;
        } catch (const plat::db::Error &) {
            return false; // the journal's tables are not what they should be
        }
    }

    // Writes the new marks with a fresh token on both sides and drops the journal rows of
    // the pull's own local writes. Answers the token written (empty: none).
    QString setMarks(TData *d, qint64 clientKey)
    {
        pulljournal::Marks m;
        m.desk = last.found ? last.desk : QUuid::createUuid().toString(QUuid::WithoutBraces);
        m.token = QUuid::createUuid().toString(QUuid::WithoutBraces);
        m.localMark = local.mark;
        m.sharedMark = general.mark;
        m.localCreated = local.created;
        m.sharedCreated = general.created;
        m.clientKey = clientKey;
        try {
            pulljournal::write(d->GeneralDatabase, d->GeneralTransaction, m, false);
            pulljournal::write(d->LokalDatabase, d->LokalTransaction, m, true);
            pulljournal::dropOwnRows(d->LokalDatabase, d->LokalTransaction);
            return m.token;
        } catch (const plat::db::Error &) {
            // Whatever was written leaves the tokens unequal: the next pull is a full one.
            return QString();
        }
    }
};

// The journaled codes as the synchronisation pairs them: plain, without trailing spaces,
// each once. False when a code is not plain (the whole lists are compared then).
bool foldCodes(const QStringList &stored, QStringList *codes, QSet<QString> *seen)
{
    for (const QString &code : stored) {
        if (!plainCode(code))
            return false;
        const QString folded = withoutTrailingSpaces(code);
        if (!seen->contains(folded)) {
            seen->insert(folded);
            *codes << folded;
        }
    }
    return true;
}

// CODE_CLIENT of TABLE1 becomes ten characters wide, its key PK_TABLE1 made again, in one
// transaction of its own that is rolled back when any step fails.
void widenGeneralKey(TData *d)
{
    // The table's prepared statements use the key's index, which Firebird then refuses to
    // drop ("object INDEX PK_TABLE1 is in use"): they are released with the table's
    // connection to the database and made again when it opens.
    d->GeneralTable->Close();
    d->GeneralTable->setDatabase(nullptr);
    d->GeneralTable->setDatabase(d->GeneralDatabase);
    d->GeneralTransaction->Commit(); // nothing written yet; ends the reading of TABLE1
    d->GeneralTransaction->StartTransaction();
    try {
        d->DropIndex->ExecQuery();
        d->EnlargeField0->ExecQuery();
        d->CreateIndex->ExecQuery();
        d->GeneralTransaction->Commit();
    } catch (...) {
        try {
            d->GeneralTransaction->Rollback();
        } catch (const std::exception &) {
        }
        throw;
    }
    d->GeneralTransaction->StartTransaction();
    d->GeneralTable->Open();
}

} // namespace

QString SharedBaseTemplate()
{
    return plat::programDir() + QStringLiteral("/defCommoraDB/Commora.fdb");
}

namespace {

// Where a missing Commora.fdb is copied from: the installed shared database, else the
// template beside the program; empty when neither exists.
QString sharedBaseSource()
{
    QString source = SystemSharedBaseSource();
    if (source.isEmpty() || !QFileInfo(source).isFile())
        source = SharedBaseTemplate();
    return QFileInfo(source).isFile() ? source : QString();
}

// Whether this working database has synchronised with a shared client database before
// (core/SharedIdentity.h). An error answers yes: nothing is made in the shared database's
// place on a guess.
bool synchronisedBefore(TData *d, const QString &localPath)
{
    try {
        d->LokalDatabase->Close();
        ConnectDatabase(d->LokalDatabase, CurrentConnectionPrefix(), localPath);
        const bool met = sharedidentity::metAny(d->LokalDatabase, d->LokalTransaction);
        d->LokalTransaction->Commit();
        d->LokalDatabase->Close();
        return met;
    } catch (const std::exception &) {
        abandon(d->LokalTransaction, d->LokalDatabase);
        return true;
    }
}

// Says in the main window's status bar which codes the last synchronisation gave to local
// cards (and writes nothing when none).
void reportRenamed(const QList<CardSync::Renamed> &renamed)
{
    if (renamed.isEmpty() || !Form1)
        return;
    if (renamed.size() == 1)
        Form1->ShowSharedBaseNotice(CodeGivenCaption(), CodeGivenNotice(renamed[0].from, renamed[0].who, renamed[0].to));
    else
        Form1->ShowSharedBaseNotice({"ClientCodesGivenCaption", "Clients given new codes"},
                                    {"ClientCodesGiven",
                                     "%1 clients given new codes: the shared client database holds other clients under their "
                                     "codes (see the session log)",
                                     {QString::number(renamed.size())}});
}

} // namespace

void SetPullIncremental(bool on)
{
    pullIncrementalOn = on;
}

bool LastPullIncremental()
{
    return lastPullWasIncremental;
}

LanguageText CodeGivenCaption()
{
    return {"ClientCodeGivenCaption", "Client given a new code"};
}

LanguageText CodeGivenNotice(const QString &from, const QString &who, const QString &to)
{
    return {"ClientCodeGiven", "Code %1 given to %2 as %3: the shared client database holds another client under %1", {from, who, to}};
}

QString CodeGivenBySynchronisation(const QString &code)
{
    return lastRenamed.value(code.trimmed());
}

QString SystemSharedBaseSource()
{
    return systemSource();
}

void SetSystemSharedBaseSource(const QString &path)
{
    systemSource() = path;
}

QStringList PendingPushes(const QString &localPath)
{
    return ReadOwedRecord(localPath).codes();
}

void ReportSharedBaseProblem(const LanguageText &problem)
{
    if (!problem.isEmpty()) {
        WriteLog(QStringLiteral("ERROR DURING SYNCHR. ") + problem.english());
        lastProblem = problem.text();
    }
    if (Form1)
        Form1->ShowSharedBaseStatus(problem);
}

bool OweClientPushes(const QString &localPath, const QStringList &codes, OwedPush::Kind kind, QString *why)
{
    QString error;
    OwedRecord record = ReadOwedRecord(localPath, &error);
    if (error.isEmpty()) {
        for (const QString &code : codes)
            record.owe(code, kind);
        if (WriteOwedRecord(localPath, record, &error))
            return true;
    }
    ReportSharedBaseProblem(owedRecordNotWritten(localPath, error));
    if (why)
        *why = error;
    return false;
}

QString CurrentConnectionPrefix()
{
    if (Form1 && Form1->Created())
        return Form1->ConnectionPrefix;
    return ReadConnectionPrefix(plat::IniFile(folders().dataDir + QStringLiteral("/Options.ini")));
}

bool EnsureGeneralBaseFile(const QString &folder, bool *copied, LanguageText *error)
{
    if (copied)
        *copied = false;
    if (error)
        *error = LanguageText();
    QString dir = folder;
    while (dir.size() > 1 && dir.endsWith(u'/'))
        dir.chop(1);
    const QString target = dir + QStringLiteral("/Commora.fdb");
    const QFileInfo targetInfo(target);
    if (targetInfo.isFile())
        return true;
    // A link to a file that is not there: a share that is not mounted. Nothing is made in its
    // place.
    if (targetInfo.isSymLink()) {
        if (error)
            *error = LanguageText("SharedBaseLinkMissing",
                                  "The shared client database cannot be reached. %1 is a link to %2, which is not there "
                                  "(a share that is not mounted?).",
                                  {target, targetInfo.symLinkTarget()});
        return false;
    }
    const QString source = sharedBaseSource();
    QString why;
    if (!plat::ensureDir(dir, plat::kOwnerOnlyFolder, &why)) {
        if (error)
            *error = LanguageText("SharedFolderNotMade",
                                  "The shared client database cannot be reached. The folder %1 cannot be created: %2",
                                  {dir, why});
        return false;
    }
    if (source.isEmpty())
        return false;
    // The user's copy holds client data: for the owner alone, or the owner and the group of a
    // folder shared with one (the practice's), and writable even when the installed source is
    // read-only.
    if (!plat::copyIfMissing(source, target, &why, plat::kOwnerOnly)) {
        if (error && !why.isEmpty())
            *error = LanguageText("SharedBaseNotCopied",
                                  "The shared client database cannot be reached. %1 cannot be copied to %2: %3",
                                  {source, target, why});
        return QFileInfo(target).isFile() && why.isEmpty();
    }
    plat::takeFolderAccess(target);
    if (copied)
        *copied = true;
    return true;
}

void HoldWorkingDatabaseAfterPull()
{
    holdNext = true;
}

bool TakeHeldWorkingDatabase(plat::db::Database *database, const QString &prefix, const QString &path)
{
    if (!held || !Data || !Data->LokalDatabase->Connected() || prefix != heldPrefix || path != heldPath ||
        !database->attachesAs(*Data->LokalDatabase))
        return false;
    held = false;
    database->takeAttachmentOf(*Data->LokalDatabase);
    return database->Connected();
}

void ReleaseWorkingDatabase()
{
    holdNext = false;
    if (held && Data)
        Data->LokalDatabase->Close();
    held = false;
}

void SynchronizeTable(const QString &localPath, const QString &tableName, const QString &clientCode)
{
    TData *d = Data;
    if (!d)
        return;
    held = false;
    lastRenamed.clear();
    const QString code = clientCode.trimmed();
    const bool pull = code.isEmpty() || code == QLatin1String("0");
    QString error;
    OwedRecord owed = ReadOwedRecord(localPath, &error);
    if (!error.isEmpty()) {
        // Without the record a change made here could be taken for an older state.
        ReportSharedBaseProblem({"OwedRecordNotRead",
                                 "The record of pushes owed to the shared client database %1 cannot be read: %2",
                                 {OwedRecordPath(localPath), error}});
        return;
    }
    // Whatever happens below, this push stays owed until the shared database has it.
    auto owe = [&] {
        if (!pull && !owed.owes(code))
            OweClientPushes(localPath, {code}, OwedPush::Sync);
    };

    // A shared database missing where this working database has synchronised with one is
    // away (a share not mounted, a file moved by another tool), not new: a copy in its place
    // would be another database, and the practitioner decides whether to start one.
    const QFileInfo sharedFile(sharedBasePath());
    if (!sharedFile.isFile() && !sharedFile.isSymLink() && !owed.merge && !sharedBaseSource().isEmpty() &&
        synchronisedBefore(d, localPath)) {
        ReportSharedBaseProblem({"SharedBaseMissing",
                                 "The shared client database cannot be reached. %1 is missing; this working database "
                                 "has synchronised with it before, so no new one is made in its place. If it is gone "
                                 "for good, start a new one on the tab \"Database maintenance\".",
                                 {sharedBasePath()}});
        owe();
        return;
    }
    bool copied = false;
    if (LanguageText notProvided; !EnsureGeneralBaseFile(folders().sharedBaseDir, &copied, &notProvided)) {
        if (!notProvided.isEmpty())
            ReportSharedBaseProblem(notProvided);
        owe();
        return;
    }
    if (copied)
        plat::checkpoint("shared base copied");

    try {
        const QString prefix = CurrentConnectionPrefix();
        d->LokalDatabase->Close();
        ConnectDatabase(d->LokalDatabase, prefix, localPath);
        d->LocalTable->setTableName(tableName);
        d->LocalTable->clearFilter();
        d->GeneralTable->clearFilter();

        d->GeneralDatabase->Close();
        ConnectDatabase(d->GeneralDatabase, prefix, sharedBasePath());

        // A database made by an older version is given the synchronisation's tables first.
        bool localAdded = false, generalAdded = false;
        for (auto [db, side, path, added] :
             {std::tuple{d->LokalDatabase, syncschema::Side::Working, localPath, &localAdded},
              std::tuple{d->GeneralDatabase, syncschema::Side::Shared, sharedBasePath(), &generalAdded}}) {
            QString why;
            if (!syncschema::ensure(db, side, path, &why, added))
                throw plat::db::Error(QStringLiteral("%1 cannot be given the synchronisation's tables: %2").arg(path, why));
        }

        // A pull reads only what the journals name since the last pull, when it can.
        Journals journals;
        const bool clients = tableName.compare(QLatin1String("CLIENTS"), Qt::CaseInsensitive) == 0;
        if (pull && clients)
            journals.check(d, localAdded || generalAdded);
        d->LokalTransaction->StartTransaction();
        d->GeneralTransaction->StartTransaction();
        journals.readFacts(d);

        const sharedidentity::Met met = sharedidentity::ofShared(d->GeneralDatabase, d->GeneralTransaction);
        const QString lastMet = sharedidentity::last(d->LokalDatabase, d->LokalTransaction);
        d->LocalTable->Open();
        d->GeneralTable->Open();
        if (!lastMet.isEmpty() && lastMet != met.id)
            WriteLog(QStringLiteral("SYNCHR. %1 is another shared client database than the one last met").arg(sharedBasePath()));
        else if (met.fresh && d->GeneralTable->IsEmpty())
            WriteLog(QStringLiteral("SYNCHR. %1 is a new shared client database").arg(sharedBasePath()));
        else if (met.fresh)
            WriteLog(QStringLiteral("SYNCHR. %1 is a shared client database met for the first time").arg(sharedBasePath()));
        if (d->GeneralTable->FieldByName(QStringLiteral("CODE_CLIENT")).size() < 10)
            widenGeneralKey(d);

        CardSync sync(d, d->LocalTable->fieldNames(), met.id);
        // A working database that an older version synchronised with this very database has
        // agreed on nothing yet: its pushes owed and the shared journal tell its changes.
        const bool legacy = !sync.agreed().anyAtAll() &&
                            (sharedidentity::known(d->LokalDatabase, d->LokalTransaction, met.id) ||
                             (met.fresh && sharedidentity::known(d->LokalDatabase, d->LokalTransaction, QString())));
        QSet<QString> owedCodes;
        for (const OwedPush &p : owed.pushes)
            owedCodes.insert(p.code.trimmed());
        if (legacy)
            for (const OwedPush &p : sharedidentity::owedTo(d->LokalDatabase, d->LokalTransaction, met.id))
                owedCodes.insert(p.code.trimmed());

        // Which codes to compare: every one, or those the journals name since the last pull
        // that left the agreed state complete, with the owed ones.
        QStringList localJournal, sharedJournal;
        const bool journaled = clients && journals.changedCodes(d, kMostRowsNarrowed, &localJournal, &sharedJournal);
        QStringList changed;
        QSet<QString> seen;
        bool incremental = false;
        if (pull && journaled && pullIncrementalOn && !legacy && sync.agreed().markToken() == journals.last.token &&
            foldCodes(localJournal, &changed, &seen) && foldCodes(sharedJournal, &changed, &seen)) {
            for (const QString &c : std::as_const(owedCodes))
                if (!seen.contains(c)) {
                    seen.insert(c);
                    changed << c;
                }
            incremental = changed.size() <= kMostRowsNarrowed;
        }
        // A push reaches a database this desk has agreed nothing with as a full comparison.
        const bool full = pull ? !incremental : (legacy || !sync.agreed().any());
        if (full) {
            sync.gatherAll();
        } else if (pull) {
            sync.gatherCodes(changed);
        } else {
            QStringList codes{code};
            for (const QString &c : std::as_const(owedCodes))
                codes << c;
            sync.gatherCodes(codes);
        }
        QSet<QString> sharedJournaled;
        if (legacy && journaled)
            for (const QString &c : std::as_const(sharedJournal))
                sharedJournaled.insert(c.trimmed());

        cards::Context ctx;
        ctx.legacy = legacy;
        ctx.now = cardstore::now();
        sync.run(ctx, owedCodes, sharedJournaled);
        const Tally &tally = sync.tally();
        if (tally.wentBack > 0)
            WriteLog(QStringLiteral("SYNCHR. %1 went back since the last synchronisation: %2 clients given back to it")
                         .arg(sharedBasePath())
                         .arg(tally.wentBack));
        if (tally.duplicates)
            WriteLog(QStringLiteral("SYNCHR. A client code is stored twice in one client table (with blanks): only the first "
                                    "row of it is kept in step"));
        if (tally.anyWrite())
            WriteLog(QStringLiteral("SYNCHR. %1 clients taken from the shared client database, %2 given to it, %3 given new codes")
                         .arg(tally.taken)
                         .arg(tally.given)
                         .arg(tally.split));
        if (pull)
            plat::checkpoint("shared merge written");
        else
            plat::checkpoint("shared push written");

        // New cards take codes above every code that came in.
        bool keyMoved = false;
        if (incremental)
            keyMoved = moveClientKeyPast(d, qMax(sync.highestNumber(), sync.highestAllocated()), journals.last.clientKey);
        if (pull && clients && !keyMoved)
            MoveClientKeyPastCodes(d->LokalDatabase, d->LokalTransaction);
        lastPullWasIncremental = pull && incremental;

        // The marks, once the agreed state is complete and both lists equal.
        QString token;
        if (pull && clients && journals.usable && sync.plain())
            token = journals.setMarks(d, clientKey(d));
        if (pull)
            sync.agreed().setMarkToken(token);
        sharedidentity::record(d->LokalDatabase, d->LokalTransaction, met.id);

        d->LocalTable->Close();
        d->GeneralTable->Close();
        // The working database first: what it agreed on that the shared database then lacks
        // (a crash before its commit) is given again by the next synchronisation.
        d->LokalTransaction->Commit();
        plat::checkpoint("working committed");
        d->GeneralTransaction->Commit();
        plat::checkpoint("shared committed");
        if (!token.isEmpty()) {
            pulljournal::prune(d->LokalDatabase, journals.local.mark, false);
            pulljournal::prune(d->GeneralDatabase, 0, true);
        }
        held = pull && std::exchange(holdNext, false);
        heldPrefix = prefix;
        heldPath = localPath;
        if (!held)
            d->LokalDatabase->Close();
        d->GeneralDatabase->Close();
        if (!owed.isEmpty() && !WriteOwedRecord(localPath, {}, &error))
            ReportSharedBaseProblem({"OwedRecordNotCleared",
                                     "The record of pushes owed to the shared client database %1 cannot be cleared: %2",
                                     {OwedRecordPath(localPath), error}});
        else
            ReportSharedBaseProblem(QString());
        reportRenamed(sync.renamed());
        return;
    } catch (const plat::db::Error &e) {
        error = e.message();
    } catch (const std::exception &e) {
        error = QString::fromLocal8Bit(e.what());
    }
    lastRenamed.clear();
    ReportSharedBaseProblem(error);
    abandon(d->GeneralTransaction, d->GeneralDatabase);
    abandon(d->LokalTransaction, d->LokalDatabase);
    // A shared file copied by this call goes again, so that the next call copies it anew.
    if (copied)
        QFile::remove(sharedBasePath());
    owe();
}

bool IsInGeneralTable(const QString &code)
{
    TData *d = Data;
    if (!d)
        throw plat::db::Error(QStringLiteral("The synchronisation module does not exist"));
    if (!QFileInfo(sharedBasePath()).isFile())
        return false;
    if (d->GeneralDatabase->databaseName().isEmpty())
        ConnectDatabase(d->GeneralDatabase, CurrentConnectionPrefix(), sharedBasePath());
    else
        d->GeneralDatabase->Open(); // as the last synchronisation connected it
    bool found = false;
    try {
        plat::db::Query q;
        q.setObjectName(QStringLiteral("IsInGeneralTable"));
        q.setDatabase(d->GeneralDatabase);
        q.setTransaction(d->GeneralTransaction);
        q.setSql(QStringLiteral("SELECT COUNT(*) FROM TABLE1 WHERE TRIM(CODE_CLIENT) = TRIM(CAST(? AS VARCHAR(100)))"));
        q.setParams({code});
        q.Open();
        found = q.Fields(0).asInteger() > 0;
        q.Close();
        d->GeneralTransaction->Commit();
        d->GeneralDatabase->Close();
    } catch (...) {
        abandon(d->GeneralTransaction, d->GeneralDatabase);
        throw;
    }
    return found;
}

NewSharedBase StartNewSharedBase(const QString &localPath, QString *why)
{
    if (why)
        why->clear();
    if (QFileInfo(sharedBasePath()).isFile())
        return NewSharedBase::Exists;
    if (sharedBaseSource().isEmpty())
        return NewSharedBase::NoSource;
    WriteLog(QStringLiteral("SYNCHR. A new shared client database is started in place of the missing %1")
                 .arg(sharedBasePath()));
    // From here on the new database is owed: whatever ends the program, the next
    // synchronisation copies it and gives it the local clients (a missing file with this
    // record is never taken for one away).
    QString error;
    OwedRecord owed = ReadOwedRecord(localPath, &error);
    if (error.isEmpty()) {
        owed.merge = true;
        WriteOwedRecord(localPath, owed, &error);
    }
    if (!error.isEmpty()) {
        const LanguageText problem = owedRecordNotWritten(localPath, error);
        ReportSharedBaseProblem(problem);
        if (why)
            *why = problem.text();
        return NewSharedBase::Failed;
    }
    plat::checkpoint("new shared base owed");
    lastProblem.clear();
    SynchronizeTable(localPath, QStringLiteral("CLIENTS"), QString());
    error.clear();
    const bool merged = !ReadOwedRecord(localPath, &error).merge && error.isEmpty();
    if (merged && QFileInfo(sharedBasePath()).isFile())
        return NewSharedBase::Done;
    if (why)
        *why = !lastProblem.isEmpty() ? lastProblem : !error.isEmpty() ? error : LangText("MergeDidNotEnd", "the merge did not end");
    return NewSharedBase::Failed;
}
