#!/usr/bin/env bash
# Runs the libFuzzer targets (clang, ASan + UBSan) for the BMP reader and the
# JPEG path, both at once, each for the given number of seconds (default 600).
# Inputs that crash land in build/fuzz/findings-*; copy them into
# tests/fuzz/corpus/* once fixed, so the ordinary tests replay them for good.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
# libFuzzer comes with clang's runtime; the rest of the build needs what zavik.sh installs.
for p in clang libclang-rt-14-dev; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq && $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq clang libclang-rt-14-dev >/dev/null
    break
  fi
done
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZAVIK_SANITIZE=ON -DZAVIK_FUZZ=ON -DZAVIK_BENCH=OFF >/dev/null
cmake --build build/fuzz --target fuzz_bmp fuzz_jpeg
pids=()
for target in bmp jpeg; do
  mkdir -p "build/fuzz/corpus-$target" "build/fuzz/findings-$target"
  build/fuzz/tests/fuzz/fuzz_$target -max_total_time="$seconds" -rss_limit_mb=4096 -timeout=20 \
    -artifact_prefix="build/fuzz/findings-$target/" -print_final_stats=1 \
    "build/fuzz/corpus-$target" "tests/fuzz/corpus/$target" >"build/fuzz/$target.log" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
for target in bmp jpeg; do
  echo "== $target"
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb|ERROR|SUMMARY" "build/fuzz/$target.log" || true
  ls "build/fuzz/findings-$target"
done
exit $status
