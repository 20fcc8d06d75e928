// The data-set layer on fresh working databases: cursor and chunked reading, filters with
// bound values, rows of keyless tables, blobs, field conversions, the scroll-event
// contract, errors with Firebird's text, statements and procedures, the monitor, the grid.

#include "tests/support/DbSupport.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <QTableView>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

using plat::db::DataSet;
using plat::db::Error;
using plat::db::Table;
using q7test::TempDatabase;

namespace {

// Walks the whole set from First to Eof and joins the field's text with commas, values as stored
// with no change of case. It leaves the cursor at Eof.
QString upperCodes(Table &t, const char *field)
{
    QStringList out;
    for (t.First(); !t.Eof(); t.Next())
        out << t.FieldByName(QLatin1String(field)).asString();
    return out.join(u',');
}

// Binds the code, the client and the date as the three parameters. The other 24 columns get
// literal values, so the column list holds 27 names.
void addTest(TempDatabase &db, int code, const QString &client, const QDateTime &when = QDateTime(QDate(2026, 12, 11), QTime(6, 12, 41)))
{
    QString sql = QStringLiteral("INSERT INTO TESTS (CODE_TEST, CODE_CLIENT, TEST_DATE, LLU, LPC, LHT, LSI, LTH, LLI, LSP, "
                                 "LLV, LKI, LBL, LGB, LST, RLU, RPC, RHT, RSI, RTH, RLI, RSP, RLV, RKI, RBL, RGB, RST) "
                                 "VALUES (?, ?, ?");
    // Appends ", 0" through ", 23", so the statement ends VALUES (?, ?, ?, 0, 1, …, 23).
    for (int i = 0; i < 24; ++i)
        sql += QStringLiteral(", %1").arg(i);
    sql += u')';
    db.exec(sql, {code, client, when});
}

void addClient(TempDatabase &db, const QString &code, const QString &name, const QString &surname)
{
    // Every client gets the same birthday and creation date, so only the code and the names differ
    // between rows.
    db.exec(QStringLiteral("INSERT INTO CLIENTS (CODE_CLIENT, NAME, SURNAME, BIRTHDAY, DATECREATE) VALUES (?, ?, ?, ?, ?)"),
            {code, name, surname, QDate(1980, 5, 17), QDate(2026, 12, 11)});
}

void addAdminRows(TempDatabase &db, int n)
{
    // Inserts IDs 1 to N in a single statement on the server. With N = 0 or less the loop never
    // runs and nothing is inserted.
    db.exec(QStringLiteral("EXECUTE BLOCK (N INTEGER = ?) AS DECLARE I INTEGER = 1; BEGIN "
                           "WHILE (I <= N) DO BEGIN INSERT INTO ADMINDATA (ID) VALUES (:I); I = I + 1; END END"),
            {n});
}

// Counts the three callbacks of one data set. attach replaces any handlers already set for those
// events, and the lambdas hold this, so the counter must outlive every event the data set sends.
struct EventCount {
    int before = 0;
    int after = 0;
    int post = 0;
    void attach(DataSet &ds)
    {
        ds.BeforeScroll = [this](DataSet &) { ++before; };
        ds.AfterScroll = [this](DataSet &) { ++after; };
        ds.AfterPost = [this](DataSet &) { ++post; };
    }
    void reset() { before = after = post = 0; }
};

QByteArray jpegBytes()
{
    // Pixels are random from a fixed seed of 7, so the image is the same on every run. Noise
    // compresses poorly, which at quality 95 gives the large file the blob test needs.
    QImage img(320, 240, QImage::Format_RGB32);
    QRandomGenerator rng(7);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, rng.generate());
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG", 95);
    return bytes;
}

} // namespace

TEST(DataSets, CursorVisitsEveryRowAcrossChunksAndCommitRetainingKeepsItOpen)
{
    TempDatabase db;
    addAdminRows(db, 2500);
    auto t = db.table(QStringLiteral("ADMINDATA"));
    t->Open();
    EXPECT_TRUE(t->Bof());
    EXPECT_FALSE(t->Eof());
    // After Open only a first chunk of the 2500 rows has been fetched.
    EXPECT_LT(t->fetchedRowCount(), 2500); // read lazily

    int n = 0;
    int last = 0;
    while (!t->Eof()) {
        const int id = t->FieldByName(QStringLiteral("id")).asInteger();
        EXPECT_GT(id, last);
        last = id;
        ++n;
        // A retaining commit in the middle of the walk keeps the cursor and the rows still unread.
        if (n == 1500)
            db.tr().CommitRetaining(); // the cursor survives
        t->Next();
    }
    EXPECT_EQ(n, 2500);
    // Next at the last row sets Eof without moving, so RecNo stays 2500.
    EXPECT_EQ(t->RecNo(), 2500);
    EXPECT_EQ(t->RecordCount(), 2500);

    // From Eof, Prior moves one row back, which shows Eof stood on the last row.
    t->Prior();
    EXPECT_EQ(t->RecNo(), 2499);
    EXPECT_FALSE(t->Eof());
    t->First();
    EXPECT_TRUE(t->Bof());
    // Prior on the first row leaves Bof set and RecNo at 1.
    t->Prior();
    EXPECT_TRUE(t->Bof());
    EXPECT_EQ(t->RecNo(), 1);
    t->Last();
    EXPECT_TRUE(t->Eof());
    EXPECT_EQ(t->FieldByName(QStringLiteral("ID")).asInteger(), 2500);

    // A hard commit ends the data sets of the transaction.
    db.tr().Commit();
    // After the full commit the data set is inactive.
    EXPECT_FALSE(t->Active());
}

