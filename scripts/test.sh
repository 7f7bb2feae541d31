#!/usr/bin/env bash
# Builds Tallivos twice and runs the whole test suite on both builds:
#   build/gcc   g++, warnings as errors
#   build/asan  clang++, AddressSanitizer + UndefinedBehaviorSanitizer, warnings
#               as errors, with the fuzz targets (each runs briefly as a test)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/deps.sh

export CTEST_OUTPUT_ON_FAILURE=1
jobs=${JOBS:-2}
# A test that fails is run once more before the run counts it as failed:
# the terminal tests drive tmux and can miss a deadline on a loaded machine.
# The first failure's output is still printed in full.
retry=(--repeat until-pass:2)

echo "== g++ build"
CXX=g++ bash scripts/build.sh build/gcc -DTAL_WERROR=ON
echo "== g++ tests"
ctest --test-dir build/gcc -j "$jobs" --timeout 600 "${retry[@]}"

echo "== clang++ sanitizer build"
CXX=clang++ bash scripts/build.sh build/asan -DTAL_WERROR=ON -DTAL_SANITIZE=ON -DTAL_FUZZ=ON -DTAL_BENCH=OFF
echo "== clang++ sanitizer tests"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/asan -j "$jobs" --timeout 900 "${retry[@]}"

# Nodes on two machines: a MooseFS volume mounted by two simulated machines
# (scripts/cluster.sh), the g++ build's cluster_test run there in both of the
# client's cache modes. Where FUSE or network namespaces are missing, the
# step says so and is skipped.
echo "== cluster tests"
bash scripts/cluster.sh test build/gcc
