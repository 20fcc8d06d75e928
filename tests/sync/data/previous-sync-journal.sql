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

/* The version of every card the table has held, its deletion included (a deleted card keeps
   its row with DELETED = 1): STAMP is when it last changed, in milliseconds since 1970 by the
   writer's wall clock, always later than the card's last stamp; CARD_ID names the card from
   its making on, wherever it goes (a card taken from another database takes its id along),
   and a deletion keeps it. The trigger below keeps both for every writer; this program then
   writes the stamp and id of the version it copies. A synchronisation compares a card with
   the state both databases last agreed on by these (core/CardRules.h): a deletion is taken
   only where it is recorded here, a card older than the one agreed on (a file put back from a
   copy) is given back instead of taken, and two cards under one code are one card only where
   their ids are equal. Rows are never pruned: a desk away for months still learns of a
   deletion. */
CREATE TABLE CARD_STAMPS (
  CODE VARCHAR(100) NOT NULL PRIMARY KEY,
  STAMP BIGINT NOT NULL,
  DELETED SMALLINT DEFAULT 0 NOT NULL,
  CARD_ID CHAR(16) CHARACTER SET OCTETS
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

CREATE OR ALTER TRIGGER %TABLE%_STAMPS FOR %TABLE% ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 32001 AS
DECLARE NOW_MS BIGINT;
DECLARE CODE VARCHAR(100);
DECLARE ID CHAR(16) CHARACTER SET OCTETS;
BEGIN
  /* The codes through variables of their own: a code column widened later keeps working. */
  NOW_MS = DATEDIFF(MILLISECOND FROM TIMESTAMP '1970-01-01 00:00:00' TO CURRENT_TIMESTAMP);
  IF (NOT INSERTING) THEN
  BEGIN
    CODE = OLD.CODE_CLIENT;
    CODE = TRIM(CODE);
    ID = (SELECT CARD_ID FROM CARD_STAMPS WHERE CODE = :CODE);
  END
  IF (DELETING OR (UPDATING AND OLD.CODE_CLIENT IS DISTINCT FROM NEW.CODE_CLIENT)) THEN
    UPDATE OR INSERT INTO CARD_STAMPS (CODE, STAMP, DELETED, CARD_ID)
      VALUES (:CODE, MAXVALUE(:NOW_MS, COALESCE((SELECT STAMP + 1 FROM CARD_STAMPS WHERE CODE = :CODE), 0)), 1, :ID)
      MATCHING (CODE);
  IF (NOT DELETING) THEN
  BEGIN
    /* A new card is a card of its own; a card whose code changes keeps its id; a card made
       before ids were kept has none. */
    IF (INSERTING) THEN
      ID = GEN_UUID();
    CODE = NEW.CODE_CLIENT;
    CODE = TRIM(CODE);
    UPDATE OR INSERT INTO CARD_STAMPS (CODE, STAMP, DELETED, CARD_ID)
      VALUES (:CODE, MAXVALUE(:NOW_MS, COALESCE((SELECT STAMP + 1 FROM CARD_STAMPS WHERE CODE = :CODE), 0)), 0, :ID)
      MATCHING (CODE);
  END
END^

SET TERM ; ^

COMMIT;