// Writing reads nothing more: Insert stands at the cursor, Append after the last row (rows
// read later come before it), and a walk that follows meets every row once, the rows
// written included, also an edited row that moved ahead of the cursor in the order.
TEST(DataSets, WritesWhileTheCursorStillReadsReadNothingAndShowEveryRowOnce)
{
    TempDatabase db;
    addAdminRows(db, 3000);
    // The same steps run on a keyed table and on a keyless one, and each must give the same
    // counts.
    for (const bool keyless : {false, true}) {
        SCOPED_TRACE(keyless ? "keyless table (TEST_RESULTS)" : "table with a key (ADMINDATA)");
        std::unique_ptr<Table> t;
        QString idField;
        if (keyless) {
            // The client codes are "Q7" plus the number padded to five digits: I = 42 gives
            // Q700042. Text order thus follows the numbers, and a suffixed value such as Q702500x
            // sorts right after Q702500.
            db.exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 3000) DO BEGIN "
                                   "INSERT INTO TEST_RESULTS (TEST_DATE, RESULTS, ID_CLIENT) VALUES "
                                   "(TIMESTAMP '2026-01-01 00:00:00', 'r', 'Q7' || LPAD(:I, 5, '0')); I = I + 1; END END"));
            t = db.table(QStringLiteral("TEST_RESULTS"), QStringLiteral("ID_CLIENT"));
            idField = QStringLiteral("ID_CLIENT");
        } else {
            t = db.table(QStringLiteral("ADMINDATA"));
            idField = QStringLiteral("ID");
        }
        t->Open();
        // Opening reads fewer than 200 of the 3000 rows.
        EXPECT_LT(t->fetchedRowCount(), 200);
        // The row of a keyless table needs its required columns.
        const auto fillRequired = [&] {
            // TEST_DATE and RESULTS must be set for each keyless row that is posted; the keyed
            // table needs only its ID.
            if (keyless) {
                t->FieldByName(QStringLiteral("TEST_DATE")).setAsDateTime(QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
                t->FieldByName(QStringLiteral("RESULTS")).setAsString(QStringLiteral("r"));
            }
        };

        // Moves ten rows in, within the first chunk, and records how many rows have been read so
        // far.
        t->MoveBy(10);
        const int readBefore = t->fetchedRowCount();
        // The inserted value lies among rows not yet read (9000001, or just after Q702500). The
        // appended value sorts after every existing row.
        t->Insert();
        fillRequired();
        t->FieldByName(idField).setValue(keyless ? QVariant(QStringLiteral("Q702500x")) : QVariant(9000001));
        t->Post();
        t->Append();
        fillRequired();
        t->FieldByName(idField).setValue(keyless ? QVariant(QStringLiteral("Q799999x")) : QVariant(9000002));
        t->Post();
        // The appended row stands after every row read so far, so its number equals the fetched
        // count.
        EXPECT_EQ(t->RecNo(), t->fetchedRowCount()) << "the appended row is the last";
        // An edit that moves a row read already to a place the cursor has not reached.
        t->First();
        // The second row is edited to a value among the last rows (2999500, or Q702999y), which
        // moves it ahead of the cursor's reading position.
        t->Next();
        const QString moved = t->FieldByName(idField).asString();
        t->Edit();
        t->FieldByName(idField).setValue(keyless ? QVariant(QStringLiteral("Q702999y")) : QVariant(2999500));
        t->Post();
        // The three writes added only their own two new rows to what had been read.
        EXPECT_EQ(t->fetchedRowCount(), readBefore + 2) << "writing read nothing";

        // A grid shows the rows read later before the appended row.
        QTableView view;
        // The model starts with as many rows as have been fetched, not the full 3002.
        plat::db::DataSource source;
        source.setDataSet(t.get());
        auto *model = new plat::db::TableModel(&source, &view);
        model->attachView(&view);
        EXPECT_EQ(model->rowCount(), t->fetchedRowCount());

        // The full walk reads every row that is left. 3000 rows plus two written give 3002, and
        // 3002 distinct values show that no row, the moved one included, appears twice.
        QSet<QString> seen;
        int rows = 0;
        QString last;
        for (t->First(); !t->Eof(); t->Next()) {
            seen.insert(t->FieldByName(idField).asString());
            last = t->FieldByName(idField).asString();
            ++rows;
        }
        EXPECT_EQ(rows, 3002);
        EXPECT_EQ(seen.size(), 3002);
        EXPECT_FALSE(seen.contains(moved));
        EXPECT_EQ(last, keyless ? QStringLiteral("Q799999x") : QStringLiteral("9000002"));
        EXPECT_EQ(model->rowCount(), 3002);
        // Model row 3001 is the 3002nd row, the appended one, shown last.
        EXPECT_EQ(model->data(model->index(3001, t->FieldByName(idField).index())).toString(), last);
        EXPECT_EQ(t->RecordCount(), 3002);
        t->Close();
        // Rolling back drops this pass's writes, and a new transaction is started for the next
        // pass.
        db.tr().Rollback();
        db.tr().StartTransaction();
    }
}

// RefreshFirst re-reads and stands on the first row as Refresh and First do, reading only the
// first rows.
TEST(DataSets, RefreshFirstReadsOnlyTheFirstRows)
{
    TempDatabase db;
    addAdminRows(db, 3000);
    auto t = db.table(QStringLiteral("ADMINDATA"));
    t->Open();
    // Reads to the end first, so the refresh must discard the rows already read.
    t->Last();
    EventCount events;
    events.attach(*t);
    db.exec(QStringLiteral("DELETE FROM ADMINDATA WHERE ID = 1"));
    // RefreshFirst fires one scroll pair and lands on ID 2, the new first row after the deletion
    // made outside the set.
    t->RefreshFirst();
    EXPECT_EQ(events.before, 1);
    EXPECT_EQ(events.after, 1);
    EXPECT_TRUE(t->Bof());
    EXPECT_EQ(t->FieldByName(QStringLiteral("ID")).asInteger(), 2);
    EXPECT_LT(t->fetchedRowCount(), 200);
}

TEST(DataSets, SetOpenedOnFirstUseReadsThenAndEndsWithItsTransaction)
{
    TempDatabase db;
    addTest(db, 1, QStringLiteral("Q71"));
    auto t = db.table(QStringLiteral("TESTS"), QStringLiteral("CODE_TEST"));
    EventCount events;
    events.attach(*t);
    // The set is active at once, but no AfterScroll fires because nothing is read yet.
    t->OpenOnFirstUse();
    EXPECT_TRUE(t->Active());
    EXPECT_EQ(events.after, 0); // nothing read yet
    // What is written and filtered before the first use is what the first use reads.
    addTest(db, 2, QStringLiteral("Q72"));
    // Rows written and the filter set while the read is still put off.
    addTest(db, 3, QStringLiteral("Q71"));
    t->setFilter(QStringLiteral("CODE_CLIENT = ?"), {QStringLiteral("Q71")});
    EXPECT_TRUE(t->openPending());
    // openPending was still true, so this FieldByName is the first use. It reads with the filter
    // and stands on test 1.
    EXPECT_EQ(t->FieldByName(QStringLiteral("CODE_TEST")).asInteger(), 1);
    EXPECT_EQ(events.after, 1);
    EXPECT_EQ(upperCodes(*t, "CODE_TEST"), QStringLiteral("1,3"));

    // Each way of using it first opens it, a view bound to it too.
    const std::vector<std::pair<const char *, std::function<void(Table &)>>> uses = {
        {"Eof", [](Table &s) { EXPECT_FALSE(s.Eof()); }},
        {"RecordCount", [](Table &s) { EXPECT_EQ(s.RecordCount(), 2); }},
        {"Append", [](Table &s) { s.Append(); EXPECT_EQ(s.state(), DataSet::dsInsert); s.Cancel(); }},
        {"view", [](Table &s) {
             plat::db::DataSource source;
             source.setDataSet(&s);
             plat::db::TableModel model(&source);
             EXPECT_EQ(model.rowCount(), 2);
             EXPECT_EQ(model.data(model.index(1, 0)).toString(), QStringLiteral("3"));
         }},
    };
    // The filter survives Close and the put-off reopen, so RecordCount gives 2 and the view's
    // second row is test 3. Every use must end the pending state.
    for (const auto &[name, use] : uses) {
        SCOPED_TRACE(name);
        t->Close();
        t->OpenOnFirstUse();
        use(*t);
        EXPECT_FALSE(t->openPending());
    }

    // A commit ends it as it ends an open set; so does Close.
    t->Close();
    // A put-off set ends with a Commit or a Close just as an open one does; First then throws.
    t->OpenOnFirstUse();
    db.tr().Commit();
    EXPECT_FALSE(t->Active());
    EXPECT_THROW(t->First(), Error);
    db.tr().StartTransaction();
    t->OpenOnFirstUse();
    t->Close();
    EXPECT_FALSE(t->Active());
    EXPECT_THROW(t->First(), Error);
}

