#!/bin/sh
# Builds the pair of databases the first comparison is measured on (bench/first_comparison.cpp):
# a copy of the built working database BASE.fdb and of the shared client database Commora.fdb
# holding the same clients, as an older version left them: the rows of CLIENTS and TABLE1 and
# nothing else, no record of any card in CARD_VERSIONS, no REPLICA row, nothing in the change
# journals. Run by that benchmark when the folder does not hold the files yet:
#
#   bench/fill-older-pair.sh BIN_DIR OUT_DIR [CLIENTS]
#
# The rows have the shape of bench/fill-database.sh's, but for the birth date, whose period
# (24,989 days) is prime to that of name and surname (3,000 clients), so that no two clients
# are the same person (name, surname and birth date): there every 75,000th client is. The
# triggers of the client table are inactive while it is filled. Both databases also get the
# floor's scratch table BENCH_CARDS (a card's id, code, digest and version, keyed by the id).
# The files are built under temporary names and moved into place at the end.
set -eu

BIN_DIR=$1
OUT_DIR=$2
CLIENTS=${3:-100000}
ISQL=${ISQL:-isql-fb}

mkdir -p "$OUT_DIR"
OUT_DIR=$(cd "$OUT_DIR" && pwd)
: "${FIREBIRD_LOCK:=$OUT_DIR/lock}"
export FIREBIRD_LOCK
mkdir -p "$FIREBIRD_LOCK"

BASE_TMP="$OUT_DIR/BASE.filling.fdb"
SHARED_TMP="$OUT_DIR/Commora.filling.fdb"
rm -f "$BASE_TMP" "$SHARED_TMP"
cp "$BIN_DIR/Q7/BASE.fdb" "$BASE_TMP"
cp "$BIN_DIR/defCommoraDB/Commora.fdb" "$SHARED_TMP"
chmod 600 "$BASE_TMP" "$SHARED_TMP"

CLIENT_COLUMNS="CODE_CLIENT, NAME, SURNAME, BIRTHDAY, WEIGHT, HEIGHT, SEX, CITY, ADRESS, ADRESS2, INDEX1, SAIT, E_MAIL, TEL1, TEL2, TEL3, FOTO, DATECREATE, COMMENT, COUNTRY, SKYPE, SKYPETYPE"

