#pragma once
// The data-set layer over Firebird (namespace plat::db), all in one include:
// Database, Transaction, SqlMonitor (Database.h); Field, DataSet, Table, Query (DataSet.h);
// StoredProc (StoredProc.h); DataSource, TableModel (DataSource.h); Error (DbError.h).

#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/StoredProc.h"