TEST(DataSets, PerClientFilterMatchesTheWholeCodeOnly)
{
    TempDatabase db;
    // Codes that a prefix match or a case-sensitive match would treat differently: Q710 is longer
    // and q71 differs only in case.
    addTest(db, 1, QStringLiteral("Q71"));
    addTest(db, 2, QStringLiteral("Q710"));
    addTest(db, 3, QStringLiteral("q71"));
    addTest(db, 4, QStringLiteral("Q7"));
    auto t = db.table(QStringLiteral("TESTS"), QStringLiteral("CODE_CLIENT"));
    t->Open();
    // LIKE without a wildcard and = both match the whole code, so only tests 1 and 3 remain in
    // each case.
    for (const char *condition : {"UPPER(CODE_CLIENT) LIKE UPPER(?)", "UPPER(Code_Client) = UPPER(?)"}) {
        SCOPED_TRACE(condition);
        t->setFilter(QLatin1String(condition), {QStringLiteral("Q71")});
        EXPECT_EQ(upperCodes(*t, "CODE_TEST"), QStringLiteral("1,3"));
    }
    // Clearing the filter brings back all four rows.
    t->clearFilter();
    EXPECT_EQ(t->RecordCount(), 4);
}

TEST(DataSets, ApostropheInAFilterValueIsData)
{
    TempDatabase db;
    addClient(db, QStringLiteral("Q71"), QStringLiteral("Sean"), QStringLiteral("O'Neil"));
    addClient(db, QStringLiteral("Q72"), QStringLiteral("Anna"), QStringLiteral("Berg"));
    auto t = db.table(QStringLiteral("CLIENTS"), QStringLiteral("CODE_CLIENT"));
    t->Open();
    // The value is bound as a parameter, so the apostrophe is part of the compared text.
    ASSERT_NO_THROW(t->setFilter(QStringLiteral("UPPER(SURNAME) LIKE UPPER(?)"), {QStringLiteral("o'neil%")}));
    EXPECT_EQ(upperCodes(*t, "SURNAME"), QStringLiteral("O'Neil"));
    // A value holding a quote and a condition is compared as one literal, so no row matches it.
    t->setFilter(QStringLiteral("UPPER(SURNAME) = UPPER(?)"), {QStringLiteral("x') OR (1=1")});
    EXPECT_TRUE(t->IsEmpty());
    // A '?' takes the width of its column; a cast lets a longer value through.
    EXPECT_THROW(t->setFilter(QStringLiteral("UPPER(SURNAME) LIKE UPPER(?)"), {QString(40, u'x') + u'%'}), Error);
    EXPECT_NO_THROW(t->setFilter(QStringLiteral("UPPER(SURNAME) LIKE UPPER(CAST(? AS VARCHAR(200)))"),
                                 {QString(40, u'x') + u'%'}));
    EXPECT_TRUE(t->IsEmpty());
}

TEST(DataSets, RowOfAKeylessTableIsEditedAndDeletedInPlace)
{
    TempDatabase db;
    const QDateTime when(QDate(2026, 12, 11), QTime(6, 12, 41));
    for (const char *marks : {"a", "b"})
        db.exec(QStringLiteral("INSERT INTO COLOR (ID_CLIENT, \"DATE\", RESULTS_COLOR) VALUES (?, ?, ?)"),
                {QStringLiteral("Q71"), when, QLatin1String(marks)});
    auto t = db.table(QStringLiteral("COLOR"), QStringLiteral("ID_CLIENT"));
    t->Open();
    // COLOR has no primary key, so the row is edited and deleted through its stored values.
    EXPECT_TRUE(t->keyFields().isEmpty());
    ASSERT_TRUE(t->Locate(QStringLiteral("RESULTS_COLOR"), {QStringLiteral("b")}));
    t->Edit();
    t->FieldByName(QStringLiteral("RESULTS_COLOR")).setAsString(QStringLiteral("c"));
    t->Post();
    db.tr().CommitRetaining();
    EXPECT_EQ(t->FieldByName(QStringLiteral("RESULTS_COLOR")).asString(), QStringLiteral("c"));
    // Only the located row changed; the other one still holds "a".
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT LIST(RESULTS_COLOR, ',') FROM (SELECT RESULTS_COLOR FROM COLOR ORDER BY 1)"))
                  .toString(),
              QStringLiteral("a,c"));

    // Found again by exact client code and date-time, as the treatment marks are.
    t->setFilter(QStringLiteral("ID_CLIENT = ? AND \"DATE\" = ?"), {QStringLiteral("Q71"), when});
    // An exact client and timestamp find both rows, since both were written with the same values.
    EXPECT_EQ(t->RecordCount(), 2);
    ASSERT_TRUE(t->Locate(QStringLiteral("RESULTS_COLOR"), {QStringLiteral("a")}));
    t->Delete();
    db.tr().CommitRetaining();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT LIST(RESULTS_COLOR) FROM COLOR")).toString(), QStringLiteral("c"));
    t->Refresh();
    EXPECT_EQ(upperCodes(*t, "RESULTS_COLOR"), QStringLiteral("c"));
}

