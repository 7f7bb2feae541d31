#!/usr/bin/env bash
# The Tallivos demo, from end to end: builds the programs, creates a simulated
# Wildcat installation under ./demo/, installs the programs into a program
# directory inside it, configures a board (security profiles with actions for
# drops 1-3: a header and a comment with macros), lets callers drop carrier on
# several nodes, runs the drop monitor TALLIVOS after each call (one run in
# this terminal, so its window is seen), and shows a caller's notice and the
# bulletin with the viewer.
#
# Run as root on a fresh Debian 12 machine from the repository folder:
#     bash scripts/demo.sh
# With no terminal (CI, `bash scripts/demo.sh </dev/null | cat`) everything
# runs headless and nothing waits for a key.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

if [ -t 0 ] && [ -t 1 ]; then interactive=1; else interactive=0; fi

say() { printf '\n== %s\n' "$*"; }
# Waits for Enter in a terminal; does nothing without one.
pause() {
  if [ "$interactive" = 1 ]; then
    read -r -p "   ... press Enter to $1 " _
  fi
}

say "Installing the Debian packages the build needs (when missing)"
bash scripts/deps.sh

build="$root/build/demo"
say "Building into ${build#"$root"/} (this takes a few minutes the first time)"
CXX=${CXX:-g++} bash scripts/build.sh "$build" -DCMAKE_BUILD_TYPE=Release -DTAL_BENCH=OFF -DTAL_TESTS=OFF
bin="$build/bin"

demo="$root/demo"
wildcat="$demo/wildcat/"
progdir="$demo/wildcat/TALLIVOS/"
say "Creating a simulated Wildcat installation in ${wildcat#"$root"/}"
rm -rf "$demo"
"$bin/simbbs" create "$wildcat" --nodes 4 >/dev/null

say "Installing the programs into the program directory ${progdir#"$root"/}"
cmake --install "$build" --prefix "$progdir" >/dev/null
"$bin/demo_setup" "$progdir" "$wildcat"

say "What the simulated installation holds"
"$bin/simbbs" show "$wildcat"

say "The program directory: programs, tables, configuration, notice texts"
ls -l "$progdir"
say "The comment written to a caller at the first drop (DROP1.CMT, with macros)"
tr -d '\r' < "${progdir}DROP1.CMT"

# One call on a node, then the monitor as the node's logoff script starts it.
# Without a terminal TALLIVOS draws no window and prints its status lines.
call() {
  local node=$1 name=$2 how=$3
  "$bin/simbbs" call "$wildcat" "$node" "$name" "--$how" >/dev/null
  printf '\n-- node %s: %s (%s)\n' "$node" "$name" \
    "$([ "$how" = drop ] && echo 'hung up without logging off' || echo 'logged off normally')"
  (cd "$demo" && WCNODEID=$node "${progdir}TALLIVOS" </dev/null | sed 's/^/   /')
}

say "Callers leave the board; TALLIVOS runs on their node after each call"
call 1 "ALICE WONG" drop
call 2 "BOB MARTIN" drop
call 3 "CAROL DIAZ" logoff
call 4 "GREG HOLT" drop
call 2 "HANNA BERG" drop
call 1 "ALICE WONG" drop
call 4 "GREG HOLT" drop

say "ALICE WONG drops a third time on node 1; TALLIVOS runs in this terminal"
"$bin/simbbs" call "$wildcat" 1 "ALICE WONG" --drop >/dev/null
if [ "$interactive" = 1 ]; then
  pause "watch the monitor's window (it shows for a moment and closes itself)"
  (cd "$demo" && WCNODEID=1 "${progdir}TALLIVOS")
else
  (cd "$demo" && WCNODEID=1 "${progdir}TALLIVOS" </dev/null | sed 's/^/   /')
fi

say "The run log of node 1 (${wildcat#"$root"/}TALLIVOS.001)"
tr -d '\r' < "${wildcat}TALLIVOS.001"

say "HANNA BERG's record number is above 9999, so she was sent a message"
"$bin/simbbs" messages "$wildcat" | sed 's/^/   /'

notice="${wildcat}DISP/MAIN/USER2.BBS"
say "ALICE WONG's notice ${notice#"$root"/}, as she will see it"
pause "view it with talview"
"${progdir}talview" "$notice"

say "The bulletin ${wildcat#"$root"/}BULLET/BULL1.BBS, as callers see it"
pause "view it with talview"
"${progdir}talview" "${wildcat}BULLET/BULL1.BBS"

say "TALSTATS: the calls of today from the call history (DROPHIST.DBF)"
"${progdir}TALSTATS" --days 1 | sed 's/^/   /' || true
"${progdir}TALSTATS" --days 1 --html "${demo}/drops.html" >/dev/null || true
echo "   The same as a web page: ${demo#"$root"/}/drops.html"

say "Where everything is"
w=${wildcat#"$root"/}
p=${progdir#"$root"/}
cat <<TXT
  Simulated Wildcat directory   $w
    activity logs               ${w}ACTIVITY.001 ... ACTIVITY.004
    monitor run logs            ${w}TALLIVOS.nnn (nodes that ran)
    callers' notices            ${w}DISP/*/USERnnnn.BBS
    bulletin                    ${w}BULLET/BULL1.BBS
  Program directory             $p
    programs                    $(cd "$progdir" && for f in *; do [ -f "$f" ] && [ -x "$f" ] && printf '%s ' "$f"; done)
    configuration               TALLIVOS.CFG (scrambled, docs/configuration.md)
    drop table and indexes      DROPUSER.DBF, DROPUSER.NDX, DRPCOUNT.NDX
    call history                DROPHIST.DBF (TALSTATS reports on it)
    profiles and their actions  TALLIVOS.DBF, TALLIVOS.NDX
    notice texts                WARNING.HDR, DROP1.CMT ... DROP3.CMT, LOGOFF.IMP
  Build                         ${build#"$root"/}

  Look again:  ${p}talview ${w}BULLET/BULL1.BBS
  Drop again:  ${build#"$root"/}/bin/simbbs call $w 2 "DAVE O'BRIEN" --drop
               (cd demo && WCNODEID=2 wildcat/TALLIVOS/TALLIVOS)
TXT

say "TALSETUP, the sysop's configuration program, on the demo's installation"
echo "  Start it later:  (cd demo && wildcat/TALLIVOS/TALSETUP)"
echo "  (an M argument gives the monochrome screens; Escape, then Y, leaves it)"
if [ "$interactive" = 1 ]; then
  read -r -n 1 -p "   ... press T to open TALSETUP now, any other key to finish " answer || answer=
  echo
  if [ "$answer" = t ] || [ "$answer" = T ]; then
    (cd "$demo" && "${progdir}TALSETUP")
  fi
fi
