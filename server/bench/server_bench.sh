#!/usr/bin/env bash
# zelt-server under load on this machine: wrk against 127.0.0.1 with 32 connections.
#   server_bench.sh ZELT_SERVER DATA_DIR
# Measures wizard page requests and searches (throughput, p99, errors), each beside nginx serving
# the same answer as a static file, resident memory over a soak (SOAK_SECONDS, default 600), and
# one run through two instances behind nginx.
# Every load run is bounded in time; everything started here is stopped here. The instances take
# free loopback ports, or ZELT_BENCH_PORT and the three after it when that is set.
set -euo pipefail
server_bin=$(realpath "$1")
data=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
duration=${BENCH_SECONDS:-30}
soak=${SOAK_SECONDS:-600}
connections=32
export ZELT_BENCH_DIR=$here

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Starts instance N on a free loopback port: its port in port_N, its process in pid_N. (Not in
# a command substitution: the process must join `pids` in this shell for the cleanup.)
start_server() {
  local log=$work/server$1.log
  local port=0
  [ -n "${ZELT_BENCH_PORT:-}" ] && port=$((ZELT_BENCH_PORT + $1 - 1))
  # One worker thread per processor (the default); ZELT_BENCH_THREADS sets another number.
  "$server_bin" --data "$data" --listen "127.0.0.1:$port" ${ZELT_BENCH_THREADS:+--threads "$ZELT_BENCH_THREADS"} \
    >"$log" 2>&1 &
  pids+=($!)
  eval "pid_$1=$!"
  for _ in $(seq 100); do
    if grep -q "listening on" "$log"; then
      eval "port_$1=$(sed -n 's|.*http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$log")"
      return
    fi
    sleep 0.1
  done
  echo "zelt-server did not start: $(cat "$log")" >&2
  exit 1
}

rss_mb() { awk '/VmRSS/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }
# CPU time of a process so far, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# The wizard product with the most switch records: the heaviest page to replay.
part=$(/usr/bin/python3 - "$data/ZELT2019-1.mdb" <<'PY'
import sqlite3, sys
db = sqlite3.connect("file:" + sys.argv[1] + "?mode=ro", uri=True)
print(db.execute("SELECT Item FROM ObPartsExtention GROUP BY Item "
                 "ORDER BY COUNT(*) DESC, Item LIMIT 1").fetchone()[0])
PY
)
export ZELT_BENCH_PART=$part

start_server 1
port=$port_1
pid=$pid_1
url=http://127.0.0.1:$port
curl -sf "$url/api/search?q=warm" >/dev/null  # the text search reads its rows once
echo "zelt-server on $url, catalogue $data, wizard part $part ($connections connections," \
  "$(nproc) processors)"

# The machine's load average (1, 5, 15 minutes) before a run: wall-clock figures depend on it.
load() { cut -d' ' -f1-3 /proc/loadavg; }

run() {  # name script url seconds [server pid, or "none" behind nginx]
  local line before
  echo "load before \"$1\": $(load)"
  if [ "${5:-}" = none ]; then
    line=$(wrk -t2 -c$connections -d"$4"s --latency -s "$here/$2" "$3" | grep '^RESULT' || true)
    echo "$1: ${line#RESULT }"
    return
  fi
  before=$(cpu_ticks "${5:-$pid}")
  line=$(wrk -t2 -c$connections -d"$4"s --latency -s "$here/$2" "$3" | grep '^RESULT' || true)
  # The server's own CPU per request: what the machine's other load does not change.
  local requests ticks
  requests=$(sed -n 's/.*requests=\([0-9]*\).*/\1/p' <<<"$line")
  ticks=$(( $(cpu_ticks "${5:-$pid}") - before ))
  echo "$1: ${line#RESULT } server_cpu_ms_per_request=$(awk -v t="$ticks" -v r="${requests:-0}" \
    -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.2f", r ? t * 1000 / hz / r : 0 }')"
}

# The HTTP floor: nginx serving the same answers (the wizard page, the search for "relay")
# as static files, each run right after the server's run of the same kind.
free_port() {
  /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}
