#!/usr/bin/env bash
# Starts the built program. Without a display it runs on a virtual one (Xvfb), so that the
# command also works on a machine without a desktop.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi

# Q7_SIMULATE=1: a colour light emulator (build/bin/q7-colorlight-sim) starts beside the
# program and its port joins Q7_SERIAL_PORTS, so that the program finds a colour light on
# a serial port; it shows the colour it is sent and ends with the program. Skipped when
# the emulator was not built.
if [ "${Q7_SIMULATE:-0}" = "1" ] && [ -x build/bin/q7-colorlight-sim ]; then
  portfile="$(mktemp)"
  simargs=(--port-file "$portfile" --parent "$$")
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then simargs+=(--no-window); fi
  build/bin/q7-colorlight-sim "${simargs[@]}" &
  for _ in $(seq 1 30); do
    if [ -s "$portfile" ]; then break; fi
    sleep 0.1
  done
  if [ -s "$portfile" ]; then
    export Q7_SERIAL_PORTS="${Q7_SERIAL_PORTS:+$Q7_SERIAL_PORTS:}$(head -n 1 "$portfile")"
  else
    echo "The colour light emulator did not start; going on without it." >&2
  fi
  rm -f "$portfile"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting on a virtual display (xvfb-run)." >&2
  exec xvfb-run -a -s "-screen 0 1280x800x24" build/bin/q7 "$@"
fi
exec build/bin/q7 "$@"
