#!/bin/sh
# Builds the large databases the benchmarks run on: a copy of the built working database
# BASE.fdb and of the shared client database Commora.fdb, both holding the same CLIENTS
# rows, with TESTS and DOTS rows spread over the clients. Run by the benchmarks when the
# folder does not hold the files yet (never by the tests):
#
#   bench/fill-database.sh BIN_DIR OUT_DIR [CLIENTS [TESTS [DOTS]]]
#
# BIN_DIR is the built program folder (build/bin); OUT_DIR receives BASE.fdb and
# Commora.fdb. Defaults: 100,000 clients, 1,000,000 tests, 100,000 120-point tests.
# Names, surnames and cities are drawn from small lists, so that a search prefix selects
# as many clients as it would in a practice (a first letter some thousands, a surname
# tens). The files are built under temporary names and moved into place at the end.
set -eu

BIN_DIR=$1
OUT_DIR=$2
CLIENTS=${3:-100000}
TESTS=${4:-1000000}
DOTS=${5:-100000}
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

# One client row for I (1-based): the columns of CLIENTS and of TABLE1.
CLIENT_BLOCK="
  DECLARE I INTEGER = 1;
  DECLARE FIRSTS VARCHAR(400) = 'Anna      Boris     Clara     Daniel    Elena     Felix     Greta     Hugo      Irina     Jonas     Katja     Lukas     Maria     Nikolai   Olga      Paul      Rita      Stefan    Tanja     Viktor    ';
  DECLARE LASTS VARCHAR(400) = 'Abel      Berger    Cramer    Dietz     Engel     Fuchs     Graf      Hahn      Iwanow    Jung      Keller    Lorenz    Meyer     Neumann   Ott       Petrow    Quast     Roth      Schulz    Thiel     Ulrich    Vogel     Wolf      Zimmer    Brandt    Hoffmann  Koch      Lange     Schmitt   Weber     ';
  DECLARE ENDINGS VARCHAR(200) = '    s   er  ke  mannow  ing i   sen ek  ';
  DECLARE CITIES VARCHAR(200) = 'Berlin    Hamburg   Munich    Cologne   Leipzig   Dresden   Bremen    Essen     ';
  DECLARE NAME VARCHAR(30);
  DECLARE SURNAME VARCHAR(30);
  DECLARE CITY VARCHAR(30);
"
CLIENT_VALUES="
      NAME = TRIM(SUBSTRING(FIRSTS FROM MOD(I * 7, 20) * 10 + 1 FOR 10));
      SURNAME = TRIM(SUBSTRING(LASTS FROM MOD(I, 30) * 10 + 1 FOR 10)) ||
                TRIM(SUBSTRING(ENDINGS FROM MOD(I / 30, 10) * 4 + 1 FOR 4)) || MOD(I / 300, 10);
      CITY = TRIM(SUBSTRING(CITIES FROM MOD(I * 3, 8) * 10 + 1 FOR 10));
"
CLIENT_COLUMNS="CODE_CLIENT, NAME, SURNAME, BIRTHDAY, WEIGHT, HEIGHT, SEX, CITY, ADRESS, ADRESS2, INDEX1, SAIT, E_MAIL, TEL1, TEL2, TEL3, FOTO, DATECREATE, COMMENT, COUNTRY, SKYPE, SKYPETYPE"
CLIENT_ROW="'Q7' || :I, :NAME, :SURNAME, DATE '1940-01-01' + MOD(:I * 37, 25000), MOD(:I, 60) + 50, MOD(:I, 50) + 150,
        MOD(:I, 2) + 1, :CITY, 'Street ' || MOD(:I, 500), '', LPAD(MOD(:I * 13, 99999), 5, '0'), '',
        LOWER(:NAME) || '.' || :I || '@example.org', '030-' || :I, '', '0170-' || MOD(:I * 7919, 10000000),
        '0', DATE '2015-01-01' + MOD(:I, 3650), NULL, 'Germany', '', 0"

# The pair as a practice's computer holds it after an update from an older version: the same
# clients in both databases, which the program's first start gives the records of their cards
# (the same card in both, by its values) and compares once. The triggers that record each write
# are off while the rows go in, and the records the templates hold are cleared.
"$ISQL" -q -b "$SHARED_TMP" <<EOF
ALTER TRIGGER TABLE1_ROW_WRITES INACTIVE;
ALTER TRIGGER TABLE1_CARD_ID INACTIVE;
COMMIT;
SET TERM ^ ;
EXECUTE BLOCK AS
$CLIENT_BLOCK
BEGIN
  WHILE (I <= $CLIENTS) DO
  BEGIN