// The first table opened on a connection reads the keys of every table: one made later on
// the same connection, or made again with another key, still gets its own.
TEST(DataSets, KeysOfTablesMadeWhileTheConnectionIsOpen)
{
    TempDatabase db;
    auto clients = db.table(QStringLiteral("CLIENTS"));
    clients->Open();
    EXPECT_EQ(clients->keyFields(), QStringList{QStringLiteral("CODE_CLIENT")});
    // Made after the first open had read the keys of every table. It must still get its key, in
    // the PRIMARY KEY's order B, A and not in column order.
    db.exec(QStringLiteral("CREATE TABLE LATER (A INTEGER NOT NULL, B INTEGER NOT NULL, PRIMARY KEY (B, A))"));
    auto later = db.table(QStringLiteral("LATER"));
    later->Open();
    EXPECT_EQ(later->keyFields(), (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
    // The set on the first LATER is destroyed before the table is dropped and created again with
    // only B as its key.
    later.reset();
    db.exec(QStringLiteral("DROP TABLE LATER"));
    db.exec(QStringLiteral("CREATE TABLE LATER (A INTEGER, B INTEGER NOT NULL PRIMARY KEY)"));
    auto again = db.table(QStringLiteral("LATER"));
    again->Open();
    EXPECT_EQ(again->keyFields(), QStringList{QStringLiteral("B")});
    // A table that existed from the start still reports its own key.
    auto tests = db.table(QStringLiteral("TESTS"));
    tests->Open();
    EXPECT_EQ(tests->keyFields(), QStringList{QStringLiteral("CODE_TEST")});
}

// A table makes its INSERT once per set of fields posted: rows that set other fields, one
// after another and again after a re-open, store exactly the fields each one set.
TEST(DataSets, InsertsOfDifferentFieldsStoreWhatEachSet)
{
    // An empty database holding only the two tables made here.
    TempDatabase db(TempDatabase::Empty);
    db.exec(QStringLiteral("CREATE TABLE KEYED (ID INTEGER NOT NULL PRIMARY KEY, A INTEGER, B VARCHAR(10))"));
    db.exec(QStringLiteral("CREATE TABLE KEYLESS (A INTEGER, B VARCHAR(10))"));
    struct Row {
        int id;
        const char *a; // "" leaves the field unset
        const char *b;
    };
    // Four shapes of insert: A alone, B alone, both, then A alone again. The fourth row follows
    // two other shapes and must reuse the first shape correctly.
    const Row rows[] = {{1, "10", ""}, {2, "", "x"}, {3, "30", "y"}, {4, "40", ""}};
    for (const char *name : {"KEYED", "KEYLESS"}) {
        SCOPED_TRACE(name);
        auto t = db.table(QLatin1String(name));
        const bool keyed = QLatin1String(name) == QLatin1String("KEYED");
        // A second pass after Close and Open repeats the rows. Keyed IDs shift by 10 (11 to 14) to
        // stay unique.
        for (int pass = 0; pass < 2; ++pass) {
            t->Open();
            for (const Row &r : rows) {
                t->Append();
                if (keyed)
                    t->FieldByName(QStringLiteral("ID")).setAsInteger(r.id + 10 * pass);
                if (*r.a)
                    t->FieldByName(QStringLiteral("A")).setAsString(QLatin1String(r.a));
                if (*r.b)
                    t->FieldByName(QStringLiteral("B")).setAsString(QLatin1String(r.b));
                t->Post();
            }
            db.tr().CommitRetaining();
            t->Close();
        }
        // RDB$DB_KEY order gives the rows in the order they were stored. Each unset field shows as
        // "-", so "10/-" is a row that set only A.
        const QString sql = QStringLiteral("SELECT LIST(COALESCE(A, '-') || '/' || COALESCE(B, '-'), ',') FROM "
                                           "(SELECT A, B FROM %1 ORDER BY RDB$DB_KEY)")
                                .arg(QLatin1String(name));
        EXPECT_EQ(db.scalar(sql).toString(), QStringLiteral("10/-,-/x,30/y,40/-,10/-,-/x,30/y,40/-"));
    }
}

TEST(DataSets, JpegBlobRoundTripsByteForByte)
{
    TempDatabase db;
    const QByteArray jpeg = jpegBytes();
    ASSERT_GT(jpeg.size(), 70000); // several blob segments
    auto t = db.table(QStringLiteral("CLIENTS"), QStringLiteral("CODE_CLIENT"));
    t->Open();
    t->Append();
    t->FieldByName(QStringLiteral("CODE_CLIENT")).setAsString(QStringLiteral("Q71"));
    t->FieldByName(QStringLiteral("NAME")).setAsString(QStringLiteral("Anna"));
    t->FieldByName(QStringLiteral("SURNAME")).setAsString(QStringLiteral("Berg"));
    t->FieldByName(QStringLiteral("BIRTHDAY")).setAsDate(QDate(1980, 5, 17));
    t->FieldByName(QStringLiteral("DATECREATE")).setAsDate(QDate(2026, 12, 11));
    // A blob of several segments written in one call, read back unchanged after the retaining
    // commit.
    t->FieldByName(QStringLiteral("FOTO")).setAsBytes(jpeg);
    t->FieldByName(QStringLiteral("COMMENT")).setAsString(QStringLiteral("no photo yet"));
    t->Post();
    db.tr().CommitRetaining();
    EXPECT_EQ(t->FieldByName(QStringLiteral("FOTO")).asBytes(), jpeg);

    // A second set reads the row freshly from the database.
    auto again = db.table(QStringLiteral("CLIENTS"));
    again->Open();
    EXPECT_EQ(again->FieldByName(QStringLiteral("FOTO")).asBytes(), jpeg);
    EXPECT_EQ(again->FieldByName(QStringLiteral("COMMENT")).asString(), QStringLiteral("no photo yet"));

    // A row copied field by field into another table keeps the photo byte for byte.
    TempDatabase shared(TempDatabase::Shared);
    // Each field is copied by name, so TABLE1 must have every field name of CLIENTS; FieldByName
    // throws for a missing one.
    auto table1 = shared.table(QStringLiteral("TABLE1"));
    table1->Open();
    table1->Insert();
    for (int i = 0; i < again->FieldCount(); ++i)
        table1->FieldByName(again->Fields(i).fieldName()).assign(again->Fields(i));
    table1->Post();
    shared.tr().CommitRetaining();
    EXPECT_EQ(shared.scalar(QStringLiteral("SELECT FOTO FROM TABLE1")).toByteArray(), jpeg);
    EXPECT_EQ(shared.scalar(QStringLiteral("SELECT BIRTHDAY FROM TABLE1")).toDate(), QDate(1980, 5, 17));

    // The one-character "0" that stands for no photo.
    again->Edit();
    // The text "0" is stored in the blob field. It reads back as the same one character through
    // both asString and asBytes.
    again->FieldByName(QStringLiteral("FOTO")).setAsString(QStringLiteral("0"));
    again->Post();
    again->Refresh();
    EXPECT_EQ(again->FieldByName(QStringLiteral("FOTO")).asString(), QStringLiteral("0"));
    EXPECT_EQ(again->FieldByName(QStringLiteral("FOTO")).asBytes(), QByteArray("0"));
}

TEST(DataSets, ScrollEventsFireAsTheDataSetEventsDo)
{
    TempDatabase db;
    auto t = db.table(QStringLiteral("REMINDER"));
    EventCount ev;
    ev.attach(*t);
    // Resets the counters, runs the action, then compares all three counts, labelled with the
    // step's name.
    auto step = [&](const char *what, const std::function<void()> &action, int before, int after, int post) {
        ev.reset();
        action();
        EXPECT_EQ(ev.before, before) << what;
        EXPECT_EQ(ev.after, after) << what;
        EXPECT_EQ(ev.post, post) << what;
    };
    auto variant = [&] { return t->FieldByName(QStringLiteral("VARIANT")); };

    // The expected counts: Open fires only AfterScroll. A move that cannot happen fires only
    // BeforeScroll. Refresh fires nothing and keeps the row number and the posted value.
    step("open", [&] { t->Open(); }, 0, 1, 0);
    step("next", [&] { t->Next(); }, 1, 1, 0);
    step("edit", [&] { t->Edit(); variant().setAsString(QStringLiteral("tea")); }, 0, 0, 0);
    step("post", [&] { t->Post(); }, 0, 0, 1);
    step("refresh", [&] { t->Refresh(); }, 0, 0, 0);
    EXPECT_EQ(t->RecNo(), 2);
    EXPECT_EQ(variant().asString(), QStringLiteral("tea"));
    step("last", [&] { t->Last(); }, 1, 1, 0);
    step("next at the end", [&] { t->Next(); }, 1, 0, 0);
    step("first", [&] { t->First(); }, 1, 1, 0);
    step("prior at the start", [&] { t->Prior(); }, 1, 0, 0);
    step("locate found", [&] { EXPECT_TRUE(t->Locate(QStringLiteral("ID"), {5})); }, 1, 1, 0);
    step("locate missing", [&] { EXPECT_FALSE(t->Locate(QStringLiteral("ID"), {99})); }, 1, 0, 0);
    EXPECT_EQ(t->RecNo(), 5);
    // Setting the row number the cursor already has fires nothing; another number fires both
    // events.
    step("same row by number", [&] { t->setRecNo(5); }, 0, 0, 0);
    step("other row by number", [&] { t->setRecNo(7); }, 1, 1, 0);
    // A filter change fires only AfterScroll. ID > 3 keeps IDs 4 to 10, which is the seven rows
    // checked below.
    step("filter change", [&] { t->setFilter(QStringLiteral("ID > ?"), {3}); }, 0, 1, 0);
    EXPECT_EQ(t->RecordCount(), 7);
    step("insert", [&] { t->Insert(); }, 1, 1, 0);
    EXPECT_EQ(t->state(), DataSet::dsInsert);
    step("cancel of the insert", [&] { t->Cancel(); }, 1, 1, 0);
    EXPECT_EQ(t->RecordCount(), 7);
    // Append fires one scroll pair and Post one AfterPost, taking the count from seven to eight.
    step("append and post", [&] {
        t->Append();
        t->FieldByName(QStringLiteral("ID")).setAsInteger(11);
        t->Post();
    }, 1, 1, 1);
    EXPECT_EQ(t->RecordCount(), 8);
    step("delete", [&] { t->Delete(); }, 1, 1, 0);
    step("edit and cancel", [&] { t->Edit(); variant().setAsString(QStringLiteral("x")); t->Cancel(); }, 0, 0, 0);
    // Moving while editing posts the change first, so AfterPost fires together with the scroll
    // pair.
    step("moving posts a changed row", [&] {
        t->Edit();
        variant().setAsString(QStringLiteral("coffee"));
        t->First();
    }, 1, 1, 1);
    // A filter with no rows fires nothing and sets Bof and Eof together with RecNo 0. Edit on the
    // empty set then enters insert state.
    step("filter to nothing", [&] { t->setFilter(QStringLiteral("ID < ?"), {0}); }, 0, 0, 0);
    EXPECT_TRUE(t->Eof());
    EXPECT_TRUE(t->Bof());
    EXPECT_EQ(t->RecNo(), 0);
    step("edit of an empty table inserts", [&] { t->Edit(); }, 1, 1, 0);
    EXPECT_EQ(t->state(), DataSet::dsInsert);
    step("close", [&] { t->Close(); }, 0, 0, 0);
    // Row 2 still holds "tea" from the earlier post.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT VARIANT FROM REMINDER WHERE ID = 2")).toString(), QStringLiteral("tea"));
}

TEST(DataSets, FieldsReadAndWriteEachKind)
{
    TempDatabase db;
    auto t = db.table(QStringLiteral("CLIENTS"), QStringLiteral("CODE_CLIENT"));
    t->Open();
    // Writing a field needs edit or insert state. An unknown name throws from FieldByName, while
    // FindField returns an invalid field instead.
    EXPECT_THROW(t->FieldByName(QStringLiteral("NAME")).setAsString(QStringLiteral("x")), Error); // not editing
    EXPECT_THROW(t->FieldByName(QStringLiteral("NO_SUCH")), Error);
    EXPECT_FALSE(t->FindField(QStringLiteral("NO_SUCH")).isValid());
    EXPECT_EQ(t->FieldCount(), 23); // the client's values and the card the row holds
    EXPECT_EQ(t->Fields(3).fieldName(), QStringLiteral("BIRTHDAY"));
    EXPECT_EQ(t->FieldByName(QStringLiteral("CODE_CLIENT")).size(), 10);
    EXPECT_TRUE(t->FieldByName(QStringLiteral("NAME")).required());

    const QString unicode = QStringLiteral("Zoë Ærø 日本");
    t->Append();
    t->FieldByName(QStringLiteral("CODE_CLIENT")).setAsString(QStringLiteral("Q71"));
    t->FieldByName(QStringLiteral("NAME")).setAsString(unicode);
    t->FieldByName(QStringLiteral("SURNAME")).setAsString(QStringLiteral("Berg"));
    // A day.month.year text is read day first; the read-back check shows the date stored.
    t->FieldByName(QStringLiteral("BIRTHDAY")).setAsString(QStringLiteral("11.12.1980"));
    t->FieldByName(QStringLiteral("DATECREATE")).setAsDate(QDate(2026, 12, 11));
    // Blanks around a number are ignored, and text that is not a number throws.
    t->FieldByName(QStringLiteral("SKYPETYPE")).setAsString(QStringLiteral(" 3 "));
    EXPECT_THROW(t->FieldByName(QStringLiteral("SKYPETYPE")).setAsString(QStringLiteral("abc")), Error);
    t->FieldByName(QStringLiteral("WEIGHT")).setAsString(QStringLiteral("72"));
    // clear stores NULL. NULL then reads as an empty string, and an unset blob reads as empty
    // bytes.
    t->FieldByName(QStringLiteral("WEIGHT")).clear();
    t->Post();
    db.tr().CommitRetaining();

    auto r = db.table(QStringLiteral("CLIENTS"));
    r->Open();
    EXPECT_EQ(r->FieldByName(QStringLiteral("NAME")).asString(), unicode);
    EXPECT_EQ(r->FieldByName(QStringLiteral("BIRTHDAY")).asDate(), QDate(1980, 12, 11));
    EXPECT_EQ(r->FieldByName(QStringLiteral("BIRTHDAY")).asString(), QStringLiteral("1980-12-11"));
    EXPECT_EQ(r->FieldByName(QStringLiteral("SKYPETYPE")).asInteger(), 3);
    EXPECT_EQ(r->FieldByName(QStringLiteral("SKYPETYPE")).asString(), QStringLiteral("3"));
    EXPECT_TRUE(r->FieldByName(QStringLiteral("WEIGHT")).isNull());
    EXPECT_EQ(r->FieldByName(QStringLiteral("WEIGHT")).asString(), QString());
    EXPECT_TRUE(r->FieldByName(QStringLiteral("FOTO")).asBytes().isEmpty());
    // Text compared without regard to case also outside ASCII.
    r->setFilter(QStringLiteral("UPPER(NAME) = UPPER(?)"), {unicode.toLower()});
    // UPPER folds the case of non-ASCII letters too, so the lower-cased name finds the row.
    EXPECT_EQ(r->RecordCount(), 1);

    // Date-times keep their milliseconds; an empty text clears a date; "" sets a text.
    const QDateTime when(QDate(2026, 12, 11), QTime(6, 12, 41, 250));
    // The time carries 250 ms, kept through the round trip and shown as ".250" by asString.
    addTest(db, 1, QStringLiteral("Q71"), when);
    auto tests = db.table(QStringLiteral("TESTS"));
    tests->Open();
    EXPECT_EQ(tests->FieldByName(QStringLiteral("TEST_DATE")).asDateTime(), when);
    EXPECT_EQ(tests->FieldByName(QStringLiteral("TEST_DATE")).asString(), QStringLiteral("2026-12-11 06:12:41.250"));
    tests->Edit();
    tests->FieldByName(QStringLiteral("TEST_DATE")).setAsString(QStringLiteral("2026-12-12 07:00:00"));
    // An empty text stores an empty value in TYPEZONE, not NULL, as the last check shows.
    tests->FieldByName(QStringLiteral("TYPEZONE")).setAsString(QString());
    tests->Post();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT TEST_DATE FROM TESTS")).toDateTime(),
              QDateTime(QDate(2026, 12, 12), QTime(7, 0)));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT TYPEZONE FROM TESTS")).toString(), QString());
    EXPECT_FALSE(db.scalar(QStringLiteral("SELECT TYPEZONE FROM TESTS")).isNull());

    // The two-character answer columns of questions read back blank-padded.
    db.exec(QStringLiteral("INSERT INTO INQUIRER1 (ID, SIDE, POWER) VALUES (1, 'L', 'X')"));
    // Each one-letter answer reads back with a trailing blank, two characters in all.
    auto q = db.table(QStringLiteral("INQUIRER1"));
    q->Open();
    EXPECT_EQ(q->FieldByName(QStringLiteral("SIDE")).asString(), QStringLiteral("L "));
    EXPECT_EQ(q->FieldByName(QStringLiteral("POWER")).asString(), QStringLiteral("X "));
}

TEST(DataSets, ErrorsCarryFirebirdsMessageAndKeepThePendingRow)
{
    TempDatabase db;
    auto t = db.table(QStringLiteral("CLIENTS"));
    t->Open();
    try {
        // A bad column in the filter throws with the column named and a non-zero SQL code. The set
        // is opened again before the writes that follow.
        t->setFilter(QStringLiteral("NO_SUCH_COLUMN = ?"), {1});
        FAIL() << "no error";
    } catch (const Error &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("NO_SUCH_COLUMN"))) << e.message().toStdString();
        EXPECT_NE(e.sqlCode(), 0);
    }
    t->clearFilter();
    t->Open();

    t->Append();
    t->FieldByName(QStringLiteral("CODE_CLIENT")).setAsString(QStringLiteral("Q71"));
    // 31 characters are too long for NAME. The failed Post keeps the row in insert state, so it
    // can be corrected and posted.
    t->FieldByName(QStringLiteral("NAME")).setAsString(QString(31, u'x'));
    t->FieldByName(QStringLiteral("SURNAME")).setAsString(QStringLiteral("Berg"));
    t->FieldByName(QStringLiteral("BIRTHDAY")).setAsDate(QDate(1980, 5, 17));
    t->FieldByName(QStringLiteral("DATECREATE")).setAsDate(QDate(2026, 12, 11));
    try {
        t->Post();
        FAIL() << "no error";
    } catch (const Error &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("truncation"))) << e.message().toStdString();
    }
    EXPECT_EQ(t->state(), DataSet::dsInsert);
    t->FieldByName(QStringLiteral("NAME")).setAsString(QStringLiteral("Anna"));
    t->Post();
    // A second Q71 breaks the key. Cancel drops the failed row, leaving the one posted.
    t->Append();
    t->FieldByName(QStringLiteral("CODE_CLIENT")).setAsString(QStringLiteral("Q71"));
    t->FieldByName(QStringLiteral("NAME")).setAsString(QStringLiteral("Dup"));
    t->FieldByName(QStringLiteral("SURNAME")).setAsString(QStringLiteral("Dup"));
    t->FieldByName(QStringLiteral("BIRTHDAY")).setAsDate(QDate(1980, 5, 17));
    t->FieldByName(QStringLiteral("DATECREATE")).setAsDate(QDate(2026, 12, 11));
    try {
        t->Post();
        FAIL() << "no error";
    } catch (const Error &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("PRIMARY or UNIQUE KEY"))) << e.message().toStdString();
    }
    t->Cancel();
    EXPECT_EQ(t->RecordCount(), 1);

    auto missing = db.table(QStringLiteral("NO_SUCH_TABLE"));
    try {
        missing->Open();
        FAIL() << "no error";
    } catch (const Error &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("NO_SUCH_TABLE"))) << e.message().toStdString();
    }
    auto empty = db.table(QStringLiteral("BUFER1"));
    empty->Open();
    // Delete on an empty set throws.
    EXPECT_THROW(empty->Delete(), Error);
}

