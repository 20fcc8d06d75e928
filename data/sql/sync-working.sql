/* What the working database knows of the shared client databases it has met
   (core/SharedIdentity.h):
    - SHARED_BASES: the identity of every shared database this desk has synchronised with;
      LAST_MET = 1 marks the one of the last synchronisation. A row with an empty identity
      stands for one met before identities were kept.
    - SHARED_OWED: the pushes (KIND 0 a synchronised client, 1 an accepted card, 2 a deleted
      one) that another shared database this desk has met has not had yet: made first when
      that database is met again.
   The build adds this script to the working database; the program runs it, in one
   transaction, on a database made by an older version (core/SyncSchema.h). */

CREATE TABLE SHARED_BASES (
  IDENTITY VARCHAR(100) NOT NULL PRIMARY KEY,
  LAST_MET SMALLINT DEFAULT 0 NOT NULL,
  MET_AT TIMESTAMP
);

CREATE TABLE SHARED_OWED (
  IDENTITY VARCHAR(100) NOT NULL,
  CODE VARCHAR(100) NOT NULL,
  KIND SMALLINT NOT NULL,
  PRIMARY KEY (IDENTITY, CODE)
);

/* The rows of a client (tests, marks, answers, treatments) that went with a card into another
   card of the same person (core/CardStore.h): by the card that went, the table, and the row's
   key there (its primary key as text, or its RDB$DB_KEY in a table without one). Should the
   card come back, they go back with it. */
CREATE TABLE MERGED_ROWS (
  CARD_ID CHAR(16) CHARACTER SET OCTETS NOT NULL,
  TABLE_NAME VARCHAR(63) NOT NULL,
  ROW_KEY VARCHAR(64) CHARACTER SET OCTETS NOT NULL
);

CREATE INDEX MERGED_ROWS_CARD ON MERGED_ROWS (CARD_ID);

CREATE INDEX MERGED_ROWS_KEY ON MERGED_ROWS (TABLE_NAME, ROW_KEY);

/* The number of each client code "Q7<digits>" (1 to 17 digits), zero-padded so that its order
   is that of the numbers; NULL for any other code. New codes go on above the highest
   (core/DataModule1.h): found here without a walk of every client. */
CREATE DESCENDING INDEX CLIENTS_CODE_NUMBER ON CLIENTS COMPUTED BY
  (IIF(TRIM(CODE_CLIENT) SIMILAR TO 'Q7[0-9]{1,17}', LPAD(SUBSTRING(TRIM(CODE_CLIENT) FROM 3), 17, '0'), NULL));

COMMIT;