$CLIENT_VALUES
    INSERT INTO TABLE1 ($CLIENT_COLUMNS) VALUES ($CLIENT_ROW);
    I = I + 1;
  END
END^
SET TERM ; ^
COMMIT;
ALTER TRIGGER TABLE1_ROW_WRITES ACTIVE;
ALTER TRIGGER TABLE1_CARD_ID ACTIVE;
DELETE FROM CARD_VERSIONS;
DELETE FROM REPLICA;
DELETE FROM REPLICA_PEERS;
COMMIT;
EOF

DOT_COLUMNS=""
DOT_VALUES=""
n=1
while [ $n -le 120 ]; do
  DOT_COLUMNS="$DOT_COLUMNS, DOT$n"
  DOT_VALUES="$DOT_VALUES, MOD(:I + $n, 180) + 10"
  n=$((n + 1))
done
TEST_COLUMNS="LLU, LPC, LHT, LSI, LTH, LLI, LSP, LLV, LKI, LBL, LGB, LST, RLU, RPC, RHT, RSI, RTH, RLI, RSP, RLV, RKI, RBL, RGB, RST"
TEST_VALUES=""
n=0
while [ $n -lt 24 ]; do
  TEST_VALUES="$TEST_VALUES, MOD(:I * 7 + $n * 13, 150) + 40"
  n=$((n + 1))
done

"$ISQL" -q -b "$BASE_TMP" <<EOF
ALTER TRIGGER CLIENTS_ROW_WRITES INACTIVE;
ALTER TRIGGER CLIENTS_CARD_ID INACTIVE;
ALTER TRIGGER TESTS_CARD_ID INACTIVE;
ALTER TRIGGER DOTS_CARD_ID INACTIVE;
COMMIT;
SET TERM ^ ;
EXECUTE BLOCK AS
$CLIENT_BLOCK
BEGIN
  WHILE (I <= $CLIENTS) DO
  BEGIN
$CLIENT_VALUES
    INSERT INTO CLIENTS ($CLIENT_COLUMNS) VALUES ($CLIENT_ROW);
    I = I + 1;
  END
END^
EXECUTE BLOCK AS
  DECLARE I INTEGER = 1;
BEGIN
  WHILE (I <= $TESTS) DO
  BEGIN
    INSERT INTO TESTS (CODE_TEST, CODE_CLIENT, TEST_DATE, $TEST_COLUMNS, TYPEZONE)
      VALUES (:I, 'Q7' || (MOD(:I * 7919, $CLIENTS) + 1), TIMESTAMP '2016-01-01 09:00:00' + :I / 200.0 $TEST_VALUES,
              '0000000000000000000000000000000000000000000000000000');
    I = I + 1;
  END
END^
EXECUTE BLOCK AS
  DECLARE I INTEGER = 1;
BEGIN
  WHILE (I <= $DOTS) DO
  BEGIN
    INSERT INTO DOTS (CODE_DOT, CODE_CLIENT, TEST_DATE $DOT_COLUMNS)
      VALUES (:I, 'Q7' || (MOD(:I * 104729, $CLIENTS) + 1), TIMESTAMP '2016-01-01 09:00:00' + :I / 20.0 $DOT_VALUES);
    I = I + 1;
  END
END^
SET TERM ; ^
SET GENERATOR GEN_CLIENTS_ID TO $CLIENTS;
SET GENERATOR GEN_TESTS_ID TO $TESTS;
SET GENERATOR GEN_DOTS_ID TO $DOTS;
COMMIT;
ALTER TRIGGER CLIENTS_ROW_WRITES ACTIVE;
ALTER TRIGGER CLIENTS_CARD_ID ACTIVE;
ALTER TRIGGER TESTS_CARD_ID ACTIVE;
ALTER TRIGGER DOTS_CARD_ID ACTIVE;
DELETE FROM CARD_VERSIONS;
DELETE FROM REPLICA;
DELETE FROM REPLICA_PEERS;
COMMIT;
EOF

# Fresh index statistics for every index, as a practice's database has them after use.
STATISTICS=$("$ISQL" -q -b "$BASE_TMP" <<'EOF'
SET HEADING OFF;
SELECT 'SET STATISTICS INDEX "' || TRIM(RDB$INDEX_NAME) || '";' FROM RDB$INDICES WHERE RDB$SYSTEM_FLAG = 0;
EOF
)
printf '%s\nCOMMIT;\n' "$STATISTICS" | "$ISQL" -q -b "$BASE_TMP" >/dev/null

mv "$BASE_TMP" "$OUT_DIR/BASE.fdb"
mv "$SHARED_TMP" "$OUT_DIR/Commora.fdb"