TEST(DataSets, StatementsQueriesAndProcedures)
{
    TempDatabase db;
    plat::db::Query sql;
    sql.setDatabase(&db.db());
    sql.setSql(QStringLiteral("set generator GEN_TESTS_ID to 41;"));
    // With the generator at 41, the procedure's next ID is 42. An unknown parameter name throws.
    sql.ExecQuery();
    plat::db::StoredProc sp;
    sp.setDatabase(&db.db());
    sp.setStoredProcName(QStringLiteral("SP_GEN_TESTS_ID"));
    sp.ExecProc();
    EXPECT_EQ(sp.ParamByName(QStringLiteral("id")).asString(), QStringLiteral("42"));
    EXPECT_THROW(sp.ParamByName(QStringLiteral("NOPE")), Error);

    sql.setSql(QStringLiteral("select max(ID) from REMINDER;"));
    sql.ExecQuery();
    // An unnamed max() comes back as a field named MAX.
    EXPECT_EQ(sql.FieldByName(QStringLiteral("MAX")).asInteger(), 10);
    sql.Close();

    sql.setSql(QStringLiteral("UPDATE REMINDER SET MESS = ? WHERE ID <= ?"));
    sql.ExecQuery({QStringLiteral("Y"), 4});
    EXPECT_EQ(sql.RowsAffected(), 4);
    // Not counted on request: the rows are still changed.
    sql.setCountsRows(false);
    // With counting off, RowsAffected reports 0, yet the three rows with ID 3 or less are still
    // changed to Z.
    sql.ExecQuery({QStringLiteral("Z"), 3});
    EXPECT_EQ(sql.RowsAffected(), 0);
    sql.setCountsRows(true);
    sql.setSql(QStringLiteral("SELECT COUNT(*) FROM REMINDER WHERE MESS = 'Z'"));
    sql.ExecQuery();
    EXPECT_EQ(sql.Fields(0).asInteger(), 3);
    sql.Close();

    sql.setSql(QStringLiteral("CREATE TABLE EXTRA (A INTEGER)"));
    sql.ExecQuery();
    // The new table is committed before another statement uses it.
    db.tr().CommitRetaining();
    db.exec(QStringLiteral("INSERT INTO EXTRA (A) VALUES (?)"), {7});
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT A FROM EXTRA")).toInt(), 7);

    // The client-number query of maintenance.
    addClient(db, QStringLiteral("Q712"), QStringLiteral("A"), QStringLiteral("B"));
    // Q712 and Q79 give 12 and 9. The numeric maximum 12 proves the cast; a text comparison would
    // pick 9.
    addClient(db, QStringLiteral("Q79"), QStringLiteral("C"), QStringLiteral("D"));
    plat::db::Query maxId;
    maxId.setDatabase(&db.db());
    maxId.setSql(QStringLiteral("select max(cast(substring(code_client from 3) as integer)) from clients where "
                                "code_client starting with 'Q7';"));
    maxId.Open();
    EXPECT_EQ(maxId.FieldByName(QStringLiteral("MAX")).asInteger(), 12);
    // The query's result cannot be edited.
    EXPECT_THROW(maxId.Edit(), Error); // read-only
}

