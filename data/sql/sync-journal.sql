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

SET TERM ; ^

COMMIT;
