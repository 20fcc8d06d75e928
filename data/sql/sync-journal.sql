/* The change journal of a client table (%TABLE%: CLIENTS in the working database, TABLE1 in
   the shared one), which lets the start-up pull read only the clients changed since the
   last pull (core/PullJournal.h):
    - CLIENT_JOURNAL: the code of every client written or deleted, with the number of the
      writing transaction; a NULL code says "something changed, read everything";
    - PULL_MARKS: the marks of the last pull that left both lists equal.
   The build adds this script to both shipped databases; the program runs it, in one
   transaction, on a database made by an older version (core/SyncSchema.h). One statement
   per terminator; the trigger's body ends with ^. */

CREATE TABLE CLIENT_JOURNAL (TRANS BIGINT NOT NULL, CODE VARCHAR(100));

CREATE INDEX CLIENT_JOURNAL_TRANS ON CLIENT_JOURNAL (TRANS);

CREATE TABLE PULL_MARKS (
  DESK VARCHAR(40) NOT NULL PRIMARY KEY,
  TOKEN VARCHAR(40) NOT NULL,
  LOCAL_MARK BIGINT NOT NULL,
  SHARED_MARK BIGINT NOT NULL,
  LOCAL_CREATED VARCHAR(40),
  SHARED_CREATED VARCHAR(40),
  CLIENT_KEY BIGINT,
  PULLED_AT TIMESTAMP NOT NULL
);

/* The cards of the table as the synchronisation keeps them in step with the other databases
   (core/CardStore.h, core/CardSync.h): one row per card the table holds or held, by the card's
   id (16 bytes, made when the card is made and kept wherever it goes); its code (a deleted
   card: the code it had) and LIVE = 1 while a row of the table holds it; its version (NULL: a
   card another writer made, not counted yet; empty: the version is longer than the column and
   VERSION_MORE holds it); the digest of its values and of the person they
   name; DIRTY = 1 with the time when a writer other than the synchronisation changed it (the
   trigger below, for every writer), and WRITES, the dots of those writes (16 bytes each, one
   made by every write, in their order); ROWS_CODE, in a working database, where a deleted
   card's tests and other rows are; SIBLINGS, the values of changes made side by side that are
   not shown. Rows are never pruned: a desk away for months still learns of a deletion. */
CREATE TABLE CARD_VERSIONS (
  CARD_ID CHAR(16) CHARACTER SET OCTETS NOT NULL PRIMARY KEY,
  CODE VARCHAR(100) NOT NULL,
  LIVE SMALLINT DEFAULT 1 NOT NULL,
  VERSION VARCHAR(1000) CHARACTER SET OCTETS,
  DIGEST CHAR(16) CHARACTER SET OCTETS,
  PERSON CHAR(16) CHARACTER SET OCTETS,
  ROWS_CODE VARCHAR(100),
  DIRTY SMALLINT DEFAULT 0 NOT NULL,
  CHANGED_AT TIMESTAMP,
  SIBLINGS BLOB SUB_TYPE BINARY,
  VERSION_MORE BLOB SUB_TYPE BINARY,
  WRITES BLOB SUB_TYPE BINARY
);

CREATE INDEX CARD_VERSIONS_CODE ON CARD_VERSIONS (CODE);

CREATE INDEX CARD_VERSIONS_PERSON ON CARD_VERSIONS (PERSON);

CREATE INDEX CARD_VERSIONS_DIRTY ON CARD_VERSIONS (DIRTY);

/* The database as a replica: its own id and counter (the synchronisations it took part in),
   PREPARED = 1 once every card had a record, LEARNT = 1 once the counters its records hold
   were learnt into REPLICA_PEERS; and what it knows of the replicas it has met: the highest
   counter of each it has seen, and the counter of this one that the other had seen when they
   last parted. */
CREATE TABLE REPLICA (
  ONE SMALLINT DEFAULT 1 NOT NULL PRIMARY KEY CHECK (ONE = 1),
  ID CHAR(16) CHARACTER SET OCTETS NOT NULL,
  COUNTER BIGINT NOT NULL,
  PREPARED SMALLINT DEFAULT 0 NOT NULL,
  LEARNT SMALLINT
);

