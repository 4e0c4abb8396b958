#!/usr/bin/env bash
# A private three-node MariaDB Galera cluster for the two-workstation tests: data under .dbcluster/
# of the checkout, every node on 127.0.0.1. Node n (1..3) takes the client port BASE+n-1, Galera
# BASE+10+n, incremental transfer BASE+20+n and state transfer BASE+30+n, with BASE from
# KARVEX_CLUSTER_PORT (default 34400). The nodes run as an unprivileged user that owns their
# folders (KARVEX_CLUSTER_USER, default karvex-galera, created when missing and run as root), so
# the rsync state transfer can set the permissions of what it copies. Each node keeps its
# temporary files in tmp/ of its folder: a MariaDB start deletes every "#sql" file in its temporary
# folder, so a shared one (/tmp) would break the tables of other servers.
#
#   scripts/dbcluster.sh start|stop|status|ports
#
# Then, for example:
#   export KARVEX_TEST_DB_PORT=34400 KARVEX_CLUSTER_PORT_A=34400 KARVEX_CLUSTER_PORT_B=34401
#   build/tests/tests_cluster
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir="$root/.dbcluster"
base="${KARVEX_CLUSTER_PORT:-34400}"
nodes=3
provider=/usr/lib/galera/libgalera_smm.so

if [ "$(id -u)" -eq 0 ]; then
  runas="${KARVEX_CLUSTER_USER:-karvex-galera}"
else
  runas=$(id -un)
fi

sqlport() { echo $((base + $1 - 1)); }
gport() { echo $((base + 10 + $1)); }
sock() { echo "$dir/node$1/mysqld.sock"; }
pidfile() { echo "$dir/node$1/mysqld.pid"; }
client() { mariadb --no-defaults -uroot --socket="$(sock "$1")" -N "${@:2}"; }
running() { [ -f "$(pidfile "$1")" ] && kill -0 "$(cat "$(pidfile "$1")")" 2>/dev/null; }

deps() {
  local missing=()
  for p in galera-4 rsync lsof mariadb-server mariadb-client; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

owner() {
  if [ "$(id -u)" -eq 0 ] && ! id -u "$runas" >/dev/null 2>&1; then
    useradd --system --no-create-home --shell /usr/sbin/nologin "$runas"
  fi
  mkdir -p "$dir"
  [ "$(id -u)" -eq 0 ] && chown -R "$runas" "$dir"
  return 0
}

addresses() {
  local list="" n
  for n in $(seq 1 $nodes); do list="$list${list:+,}127.0.0.1:$(gport "$n")"; done
  echo "$list"
}

start_node() {
  local n=$1 bootstrap=${2:-} d="$dir/node$1"
  if running "$n"; then return 0; fi
  mkdir -p "$d" "$d/tmp"
  if [ ! -d "$d/data/mysql" ]; then
    [ "$(id -u)" -eq 0 ] && chown -R "$runas" "$d"
    mariadb-install-db --no-defaults --user="$runas" --datadir="$d/data" --tmpdir="$d/tmp" \
      --auth-root-authentication-method=normal --skip-test-db >"$d/install.log" 2>&1 ||
      { cat "$d/install.log"; exit 1; }
  fi
  # The first node founds the cluster again; it was stopped last, so its state is the newest.
  [ -n "$bootstrap" ] && [ -f "$d/data/grastate.dat" ] &&
    sed -i 's/^safe_to_bootstrap: 0/safe_to_bootstrap: 1/' "$d/data/grastate.dat"
  [ "$(id -u)" -eq 0 ] && chown -R "$runas" "$d"
  local g; g=$(gport "$n")
  mariadbd --no-defaults --user="$runas" --datadir="$d/data" --tmpdir="$d/tmp" --port="$(sqlport "$n")" --bind-address=127.0.0.1 \
    --socket="$(sock "$n")" --pid-file="$(pidfile "$n")" --log-error="$d/error.log" \
    --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci \
    --skip-name-resolve --innodb-buffer-pool-size=128M --innodb-flush-log-at-trx-commit=2 \
    --max-allowed-packet=64M --binlog-format=ROW --default-storage-engine=InnoDB --innodb-autoinc-lock-mode=2 \
    --wsrep-on=ON --wsrep-provider="$provider" --wsrep-cluster-name=karvex_test --wsrep-node-name="node$n" \
    --wsrep-cluster-address="gcomm://$(addresses)" --wsrep-node-address="127.0.0.1:$g" \
    --wsrep-provider-options="base_port=$g;gmcast.listen_addr=tcp://127.0.0.1:$g;ist.recv_addr=127.0.0.1:$((base + 20 + n))" \
    --wsrep-sst-method=rsync --wsrep-sst-receive-address="127.0.0.1:$((base + 30 + n))" \
    ${bootstrap:+--wsrep-new-cluster} >/dev/null 2>&1 &
  for _ in $(seq 1 300); do
    if [ "$(client "$n" -e "show status like 'wsrep_local_state_comment'" 2>/dev/null | cut -f2)" = "Synced" ]; then
      return 0
    fi
    sleep 0.2
  done
  echo "Node $n did not join the cluster; see $d/error.log" >&2
  tail -30 "$d/error.log" >&2 || true
  exit 1
}

start() {
  deps
  owner
  start_node 1 bootstrap
  start_node 2
  start_node 3
  status
}

stop() {
  local n pid
  # The first node last, so that it may found the cluster at the next start.
  for n in $(seq $nodes -1 1); do
    if running "$n"; then
      pid=$(cat "$(pidfile "$n")")
      kill "$pid"
      for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
      echo "Node $n stopped"
    fi
  done
}

status() {
  local n up=0
  for n in $(seq 1 $nodes); do
    if running "$n"; then
      up=$((up + 1))
      echo "Node $n on port $(sqlport "$n"): cluster size $(client "$n" -e "show status like 'wsrep_cluster_size'" | cut -f2)," \
        "$(client "$n" -e "show status like 'wsrep_local_state_comment'" | cut -f2)"
    else
      echo "Node $n is not running"
    fi
  done
  [ $up -eq $nodes ]
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  status) status ;;
  ports) echo "$(sqlport 1) $(sqlport 2) $(sqlport 3)" ;;
  *) echo "usage: $0 start|stop|status|ports" >&2; exit 2 ;;
esac
