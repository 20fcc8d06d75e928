/* The identity of a shared client database (core/SharedIdentity.h): one row, written by the
   first desk that meets the database, "<unique id> <the database's creation time>", so that
   a desk can tell the database it synchronised with from another one in its place (a new
   one started meanwhile, an old one back, one restored from a backup). The template ships
   it empty.
   The build adds this script to the shared database's template; the program runs it, in one
   transaction, on a database made by an older version (core/SyncSchema.h). */

CREATE TABLE SHARED_IDENTITY (
  ONE SMALLINT DEFAULT 1 NOT NULL PRIMARY KEY CHECK (ONE = 1),
  ID VARCHAR(100) NOT NULL
);

COMMIT;
