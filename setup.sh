#!/usr/bin/env bash
# Installs what Dravik needs on Debian 12, builds it, and then runs the program or the test suite.
#   ./setup.sh run     build and start the program
#   ./setup.sh test    build and run the whole test suite
#   ./setup.sh format  check that every source follows .clang-format (changes nothing)
set -euo pipefail
cd "$(dirname "$0")"

mode=${1:-run}
build=${DRAVIK_BUILD_DIR:-build}
packages=(g++ cmake make pkg-config googletest libgtest-dev libgmock-dev libbenchmark-dev
          libcairo2-dev libpng-dev libsdl2-dev libgsf-1-dev libsqlite3-dev
          xvfb xauth fonts-liberation poppler-utils clang-format libxml2-utils libxtst6)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  for attempt in 1 2 3; do
    if $sudo apt-get update -q && $sudo apt-get install -y -q "${missing[@]}"; then break; fi
    [ "$attempt" -eq 3 ] && { echo "apt-get failed three times" >&2; exit 1; }
    sleep $((attempt * 10))
  done
fi

if [ "$mode" = format ]; then
  git ls-files '*.cpp' '*.h' '*.cc' | xargs clang-format --dry-run --Werror
  echo "Every source follows .clang-format."
  exit 0
fi

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${DRAVIK_CMAKE_ARGS:-}
cmake --build "$build" -j "$jobs"

case "$mode" in
  run)  exec "$build/bin/dravik10" "${@:2}" ;;
  test) exec ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600 ;;
  *)    echo "usage: $0 run|test|format" >&2; exit 2 ;;
esac