CREATE TABLE REPLICA_PEERS (
  ID CHAR(16) CHARACTER SET OCTETS NOT NULL PRIMARY KEY,
  COUNTER BIGINT NOT NULL,
  HELD BIGINT DEFAULT 0 NOT NULL
);

SET TERM ^ ;

CREATE OR ALTER TRIGGER %TABLE%_JOURNAL FOR %TABLE% ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 32000 AS
BEGIN
  IF (DELETING OR (UPDATING AND OLD.CODE_CLIENT IS DISTINCT FROM NEW.CODE_CLIENT)) THEN
    INSERT INTO CLIENT_JOURNAL (TRANS, CODE) VALUES (CURRENT_TRANSACTION, OLD.CODE_CLIENT);
  IF (NOT DELETING) THEN
    INSERT INTO CLIENT_JOURNAL (TRANS, CODE) VALUES (CURRENT_TRANSACTION, NEW.CODE_CLIENT);
  WHEN ANY DO
    INSERT INTO CLIENT_JOURNAL (TRANS, CODE) VALUES (CURRENT_TRANSACTION, NULL);
END^

/* Every write of the table by another writer than the synchronisation marks its card and adds
   a dot of its own to WRITES, so that a copy of the database carries the dots of what it holds
   and whatever is written afterwards, here or in a copy, has dots of its own. */
CREATE OR ALTER TRIGGER %TABLE%_CARD_WRITES FOR %TABLE% ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 32002 AS
DECLARE OLD_CODE VARCHAR(100);
DECLARE NEW_CODE VARCHAR(100);
DECLARE DOT CHAR(16) CHARACTER SET OCTETS;
DECLARE CARD CHAR(16) CHARACTER SET OCTETS;
BEGIN
  /* The synchronisation writes the records of what it writes itself. */
  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'Q7_SYNC') IS NOT NULL) THEN
    EXIT;
  DOT = GEN_UUID();
  /* The codes through variables of their own (a code column widened later keeps working),
     without the trailing blanks that Firebird's '=' does not see. */
  IF (NOT INSERTING) THEN
  BEGIN
    OLD_CODE = OLD.CODE_CLIENT;
    OLD_CODE = TRIM(TRAILING FROM OLD_CODE);
  END
  IF (NOT DELETING) THEN
  BEGIN
    NEW_CODE = NEW.CODE_CLIENT;
    NEW_CODE = TRIM(TRAILING FROM NEW_CODE);
  END
  /* The card of the row written: the one live record of its code. A record whose row went
     with the triggers off (a repair) may still claim the code of a row written since: the row
     is the card's that was written last. */
  IF (NOT INSERTING) THEN
    SELECT FIRST 1 CARD_ID FROM CARD_VERSIONS WHERE CODE = :OLD_CODE AND LIVE = 1
      ORDER BY DIRTY DESC, CHANGED_AT DESC NULLS LAST INTO :CARD;
  IF (DELETING) THEN
    UPDATE CARD_VERSIONS SET LIVE = 0, DIRTY = 1, CHANGED_AT = CURRENT_TIMESTAMP,
      WRITES = IIF(WRITES IS NULL, CAST(:DOT AS BLOB SUB_TYPE BINARY), WRITES || :DOT) WHERE CARD_ID = :CARD;
  ELSE
  BEGIN
    IF (UPDATING) THEN
      UPDATE CARD_VERSIONS SET CODE = :NEW_CODE, DIRTY = 1, CHANGED_AT = CURRENT_TIMESTAMP,
        WRITES = IIF(WRITES IS NULL, CAST(:DOT AS BLOB SUB_TYPE BINARY), WRITES || :DOT) WHERE CARD_ID = :CARD;
    /* A new card is a card of its own (as is a row that had no record). */
    IF (INSERTING OR ROW_COUNT = 0) THEN
      INSERT INTO CARD_VERSIONS (CARD_ID, CODE, LIVE, DIRTY, CHANGED_AT, WRITES)
        VALUES (GEN_UUID(), :NEW_CODE, 1, 1, CURRENT_TIMESTAMP, CAST(:DOT AS BLOB SUB_TYPE BINARY));
  END
END^

SET TERM ; ^

COMMIT;
