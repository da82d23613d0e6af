#!/usr/bin/env bash
# Benchmarks behind ./dev bench. Usage: bench/run.sh [download]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${VANTEL_BENCH_BUILD:-$ROOT/build/dev}"
RUNS="${VANTEL_BENCH_RUNS:-5}"

log() { printf '\033[1m[bench]\033[0m %s\n' "$*" >&2; }

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

bench_download() {
  cmake --build "$BUILD" --target download_bench >/dev/null
  local load
  load="$(cut -d' ' -f1 /proc/loadavg)"
  local tool="$BUILD/bench/download_bench"
  local port
  # Globals: the EXIT trap runs after this function's locals are gone.
  BENCH_WORK="$(mktemp -d /tmp/vantel-bench-XXXXXX)"
  local work="$BENCH_WORK"
  "$tool" serve >"$work/port" 2>/dev/null &
  BENCH_SERVER=$!
  trap 'kill "$BENCH_SERVER" 2>/dev/null || true; rm -rf "$BENCH_WORK"' EXIT
  for _ in $(seq 100); do [[ -s "$work/port" ]] && break; sleep 0.1; done
  port="$(head -n1 "$work/port")"
  local gib=$((1 << 30)) mib16=$((16 << 20))
  local url="http://127.0.0.1:$port/package-$gib.dmg"

  local ours=() theirs=()
  for run in $(seq "$RUNS"); do
    log "1 GiB, run $run of $RUNS: download_package"
    # Both sides are timed from outside, process start included.
    local start end
    start="$(date +%s.%N)"
    TMPDIR="$work" "$tool" fetch "$url" >/dev/null 2>&1
    end="$(date +%s.%N)"
    ours+=("$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }')")
    rm -f "$work/package-$gib.dmg"
    log "1 GiB, run $run of $RUNS: curl -o"
    start="$(date +%s.%N)"
    curl -s -o "$work/curl.dmg" "$url"
    end="$(date +%s.%N)"
    theirs+=("$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }')")
    rm -f "$work/curl.dmg"
  done
  local ours_median theirs_median
  ours_median="$(printf '%s\n' "${ours[@]}" | median)"
  theirs_median="$(printf '%s\n' "${theirs[@]}" | median)"
  # Throughput ratio: ours / curl = curl's time / our time.
  local ratio
  ratio="$(awk -v o="$ours_median" -v t="$theirs_median" 'BEGIN { printf "%.3f", t / o }')"

  log "peak memory for 16 MiB and 1 GiB"
  local rss16 rss1g
  rss16="$(TMPDIR="$work" "$tool" fetch "http://127.0.0.1:$port/package-$mib16.dmg" 2>&1 >/dev/null | sed -E 's/.*peak_rss_kib=([0-9]+).*/\1/')"
  rm -f "$work/package-$mib16.dmg"
  rss1g="$(TMPDIR="$work" "$tool" fetch "$url" 2>&1 >/dev/null | sed -E 's/.*peak_rss_kib=([0-9]+).*/\1/')"
  rm -f "$work/package-$gib.dmg"

  local mibps_ours mibps_curl
  mibps_ours="$(awk -v s="$ours_median" 'BEGIN { printf "%.0f", 1024 / s }')"
  mibps_curl="$(awk -v s="$theirs_median" 'BEGIN { printf "%.0f", 1024 / s }')"
  local report
  report="$(cat <<REPORT
# Benchmark results

## download

1 GiB package from a loopback server (cpp-httplib), saved to a disk-backed
temporary directory; $RUNS runs each, alternating, medians. Our side is
\`download_package\` in a headless program (per-chunk log lines to /dev/null,
events to a counting window); the reference is \`curl -s -o\` (curl $(curl --version | head -n1 | cut -d' ' -f2)).

| | median seconds | MiB/s |
|---|---|---|
| download_package | $ours_median | $mibps_ours |
| curl -o | $theirs_median | $mibps_curl |

Throughput ratio (ours / curl): **$ratio** (aim: at least 0.95).

Runs (seconds): ours ${ours[*]}; curl ${theirs[*]}.

Peak resident memory of the headless download: 16 MiB package $rss16 KiB,
1 GiB package $rss1g KiB (aim: no growth with the package's size).

Machine: $(nproc) cores, $(uname -sr), load average $load at the start; run on $(date -u +%Y-%m-%d).
On a shared, loaded machine single runs vary by a third; compare medians only.
REPORT
)"
  printf '%s\n' "$report" >"$ROOT/bench/RESULTS.md"
  printf '%s\n' "$report"
}

case "${1:-download}" in
  download) bench_download ;;
  *) echo "usage: bench/run.sh [download]" >&2; exit 2 ;;
esac
