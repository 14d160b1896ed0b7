#!/usr/bin/env bash
# Fuzzes one target for a long local run and keeps what it finds:
#   scripts/fuzz.sh TARGET MINUTES
# Builds TARGET in a clang tree with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer
# (SPIKE_FUZZ_BUILD_DIR, default build-fuzz), runs it as one process for MINUTES from its seed
# corpus, then merges the inputs that reach new code into the corpus in the source tree, so that
# every build replays them. A failing input is left in the build tree and the script exits 1.
# With SPIKE_FUZZ_ADDRESS=OFF the tree (default build-fuzz-ubsan) is an optimised one with
# UndefinedBehaviorSanitizer alone, which runs four to ten times as many inputs a minute; the
# harnesses' own checks still abort on a broken promise.
# Targets: korvane_paint_draw_list_fuzz, text_layout_fuzz, svg_reader_fuzz,
# text_export_spike_round_trip_fuzz.
set -euo pipefail

if [[ $# -ne 2 || ! $2 =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 TARGET MINUTES" >&2
  exit 2
fi
target=$1
minutes=$2
cd "$(dirname "$0")/.."
address=${SPIKE_FUZZ_ADDRESS:-ON}
case $address in
  ON) build_dir=${SPIKE_FUZZ_BUILD_DIR:-build-fuzz} build_type=RelWithDebInfo ;;
  OFF) build_dir=${SPIKE_FUZZ_BUILD_DIR:-build-fuzz-ubsan} build_type=Release ;;
  *)
    echo "$0: SPIKE_FUZZ_ADDRESS must be ON or OFF, not '$address'" >&2
    exit 2
    ;;
esac

if ! command -v clang++ >/dev/null 2>&1; then
  echo "$0: clang++ not found; install the Debian packages clang and libclang-rt-14-dev" >&2
  exit 1
fi
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE="$build_type" -DSPIKE_SANITIZE=ON -DSPIKE_SANITIZE_ADDRESS="$address" \
  -DSPIKE_FUZZ=ON -DSPIKE_BENCHMARKS=OFF "${launcher[@]}" >/dev/null
settings="$build_dir/fuzz/$target.cmake"
if [[ ! -f $settings ]]; then
  echo "$0: no fuzz target named '$target'; the targets are:" >&2
  for file in "$build_dir"/fuzz/*.cmake; do
    echo "  $(basename "$file" .cmake)" >&2
  done
  exit 2
fi
cmake --build "$build_dir" --target "$target"
cmake -D SETTINGS="$settings" -D SECONDS=$((minutes * 60)) -D MERGE=ON -P cmake/RunFuzzer.cmake
