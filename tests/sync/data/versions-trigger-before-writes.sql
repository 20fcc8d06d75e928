/* The trigger of the version before every write had a dot of its own (for the upgrade's tests). */
SET TERM ^ ;
CREATE OR ALTER TRIGGER %TABLE%_VERSIONS FOR %TABLE% ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 32002 AS
DECLARE OLD_CODE VARCHAR(100);
DECLARE NEW_CODE VARCHAR(100);
BEGIN
  /* The synchronisation writes the records of what it writes itself. */
  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'Q7_SYNC') IS NOT NULL) THEN
    EXIT;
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
  IF (DELETING) THEN
    UPDATE CARD_VERSIONS SET LIVE = 0, DIRTY = 1, CHANGED_AT = CURRENT_TIMESTAMP WHERE CODE = :OLD_CODE AND LIVE = 1;
  ELSE
  BEGIN
    IF (UPDATING) THEN
      UPDATE CARD_VERSIONS SET CODE = :NEW_CODE, DIRTY = 1, CHANGED_AT = CURRENT_TIMESTAMP WHERE CODE = :OLD_CODE AND LIVE = 1;
    /* A new card is a card of its own (as is a row that had no record). */
    IF (INSERTING OR ROW_COUNT = 0) THEN
      INSERT INTO CARD_VERSIONS (CARD_ID, CODE, LIVE, DIRTY, CHANGED_AT) VALUES (GEN_UUID(), :NEW_CODE, 1, 1, CURRENT_TIMESTAMP);
  END
END^

SET TERM ; ^
