#!/usr/bin/env bash
# Times .7z packing of one large file by the engine (through its worker program, as the application
# packs) against `7zz a -mx=5` on the same cores, and checks that 7zz and bsdtar read our archive back
# exactly. Two cases: 100 MB of text on two cores, and 300 MB of text on four cores.
#   bench/archive/sevenzip-vs-7zz.sh [WORK_DIR]     (default /tmp/tarvolin-bench-7z; kept for later runs)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
work=${1:-/tmp/tarvolin-bench-7z}
for tool in 7zz bsdtar python3 taskset; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is needed" >&2; exit 1; }
done
build=${TARVOLIN_BENCH_BUILD:-$top/build-release}
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVOLIN_BUILD_TESTS=OFF >/dev/null
CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-3} cmake --build "$build" --target tarvolin_archive_bench tarvolin-engine >/dev/null
bench="$build/bench/archive/tarvolin_archive_bench"
export TARVOLIN_ENGINE="$build/app/tarvolin-engine"
mkdir -p "$work"

# Text of words in lines, the same every time: compresses about as ordinary prose and logs do.
make_text() {
  local mb=$1 out=$2
  [ -f "$out" ] && [ "$(stat -c %s "$out")" -ge $((mb << 20)) ] && return
  mkdir -p "$(dirname "$out")"
  python3 - "$mb" "$out" <<'PY'
import random, sys
mb, out = int(sys.argv[1]), sys.argv[2]
r = random.Random(5)
words = ["".join(r.choice("etaoinshrdlucmfwypvbgkjqxz") for _ in range(r.randint(2, 9))) for _ in range(5000)]
with open(out, "w") as f:
    written, target = 0, mb << 20
    while written < target:
        line = " ".join(r.choice(words) for _ in range(r.randint(4, 14))) + "\n"
        f.write(line); written += len(line)
PY
}

run_case() {
  local name=$1 mb=$2 cores=$3
  local tree="$work/$name/src" cpus="0-$((cores - 1))"
  make_text "$mb" "$tree/data.txt"
  rm -rf "$work/$name/out" && mkdir -p "$work/$name/out"
  local t0 t1 t2
  t0=$(date +%s.%N)
  taskset -c "$cpus" "$bench" --child engine pack .7z "$tree" "$work/$name/out/ours.7z" >/dev/null
  t1=$(date +%s.%N)
  (cd "$tree/.." && taskset -c "$cpus" 7zz a -bd -mx=5 "$work/$name/out/7zz.7z" src >/dev/null)
  t2=$(date +%s.%N)
  local ours theirs
  ours=$(echo "$t1 - $t0" | bc -l); theirs=$(echo "$t2 - $t1" | bc -l)
  (cd "$work/$name/out" && mkdir x7 xb && 7zz x -bd -y -ox7 ours.7z >/dev/null && bsdtar -xf ours.7z -C xb)
  cmp -s "$tree/data.txt" "$work/$name/out/x7/src/data.txt" && cmp -s "$tree/data.txt" "$work/$name/out/xb/src/data.txt" \
    && same=exact || same=DIFFERENT
  printf '%-22s %d cores  ours %7.2fs %6d KiB   7zz -mx=5 %7.2fs %6d KiB   ratio %.2fx   read back: %s\n' \
    "$name ($mb MB text)" "$cores" "$ours" $(( $(stat -c %s "$work/$name/out/ours.7z") >> 10 )) \
    "$theirs" $(( $(stat -c %s "$work/$name/out/7zz.7z") >> 10 )) "$(echo "$ours / $theirs" | bc -l)" "$same"
}

run_case text100 100 2
run_case text300 300 4
