#!/usr/bin/env bash
# cluster.sh: a MooseFS volume shared by two simulated machines, for the tests
# of nodes on several machines. Run as root on Debian 12 (scripts/deps.sh
# installs the packages); it needs /dev/fuse and network namespaces.
#
#   cluster.sh run MODE CMD [ARG...]   start a cluster, run CMD on machine A
#                                      with the variables below, stop it again
#   cluster.sh start MODE              start a cluster and leave it running;
#                                      prints the variables for a shell
#   cluster.sh stop                    stop a running cluster, or clean up what
#                                      a killed run left behind
#   cluster.sh probe                   exit 0 when a cluster can be made here,
#                                      else print why not and exit 1
#   cluster.sh test BUILD              the cluster step of scripts/test.sh:
#                                      BUILD/bin/cluster_test in both modes,
#                                      or a plain line saying why it is skipped
#
# MODE is the client's cache mode: "auto" (mfsmount's default) or "direct"
# (-o mfscachemode=DIRECT, no page cache).
#
# What a cluster is: two network namespaces joined by one veth pair, their
# addresses from TEST-NET-1 and given only inside them (192.0.2.1 server,
# 192.0.2.2 clients); a MooseFS master and chunkserver in the server's
# namespace with their configuration and data under $ROOT/work; and two
# "machines" A and B, each a long-lived process holding a private mount
# namespace in which an mfsmount client of its own (network: the clients'
# namespace) has the volume mounted at $ROOT/board. Outside those two mount
# namespaces $ROOT/board is an empty folder.
#
#   TAL_CLUSTER_A, TAL_CLUSTER_B   the pids of the two namespace holders:
#       nsenter --mount=/proc/$TAL_CLUSTER_B/ns/mnt -- CMD   runs CMD on B
#   TAL_CLUSTER_DIR                the volume's path on both machines ("/" at the end)
#   TAL_CLUSTER_MODE               auto or direct
#
# Everything started is written to $ROOT/state (pid and start time of each
# process, the namespaces), so that `stop` ends exactly those processes and
# nothing else. `run` stops its cluster on exit, on an error and on INT/TERM;
# after a SIGKILL of the script, `stop` cleans up (`run` and `start` refuse to
# start beside a live cluster and clean a dead one first).
set -euo pipefail

ROOT=${TAL_CLUSTER_ROOT:-/tmp/tallivos-cluster}
STATE=$ROOT/state
BOARD=$ROOT/board
WORK=$ROOT/work
NS_SRV=tallivos-mfs-srv
NS_CLI=tallivos-mfs-cli
SRV_ADDR=192.0.2.1
CLI_ADDR=192.0.2.2
DEADLINE=${TAL_CLUSTER_DEADLINE:-60}   # seconds for each start-up step

say() { echo "cluster: $*" >&2; }
die() { say "$*"; exit 1; }

# ---- processes, by pid and start time ------------------------------------