TEST(DataSets, TwoAttachmentsToOneFileSeeCommittedRows)
{
    TempDatabase db;
    // A second connection to the same file with its own transaction. It sees the client only after
    // a Refresh.
    plat::db::Database second;
    second.setDatabaseName(db.path());
    plat::db::Transaction tr2;
    tr2.setDefaultDatabase(&second);
    second.Open();
    plat::db::Table clients;
    clients.setDatabase(&second);
    clients.setTableName(QStringLiteral("CLIENTS"));
    clients.Open();
    EXPECT_TRUE(clients.IsEmpty());
    addClient(db, QStringLiteral("Q71"), QStringLiteral("Anna"), QStringLiteral("Berg"));
    clients.Refresh();
    EXPECT_EQ(clients.RecordCount(), 1);
    // Closing a connection commits its transaction.
    clients.Edit();
    // The edit is only posted, not committed. Closing the connection commits it, closes the set
    // and makes the change visible to the first connection.
    clients.FieldByName(QStringLiteral("CITY")).setAsString(QStringLiteral("Oslo"));
    clients.Post();
    second.Close();
    EXPECT_FALSE(clients.Active());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT CITY FROM CLIENTS")).toString(), QStringLiteral("Oslo"));
}

TEST(DataSets, MonitorGetsTracedEventsButNoSecrets)
{
    q7test::TempDatabase source;
    const QString path = source.path();
    // The first connection is closed, so the monitor sees only the events of the connection made
    // below.
    source.db().Close();

    QStringList events;
    plat::db::SqlMonitor monitor;
    // The database traces everything, but the monitor asked only for Connect and Error. The
    // successful COUNT query is therefore not reported, and three events remain.
    monitor.setTraceFlags(plat::db::TraceFlag::Connect | plat::db::TraceFlag::Error);
    monitor.OnSQL = [&](const QString &text, const QDateTime &) { events << text; };

    plat::db::Database db;
    db.setObjectName(QStringLiteral("IBDatabase1"));
    db.setTraceFlags(plat::db::kAllTraceFlags);
    db.setDatabaseName(path);
    db.setLogin(QStringLiteral("SYSDBA"), QStringLiteral("s3cret-pw"));
    plat::db::Transaction tr;
    tr.setDefaultDatabase(&db);
    db.Open();
    plat::db::Query q;
    q.setObjectName(QStringLiteral("IBSQL1"));
    q.setDatabase(&db);
    q.setSql(QStringLiteral("SELECT NOPE FROM CLIENTS"));
    EXPECT_THROW(q.ExecQuery(), Error);
    q.setSql(QStringLiteral("SELECT COUNT(*) FROM CLIENTS"));
    q.ExecQuery();
    db.Close();

    ASSERT_EQ(events.size(), 3) << events.join(u'\n').toStdString();
    EXPECT_EQ(events[0], QStringLiteral("IBDatabase1: [Connect] ") + path);
    EXPECT_TRUE(events[1].startsWith(QStringLiteral("IBSQL1: [Error] SELECT NOPE FROM CLIENTS\n")));
    EXPECT_EQ(events[2], QStringLiteral("IBDatabase1: [Disconnect] ") + path);
    // The login's password appears in none of the event texts.
    EXPECT_FALSE(events.join(u' ').contains(QStringLiteral("s3cret")));

    // A database without trace flags sends nothing.
    events.clear();
    // With no trace flags on the database the monitor receives nothing, not even a connect.
    db.setTraceFlags({});
    db.Open();
    db.Close();
    EXPECT_TRUE(events.isEmpty());
}

