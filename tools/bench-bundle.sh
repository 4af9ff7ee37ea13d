#!/usr/bin/env bash
# Times the check SETUP.EXE makes of a bundle before its dialog opens (the
# program's headers, the payload's table and a checksum over every byte)
# on a bundle of about 200 MB, and prints the figures. It asserts nothing
# and is not part of the test command.
#
#   tools/bench-bundle.sh
#
# QMG_BENCH_RUNS=N sets the number of runs (default 5); QMG_BENCH_DIR=DIR
# the working folder (default build/bench/bundle; emptied, then removed);
# QMG_BENCH_SIZE_MB=N the size of the bundle's package (default 200).
#
# The bundle is the sample's SETUP.EXE, SETUP.CTL and one package of random
# bytes (packages are compressed already), made with "qmgdist bundle". The
# check is bundle_check_bench (bench/bundle_check_bench.cpp, SETUP.EXE's own
# code), natively and, for each Windows architecture this machine runs, the
# Windows build under Wine, as SETUP.EXE runs it. Each is timed with the
# file in the page cache ("warm", as right after a download) and with its
# pages dropped from the cache before each run ("cold", as after a restart;
# only the bundle's own pages are dropped, with posix_fadvise).
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/wine-arch.sh
runs=${QMG_BENCH_RUNS:-5}
size_mb=${QMG_BENCH_SIZE_MB:-200}

echo "== building"
tools/install-deps.sh
arches=$(qmg_runnable_arches)
cmake --preset bench >/dev/null && cmake --build --preset bench --target qmgdist bundle_check_bench >/dev/null
for arch in $arches; do
  preset=$(qmg_preset "$arch")
  cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" --target setup bundle_check_bench >/dev/null
done
program=build/$(qmg_preset "$(head -n 1 <<<"$arches")")/SETUP.exe
[ -f "$program" ] || program=build/win32/SETUP.exe

work=${QMG_BENCH_DIR:-build/bench/bundle}
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
session="$work/wine"
trap 'tools/wine-session.sh stop "$session" >/dev/null 2>&1; rm -rf "$work"' EXIT

echo "== making the bundle"
dist="$work/dist"
mkdir -p "$dist"
cp "$program" "$dist/SETUP.EXE"
printf '#00000000 bundle benchmark\r\nL01=Benchmark\r\nV=1.0\r\nF=BENCH\r\nZ=BENCH.QPK\r\n' > "$dist/SETUP.CTL"
head -c "$((size_mb * 1024 * 1024))" /dev/urandom > "$dist/BENCH.QPK"
x86=()
[ "$(qmg_program_arch "$dist/SETUP.EXE")" = x86_64 ] && x86=(--x86_64)
made=$(date +%s.%N)
build/bench/qmgdist/qmgdist bundle -q "${x86[@]}" "$dist" "$work/Setup.exe"
echo "bundle: $(stat -c %s "$work/Setup.exe") bytes, made in $(awk -v a="$made" -v b="$(date +%s.%N)" \
  'BEGIN { printf "%.2f", b - a }') s;" \
  "the folder's files: $(cat "$dist"/* | wc -c) bytes"

drop_cache() {
  python3 -c 'import os, sys
fd = os.open(sys.argv[1], os.O_RDONLY)
os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
os.close(fd)' "$work/Setup.exe"
}
# A Linux path as Wine's drive Z: names it.
windows() { echo "Z:${1//\//\\}"; }
median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Runs one check RUNS times, warm and cold, and prints a line for each.
measure() { # NAME COMMAND...
  local name=$1
  shift
  for cache in warm cold; do
    local times=""
    "$@" >/dev/null # fills the cache, and starts Wine's server
    for ((run = 1; run <= runs; run++)); do
      [ "$cache" = cold ] && drop_cache
      read -r seconds _ < <("$@" | tr -d '\r')
      times+="$seconds "
    done
    local m
    m=$(median <<<"$times")
    printf '%-28s %-5s %8.3f s %8.0f MB/s   runs: %s\n' "$name" "$cache" "$m" \
      "$(awk -v s="$m" -v b="$(stat -c %s "$work/Setup.exe")" 'BEGIN { print b / 1048576 / s }')" "$times"
  done
}

echo "== the start-up check, median of $runs runs"
measure "Linux (native build)" build/bench/bench/bundle_check_bench "$work/Setup.exe"
for arch in $arches; do
  tools/wine-session.sh start "$session" "$arch" >/dev/null
  measure "$arch under Wine" env QMG_WINE_SESSION="$session" tools/wine-run.sh \
    "build/$(qmg_preset "$arch")/bench/bundle_check_bench.exe" "$(windows "$work/Setup.exe")"
  tools/wine-session.sh stop "$session" >/dev/null
done