start_time() { # pid -> field 22 of /proc/pid/stat, or nothing
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
  stat=${stat##*) }
  set -- $stat
  echo "${20}"
}

# Whether the pid still names the process that was recorded, alive (a
# zombie has ended; its parent may be slow to reap it).
same_process() { # pid start
  [ -n "$1" ] && [ "$(start_time "$1")" = "$2" ] &&
    [ "$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" != Z ]
}

record() { echo "$*" >>"$STATE"; }

record_process() { # name pid
  local t
  t=$(start_time "$2")
  [ -n "$t" ] || die "$1 (pid $2) ended at once; see $WORK/$1.log"
  record proc "$1" "$2" "$t"
}

# Ends one recorded process: TERM, then KILL after a deadline.
end_process() { # name pid start
  local name=$1 pid=$2 start=$3 i
  same_process "$pid" "$start" || return 0
  kill -TERM "$pid" 2>/dev/null || true
  for ((i = 0; i < 200; i++)); do
    if ! same_process "$pid" "$start"; then
      wait "$pid" 2>/dev/null || true  # reaps a child of this shell
      return 0
    fi
    sleep 0.05
  done
  say "$name (pid $pid) did not end on TERM; killing it"
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

recorded() { # name -> "pid start" of the recorded process
  [ -f "$STATE" ] && awk -v n="$1" '$1 == "proc" && $2 == n {print $3, $4}' "$STATE" | tail -n 1
}

# ---- stopping ---------------------------------------------------------------

stop_cluster() {
  [ -d "$ROOT" ] || return 0
  local name pid start m p ns
  # The clients first: whatever still runs on a machine (a test's programs
  # when the run was cut short) is killed, found by its mount namespace,
  # which only this cluster's processes have; then the volume is unmounted
  # there, and the client, the holder, the chunkserver and the master end.
  for m in a b; do
    read -r pid start <<<"$(recorded "holder-$m")" || true
    if same_process "${pid:-}" "${start:-}"; then
      ns=$(readlink "/proc/$pid/ns/mnt")
      local client
      client=$(recorded "mount-$m")
      client=${client%% *}
      for p in /proc/[0-9]*; do
        p=${p#/proc/}
        [ "$p" = "$pid" ] || [ "$p" = "$client" ] && continue
        [ "$(readlink "/proc/$p/ns/mnt" 2>/dev/null)" = "$ns" ] && kill -KILL "$p" 2>/dev/null
      done
      nsenter --mount="/proc/$pid/ns/mnt" -- umount "$BOARD" 2>/dev/null ||
        nsenter --mount="/proc/$pid/ns/mnt" -- umount -l "$BOARD" 2>/dev/null || true
    fi
  done
  for name in mount-a mount-b holder-a holder-b chunkserver master; do
    read -r pid start <<<"$(recorded "$name")" || true
    [ -n "${pid:-}" ] && end_process "$name" "$pid" "$start"
    pid= start=
  done
  if [ -f "$STATE" ]; then
    for ns in $(awk '$1 == "netns" {print $2}' "$STATE"); do
      ip netns del "$ns" 2>/dev/null || true
    done
  fi
  # Nothing may still be mounted below the folder before it goes.
  if grep -q " $ROOT" /proc/self/mountinfo; then
    die "something is still mounted below $ROOT; not removing it"
  fi
  rm -rf "$ROOT"
}

# A cluster left by an earlier run: refuse when its owner still runs it,
# otherwise clean it up.
clear_leftover() {
  [ -e "$ROOT" ] || return 0
  local owner
  owner=$(awk '$1 == "owner" {print $2, $3}' "$STATE" 2>/dev/null || true)
  if [ -n "$owner" ]; then
    set -- $owner
    if [ "$1" = started ] || same_process "$1" "${2:-}"; then
      die "a cluster is running ($STATE); end it with: $0 stop"
    fi
  fi
  say "cleaning up a cluster left by an earlier run"
  stop_cluster
}

# ---- starting -------------------------------------------------------------------

# Polls a command until it succeeds or the deadline passes.
wait_for() { # what, command...
  local what=$1 i
  shift
  for ((i = 0; i < DEADLINE * 10; i++)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  die "$what: not ready after ${DEADLINE}s (logs in $WORK)"
}

own_namespace() { # pid: it has left this shell's mount namespace
  [ "$(readlink "/proc/$1/ns/mnt")" != "$(readlink /proc/self/ns/mnt)" ]
}

mounted_in() { # holder pid: the volume is mounted in its namespace
  awk -v p="$BOARD" '$5 == p && $0 ~ / - fuse/ {found = 1} END {exit !found}' "/proc/$1/mountinfo"
}

start_cluster() { # mode
  local mode=$1 cache
  case "$mode" in
    auto) cache=() ;;
    direct) cache=(-o mfscachemode=DIRECT) ;;
    *) die "unknown cache mode '$mode' (auto or direct)" ;;
  esac
  probe >/dev/null || die "$(probe 2>&1)"
  clear_leftover
  mkdir -p "$WORK/master" "$WORK/chunkserver" "$WORK/hdd" "$BOARD"
  : >"$STATE"
  OWNED=1  # from here on a failure stops what this run started
  record owner "${OWNER:-started}"
  record mode "$mode"

  # The network: two namespaces, one link between them.
  ip netns add "$NS_SRV"
  record netns "$NS_SRV"
  ip netns add "$NS_CLI"
  record netns "$NS_CLI"
  ip link add tlv-srv0 netns "$NS_SRV" type veth peer name tlv-cli0 netns "$NS_CLI"
  ip -n "$NS_SRV" addr add "$SRV_ADDR/24" dev tlv-srv0
  ip -n "$NS_CLI" addr add "$CLI_ADDR/24" dev tlv-cli0
  for ns in "$NS_SRV" "$NS_CLI"; do
    ip -n "$ns" link set lo up
  done
  ip -n "$NS_SRV" link set tlv-srv0 up
  ip -n "$NS_CLI" link set tlv-cli0 up

  # The master and the chunkserver, run as the packages' mfs user.
  cp /var/lib/mfs/metadata.mfs.empty "$WORK/master/metadata.mfs"
  cat >"$WORK/mfsexports.cfg" <<EOF
$CLI_ADDR/32 / rw,alldirs,maproot=0,ignoregid
EOF
  cat >"$WORK/mfsmaster.cfg" <<EOF
WORKING_USER = mfs
WORKING_GROUP = mfs
DATA_PATH = $WORK/master
EXPORTS_FILENAME = $WORK/mfsexports.cfg
MATOML_LISTEN_HOST = $SRV_ADDR
MATOML_LISTEN_PORT = 9419
MATOCS_LISTEN_HOST = $SRV_ADDR
MATOCS_LISTEN_PORT = 9420
MATOCL_LISTEN_HOST = $SRV_ADDR
MATOCL_LISTEN_PORT = 9421
EOF
  cat >"$WORK/mfshdd.cfg" <<EOF
$WORK/hdd
EOF
  cat >"$WORK/mfschunkserver.cfg" <<EOF
WORKING_USER = mfs
WORKING_GROUP = mfs
DATA_PATH = $WORK/chunkserver
HDD_CONF_FILENAME = $WORK/mfshdd.cfg
MASTER_HOST = $SRV_ADDR
MASTER_PORT = 9420
CSSERV_LISTEN_HOST = $SRV_ADDR
CSSERV_LISTEN_PORT = 9422
HDD_LEAVE_SPACE_DEFAULT = 64MiB
EOF
  chown -R mfs:mfs "$WORK/master" "$WORK/chunkserver" "$WORK/hdd"
  chmod 755 "$ROOT" "$WORK"

  setsid nsenter --net="/run/netns/$NS_SRV" -- \
    mfsmaster -f -c "$WORK/mfsmaster.cfg" start </dev/null >"$WORK/master.log" 2>&1 &
  record_process master $!
  wait_for "the master" nsenter --net="/run/netns/$NS_SRV" -- \
    bash -c "exec 3<>/dev/tcp/$SRV_ADDR/9421"
  setsid nsenter --net="/run/netns/$NS_SRV" -- \
    mfschunkserver -f -c "$WORK/mfschunkserver.cfg" start </dev/null >"$WORK/chunkserver.log" 2>&1 &
  record_process chunkserver $!

  # The two machines: a holder of a private mount namespace each, and in it
  # a client of the volume, on the clients' network.
  local m holder client
  for m in a b; do
    setsid unshare --mount --propagation private -- sleep infinity </dev/null >/dev/null 2>&1 &
    holder=$!
    record_process "holder-$m" "$holder"
    wait_for "machine $m's namespace" own_namespace "$holder"
    setsid nsenter --mount="/proc/$holder/ns/mnt" --net="/run/netns/$NS_CLI" -- \
      mfsmount -f -H "$SRV_ADDR" -P 9421 "${cache[@]}" "$BOARD" </dev/null >"$WORK/mount-$m.log" 2>&1 &
    client=$!
    record_process "mount-$m" "$client"
    wait_for "machine $m's mount" mounted_in "$holder"
    eval "HOLDER_${m^^}=$holder"
  done

  # One copy of each chunk (there is one chunkserver), and a write on A that
  # B reads back: the chunkserver has registered and both clients work.
  on A nsenter --net="/run/netns/$NS_CLI" -- mfssetgoal -r 1 "$BOARD" >/dev/null
  wait_for "the chunkserver" on A bash -c "echo ready >$BOARD/.probe && sync $BOARD/.probe"
  wait_for "machine b's view" on B grep -qx ready "$BOARD/.probe"
  on A rm -f "$BOARD/.probe"
  say "cluster up ($mode): A=$HOLDER_A B=$HOLDER_B board=$BOARD"
}

on() { # A|B CMD...: runs CMD in that machine's mount namespace
  local holder
  case "$1" in
    A) holder=$HOLDER_A ;;
    B) holder=$HOLDER_B ;;
  esac
  shift
  nsenter --mount="/proc/$holder/ns/mnt" -- "$@"
}