TEST(DataSets, GridShowsRowsAndFollowsTheCursorBothWays)
{
    TempDatabase db;
    addAdminRows(db, 2500);
    auto reminders = db.table(QStringLiteral("REMINDER"));
    reminders->Open();
    EventCount ev;
    ev.attach(*reminders);
    plat::db::DataSource source;
    source.setDataSet(reminders.get());
    plat::db::TableModel model(&source);
    // Only the two named columns are shown, in this order, with the field names as headers.
    model.setColumns({QStringLiteral("ID"), QStringLiteral("MESS")});
    QTableView view;
    model.attachView(&view);

    EXPECT_EQ(model.rowCount(), 10);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("MESS"));
    EXPECT_EQ(model.data(model.index(2, 0)).toString(), QStringLiteral("3"));

    // The view's rows count from 0, so row 4 of the set is view row 3. A pick of view row 6 moves
    // the set to row 7 with one scroll pair.
    reminders->setRecNo(4);
    EXPECT_EQ(view.currentIndex().row(), 3);
    ev.reset();
    view.setCurrentIndex(model.index(6, 0)); // the user picks a row
    EXPECT_EQ(reminders->RecNo(), 7);
    EXPECT_EQ(ev.before, 1);
    EXPECT_EQ(ev.after, 1);

    // The model grows by one row for the pending append and shrinks again when it is cancelled.
    reminders->Append();
    EXPECT_EQ(model.rowCount(), 11);
    reminders->Cancel();
    EXPECT_EQ(model.rowCount(), 10);

    // While the source is disabled the model shows no rows.
    source.setEnabled(false); // views do not follow while switched off
    EXPECT_EQ(model.rowCount(), 0);
    source.setEnabled(true);
    EXPECT_EQ(model.rowCount(), 10);

    auto admin = db.table(QStringLiteral("ADMINDATA"));
    admin->Open();
    // On the new set the model starts with only the fetched rows, and fetchMore reads further.
    // Last reads all 2500, with the current row following to 2499.
    source.setDataSet(admin.get());
    EXPECT_EQ(model.rowCount(), admin->fetchedRowCount());
    ASSERT_TRUE(model.canFetchMore(QModelIndex()));
    const int before = model.rowCount();
    model.fetchMore(QModelIndex());
    EXPECT_GT(model.rowCount(), before);
    admin->Last();
    EXPECT_EQ(model.rowCount(), 2500);
    EXPECT_FALSE(model.canFetchMore(QModelIndex()));
    EXPECT_EQ(view.currentIndex().row(), 2499);
}