# fill TABLE: the same CLIENTS rows into TABLE (CLIENTS or TABLE1), its triggers off meanwhile.
fill() {
  cat <<EOF
ALTER TRIGGER $1_JOURNAL INACTIVE;
ALTER TRIGGER $1_ROW_WRITES INACTIVE;
ALTER TRIGGER $1_CARD_ID INACTIVE;
COMMIT;
SET TERM ^ ;
EXECUTE BLOCK AS
  DECLARE I INTEGER = 1;
  DECLARE FIRSTS VARCHAR(400) = 'Anna      Boris     Clara     Daniel    Elena     Felix     Greta     Hugo      Irina     Jonas     Katja     Lukas     Maria     Nikolai   Olga      Paul      Rita      Stefan    Tanja     Viktor    ';
  DECLARE LASTS VARCHAR(400) = 'Abel      Berger    Cramer    Dietz     Engel     Fuchs     Graf      Hahn      Iwanow    Jung      Keller    Lorenz    Meyer     Neumann   Ott       Petrow    Quast     Roth      Schulz    Thiel     Ulrich    Vogel     Wolf      Zimmer    Brandt    Hoffmann  Koch      Lange     Schmitt   Weber     ';
  DECLARE ENDINGS VARCHAR(200) = '    s   er  ke  mannow  ing i   sen ek  ';
  DECLARE CITIES VARCHAR(200) = 'Berlin    Hamburg   Munich    Cologne   Leipzig   Dresden   Bremen    Essen     ';
  DECLARE NAME VARCHAR(30);
  DECLARE SURNAME VARCHAR(30);
  DECLARE CITY VARCHAR(30);
BEGIN
  WHILE (I <= $CLIENTS) DO
  BEGIN
    NAME = TRIM(SUBSTRING(FIRSTS FROM MOD(I * 7, 20) * 10 + 1 FOR 10));
    SURNAME = TRIM(SUBSTRING(LASTS FROM MOD(I, 30) * 10 + 1 FOR 10)) ||
              TRIM(SUBSTRING(ENDINGS FROM MOD(I / 30, 10) * 4 + 1 FOR 4)) || MOD(I / 300, 10);
    CITY = TRIM(SUBSTRING(CITIES FROM MOD(I * 3, 8) * 10 + 1 FOR 10));
    INSERT INTO $1 ($CLIENT_COLUMNS) VALUES ('Q7' || :I, :NAME, :SURNAME, DATE '1940-01-01' + MOD(:I * 37, 24989),
        MOD(:I, 60) + 50, MOD(:I, 50) + 150, MOD(:I, 2) + 1, :CITY, 'Street ' || MOD(:I, 500), '',
        LPAD(MOD(:I * 13, 99999), 5, '0'), '', LOWER(:NAME) || '.' || :I || '@example.org', '030-' || :I, '',
        '0170-' || MOD(:I * 7919, 10000000), '0', DATE '2015-01-01' + MOD(:I, 3650), NULL, 'Germany', '', 0);
    I = I + 1;
  END
END^
SET TERM ; ^
COMMIT;
ALTER TRIGGER $1_JOURNAL ACTIVE;
ALTER TRIGGER $1_ROW_WRITES ACTIVE;
ALTER TRIGGER $1_CARD_ID ACTIVE;
COMMIT;
DELETE FROM CARD_VERSIONS;
DELETE FROM REPLICA;
DELETE FROM REPLICA_PEERS;
DELETE FROM CLIENT_JOURNAL;
DELETE FROM PULL_MARKS;
CREATE TABLE BENCH_CARDS (
  CARD_ID CHAR(16) CHARACTER SET OCTETS NOT NULL PRIMARY KEY,
  CODE VARCHAR(100) NOT NULL,
  DIGEST CHAR(16) CHARACTER SET OCTETS,
  VERSION VARCHAR(100)
);
COMMIT;
EOF
}

# Fresh index statistics for every index, as a database has them after use.
statistics() {
  STATISTICS=$("$ISQL" -q -b "$1" <<'EOF'
SET HEADING OFF;
SELECT 'SET STATISTICS INDEX "' || TRIM(RDB$INDEX_NAME) || '";' FROM RDB$INDICES WHERE RDB$SYSTEM_FLAG = 0;
EOF
)
  printf '%s\nCOMMIT;\n' "$STATISTICS" | "$ISQL" -q -b "$1" >/dev/null
}

fill TABLE1 | "$ISQL" -q -b "$SHARED_TMP"
{
  fill CLIENTS
  echo "SET GENERATOR GEN_CLIENTS_ID TO $CLIENTS;"
  echo "COMMIT;"
} | "$ISQL" -q -b "$BASE_TMP"
statistics "$SHARED_TMP"
statistics "$BASE_TMP"

# Both as an older version left them.
for f in "$BASE_TMP" "$SHARED_TMP"; do
  left=$("$ISQL" -q -b "$f" <<'EOF'
SET HEADING OFF;
SELECT (SELECT COUNT(*) FROM CARD_VERSIONS) + (SELECT COUNT(*) FROM REPLICA) + (SELECT COUNT(*) FROM CLIENT_JOURNAL) FROM RDB$DATABASE;
EOF
)
  if [ "$(echo $left)" != 0 ]; then
    echo "fill-older-pair: $f holds $left records, replica or journal rows" >&2
    exit 1
  fi
done

mv "$BASE_TMP" "$OUT_DIR/BASE.fdb"
mv "$SHARED_TMP" "$OUT_DIR/Commora.fdb"
