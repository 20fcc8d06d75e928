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
   id (16 bytes, made when the card is made and kept wherever it goes; the table's rows carry
   it in their own CARD_ID); the code it had last (a deleted card: the code it had) and LIVE = 1
   while a row of the table holds it; its version (NULL: a card another writer made, not counted
   yet; empty: the version is longer than the column and VERSION_MORE holds it); the digest of
   its values and of the person they name; DIRTY = 1 with the time when a writer other than the
   synchronisation changed it (the trigger below, for every writer), and WRITES, the dots of
   those writes (16 bytes each, one made by every write, in their order); SIBLINGS, the values
   of changes kept beside the shown one; ROW_TRANS, the transaction that wrote its row last
   (the row's RDB$RECORD_VERSION, kept by the trigger below and the synchronisation): a row
   written past the trigger, or by a writer that passes for the synchronisation, has another
   one. ROWS_CODE is no longer used. Rows are never
   pruned: a desk away for months still learns of a deletion. */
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
  WRITES BLOB SUB_TYPE BINARY,
  ROW_TRANS BIGINT
);

CREATE INDEX CARD_VERSIONS_CODE ON CARD_VERSIONS (CODE);

CREATE INDEX CARD_VERSIONS_PERSON ON CARD_VERSIONS (PERSON);

CREATE INDEX CARD_VERSIONS_DIRTY ON CARD_VERSIONS (DIRTY);

/* The rows of the table by the card they hold. */
CREATE INDEX %TABLE%_CARD ON %TABLE% (CARD_ID);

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

/* A row holds its card for good: a new row is a new card (unless it names a card no other row
   holds: a card written back), and a write never takes a row from its card; a row that lost
   its card (written past this trigger) takes the one the record of its code names, where no
   other row holds it. The synchronisation writes the cards it means. */
CREATE OR ALTER TRIGGER %TABLE%_CARD_ID FOR %TABLE% ACTIVE BEFORE INSERT OR UPDATE POSITION 0 AS
DECLARE OLD_CODE VARCHAR(100);
BEGIN
  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'Q7_SYNC') IS NOT NULL) THEN
    EXIT;
  IF (UPDATING) THEN
  BEGIN
    OLD_CODE = OLD.CODE_CLIENT;
    OLD_CODE = TRIM(TRAILING FROM OLD_CODE);
    NEW.CARD_ID = COALESCE(OLD.CARD_ID, NEW.CARD_ID);
    /* Another row's card, whose record names another code: not this row's. */
    IF (NEW.CARD_ID IS NOT NULL) THEN
      IF (EXISTS (SELECT 1 FROM %TABLE% T WHERE T.CARD_ID = NEW.CARD_ID AND T.CODE_CLIENT <> OLD.CODE_CLIENT) AND
          NOT EXISTS (SELECT 1 FROM CARD_VERSIONS V WHERE V.CARD_ID = NEW.CARD_ID AND V.CODE = :OLD_CODE)) THEN
        NEW.CARD_ID = NULL;
    IF (NEW.CARD_ID IS NULL) THEN
      NEW.CARD_ID = (SELECT FIRST 1 V.CARD_ID FROM CARD_VERSIONS V WHERE V.CODE = :OLD_CODE AND V.LIVE = 1 AND
                     NOT EXISTS (SELECT 1 FROM %TABLE% T WHERE T.CARD_ID = V.CARD_ID AND T.CODE_CLIENT = :OLD_CODE));
  END
  ELSE IF (NEW.CARD_ID IS NOT NULL) THEN
    IF (EXISTS (SELECT 1 FROM %TABLE% T WHERE T.CARD_ID = NEW.CARD_ID)) THEN
      NEW.CARD_ID = NULL;
  IF (NEW.CARD_ID IS NULL) THEN
    NEW.CARD_ID = GEN_UUID();
END^

/* Every write of the table by another writer than the synchronisation marks its card and adds
   a dot of its own to WRITES, so that a copy of the database carries the dots of what it holds
   and whatever is written afterwards, here or in a copy, has dots of its own; and keeps the
   transaction that wrote the row (the synchronisation keeps it with each record it writes). */
CREATE OR ALTER TRIGGER %TABLE%_ROW_WRITES FOR %TABLE% ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 32002 AS
DECLARE NEW_CODE VARCHAR(100);
DECLARE DOT CHAR(16) CHARACTER SET OCTETS;
BEGIN
  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'Q7_SYNC') IS NOT NULL) THEN
    EXIT;
  DOT = GEN_UUID();
  IF (DELETING) THEN
    UPDATE CARD_VERSIONS SET LIVE = 0, DIRTY = 1, CHANGED_AT = CURRENT_TIMESTAMP,
      WRITES = IIF(WRITES IS NULL, CAST(:DOT AS BLOB SUB_TYPE BINARY), WRITES || :DOT) WHERE CARD_ID = OLD.CARD_ID;
  ELSE IF (NEW.CARD_ID IS NOT NULL) THEN
  BEGIN
    /* The code through a variable of its own (a code column widened later keeps working),
       without the trailing blanks that Firebird's '=' does not see. */
    NEW_CODE = NEW.CODE_CLIENT;
    NEW_CODE = TRIM(TRAILING FROM NEW_CODE);
    UPDATE CARD_VERSIONS SET CODE = :NEW_CODE, LIVE = 1, DIRTY = 1, CHANGED_AT = CURRENT_TIMESTAMP,
      WRITES = IIF(WRITES IS NULL, CAST(:DOT AS BLOB SUB_TYPE BINARY), WRITES || :DOT), ROW_TRANS = CURRENT_TRANSACTION
      WHERE CARD_ID = NEW.CARD_ID;
    IF (ROW_COUNT = 0) THEN
      INSERT INTO CARD_VERSIONS (CARD_ID, CODE, LIVE, DIRTY, CHANGED_AT, WRITES, ROW_TRANS)
        VALUES (NEW.CARD_ID, :NEW_CODE, 1, 1, CURRENT_TIMESTAMP, CAST(:DOT AS BLOB SUB_TYPE BINARY), CURRENT_TRANSACTION);
  END
END^

SET TERM ; ^

COMMIT;