TEST(DataSets, TextWithoutCharacterSetIsReadInTheLegacyCodePage)
{
    TempDatabase db(TempDatabase::Empty);
    db.exec(QStringLiteral("CREATE TABLE OLD_CLIENTS (NAME VARCHAR(20) CHARACTER SET NONE, "
                           "NOTE BLOB SUB_TYPE TEXT CHARACTER SET NONE)"));
    const QByteArray cp1251("\xCF\xF0\xE8\xE2\xE5\xF2"); // "Привет" in CP1251
    db.exec(QStringLiteral("INSERT INTO OLD_CLIENTS (NAME, NOTE) VALUES (?, ?)"), {cp1251, cp1251});
    db.exec(QStringLiteral("INSERT INTO OLD_CLIENTS (NAME) VALUES (?)"), {QStringLiteral("Zoë")});
    // Set after the inserts and before the set opens, so reading decodes the untagged text with
    // this code page while asBytes still gives the stored bytes.
    db.db().setLegacyCodePage("CP1251");
    auto t = db.table(QStringLiteral("OLD_CLIENTS"));
    t->Open();
    EXPECT_EQ(t->FieldByName(QStringLiteral("NAME")).asString(), QStringLiteral("Привет"));
    EXPECT_EQ(t->FieldByName(QStringLiteral("NOTE")).asString(), QStringLiteral("Привет"));
    EXPECT_EQ(t->FieldByName(QStringLiteral("NOTE")).asBytes(), cp1251); // the bytes as stored
    t->Next();
    // The second row, written as a QString, reads back unchanged.
    EXPECT_EQ(t->FieldByName(QStringLiteral("NAME")).asString(), QStringLiteral("Zoë")); // UTF-8 stays UTF-8
}

// A signal that interrupted the event loop leaves errno at EINTR; the engine must still attach
// and detach (it once spun for ever when it found that errno). A watchdog ends a hung run.
TEST(DataSets, ConnectAndDisconnectAfterAnInterruptedSystemCall)
{
    std::atomic<bool> done{false};
    // Checks every 100 ms, up to 300 times, about 30 s. If the test has not finished, it ends the
    // whole process at once, since a hang inside Open or Close would never return to the test.
    std::thread watchdog([&done] {
        for (int i = 0; i < 300 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!done) {
            std::fprintf(stderr, "the database did not attach or detach within 30 s after EINTR\n");
            std::_Exit(1);
        }
    });
    {
        TempDatabase db;
        db.db().Close();
        // errno is set to EINTR right before each call that must not be confused by it.
        errno = EINTR;
        db.db().Open();
        EXPECT_TRUE(db.db().Connected());
        errno = EINTR;
        db.db().Close();
        EXPECT_FALSE(db.db().Connected());
    }
    // Set after the block, so the TempDatabase clean-up also runs under the watchdog.
    done = true;
    watchdog.join();
}

// A connection done with a database hands its attachment to the next one to open it: the
// giver ends as by Close (its transaction committed, its data sets closed) without the
// detach, the taker runs on the same attachment, and only a connection that would make the
// same attachment may take it.
TEST(DataSets, AConnectionHandsItsAttachmentOverEndingAsByClose)
{
    TempDatabase t(TempDatabase::Empty);
    t.exec(QStringLiteral("CREATE TABLE T (N INTEGER)"));
    plat::db::Query insert;
    insert.setDatabase(&t.db());
    insert.setSql(QStringLiteral("INSERT INTO T VALUES (1)"));
    // An insert still uncommitted when the attachment changes hands; the check further down needs
    // it committed.
    insert.ExecQuery(); // not committed yet
    auto open = t.table(QStringLiteral("T"));
    open->Open();
    ASSERT_TRUE(open->Active());

    plat::db::Database otherCharset;
    otherCharset.setCharacterSet("NONE");
    // A different character set or a different login would make another attachment, so attachesAs
    // refuses both.
    EXPECT_FALSE(otherCharset.attachesAs(t.db()));
    plat::db::Database otherUser;
    otherUser.setLogin(QStringLiteral("Q7TEST"), QString());
    EXPECT_FALSE(otherUser.attachesAs(t.db()));

    plat::db::Database taker;
    ASSERT_TRUE(taker.attachesAs(t.db()));
    // The giver ends disconnected with its transaction committed and its set closed. The taker is
    // connected to the same path.
    taker.takeAttachmentOf(t.db());
    EXPECT_FALSE(t.db().Connected());
    EXPECT_FALSE(t.tr().InTransaction()) << "the giver's transaction was not ended";
    EXPECT_FALSE(open->Active()) << "the giver's data set was left open";
    ASSERT_TRUE(taker.Connected());
    EXPECT_EQ(taker.databaseName(), t.path());
    // Read through a separate attachment, the row counts only if the giver's insert was committed.
    EXPECT_EQ(q7test::attachedScalar(t.path(), QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 1)
        << "the giver's insert was not committed";

    // The taker reuses the attachment it was handed instead of making its own.
    EXPECT_EQ(q7test::userAttachments(taker), 1) << "the taker made an attachment of its own";
    taker.Close();
}
