#!/usr/bin/env bash
# Instruction counts of a warm start-up, steady under any machine load (callgrind counts
# instructions, not time): the program (build/bin/q7) and the floor window
# (build/bench/q7-floor-window), each from exec to the client list drawn, on one profile
# warmed up as the start-up benchmark warms its own (the program started twice). Prints the
# instructions of both main threads (those the start-up waits for) and their ratio; the
# profiles stay in the output folder for callgrind_annotate.
#
#   bench/startup-callgrind.sh [--large] [--x11] [--runs N] [--out DIR] [BUILD_DIR]
#
# --large: the 100,000-client databases of the start-up benchmark (build/bench/data-100k or
# $Q7_BENCH_DATA, made by the benchmark); default the built, empty ones. --x11: on a
# virtual X display (Xvfb) instead of offscreen. --runs N: N runs of each (default 1; the
# counts vary by well under 1 % between runs). BUILD_DIR defaults to build.
set -euo pipefail

large=0
x11=0
runs=1
out=""
build=build
while [ $# -gt 0 ]; do
  case "$1" in
    --large) large=1 ;;
    --x11) x11=1 ;;
    --runs) runs=$2; shift ;;
    --out) out=$2; shift ;;
    *) build=$1 ;;
  esac
  shift
done
build=$(cd "$build" && pwd)
bin="$build/bin"
work=$(mktemp -d)
[ -n "$out" ] || out="$work/out"
mkdir -p "$out"
out=$(cd "$out" && pwd)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
  rm -rf "$work/profile" "$work/lock"
}
trap cleanup EXIT

# The profile: the working and the shared database, owner-only.
export USERPROFILE="$work/profile" FIREBIRD_LOCK="$work/lock"
mkdir -p "$USERPROFILE/Vantrel/Q7" "$USERPROFILE/Vantrel/Commora Base" "$FIREBIRD_LOCK"
if [ "$large" = 1 ]; then
  data=${Q7_BENCH_DATA:-$build/bench/data-100k}
  [ -f "$data/BASE.fdb" ] || { echo "no $data/BASE.fdb: run build/bench/startup once to make it" >&2; exit 1; }
  cp "$data/BASE.fdb" "$USERPROFILE/Vantrel/Q7/BASE.fdb"
  cp "$data/Commora.fdb" "$USERPROFILE/Vantrel/Commora Base/Commora.fdb"
else
  cp "$bin/Q7/BASE.fdb" "$USERPROFILE/Vantrel/Q7/BASE.fdb"
  cp "$bin/defCommoraDB/Commora.fdb" "$USERPROFILE/Vantrel/Commora Base/Commora.fdb"
fi
chmod 600 "$USERPROFILE/Vantrel/Q7/BASE.fdb" "$USERPROFILE/Vantrel/Commora Base/Commora.fdb"
base="$USERPROFILE/Vantrel/Q7/BASE.fdb"

if [ "$x11" = 1 ]; then
  Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp -noreset 9>"$work/display" >/dev/null 2>&1 &
  pids+=($!)
  disown
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(head -n1 "$work/display")" QT_QPA_PLATFORM=xcb
else
  export QT_QPA_PLATFORM=offscreen
fi

# Runs "$@" until it reports the client list drawn (Q7_READY_FD), then ends it as a user
# would (SIGTERM closes the main window by its normal path) and waits for its end (killed
# after two minutes): what a start leaves undone falls on the next one. (Killed at once,
# every start at 100,000 clients collected again the journal rows the first start pruned,
# the engine's writing of them lost with the process: 1,670 M instructions instead of 275 M.)
# Under callgrind the counts are dumped as the report is made (--dump-before, below), so
# nothing the program does after it is counted. A start under callgrind takes longer than
# 5 s: the device search's first tick (TForm1::USB_FINDTimer, 18 to 29 M instructions when the simulated probe
# answers) falls before the report and is counted; subtract it when comparing with the floor.
run_until_ready() {
  local fifo="$work/ready"
  rm -f "$fifo"
  mkfifo "$fifo"
  Q7_READY_FD=3 "$@" 3>"$fifo" >/dev/null 2>&1 &
  local pid=$!
  disown
  pids+=("$pid")
  local line=""
  read -r line <"$fifo" || true
  if [ "$line" != ready ]; then
    echo "$* did not report ready" >&2
    exit 1
  fi
  kill -TERM "$pid" 2>/dev/null || true
  local waited=0
  while kill -0 "$pid" 2>/dev/null; do
    if [ "$waited" -ge 2400 ]; then
      kill -9 "$pid" 2>/dev/null || true
    fi
    sleep 0.05
    waited=$((waited + 1))
  done
}

# The total of the dump of one run.
total_of() {
  awk '/^(summary|totals):/ { print $2; exit }' "$1"
}

program=("$bin/q7")
floor=("$build/bench/q7-floor-window" "$base")
# Warm, as in the start-up benchmark (bench/startup.cpp, Case): the program's first start
# makes its folders and files and, on the large databases, prunes both change journals; the
# second collects the journal rows that prune deleted (0.5 s once on a quiet machine).
run_until_ready "${program[@]}"
run_until_ready "${program[@]}"
run_until_ready "${floor[@]}"

for i in $(seq "$runs"); do
  for who in floor program; do
    if [ "$who" = floor ]; then cmd=("${floor[@]}"); else cmd=("${program[@]}"); fi
    rm -f "$out/callgrind.$who.$i"*
    run_until_ready valgrind --tool=callgrind --callgrind-out-file="$out/callgrind.$who.$i" \
      --separate-threads=yes --dump-before='*ReadyProbe::eventFilter*lambda*' "${cmd[@]}"
    # The dump at ready, of the main thread: the one the start-up waits for (the program
    # attaches its databases and reads the font configuration on threads of their own).
    mv "$out/callgrind.$who.$i.1-01" "$out/callgrind.$who.$i"
    rm -f "$out/callgrind.$who.$i".*
  done
  f=$(total_of "$out/callgrind.floor.$i")
  p=$(total_of "$out/callgrind.program.$i")
  awk -v f="$f" -v p="$p" -v i="$i" 'BEGIN { printf "run %d: program %.1f M instructions on its main thread, floor %.1f M, ratio %.2f\n", i, p / 1e6, f / 1e6, p / f }'
done
echo "profiles: $out (callgrind_annotate $out/callgrind.program.1)"
