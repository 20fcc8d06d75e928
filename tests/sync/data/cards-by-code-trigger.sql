/* The trigger of the version whose rows did not hold their cards: a row's card found by its code
   (for the upgrade's tests). */
SET TERM ^ ;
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
