#pragma once
// The data module of the synchronisation with the shared client database: a connection to
// the working database (BASE.fdb) and one to the shared client database (Commora.fdb), each
// with its transaction and the table being kept in step, and the statements that widen the
// client code of the shared table. SynchronizeTable (core/Synchronization.h) does the work;
// the connections are attached only while a synchronisation runs.
//
// Components are members under the names the rest of the program uses
// (Data->GeneralTable ...); they are children of the module and live as long as it does.

#include "platform/db/Db.h"

#include <QObject>

class TData : public QObject {
    Q_OBJECT
public:
    explicit TData(QObject *parent = nullptr);
    ~TData() override;

    // The working database.
    plat::db::Database *LokalDatabase;
    plat::db::Transaction *LokalTransaction;
    plat::db::Table *LocalTable; // the table being synchronised (CLIENTS)

    // The shared client database.
    plat::db::Database *GeneralDatabase;
    plat::db::Transaction *GeneralTransaction;
    plat::db::Table *GeneralTable; // TABLE1

    // Widening CODE_CLIENT of TABLE1 to ten characters, on GeneralDatabase in
    // GeneralTransaction: DropIndex, EnlargeField0, CreateIndex, in this order. Firebird
    // changes a column's type only while no key uses it, and only by ALTER TABLE (its
    // system tables are read-only), so the key is dropped first and made again afterwards.
    plat::db::Query *EnlargeField0; // ALTER TABLE TABLE1 ALTER COLUMN CODE_CLIENT TYPE VARCHAR(10)
    plat::db::Query *DropIndex;     // ALTER TABLE TABLE1 DROP CONSTRAINT PK_TABLE1
    plat::db::Query *CreateIndex;   // alter table TABLE1 add constraint PK_TABLE1 primary key (CODE_CLIENT)
};

extern TData *Data;
