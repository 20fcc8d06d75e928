/* The synchronisation's lock of a shared client database (core/SharedBaseLock.h): one row,
   which a synchronisation updates, with no wait, in a transaction of its own before it reads
   anything, and holds uncommitted until its work has committed or rolled back (then it rolls
   the update back). Another desk's synchronisation meets the uncommitted update and waits its
   turn, whether the desks open the file themselves or through a server; a desk that dies
   holds nothing (the engine or the server rolls its transactions back).
   The build adds this script to the shared database's template; the program makes the table,
   and then its row, in a database made by an older version (core/SyncSchema.h). */

CREATE TABLE SYNC_LOCK (
  ONE SMALLINT DEFAULT 1 NOT NULL PRIMARY KEY CHECK (ONE = 1)
);

COMMIT;

INSERT INTO SYNC_LOCK (ONE) VALUES (1);

COMMIT;
