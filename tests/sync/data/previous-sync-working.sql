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

/* The state this desk and each shared client database last agreed on, card by card
   (core/CardRules.h): AGREED_BASES numbers the identities met (MARK_TOKEN: the marks of the
   last pull that left the agreed state complete, core/PullJournal.h); SHARED_AGREED holds, per
   number and code, the digest of the card both sides held then and its stamp, or DELETED = 1
   with the stamp of the deletion both sides had. */
CREATE TABLE AGREED_BASES (
  BASE_NO INTEGER NOT NULL PRIMARY KEY,
  IDENTITY VARCHAR(100) NOT NULL UNIQUE,
  MARK_TOKEN VARCHAR(40)
);

CREATE TABLE SHARED_AGREED (
  BASE_NO INTEGER NOT NULL,
  CODE VARCHAR(100) NOT NULL,
  DIGEST CHAR(16) CHARACTER SET OCTETS,
  STAMP BIGINT NOT NULL,
  DELETED SMALLINT DEFAULT 0 NOT NULL,
  PRIMARY KEY (BASE_NO, CODE)
);

COMMIT;