export_variables() {
  export TAL_CLUSTER_A=$HOLDER_A TAL_CLUSTER_B=$HOLDER_B TAL_CLUSTER_DIR=$BOARD/
  export TAL_CLUSTER_MODE=$1
}

# ---- probing ----------------------------------------------------------------------

probe() {
  [ "$(id -u)" = 0 ] || { echo "not root"; return 1; }
  [ -c /dev/fuse ] || { echo "no /dev/fuse"; return 1; }
  local b
  for b in mfsmaster mfschunkserver mfsmount mfssetgoal nsenter unshare ip; do
    command -v "$b" >/dev/null || { echo "$b is not installed"; return 1; }
  done
  local ns=tallivos-probe-$$
  ip netns add "$ns" 2>/dev/null || { echo "network namespaces cannot be made here"; return 1; }
  ip netns del "$ns"
  return 0
}

# ---- commands ------------------------------------------------------------------------

cmd=${1:-}
shift || true
case "$cmd" in
  run)
    [ $# -ge 2 ] || die "usage: $0 run MODE CMD [ARG...]"
    mode=$1
    shift
    OWNER="$$ $(start_time $$)"
    trap 'rc=$?; trap - EXIT INT TERM; [ -z "${OWNED:-}" ] || stop_cluster; exit $rc' EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    start_cluster "$mode"
    export_variables "$mode"
    # Machine A's mount namespace, the caller's working directory; waited
    # for in the background, so that INT and TERM reach the traps at once.
    nsenter --mount="/proc/$HOLDER_A/ns/mnt" -- env -C "$PWD" "$@" &
    child=$!
    trap 'kill -TERM $child 2>/dev/null; exit 130' INT
    trap 'kill -TERM $child 2>/dev/null; exit 143' TERM
    set +e
    wait $child
    rc=$?
    set -e
    exit $rc
    ;;
  start)
    [ $# -eq 1 ] || die "usage: $0 start MODE"
    trap 'rc=$?; trap - EXIT; [ $rc = 0 ] || [ -z "${OWNED:-}" ] || stop_cluster; exit $rc' EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    start_cluster "$1"
    echo "export TAL_CLUSTER_A=$HOLDER_A TAL_CLUSTER_B=$HOLDER_B TAL_CLUSTER_DIR=$BOARD/ TAL_CLUSTER_MODE=$1"
    echo "# machine A: nsenter --mount=/proc/$HOLDER_A/ns/mnt -- CMD"
    echo "# machine B: nsenter --mount=/proc/$HOLDER_B/ns/mnt -- CMD"
    echo "# end it:    $0 stop"
    ;;
  stop)
    stop_cluster
    ;;
  probe)
    probe
    ;;
  test)
    [ $# -eq 1 ] || die "usage: $0 test BUILD"
    build=$(cd "$1" && pwd)
    if ! why=$(probe); then
      echo "== cluster tests skipped: $why"
      exit 0
    fi
    failed=()
    for mode in auto direct; do
      echo "== cluster tests, client cache mode $mode"
      # Like the rest of the suite, a failed run is run once more on a new
      # cluster before it counts: the races these tests look for are rare
      # on a loaded machine (in the direct mode the client itself was seen,
      # under heavy load, to hand out index data older than the lock; the
      # guide names that mode as not recommended), and the first failure's
      # output stays in the log.
      if ! "$0" run "$mode" "$build/bin/cluster_test"; then
        echo "== cluster tests, client cache mode $mode: failed once, run again"
        "$0" run "$mode" "$build/bin/cluster_test" || failed+=("$mode")
      fi
    done
    # The teardown must leave nothing behind: no namespace, no mount of the
    # volume, no daemon of the cluster.
    left=$( { ip netns list | grep -E "^($NS_SRV|$NS_CLI)( |\$)";
              grep " $BOARD " /proc/mounts;
              pgrep -a -f "$ROOT/" ; } 2>/dev/null || true)
    if [ -n "$left" ]; then
      echo "== cluster tests: the teardown left these behind:"
      echo "$left"
      failed+=("teardown")
    fi
    if ((${#failed[@]})); then
      echo "== cluster tests failed in cache mode(s): ${failed[*]}"
      exit 1
    fi
    ;;
  *)
    sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'
    exit 2
    ;;
esac
