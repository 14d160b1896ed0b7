#!/usr/bin/env bash
# Sets the project up on a Debian 12 machine and runs it:
#   scripts/setup.sh run    installs what is missing, builds debug_row alone, and runs it on the
#                           scene; standard output holds only its line, the rest goes to stderr
#   scripts/setup.sh test   installs what is missing, builds, and runs the whole test suite
# Extra CMake arguments may be passed in SPIKE_CMAKE_ARGS; the build tree is SPIKE_BUILD_DIR
# (default: build).
set -euo pipefail

mode=${1:-}
if [[ $mode != run && $mode != test ]]; then
  echo "usage: $0 run|test" >&2
  exit 2
fi
cd "$(dirname "$0")/.."
build_dir=${SPIKE_BUILD_DIR:-build}

# Everything the set-up prints goes to standard error; descriptor 3 keeps standard output for
# what the mode runs.
exec 3>&1 1>&2

# Libraries and tools from Debian's packages. npm fetches the font at configure time; a machine
# that already has an npm of its own keeps it.
packages=(g++ cmake ninja-build pkg-config libharfbuzz-dev libfreetype-dev libicu-dev
          libpugixml-dev libgtest-dev libgmock-dev libbenchmark-dev rapidjson-dev
          nlohmann-json3-dev libsimdjson-dev libssl-dev libcli11-dev python3 libpng-dev
          libboost-dev libpoppler-cpp-dev libcairo2-dev librsvg2-dev libpango1.0-dev)
command -v npm >/dev/null 2>&1 || packages+=(npm)
# The browsers that the browser readers drive and the report's tests open; their tests run for
# real under the test mode, and strace watches that the browsers reach no other machine. The ink
# measurement's tests draw a glyph of another font from DejaVu, and the audit's JSON is held to its
# schema by python3-jsonschema. Inkscape is a reader of its own, run for real by its tests.
if [[ $mode == test ]]; then
  packages+=(chromium firefox-esr strace fonts-dejavu-core python3-jsonschema inkscape)
  # WebKit's reader: its WebDriver service and browser, the private X server it draws on and the
  # settings daemon that gives GTK light hinting.
  packages+=(webkit2gtk-driver libwebkit2gtk-4.1-0 xvfb xsettingsd)
fi
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
if ((${#missing[@]})); then
  echo "Installing ${missing[*]}"
  sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
fi

# shellcheck disable=SC2086  # SPIKE_CMAKE_ARGS is a list of arguments
cmake -S . -B "$build_dir" -G Ninja ${SPIKE_CMAKE_ARGS:-}

case $mode in
  run)
    # Only what the program needs: no tests, benchmarks or fuzz replays.
    cmake --build "$build_dir" --target debug_row
    exec "$build_dir/tools/text-export-spike/examples/debug_row/debug_row" >&3 3>&-
    ;;
  test)
    cmake --build "$build_dir"
    exec ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" >&3 3>&-
    ;;
esac
