#!/usr/bin/env bash
# Starts the built program. Without a display it runs on a virtual one (Xvfb), so that the
# command also works on a machine without a desktop.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting on a virtual display (xvfb-run)." >&2
  exec xvfb-run -a -s "-screen 0 1280x800x24" build/bin/q7 "$@"
fi
exec build/bin/q7 "$@"