static_url=
if command -v nginx >/dev/null; then
  mkdir -p "$work/static" "$work/nginx/logs"
  # nginx's workers run as an unprivileged user when it is started as root: they must read these.
  chmod a+x "$work"
  chmod a+rx "$work/static"
  curl -sf -X POST -H 'Content-Type: application/json' -d '{"answers":[{},{}]}' \
    "$url/api/wizard/$part" >"$work/static/wizard.json"
  curl -sf "$url/api/search?q=relay" >"$work/static/search.json"
  chmod a+r "$work/static/"*.json
  if [ -n "${ZELT_BENCH_PORT:-}" ]; then
    static_port=$((ZELT_BENCH_PORT + 3))
  else
    static_port=$(free_port)
  fi
  sed -e "s/@LISTEN@/$static_port/; s|@PREFIX@|$work/nginx|g; s|@ROOT@|$work/static|" \
    "$here/nginx-static.conf.in" >"$work/nginx/nginx-static.conf"
  nginx -p "$work/nginx" -c "$work/nginx/nginx-static.conf" -g 'daemon off;' &
  pids+=($!)
  for _ in $(seq 50); do
    curl -sf "http://127.0.0.1:$static_port/wizard.json" >/dev/null && break
    sleep 0.1
  done
  static_url=http://127.0.0.1:$static_port
fi
static_run() {  # name file
  [ -n "$static_url" ] || return 0
  echo "load before \"$1\": $(load)"
  local line
  line=$(ZELT_BENCH_FILE=$2 wrk -t2 -c$connections -d"$duration"s --latency \
    -s "$here/static.lua" "$static_url" | grep '^RESULT' || true)
  echo "$1 ($(stat -c %s "$work/static/$2") bytes): ${line#RESULT }"
}

echo "rss_mb_start=$(rss_mb "$pid")"
run "wizard page" wizard.lua "$url" "$duration"
static_run "the wizard page's answer as a static file, nginx" wizard.json
run "search (3-8 characters)" search.lua "$url" "$duration"
static_run "a search's answer as a static file, nginx" search.json
echo "rss_mb_after_runs=$(rss_mb "$pid")"

# Soak: wizard pages and searches together; resident memory every tenth of the soak.
if [ "$soak" -gt 0 ]; then
  step=$(( soak / 10 > 0 ? soak / 10 : 1 ))
  wrk -t1 -c16 -d"$soak"s -s "$here/wizard.lua" "$url" >"$work/soak-wizard.txt" &
  soak_wizard=$!
  wrk -t1 -c16 -d"$soak"s -s "$here/search.lua" "$url" >"$work/soak-search.txt" &
  soak_search=$!
  samples=()
  for _ in $(seq 10); do
    sleep "$step"
    samples+=("$(rss_mb "$pid")")
  done
  wait "$soak_wizard" "$soak_search" || true
  echo "soak ${soak}s rss_mb: ${samples[*]}"
  echo "soak wizard: $(grep '^RESULT' "$work/soak-wizard.txt" | sed 's/^RESULT //')"
  echo "soak search: $(grep '^RESULT' "$work/soak-search.txt" | sed 's/^RESULT //')"
fi

# Two instances behind nginx, as a site grows past one machine (here both on this one).
if command -v nginx >/dev/null; then
  start_server 2
  port2=$port_2
  if [ -n "${ZELT_BENCH_PORT:-}" ]; then
    nginx_port=$((ZELT_BENCH_PORT + 2))
  else
    nginx_port=$(free_port)
  fi
  mkdir -p "$work/nginx/logs"
  sed -e "s/@PORT1@/$port/; s/@PORT2@/$port2/; s/@LISTEN@/$nginx_port/; s|@PREFIX@|$work/nginx|g" \
    "$here/nginx.conf.in" >"$work/nginx/nginx.conf"
  nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -g 'daemon off;' &
  pids+=($!)
  for _ in $(seq 50); do curl -sf "http://127.0.0.1:$nginx_port/healthz" >/dev/null && break; sleep 0.1; done
  curl -sf "http://127.0.0.1:$nginx_port/api/search?q=warm" >/dev/null
  curl -sf "http://127.0.0.1:$port2/api/search?q=warm" >/dev/null
  run "wizard page, 2 instances behind nginx" wizard.lua "http://127.0.0.1:$nginx_port" "$duration" none
  run "search, 2 instances behind nginx" search.lua "http://127.0.0.1:$nginx_port" "$duration" none
  echo "rss_mb_instances=$(rss_mb "$pid") $(rss_mb "$pid_2")"
fi
