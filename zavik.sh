#!/usr/bin/env bash
# Zavik's two entry points on a fresh Debian 12 machine:
#   ./zavik.sh run    install what is missing, build, start Zavik
#   ./zavik.sh test   install what is missing, build and run every test,
#                     once normally and once under AddressSanitizer + UBSan
#   ./zavik.sh install [PREFIX]
#                     build and install as a desktop program (default ~/.local)
#   ./zavik.sh package
#                     build a release and the Debian package
#                     build/release/zavik_VERSION_amd64.deb
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-svg-dev libjpeg62-turbo-dev libpng-dev zlib1g-dev libbenchmark-dev
  libgif-dev libtiff-dev libwebp-dev  # GIF, TIFF and WebP, decoded into rows of ours
  qt6-image-formats-plugins  # Qt's TIFF and WebP readers and writers: the tests' and benchmarks' reference
  qt6-translations-l10n      # Qt's own dialogs and buttons in Dutch
  libjpeg-turbo-progs        # djpeg/cjpeg: the tests compare our JPEG decoding with djpeg's
  fonts-liberation2          # metric-compatible "Arial" and "Times New Roman"
  xvfb xauth                 # a display for running Zavik headless (xvfb-run)
  desktop-file-utils         # the tests check the desktop entry with desktop-file-validate
  shared-mime-info           # the work file's type (*.zavik) for the desktop: update-mime-database
  dpkg-dev lintian appstream man-db  # the package: made, checked, its metadata and manual pages
  qt6-wayland weston         # Zavik on Wayland, and a compositor to test it under
)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "zavik: installing ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
}

configure() { # configure DIR [cmake options...]
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
}

case "${1:-}" in
  run)
    install_missing # xvfb-run among them, for the hint below
    # Said before building: without a display there is nothing to start.
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
      echo "zavik: no display found; run it under Xvfb instead: xvfb-run -a ./zavik.sh run"
      exit 1
    fi
    configure build/release -DCMAKE_BUILD_TYPE=Release -DZAVIK_BENCH=OFF
    cmake --build build/release --target zavik
    shift
    exec build/release/zavik "$@"
    ;;
  test)
    install_missing
    configure build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build build/test
    (cd build/test && ctest --output-on-failure -j"$(nproc)" -LE soak)
    configure build/sanitize -DCMAKE_BUILD_TYPE=Debug -DZAVIK_SANITIZE=ON -DZAVIK_BENCH=OFF
    cmake --build build/sanitize
    (cd build/sanitize && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
       ctest --output-on-failure -j"$(nproc)" -LE soak)
    ;;
  install)
    install_missing
    configure build/release -DCMAKE_BUILD_TYPE=Release -DZAVIK_BENCH=OFF
    cmake --build build/release --target zavik zavik-picture zavik-points zavik-icon-pngs zavik-package-files
    cmake --install build/release --prefix "${2:-$HOME/.local}"
    # The desktop learns the work file type (*.zavik) where it looks for it.
    if command -v update-mime-database >/dev/null; then
      update-mime-database "${2:-$HOME/.local}/share/mime" || true
    fi
    ;;
  package)
    install_missing
    configure build/release -DCMAKE_BUILD_TYPE=Release -DZAVIK_BENCH=OFF
    cmake --build build/release --target zavik zavik-picture zavik-points zavik-icon-pngs zavik-package-files
    (cd build/release && cpack -G DEB -B "$PWD" >/dev/null)
    ls build/release/zavik_*_amd64.deb
    ;;
  *)
    echo "usage: $0 run|test|install [PREFIX]|package" >&2
    exit 2
    ;;
esac
