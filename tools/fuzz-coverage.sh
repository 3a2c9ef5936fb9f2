#!/usr/bin/env bash
# Source-based coverage (clang) of the picture readers and writers over the
# fuzz corpora: the seeds in tests/fuzz/corpus and whatever a campaign of
# tools/fuzz.sh left in build/fuzz/corpus-*. Prints llvm-cov's line and branch
# report for the reader and writer files and writes an HTML report to
# build/coverage/html.
set -euo pipefail
cd "$(dirname "$0")/.."
for p in clang llvm; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq && $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq clang llvm >/dev/null
    break
  fi
done
CC=clang CXX=clang++ cmake -S . -B build/coverage -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZAVIK_COVERAGE=ON \
  -DZAVIK_BENCH=OFF >/dev/null
cmake --build build/coverage --target replay_bmp replay_jpeg replay_picture
rm -rf build/coverage/profiles && mkdir -p build/coverage/profiles
for target in bmp jpeg picture; do
  dirs=("tests/fuzz/corpus/$target")
  [ -d "build/fuzz/corpus-$target" ] && dirs+=("build/fuzz/corpus-$target")
  LLVM_PROFILE_FILE="build/coverage/profiles/$target-%p.profraw" \
    "build/coverage/tests/fuzz/replay_$target" "${dirs[@]}"
done
llvm-profdata merge -sparse build/coverage/profiles/*.profraw -o build/coverage/corpus.profdata
files=(document/BmpFile.cpp document/JpegFile.cpp document/Bitmap.cpp document/PngFile.cpp
       document/GifFile.cpp document/TiffFile.cpp document/WebpFile.cpp document/ExifOrientation.cpp)
objects=(build/coverage/tests/fuzz/replay_bmp -object build/coverage/tests/fuzz/replay_jpeg
         -object build/coverage/tests/fuzz/replay_picture)
llvm-cov report "${objects[@]}" -instr-profile=build/coverage/corpus.profdata -show-branch-summary "${files[@]}"
llvm-cov show "${objects[@]}" -instr-profile=build/coverage/corpus.profdata -show-branches=count \
  -format=html -output-dir=build/coverage/html "${files[@]}"
echo "line by line: build/coverage/html/index.html"
