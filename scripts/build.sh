#!/usr/bin/env bash
# Configures (once) and builds into build/; the program and everything beside it lands in build/bin.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
# Qt's automatic uic does not notice a form file that arrived after its last run (a merge,
# a checkout): make it look again.
stamp=build/q7app_autogen/timestamp
if [ -f "$stamp" ] && [ -n "$(find core device evaluation treatment zones questionnaire reports localisation online -name '*.ui' -newer "$stamp" 2>/dev/null | head -n 1)" ]; then
  rm -f "$stamp"
fi
cmake --build build -j"$(nproc)"
