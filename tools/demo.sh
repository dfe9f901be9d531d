#!/usr/bin/env bash
# The demo: installs what is missing, builds, makes the sample charts into a directory of their
# own, replays a boat's NMEA log into a pseudo-terminal and starts the plotter on that directory
# with COM1 on the pseudo-terminal. The boat sails across the charts and the plotter changes
# charts by itself.
#
#   bash tools/demo.sh [--rate GROUPS_PER_SECOND]   (default 5: the 3-hour passage runs 5 times
#                                                    faster than real time)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
rate=5
if [ "${1:-}" = "--rate" ] && [ -n "${2:-}" ]; then rate=$2; fi

bash tools/deps.sh --demo
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target kelvane nmea-replay mkcharts kv_help kv_ding

data="$root/build/demo-data"
rm -rf "$data"
"$root/build/bin/mkcharts" "$data"

fifo=$(mktemp -u)
mkfifo "$fifo"
"$root/build/bin/nmea-replay" --rate "$rate" --loop "$data/SAIL.NMEA" >"$fifo" &
replay=$!
trap 'kill $replay 2>/dev/null || true; rm -f "$fifo"' EXIT
exec 3<"$fifo"
read -r pty <&3
echo "NMEA replay on $pty"
printf '\r\n[Ports]\r\nCOM1=%s\r\n' "$pty" >>"$data/KELVANE.INI"

export KELVANE_HOME="$data"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: the plotter runs on a virtual X display (xvfb-run)."
    xvfb-run -a "$root/build/bin/kelvane"
else
    "$root/build/bin/kelvane"
fi
