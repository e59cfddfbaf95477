#!/usr/bin/env bash
# Liedtaster on a Debian 12 machine: installs what is missing, builds, and
#   ./build.sh run    starts the window
#   ./build.sh test   runs every test: the plain build, the build with the
#                     address and undefined-behaviour sanitizers, the
#                     collection scan's tests under the thread sanitizer,
#                     and short fuzzing runs
set -euo pipefail
cd "$(dirname "$0")"
mode=${1:-run}
jobs=$(nproc 2>/dev/null || echo 2)

packages=(cmake make g++ pkg-config libgtest-dev libbenchmark-dev qt6-base-dev libgl-dev
          qt6-translations-l10n fonts-wine libcli11-dev)
[ "$mode" = test ] && packages+=(clang libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

case "$mode" in
run)
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DLIEDTASTER_BUILD_TESTS=OFF -DLIEDTASTER_BUILD_BENCH=OFF
  cmake --build build -j "$jobs" --target Liedtaster liedtaster-cli
  exec ./build/app/Liedtaster
  ;;
test)
  export QT_QPA_PLATFORM=offscreen
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
  cmake --build build -j "$jobs"
  (cd build && ctest --output-on-failure -j "$jobs")

  cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DLIEDTASTER_SANITIZE=ON -DLIEDTASTER_BUILD_BENCH=OFF
  cmake --build build-sanitize -j "$jobs"
  (cd build-sanitize && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
     ctest --output-on-failure -j "$jobs")

  # The parallel collection scan under the thread sanitizer: any report fails
  # the test, whether it comes from the test program or the command line it runs.
  cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLIEDTASTER_TSAN=ON -DLIEDTASTER_BUILD_UI=OFF \
    -DLIEDTASTER_BUILD_BENCH=OFF
  cmake --build build-tsan -j "$jobs" --target scan_tests
  (cd build-tsan && TSAN_OPTIONS="halt_on_error=1 exitcode=66" \
     ctest --output-on-failure -j "$jobs" -R '^Scan\.')

  if [ -d fuzz ] && [ -f fuzz/CMakeLists.txt ]; then
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLIEDTASTER_BUILD_FUZZ=ON \
      -DLIEDTASTER_BUILD_UI=OFF -DLIEDTASTER_BUILD_TESTS=OFF -DLIEDTASTER_BUILD_BENCH=OFF
    cmake --build build-fuzz -j "$jobs"
    fuzz/run.sh build-fuzz "${LIEDTASTER_FUZZ_SECONDS:-60}"
  fi
  ;;
*)
  echo "usage: ./build.sh run|test" >&2
  exit 2
  ;;
esac
