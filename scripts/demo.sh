#!/usr/bin/env bash
# The Tallivos demo: builds the programs, creates a simulated Wildcat
# installation under ./demo/, installs the programs into a program directory
# inside it and shows what is there.
#
# Run as root on a fresh Debian 12 machine from the repository folder:
#     bash scripts/demo.sh
# With no terminal (CI, `bash scripts/demo.sh </dev/null | cat`) it runs
# through without waiting for keys.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

if [ -t 0 ] && [ -t 1 ]; then interactive=1; else interactive=0; fi

say() { printf '\n== %s\n' "$*"; }

say "Installing the Debian packages the build needs (when missing)"
bash scripts/deps.sh

build="$root/build/demo"
say "Building into ${build#"$root"/}"
CXX=${CXX:-g++} bash scripts/build.sh "$build" -DCMAKE_BUILD_TYPE=Release -DTAL_BENCH=OFF

demo="$root/demo"
wildcat="$demo/wildcat/"
progdir="$demo/wildcat/TALLIVOS/"
say "Creating a simulated Wildcat installation in ${wildcat#"$root"/}"
rm -rf "$demo"
"$build/bin/simbbs" create "$wildcat" --nodes 4 >/dev/null

say "Installing the programs into the program directory ${progdir#"$root"/}"
cmake --install "$build" --prefix "$progdir" >/dev/null

say "What the simulated installation holds"
"$build/bin/simbbs" show "$wildcat"

say "The program directory"
ls -l "$progdir"

say "Where everything is"
cat <<TXT
  Wildcat directory (simulated)  ${wildcat#"$root"/}
  Program directory              ${progdir#"$root"/}
  Build                          ${build#"$root"/}
TXT
