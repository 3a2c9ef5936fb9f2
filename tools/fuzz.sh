#!/usr/bin/env bash
# Runs the libFuzzer targets (clang, ASan + UBSan, leak detection) for the
# BMP reader and writer, the JPEG path and the other pictures (PNG, GIF,
# TIFF, WebP, EXIF), the lossless WebP decoder against libwebp's, the work
# file, the set file of a folder and other tools' outlines files, side by side.
#   tools/fuzz.sh [SECONDS] [TARGET...]    each target for SECONDS (default 600)
#   tools/fuzz.sh --runs N [TARGET...]     each target until it has run N inputs
# TARGET: bmp, jpeg, picture, webp, work, set, interchange (default: all of them).
# The project's libraries are coverage-instrumented too (ZAVIK_FUZZ), so the
# fuzzers see the reader's branches. Inputs found land in build/fuzz/corpus-*,
# crashes in build/fuzz/findings-*; copy a fixed crash into tests/fuzz/corpus/*
# so the ordinary tests replay it for good. The limits are tight (512 MB a
# malloc, 1 GB resident, 3 s an input): an input that costs far more than it
# holds is a finding too. At the end it prints, per target,
# the counters loaded, the coverage reached, the runs and the speed.
set -euo pipefail
cd "$(dirname "$0")/.."
limit=(-max_total_time=600)
if [ "${1:-}" = "--runs" ]; then limit=(-runs="$2"); shift 2
elif [[ "${1:-}" =~ ^[0-9]+$ ]]; then limit=(-max_total_time="$1"); shift
fi
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(bmp jpeg picture webp work set interchange)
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
cmake --build build/fuzz --target "${targets[@]/#/fuzz_}"
pids=()
for target in "${targets[@]}"; do
  mkdir -p "build/fuzz/corpus-$target" "build/fuzz/findings-$target"
  # Qt's picture readers and libtiff keep what their first inputs make, which
  # looks to libFuzzer's check after every input like a leak to look for: it
  # would take thirty times the run. The picture target is checked for leaks
  # when the ordinary tests replay its corpus under ASan instead.
  leaks=1
  [ "$target" = picture ] && leaks=0
  # Tight limits: an input that costs far more memory or time than it holds
  # is a finding too. What ASan keeps for itself (freed blocks held back,
  # memory not handed back to the system) would count against the resident
  # limit and grow with the run; kept small, the limit measures the inputs.
  ASAN_OPTIONS=detect_leaks=$leaks:quarantine_size_mb=16:allocator_release_to_os_interval_ms=500 \
    build/fuzz/tests/fuzz/fuzz_$target "${limit[@]}" -detect_leaks=$leaks \
    -malloc_limit_mb=512 -rss_limit_mb=1024 -timeout=3 -dict="tests/fuzz/$target.dict" \
    -artifact_prefix="build/fuzz/findings-$target/" -print_final_stats=1 \
    "build/fuzz/corpus-$target" "tests/fuzz/corpus/$target" >"build/fuzz/$target.log" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
for target in "${targets[@]}"; do
  log="build/fuzz/$target.log"
  echo "== $target"
  grep -m1 -E "Loaded 1 modules" "$log" | sed 's/^INFO: /counters: /' || true
  grep -E "^#[0-9]+.*(DONE|cov:)" "$log" | tail -1 | sed 's/^/last: /' || true
  grep -E "stat::number_of_executed_units|stat::average_exec_per_sec|stat::peak_rss_mb" "$log" || true
  grep -E "ERROR|SUMMARY" "$log" || true
  echo "findings: $(ls "build/fuzz/findings-$target" | wc -l) (build/fuzz/findings-$target)"
done
exit $status
