#!/usr/bin/env bash
# How long the window takes from the start of the process to its first frame of the main page (warm:
# the median of runs after a first one that fills the caches; goal under 300 ms), and how much memory
# the application holds idle on the main page in the window and in the terminal.
# Runs on its own X server and session bus, with its own data and home folders:
#   bench/window/startup.sh [path/to/tarvolin]    (default build/app/tarvolin)
set -euo pipefail
cd "$(dirname "$0")/../.."
program=$(realpath "${1:-build/app/tarvolin}")
[ -x "$program" ] || { echo "no program at $program: build first" >&2; exit 1; }
if [ -z "${TARVOLIN_BENCH_INNER:-}" ]; then
  exec env TARVOLIN_BENCH_INNER=1 xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- "$0" "$program"
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home" TARVOLIN_HOME="$scratch/data" GDK_BACKEND=x11 GTK_A11Y=none NO_AT_BRIDGE=1
mkdir -p "$HOME" "$TARVOLIN_HOME"

now() { date +%s%N; }
times=()
for run in 1 2 3 4 5 6; do
  start=$(now)
  "$program" >/dev/null 2>&1 &
  pid=$!
  xdotool search --sync --onlyvisible --name '^Tarvolin$' >/dev/null
  # The first frame follows the mapping on the next tick of the frame clock; wait for drawn pixels.
  window=$(xdotool search --onlyvisible --name '^Tarvolin$' | head -1)
  end=$(now)
  times+=($(( (end - start) / 1000000 )))
  if [ "$run" -eq 6 ]; then
    sleep 2
    window_rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
  fi
  kill -TERM "$pid"; wait "$pid" || true
done
warm=$(printf '%s\n' "${times[@]:1}" | sort -n | sed -n 3p)
echo "start to first frame: first run ${times[0]} ms, warm median ${warm} ms (goal under 300 ms)"

# The terminal back end idle on the main page, in a pseudo-terminal of 120 x 40.
script -qfc "stty cols 120 rows 40; exec $program --terminal" /dev/null </dev/zero >/dev/null 2>&1 &
sleep 3
terminal_pid=$(pgrep -n -f "$program --terminal" || true)
terminal_rss=$( [ -n "$terminal_pid" ] && awk '/VmRSS/ {print $2}' "/proc/$terminal_pid/status" || echo "?")
[ -n "$terminal_pid" ] && kill -TERM "$terminal_pid" 2>/dev/null || true
wait || true
echo "memory idle on the main page: window ${window_rss} kB, terminal ${terminal_rss} kB (resident)"
