#!/usr/bin/env bash
# Configures (once) and builds into build/; the program and everything beside it lands in build/bin.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
# Qt's automatic moc and uic do not always notice a header or form file that arrived after
# their last run (a merge, a checkout): make them look again (a fraction of a second).
if [ -d build ]; then
  find build -path '*_autogen/timestamp' -delete
fi
# Every core unless Q7_JOBS says how many jobs (a machine shared with other builds).
JOBS="${Q7_JOBS:-$(nproc)}"
cmake --build build -j"$JOBS"
