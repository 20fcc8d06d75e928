/*
 * Builds two parallel sets, a local (Lokal) and a general database, each with a default
 * transaction and a table bound to both. It adds three statements that alter TABLE1 in the general
 * database under the general transaction. The Options.ini login is applied only once both
 * databases exist. Data is a global pointer that starts null; the destructor clears it only while
 * it still points at this object.
 */
#include "core/Data.h"

#include "core/DataModule1.h"

TData *Data = nullptr;

namespace {

plat::db::Query *makeStatement(QObject *owner, const char *name, plat::db::Database *db, const QString &sql)
{
    auto *q = new plat::db::Query(owner);
    q->setObjectName(QLatin1String(name));
    q->setDatabase(db);
    q->setSql(sql);
    return q;
}

} // namespace

TData::TData(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("Data"));

    LokalDatabase = new plat::db::Database(this);
    LokalDatabase->setObjectName(QStringLiteral("LokalDatabase"));
    LokalDatabase->setSqlDialect(3);
    LokalTransaction = new plat::db::Transaction(this);
    LokalTransaction->setObjectName(QStringLiteral("LokalTransaction"));
    LokalTransaction->setDefaultDatabase(LokalDatabase);
    LocalTable = new plat::db::Table(this);
    LocalTable->setObjectName(QStringLiteral("LocalTable"));
    LocalTable->setDatabase(LokalDatabase);
    LocalTable->setTransaction(LokalTransaction);

    // The general set is wired like the local one, but only GeneralTable gets a table name
    // (TABLE1) here.
    GeneralDatabase = new plat::db::Database(this);
    GeneralDatabase->setObjectName(QStringLiteral("GeneralDatabase"));
    GeneralDatabase->setSqlDialect(3);
    GeneralTransaction = new plat::db::Transaction(this);
    GeneralTransaction->setObjectName(QStringLiteral("GeneralTransaction"));
    GeneralTransaction->setDefaultDatabase(GeneralDatabase);
    GeneralTable = new plat::db::Table(this);
    GeneralTable->setObjectName(QStringLiteral("GeneralTable"));
    GeneralTable->setDatabase(GeneralDatabase);
    GeneralTable->setTransaction(GeneralTransaction);
    GeneralTable->setTableName(QStringLiteral("TABLE1"));

    EnlargeField0 = makeStatement(this, "EnlargeField0", GeneralDatabase,
                                  QStringLiteral("ALTER TABLE TABLE1 ALTER COLUMN CODE_CLIENT TYPE VARCHAR(10)"));
    DropIndex = makeStatement(this, "DropIndex", GeneralDatabase,
                              QStringLiteral("ALTER TABLE TABLE1 DROP CONSTRAINT PK_TABLE1"));
    CreateIndex = makeStatement(this, "CreateIndex", GeneralDatabase,
                                QStringLiteral("alter table TABLE1\nadd constraint PK_TABLE1\nprimary key (CODE_CLIENT)"));
    // The three TABLE1 statements share GeneralTransaction with GeneralTable.
    for (plat::db::Query *q : {EnlargeField0, DropIndex, CreateIndex})
        q->setTransaction(GeneralTransaction);

    // The login of Options.ini (no trace flags: the synchronisation logs only its errors).
    ApplyDatabaseLogin(LokalDatabase);
    ApplyDatabaseLogin(GeneralDatabase);
}

TData::~TData()
{
    // Comparing first means that destroying a TData other than the one Data points at leaves the
    // pointer untouched.
    if (Data == this)
        Data = nullptr;
}
