#!/usr/bin/env bash
# Installs the Debian packages that building, testing and the demo need,
# when any of them is missing. Run as root on Debian 12.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev      # compilers, sanitizers, libFuzzer
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  tmux locales                                         # screen tests in a real terminal
  perl libdbd-xbase-perl python3 python3-dbf           # independent dBASE readers and writers
  git
  dosbox                                               # the runner of the board's DOS utilities (tools/dosrun)
  systemd logrotate                                    # checks of dist/: systemd-analyze verify, logrotate
  man-db                                               # man -l on the manual pages (docs/man), with groff-base
  chromium                                             # TALSTATS's HTML page shown headless (stats_program_test)
  moosefs-master moosefs-chunkserver moosefs-client    # the two-machine test cluster (scripts/cluster.sh)
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
