#!/usr/bin/env bash
# Benchmarks behind ./dev bench: what users feel, each beside a reference tool,
# every figure a median of several runs and every ratio from the same run.
#
#   bench/run.sh [all|download|resume|lossy|cpu|startup|size|tracking]
#
# `all` (the default) runs every section, prints one table (figure, ours,
# reference, ratio, aim) and writes it with the details to bench/RESULTS.md.
# A single section prints its rows and leaves RESULTS.md alone.
# Settings: VANTEL_BENCH_RUNS (default 5) runs per side for timed figures;
# VANTEL_BENCH_LOSSY_RUNS (default 3) for the lossy line's, which take long;
# VANTEL_BENCH_BUILD (default build/bench, an optimised build against the
# local stand-in's loopback endpoints).
# Benchmarks never assert; tests never time.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${VANTEL_BENCH_BUILD:-$ROOT/build/bench}"
RUNS="${VANTEL_BENCH_RUNS:-5}"
TOOLS="$BUILD/bench"
GIB=$((1 << 30))

log() { printf '\033[1m[bench]\033[0m %s\n' "$*" >&2; }
die() { log "$*"; exit 1; }

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# ratio A B [decimals]: A / B
ratio() { awk -v a="$1" -v b="$2" -v d="${3:-2}" 'BEGIN { if (b == 0) print "-"; else printf "%.*f\n", d, a / b }'; }
# fmt VALUE [DECIMALS] [DIVISOR]
fmt() { awk -v v="$1" -v d="${2:-1}" -v q="${3:-1}" 'BEGIN { printf "%.*f\n", d, v / q }'; }
# One row of the table: figure, ours, reference, ratio, aim.
row() { printf '%s\t%s\t%s\t%s\t%s\n' "$@" >>"$WORK/rows.tsv"; }
# Markdown details of a section.
detail() { printf '%s\n' "$@" >>"$WORK/details.md"; }

build() {
  if [[ ! -f $BUILD/CMakeCache.txt ]]; then
    log "configuring $BUILD (Release, loopback endpoints)"
    cmake --preset dev -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DVANTEL_DEV_CA_FILE="$BUILD/bench-ca/ca.pem" >/dev/null
  elif [[ $(cache_value VANTEL_DEV_CA_FILE) != "$BUILD/bench-ca/ca.pem" ]]; then
    # The https rows need the installer to trust the bench's own CA, and only it.
    cmake -B "$BUILD" -DVANTEL_DEV_CA_FILE="$BUILD/bench-ca/ca.pem" >/dev/null
  fi
  log "building the measured programs"
  cmake --build "$BUILD" --target "$@" >/dev/null
}

cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$BUILD/CMakeCache.txt"; }

# The loopback package host and collector (download_bench serve); sets PORT.
start_server() {
  [[ -n ${PORT-} ]] && return
  "$TOOLS/download_bench" serve >"$WORK/port" 2>/dev/null &
  SERVER_PID=$!
  for _ in $(seq 100); do [[ -s $WORK/port ]] && break; sleep 0.1; done
  PORT="$(head -n1 "$WORK/port")"
  [[ -n $PORT ]] || die "the benchmark server did not start"
}

# A TCP port free on 127.0.0.1 of this network namespace at the moment of asking.
free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# A package file of BYTES random bytes, made once per build tree.
package_file() {
  local bytes=$1 file="$BUILD/bench-files/package-$1.dmg"
  if [[ ! -f $file || $(stat -c %s "$file") != "$bytes" ]]; then
    mkdir -p "$BUILD/bench-files"
    log "making a $((bytes >> 20)) MiB package file"
    head -c "$bytes" /dev/urandom >"$file.part" && mv "$file.part" "$file"
  fi
  printf '%s\n' "$file"
}

# A fresh test CA and a server certificate for 127.0.0.1 (and ADDRESS) in DIR;
# only the clients of this run are told to trust it.
make_test_ca() {
  local dir=$1 address=${2:-127.0.0.1}
  rm -rf "$dir"
  mkdir -p "$dir"
  (
    cd "$dir"
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj "/CN=Vantel bench CA" \
      -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign -keyout ca.key -out ca.pem
    openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj "/CN=$address" -keyout server.key -out server.csr
    printf 'subjectAltName=IP:127.0.0.1,IP:%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' "$address" >server.ext
    openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile server.ext -out server.pem
  ) >/dev/null 2>"$WORK/openssl.err" || { cat "$WORK/openssl.err" >&2; die "the test CA could not be made"; }
}

# Debian's nginx with its own configuration, pid file and logs in DIR, serving
# ROOT over plain HTTP/1.1 on PLAIN_PORT and HTTP/2 + TLS 1.3 on TLS_PORT of
# ADDRESS (no TLS_PORT: plain only); sets NGINX_PID. The access log has one
# line per request: uri status bytes seconds protocol. NGINX_IN (an array)
# prefixes nginx and the check that it answers, to run them in a namespace.
start_nginx() {
  local dir=$1 root=$2 address=$3 plain_port=$4 tls_port=${5-} ca=${6-}
  mkdir -p "$dir/temp"
  {
    echo "daemon off; master_process on; worker_processes 1;"
    # As root the workers would run as nobody, who may not read the build tree.
    [[ $(id -u) != 0 ]] || echo "user root;"
    echo "pid $dir/nginx.pid; error_log $dir/error.log warn;"
    echo "events { worker_connections 64; }"
    echo "http {"
    echo "  log_format timing '\$request_uri \$status \$body_bytes_sent \$request_time \$server_protocol';"
    echo "  access_log $dir/access.log timing;"
    local kind
    for kind in client_body proxy fastcgi uwsgi scgi; do echo "  ${kind}_temp_path $dir/temp/$kind;"; done
    echo "  default_type application/octet-stream; sendfile on; tcp_nopush on; keepalive_requests 100000;"
    echo "  server { listen $address:$plain_port; root $root; }"
    if [[ -n $tls_port ]]; then
      echo "  server { listen $address:$tls_port ssl http2; root $root; ssl_protocols TLSv1.3;"
      echo "           ssl_certificate $ca/server.pem; ssl_certificate_key $ca/server.key; }"
    fi
    echo "}"
  } >"$dir/nginx.conf"
  "${NGINX_IN[@]}" nginx -p "$dir" -c "$dir/nginx.conf" -e "$dir/error.log" >"$dir/nginx.out" 2>&1 &
  NGINX_PID=$!
  local _
  for _ in $(seq 100); do
    "${NGINX_IN[@]}" curl -s -o /dev/null "http://$address:$plain_port/" && return 0
    kill -0 "$NGINX_PID" 2>/dev/null || break
    sleep 0.1
  done
  cat "$dir/error.log" "$dir/nginx.out" >&2 2>/dev/null || true
  die "nginx did not start"
}

# nginx's own time for the last request of URI_PATH, in seconds: from reading
# the request to handing the last byte to the socket, the same for either client.
nginx_seconds() {
  local log=$1 path=$2 _
  for _ in $(seq 50); do
    awk -v p="$path" '$1 == p && $2 ~ /^20/ { t = $4 } END { if (t != "") print t }' "$log" | grep . && return 0
    sleep 0.1
  done
  die "no nginx log line for $path"
}

# Runs a command with its output discarded; prints "<wall seconds> <peak RSS KiB>".
timed() {
  local start end
  start="$(date +%s.%N)"
  /usr/bin/time -f %M -o "$WORK/rss" "$@" >/dev/null 2>"$WORK/timed.err" || {
    cat "$WORK/timed.err" >&2
    die "failed: $*"
  }
  end="$(date +%s.%N)"
  awk -v s="$start" -v e="$end" -v m="$(tail -n1 "$WORK/rss")" 'BEGIN { printf "%.3f %d\n", e - s, m }'
}

bench_download() {
  detail "## Download" "" \
    "The shipped program first: \`vantel_installer\` as \`./dev run\` starts it (its window under Xvfb," \
    "the page and its progress events, its log to a file, the fake macOS tools first on PATH, in" \
    "private mount and network namespaces), its version request answered by the vendor stand-in" \
    "with an address on Debian's nginx, which the bench starts with its own configuration on free" \
    "loopback ports. The reference is \`curl -sS -o\` of the same address. The figure is nginx's" \
    "\`\$request_time\` of the 1 GiB request (request read to last byte handed to the socket)," \
    "the same clock for both clients and free of either's start-up. HTTP/2 is over TLS 1.3 with a" \
    "CA made for the run, which only the two clients trust (curl through \`--cacert\`, the" \
    "installer through the development-only \`VANTEL_DEV_CA_FILE\` the bench build is configured" \
    "with). $RUNS runs per side and protocol, alternating which goes first. The machine is shared:" \
    "others build while it runs." ""
  bench_shipped_download
  build download_bench
  start_server
  local dl="$WORK/dl" url="http://127.0.0.1:$PORT/package-$GIB.dmg" small="http://127.0.0.1:$PORT/package-$((16 << 20)).dmg"
  mkdir -p "$dl"
  local ours=() theirs=() rss_ours=() rss_curl=() rss_small=() run side out
  for run in $(seq "$RUNS"); do
    # Alternating which side goes first, so neither always meets a warmer cache.
    for side in $( ((run % 2)) && echo "ours curl" || echo "curl ours"); do
      log "download 1 GiB, run $run of $RUNS: $side"
      if [[ $side == ours ]]; then
        out="$(timed env TMPDIR="$dl" "$TOOLS/download_bench" fetch "$url")"
        ours+=("${out% *}") rss_ours+=("${out#* }")
      else
        out="$(timed curl -s -o "$dl/curl.dmg" "$url")"
        theirs+=("${out% *}") rss_curl+=("${out#* }")
      fi
      rm -f "$dl"/*
    done
    out="$(timed env TMPDIR="$dl" "$TOOLS/download_bench" fetch "$small")"
    rss_small+=("${out#* }")
    rm -f "$dl"/*
  done
  local ours_s curl_s
  ours_s="$(printf '%s\n' "${ours[@]}" | median)"
  curl_s="$(printf '%s\n' "${theirs[@]}" | median)"
  local mibps_ours mibps_curl
  mibps_ours="$(awk -v s="$ours_s" 'BEGIN { printf "%.0f", 1024 / s }')"
  mibps_curl="$(awk -v s="$curl_s" 'BEGIN { printf "%.0f", 1024 / s }')"
  row "download 1 GiB, headless download_package, MiB/s" "$mibps_ours" "$mibps_curl (curl -o)" "$(ratio "$curl_s" "$ours_s")" "≥ 0.95 (ideally ≥ 1.0)"

  local big small_kib curl_kib
  big="$(printf '%s\n' "${rss_ours[@]}" | median)"
  small_kib="$(printf '%s\n' "${rss_small[@]}" | median)"
  curl_kib="$(printf '%s\n' "${rss_curl[@]}" | median)"
  row "peak RSS, 1 GiB package, MiB" "$(fmt "$big" 1 1024) ($(awk -v b="$big" -v s="$small_kib" 'BEGIN { printf "%+d KiB", b - s }'))" \
    "$(fmt "$small_kib" 1 1024) (16 MiB package)" "$(ratio "$big" "$small_kib")" "difference ≤ 1 MiB"
  row "peak RSS, 1 GiB download, MiB" "$(fmt "$big" 1 1024)" "$(fmt "$curl_kib" 1 1024) (curl -o)" "$(ratio "$big" "$curl_kib")" "-"

  detail "" "The headless figure: a 1 GiB package from a loopback server (cpp-httplib, \`download_bench serve\`), saved to a" \
    "disk-backed temporary directory. Our side is \`download_package\` in a headless program" \
    "(\`download_bench fetch\`: per-chunk log lines to /dev/null, events to a counting window);" \
    "the reference is \`curl -s -o\`. Both are timed from outside, process start included, and" \
    "run under \`/usr/bin/time\` for the peak resident set; $RUNS runs each, alternating." \
    "" \
    "- seconds, ours: ${ours[*]}" \
    "- seconds, curl: ${theirs[*]}" \
    "- peak RSS KiB, ours 1 GiB: ${rss_ours[*]}; ours 16 MiB: ${rss_small[*]}; curl 1 GiB: ${rss_curl[*]}" ""
}

# Starts Xvfb and waits for its display number; sets the caller's xvfb_pid and
# display_number (bash locals are visible to callees).
start_xvfb() {
  Xvfb -displayfd 9 -nolisten tcp -screen 0 1280x800x24 9>"$WORK/display" 2>"$WORK/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 300); do
    display_number="$(head -n1 "$WORK/display")"
    [[ -n $display_number ]] && break
    sleep 0.1
  done
  [[ -n $display_number ]] || die "Xvfb did not start (see $WORK/xvfb.log)"
}

# Runs inside sandbox.sh's private mount and network namespaces (loopback only,
# a private /Applications): nginx, the vendor stand-in pointing at it, Xvfb, and
# the shipped installer against curl, alternating. Writes "<protocol> <side>
# <nginx seconds> <wall seconds>" lines to OUT.
download_in_namespace() {
  local out=$1 runs=$2 api_port=$3
  local xvfb_pid display_number=""
  start_xvfb
  local ca="$BUILD/bench-ca" files="$BUILD/bench-files" ng="$WORK/nginx" plain tls
  plain="$(free_port)"
  tls="$(free_port)"
  while [[ $tls == "$plain" ]]; do tls="$(free_port)"; done
  start_nginx "$ng" "$files" 127.0.0.1 "$plain" "$tls" "$ca"
  local dl="$WORK/dl" home="$WORK/home" path="/package-$GIB.dmg"
  mkdir -p "$dl"
  local proto url standin_pid run side start end seconds pid log="$WORK/installer.log"
  for proto in http1 http2; do
    if [[ $proto == http1 ]]; then url="http://127.0.0.1:$plain$path"; else url="https://127.0.0.1:$tls$path"; fi
    VANTEL_API_SECRET="$VANTEL_BENCH_API_SECRET" "$BUILD/tools/vendor-standin/vendor_standin" --port "$api_port" \
      --measurement-id "$(cache_value VANTEL_MEASUREMENT_ID)" --version-body "{\"success\":true,\"data\":\"$url\"}" \
      >"$WORK/standin-$proto.out" 2>&1 &
    standin_pid=$!
    for _ in $(seq 200); do grep -q '^vendor-standin listening on ' "$WORK/standin-$proto.out" && break; sleep 0.05; done
    grep -q '^vendor-standin listening on ' "$WORK/standin-$proto.out" || die "the stand-in did not start"
    for run in $(seq "$runs"); do
      for side in $( ((run % 2)) && echo "ours curl" || echo "curl ours"); do
        log "download 1 GiB from nginx over $proto, run $run of $runs: $side"
        : >"$ng/access.log"
        start="$(date +%s.%N)"
        if [[ $side == curl ]]; then
          curl -sS -o "$dl/curl.dmg" --cacert "$ca/ca.pem" "$url" || die "curl failed on $url"
        else
          rm -rf "$home"
          mkdir -p "$home"/{config,cache,data,tmp,home,runtime}
          chmod 700 "$home/runtime"
          env DISPLAY=":$display_number" GDK_BACKEND=x11 NO_AT_BRIDGE=1 \
            XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" XDG_DATA_HOME="$home/data" \
            XDG_RUNTIME_DIR="$home/runtime" HOME="$home/home" TMPDIR="$dl" \
            PATH="$ROOT/native/tests/fake-macos-tools/bin:$PATH" "$BUILD/vantel_installer" >"$log" 2>&1 &
          pid=$!
          # Waiting on nginx's short log, not the installer's long one, keeps
          # the watching off the measured machine's back.
          for _ in $(seq 6000); do
            awk -v p="$path" -v n="$GIB" '$1 == p && $3 == n { f = 1 } END { exit !f }' "$ng/access.log" && break
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
          done
          for _ in $(seq 100); do grep -q -e '^下载完成: ' -e '失败类型: ' "$log" && break; sleep 0.1; done
          kill -TERM "$pid" 2>/dev/null || true
          for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
          kill -KILL "$pid" 2>/dev/null || true
          wait "$pid" 2>/dev/null || true
          grep -q '^下载完成: ' "$log" || { tail -n 20 "$log" >&2; die "the installer did not finish the download"; }
          grep -c '^已下载: ' "$log" >"$WORK/chunks-$proto" || true
        fi
        end="$(date +%s.%N)"
        seconds="$(nginx_seconds "$ng/access.log" "$path")"
        echo "$proto $side $seconds $(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }')" \
          "$(awk -v p="$path" '$1 == p { v = $5 } END { print v }' "$ng/access.log")" >>"$out"
        rm -rf "${dl:?}"/*
      done
    done
    kill "$standin_pid" 2>/dev/null || true
    wait "$standin_pid" 2>/dev/null || true
  done
  kill "$NGINX_PID" "$xvfb_pid" 2>/dev/null || true
  wait "$NGINX_PID" 2>/dev/null || true
}

# The shipped installer (window under Xvfb, page events, its log to a file, the
# fake macOS tools) against curl, both from Debian's nginx, over HTTP/1.1 and
# over HTTP/2 + TLS 1.3 with a CA made for this run.
bench_shipped_download() {
  build vantel_installer vendor_standin
  local api_base
  api_base="$(cache_value VANTEL_API_BASE)"
  [[ $api_base =~ ^http://127\.0\.0\.1:([0-9]+)$ ]] || die "$BUILD is not built against a loopback stand-in"
  if [[ $(id -u) != 0 ]] && ! unshare --user --map-root-user --mount --net true 2>/dev/null; then
    log "shipped download: skipped (needs root or user namespaces)"
    row "download 1 GiB, shipped installer" "skipped" "-" "-" "needs root"
    return
  fi
  package_file "$GIB" >/dev/null
  make_test_ca "$BUILD/bench-ca"
  local out="$WORK/shipped.txt"
  : >"$out"
  VANTEL_BENCH_API_SECRET="$(cache_value VANTEL_API_SECRET)" VANTEL_BENCH_WORK="$WORK" VANTEL_BENCH_BUILD="$BUILD" \
    "$ROOT/tools/vendor-standin/sandbox.sh" --dir "$WORK/sandbox" -- \
    "$ROOT/bench/run.sh" download-namespace "$out" "$RUNS" "${BASH_REMATCH[1]}"
  local proto label ours_s curl_s
  for proto in http1 http2; do
    label="HTTP/1.1"
    [[ $proto == http1 ]] || label="HTTP/2 + TLS 1.3"
    ours_s="$(awk -v p="$proto" '$1 == p && $2 == "ours" { print $3 }' "$out" | median)"
    curl_s="$(awk -v p="$proto" '$1 == p && $2 == "curl" { print $3 }' "$out" | median)"
    row "download 1 GiB from nginx, $label, shipped installer, MiB/s" "$(awk -v s="$ours_s" 'BEGIN { printf "%.0f", 1024 / s }')" \
      "$(awk -v s="$curl_s" 'BEGIN { printf "%.0f", 1024 / s }') (curl -o)" "$(ratio "$curl_s" "$ours_s")" "≥ 1.0"
    detail "- $label, nginx seconds, ours: $(awk -v p="$proto" '$1 == p && $2 == "ours" { printf "%s ", $3 }' "$out")" \
      "- $label, nginx seconds, curl: $(awk -v p="$proto" '$1 == p && $2 == "curl" { printf "%s ", $3 }' "$out")" \
      "- $label, protocol as nginx saw it: $(awk -v p="$proto" '$1 == p { print $5 }' "$out" | sort -u | paste -sd' ');" \
      "chunk lines in the installer's log: $(cat "$WORK/chunks-$proto" 2>/dev/null || echo '?')"
  done
  detail ""
}

# Bytes received twice when a 256 MiB transfer breaks at 90 %: ours resumes
# with Range and If-Range on the server's strong ETag; the reference is a
# restart from byte 0 (all it had, fetched again). A second server without any
# validator shows the restart the resume rule then demands. Counted from the
# per-chunk log lines of download_bench fetch.
resume_once() { # <route> <label>; sets RECEIVED BEFORE
  local dl="$WORK/dl" size=$((256 << 20)) log="$WORK/resume-$1.log"
  mkdir -p "$dl"
  log "resume after a break at 90 % of 256 MiB: $2"
  TMPDIR="$dl" "$TOOLS/download_bench" fetch "http://127.0.0.1:$PORT/$1/run-$$-$1/package-$size.dmg" \
    >"$log" 2>"$WORK/resume.err" || { cat "$WORK/resume.err" >&2; die "the resumed download failed"; }
  rm -f "$dl"/*
  local counts retries
  # received, received before the first retry line, retry lines
  counts="$(awk -F'当前块大小: ' '
    /^下载重试: / { if (!retried) before = sum; retried++ }
    /^已下载: / { split($2, a, " "); sum += a[1] }
    END { printf "%d %d %d\n", sum, retried ? before : sum, retried }' "$log")"
  read -r RECEIVED BEFORE retries <<<"$counts"
  ((retries == 1)) || die "expected one retry after the break, saw $retries"
}

bench_resume() {
  build download_bench
  start_server
  local size=$((256 << 20)) twice
  resume_once break-90 "strong ETag"
  twice=$((RECEIVED - size))
  row "resume after a break at 90 % of 256 MiB (strong ETag), KiB fetched twice" "$(fmt "$twice" 0 1024)" \
    "$(fmt "$BEFORE" 0 1024) (restart from byte 0)" "$(ratio "$twice" "$BEFORE" 4)" "≤ 100 (one receive buffer)"
  local strong_received=$RECEIVED strong_before=$BEFORE
  resume_once break-90-bare "no validator"
  twice=$((RECEIVED - size))
  row "restart after a break at 90 % of 256 MiB (no validator: the rule restarts), KiB fetched twice" "$(fmt "$twice" 0 1024)" \
    "$(fmt "$BEFORE" 0 1024) (restart from byte 0)" "$(ratio "$twice" "$BEFORE" 4)" "= 1 (a restart, by rule)"
  detail "## Resume" "" \
    "A 256 MiB package whose first transfer the loopback server breaks at 90 %. Our side is" \
    "\`download_package\` (\`download_bench fetch\`), which retries after a 1 s pause. With the" \
    "server's strong ETag it asks for the rest with \`Range\` and \`If-Range\`; without any" \
    "validator (second row) nothing shows the rest belongs to the same file, so it starts again" \
    "from byte 0, as its rule demands. Bytes fetched twice = body bytes received over both" \
    "attempts minus the package size, from the per-chunk log lines. The reference is a restart" \
    "from byte 0, which fetches again everything the first attempt had received." \
    "" "- strong ETag: bytes received $strong_received; before the break $strong_before; package $size" \
    "- no validator: bytes received $RECEIVED; before the break $BEFORE; package $size" ""
}

# A far, lossy line between two private network namespaces, as the vendor's
# users abroad meet it: server namespace S and client namespace C, each joined
# by a veth pair to a bridge in a third namespace W, whose two bridges are
# joined through vde_switch (a hub on tap A) and wirefilter (to tap B), which
# adds the delay, the loss and the bandwidth limit in both directions. Needs
# root. Only the namespaces' own addresses are used; all is removed at the end.
LOSSY_NS=()
LOSSY_GROUPS=()
lossy_up() { # <delay ms each way> <loss % each way> <bytes/s>; the server's address on vb<pid>s0
  local tag="vb$$" dir="$WORK/wire"
  local s="${tag}s" c="${tag}c" w="${tag}w"
  mkdir -p "$dir"
  LOSSY_NS=("$s" "$c" "$w")
  local ns
  for ns in "${LOSSY_NS[@]}"; do
    ip netns add "$ns"
    ip -n "$ns" link set lo up
  done
  ip link add "${tag}s0" netns "$s" type veth peer name s1 netns "$w"
  ip link add "${tag}c0" netns "$c" type veth peer name c1 netns "$w"
  ip -n "$w" link add brs type bridge
  ip -n "$w" link add brc type bridge
  ip -n "$w" tuntap add dev tapa mode tap
  ip -n "$w" tuntap add dev tapb mode tap
  local dev bridge
  for dev in s1:brs tapa:brs c1:brc tapb:brc; do
    bridge=${dev#*:} dev=${dev%:*}
    ip -n "$w" link set "$dev" master "$bridge"
    ip -n "$w" link set "$dev" up
  done
  ip -n "$w" link set brs up
  ip -n "$w" link set brc up
  ip -n "$s" addr add "$LOSSY_SERVER/24" dev "${tag}s0"
  ip -n "$c" addr add "$LOSSY_CLIENT/24" dev "${tag}c0"
  ip -n "$s" link set "${tag}s0" up
  ip -n "$c" link set "${tag}c0" up
  ip netns exec "$w" vde_switch --daemon --hub --tap tapa --sock "$dir/switch" --pidfile "$dir/switch.pid" \
    </dev/null >"$dir/switch.log" 2>&1
  for _ in $(seq 100); do [[ -s $dir/switch.pid && -e $dir/switch/ctl ]] && break; sleep 0.05; done
  LOSSY_GROUPS+=("$(cat "$dir/switch.pid")")
  # wirefilter reads commands from its standard input and ends at its end;
  # its own process group, so that the bench can end it and the sleep together.
  ip netns exec "$w" setsid -f sh -c "echo \$\$ >'$dir/wire.pid'; sleep infinity | exec wirefilter -v '$dir/switch:tap://tapb' -d $1 -l $2 -b $3" \
    </dev/null >"$dir/wire.log" 2>&1
  for _ in $(seq 100); do [[ -s $dir/wire.pid ]] && break; sleep 0.05; done
  LOSSY_GROUPS+=("-$(cat "$dir/wire.pid")")
}

lossy_down() {
  local id ns
  for id in "${LOSSY_GROUPS[@]}"; do kill -- "$id" 2>/dev/null || true; done
  for ns in "${LOSSY_NS[@]}"; do ip netns del "$ns" 2>/dev/null || true; done
  LOSSY_NS=() LOSSY_GROUPS=()
}

# The idle round trip over the line to URL, ms: the median TCP handshake of 10.
lossy_rtt() {
  local _
  for _ in $(seq 10); do
    ip netns exec "${LOSSY_NS[1]}" curl -s -o /dev/null -r 0-0 -w '%{time_connect}\n' "$1" || true
  done | awk '$1 > 0 { print $1 * 1000 }' | median
}

# The share of the line's rate a transfer of LIMIT seconds at that rate reached in SECONDS.
line_share() { awk -v l="$1" -v s="$2" 'BEGIN { printf "%.0f %%", 100 * l / s }'; }

# N ranges of the package at once, each over its own connection (curl's ranged
# requests into one file each): what several streams would give on the line.
ranges_at_once() { # <streams> <bytes> <url> <directory>
  local n=$1 size=$2 url=$3 dir=$4 i pids=()
  for ((i = 0; i < n; i++)); do
    curl -sS -o "$dir/range-$i" -r "$((size * i / n))-$((size * (i + 1) / n - 1))" "$url" &
    pids+=($!)
  done
  local status=0 pid
  for pid in "${pids[@]}"; do wait "$pid" || status=1; done
  return $status
}

bench_lossy() {
  build download_bench
  if [[ $(id -u) != 0 ]]; then
    log "lossy: skipped (needs root for the network namespaces)"
    row "lossy line figures" "skipped" "-" "-" "needs root"
    return
  fi
  LOSSY_SERVER=10.236.0.1 LOSSY_CLIENT=10.236.0.2
  local runs="${VANTEL_BENCH_LOSSY_RUNS:-3}" rate=12500000 streams=4
  local ng="$WORK/lossy-nginx" dl="$WORK/dl" port
  mkdir -p "$dl"
  trap 'lossy_down; [[ -z $SERVER_PID ]] || kill "$SERVER_PID" 2>/dev/null || true; rm -rf "$WORK"' EXIT
  detail "## Lossy line" "" \
    "A package from Debian's nginx over an emulated far line: two private network namespaces" \
    "joined through \`vde_switch\` and \`wirefilter\` (delay each way, loss each way, 100 Mbit/s in" \
    "each direction). Ours is \`download_package\` (\`download_bench fetch\`), one stream; the" \
    "reference is \`curl -sS -o\`; the limit is the line's own rate. A third figure is $streams ranges" \
    "fetched at once over $streams connections (curl), what parallel ranges could reach. The server's" \
    "congestion control decides the outcome, so it is set on the server's route and named in each" \
    "row: BBR (this machine's default) and, with a 16 MiB package and one run since it is slow," \
    "CUBIC (Linux's default elsewhere). Whole processes are timed; $runs runs per side, alternating." ""
  local config delay loss name cc size count
  local configs=("50 1 100 bbr $((64 << 20)) $runs" "100 2 200 bbr $((64 << 20)) $runs")
  [[ ${VANTEL_BENCH_LOSSY_CUBIC:-1} == 0 ]] || configs+=("50 1 100 cubic $((16 << 20)) 1")
  for config in "${configs[@]}"; do
    read -r delay loss name cc size count <<<"$config"
    log "lossy line: $name ms round trip, $loss % loss, 100 Mbit/s, the server on $cc"
    local file
    file="$(package_file "$size")"
    lossy_up "$delay" "$loss" "$rate"
    ip -n "${LOSSY_NS[0]}" route replace 10.236.0.0/24 dev "vb$$s0" congctl "$cc"
    port="$(ip netns exec "${LOSSY_NS[0]}" python3 -c 'import socket; s = socket.socket(); s.bind(("'"$LOSSY_SERVER"'", 0)); print(s.getsockname()[1])')"
    NGINX_IN=(ip netns exec "${LOSSY_NS[0]}")
    start_nginx "$ng" "${file%/*}" "$LOSSY_SERVER" "$port"
    NGINX_IN=()
    local url="http://$LOSSY_SERVER:$port/${file##*/}" ours=() theirs=() several=() run side out rtt
    # Bounded: the line is there once a request goes through it.
    for _ in $(seq 20); do ip netns exec "${LOSSY_NS[1]}" curl -s -m 5 -o /dev/null -r 0-0 "$url" && break; done
    rtt="$(lossy_rtt "$url")"
    for run in $(seq "$count"); do
      for side in $( ((run % 2)) && echo "ours curl ranges" || echo "curl ours ranges"); do
        log "lossy $name ms / $loss % ($cc): $((size >> 20)) MiB, run $run of $count: $side"
        case $side in
          ours)
            out="$(timed ip netns exec "${LOSSY_NS[1]}" env TMPDIR="$dl" "$TOOLS/download_bench" fetch "$url")"
            ours+=("${out% *}") ;;
          curl)
            out="$(timed ip netns exec "${LOSSY_NS[1]}" curl -sS -o "$dl/curl.dmg" "$url")"
            theirs+=("${out% *}") ;;
          ranges)
            out="$(timed ip netns exec "${LOSSY_NS[1]}" bash -c "$(declare -f ranges_at_once); ranges_at_once $streams $size '$url' '$dl'")"
            several+=("${out% *}") ;;
        esac
        rm -rf "${dl:?}"/*
      done
    done
    kill "$NGINX_PID" 2>/dev/null || true
    wait "$NGINX_PID" 2>/dev/null || true
    lossy_down
    local o t p limit
    o="$(printf '%s\n' "${ours[@]}" | median)"
    t="$(printf '%s\n' "${theirs[@]}" | median)"
    p="$(printf '%s\n' "${several[@]}" | median)"
    limit="$(awk -v b="$size" -v r="$rate" 'BEGIN { printf "%.2f", b / r }')"
    row "lossy $name ms / $loss % / 100 Mbit/s, server $cc, $((size >> 20)) MiB, s (share of the line)" \
      "$(fmt "$o" 1) ($(line_share "$limit" "$o"))" \
      "$(fmt "$t" 1) (curl -o, $(line_share "$limit" "$t")); $streams ranges: $(fmt "$p" 1) ($(line_share "$limit" "$p")); line: $(fmt "$limit" 1)" \
      "$(ratio "$o" "$t")" "$([[ $name == 100 ]] && echo "≤ 0.5, ≥ 70 % of the line" || echo "-")"
    detail "- $name ms / $loss %, server $cc, $((size >> 20)) MiB (idle round trip measured: $rtt ms): seconds, ours: ${ours[*]};" \
      "  curl: ${theirs[*]}; $streams ranges at once: ${several[*]}; the line's own rate: $limit s"
  done
  trap '[[ -z $SERVER_PID ]] || kill "$SERVER_PID" 2>/dev/null || true; rm -rf "$WORK"' EXIT
  detail ""
}

# Instructions one command executes in user space, counted by callgrind.
instructions() {
  local out="$WORK/callgrind.out"
  valgrind --tool=callgrind --callgrind-out-file="$out" "$@" >/dev/null 2>"$WORK/callgrind.err" || {
    cat "$WORK/callgrind.err" >&2
    die "failed under callgrind: $*"
  }
  sed -n 's/^summary: //p' "$out"
}

bench_cpu() {
  build download_bench
  start_server
  local dl="$WORK/dl" small=4 large=68 runs=3
  mkdir -p "$dl"
  local ours=() theirs=() run size a b
  for run in $(seq "$runs"); do
    log "instructions per MiB, run $run of $runs"
    local -A count=()
    for size in $small $large; do
      local url="http://127.0.0.1:$PORT/package-$((size << 20)).dmg"
      count[ours$size]="$(TMPDIR="$dl" instructions "$TOOLS/download_bench" fetch "$url")"
      count[curl$size]="$(instructions curl -s -o "$dl/curl.dmg" "$url")"
      rm -f "$dl"/*
    done
    # The difference between two sizes leaves out start-up and connection set-up.
    a="$(awk -v l="${count[ours$large]}" -v s="${count[ours$small]}" -v m=$((large - small)) 'BEGIN { printf "%.0f", (l - s) / m }')"
    b="$(awk -v l="${count[curl$large]}" -v s="${count[curl$small]}" -v m=$((large - small)) 'BEGIN { printf "%.0f", (l - s) / m }')"
    ours+=("$a") theirs+=("$b")
  done
  local o t
  o="$(printf '%s\n' "${ours[@]}" | median)"
  t="$(printf '%s\n' "${theirs[@]}" | median)"
  row "CPU, instructions per MiB downloaded" "$(fmt "$o" 0 1000)k" "$(fmt "$t" 0 1000)k (curl -o)" "$(ratio "$o" "$t")" "≤ 1.2"
  detail "## CPU per byte" "" \
    "User-space instructions (\`valgrind --tool=callgrind\`) of a $large MiB download minus a" \
    "$small MiB one, divided by $((large - small)): the cost of each further MiB without start-up." \
    "Ours includes the per-chunk log line (a chunk is what one socket read brought, up to the" \
    "100 KiB receive buffer, so about 10 lines per MiB on loopback); curl's includes its buffered" \
    "file writes. Kernel time is not counted, and that is where the larger chunks save (a sixth of" \
    "the write calls). Joining libcurl's 16 KiB pieces into one chunk copies each byte once;" \
    "callgrind counts that copy (glibc's \`rep movsb\`) as one instruction per byte, about 1,000k" \
    "per MiB, far above what the copy costs on the processor." \
    "$runs runs each." "" \
    "- per MiB, ours: ${ours[*]}" \
    "- per MiB, curl: ${theirs[*]}" ""
}

# Runs inside a private network namespace: the stand-in takes the port the
# installer was built with, and Xvfb's socket is private too.
startup_in_namespace() {
  local out=$1 port=$2 runs=$3
  ip link set lo up
  local xvfb_pid display_number=""
  start_xvfb
  local home="$WORK/startup"
  mkdir -p "$home"/{config,cache,tmp,home,runtime}
  chmod 700 "$home/runtime"
  local status=0
  cd "$home"
  env DISPLAY=":$display_number" GDK_BACKEND=x11 NO_AT_BRIDGE=1 VANTEL_PAINT_PROBE=1 \
    XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime" \
    HOME="$home/home" TMPDIR="$home/tmp" PATH="$ROOT/native/tests/fake-macos-tools/bin:$PATH" \
    "$TOOLS/startup_bench" "$runs" \
    ours="$BUILD/vantel_installer" , \
    baseline="$TOOLS/startup_baseline" "http://127.0.0.1:$port/api/new-version?version=0.0.1&platform=darwin&campaignName=default" \
    -- "$BUILD/tools/vendor-standin/vendor_standin" --port "$port" --measurement-id "$(cache_value VANTEL_MEASUREMENT_ID)" \
    >"$out" 2>"$WORK/startup.err" || status=$?
  kill "$xvfb_pid" 2>/dev/null || true
  return $status
}

bench_startup() {
  build vantel_installer vendor_standin startup_bench startup_baseline
  if [[ $(id -u) != 0 ]]; then
    log "start-up: skipped (needs root for a private network namespace)"
    row "start-up figures" "skipped" "-" "-" "needs root"
    return
  fi
  local api_base
  api_base="$(cache_value VANTEL_API_BASE)"
  [[ $api_base =~ ^http://127\.0\.0\.1:([0-9]+)$ ]] || die "$BUILD is not built against a loopback stand-in"
  # The noisiest figure on a shared machine: twice the runs.
  local runs=$((RUNS * 2))
  log "start-up under Xvfb: $runs runs each, alternating"
  # The stand-in reads the secret from its environment; it is never printed.
  VANTEL_API_SECRET="$(cache_value VANTEL_API_SECRET)" VANTEL_BENCH_WORK="$WORK" \
    unshare --net -- "$ROOT/bench/run.sh" startup-namespace "$WORK/startup.txt" "${BASH_REMATCH[1]}" "$runs"
  local label field
  declare -A got=()
  for label in ours baseline; do
    for field in version_ms paint_ms; do
      got[$label.$field]="$(sed -n "s/^$label .*$field=\([0-9.]*\).*/\1/p" "$WORK/startup.txt" | median)"
    done
  done
  local failed
  failed="$(grep -c '^[a-z]* failed' "$WORK/startup.txt" || true)"
  if [[ -s $WORK/startup.err ]]; then
    cp "$WORK/startup.err" "$BUILD/startup-failures.log"
    log "start-up: $failed failed run(s); their output is in $BUILD/startup-failures.log"
  fi
  row "start-up: exec to version request, ms" "$(fmt "${got[ours.version_ms]}" 0)" "$(fmt "${got[baseline.version_ms]}" 0) (bare WebKitGTK)" \
    "$(ratio "${got[ours.version_ms]}" "${got[baseline.version_ms]}")" "≤ 1.1"
  row "start-up: exec to first paint, ms" "$(fmt "${got[ours.paint_ms]}" 0)" "$(fmt "${got[baseline.paint_ms]}" 0) (bare WebKitGTK)" \
    "$(ratio "${got[ours.paint_ms]}" "${got[baseline.paint_ms]}")" "≤ 1.1"
  detail "## Start-up" "" \
    "Under Xvfb in a private network namespace with the vendor stand-in. \`startup_bench\` starts" \
    "each program, alternating, and takes the time from exec to the stand-in's line for the" \
    "version request, and to the first-paint line (\`VANTEL_PAINT_PROBE\`: after the page's" \
    "load has finished, the second animation frame). The baseline (\`bench/startup_baseline\`)" \
    "is a bare WebKitGTK window that serves the same embedded page under the same custom scheme" \
    "and GETs the version address from a worker thread once its window exists; it has no page" \
    "bridge, so the page falls back to its default slides. $runs runs each; failed runs: $failed." \
    "" '```' "$(cat "$WORK/startup.txt")" '```' ""
}

bench_size() {
  build vantel_installer asset_sizes
  strip -o "$WORK/vantel_installer.stripped" "$BUILD/vantel_installer"
  local stripped images script style
  stripped="$(stat -c %s "$WORK/vantel_installer.stripped")"
  "$TOOLS/asset_sizes" >"$WORK/assets.txt"
  images="$(awk '$1 ~ /^\/install-pic/ { s += $3 } END { print s + 0 }' "$WORK/assets.txt")"
  script="$(awk '$1 ~ /^\/assets\/.*\.js$/ { s += $3 } END { print s + 0 }' "$WORK/assets.txt")"
  style="$(awk '$1 ~ /^\/assets\/.*\.css$/ { s += $3 } END { print s + 0 }' "$WORK/assets.txt")"
  local without=$((stripped - images))
  row "executable, stripped, without slide images, KB" "$(fmt "$without" 0 1000)" "-" "-" "≤ 1500"
  row "page script, Brotli, KB" "$(fmt "$script" 1 1000)" "-" "-" "≤ 20"
  row "style sheet, Brotli, KB" "$(fmt "$style" 1 1000)" "-" "-" "-"
  row "slide images, as embedded, KB" "$(fmt "$images" 0 1000)" "-" "-" "-"
  detail "## Size" "" \
    "\`$BUILD/vantel_installer\` ($(cache_value CMAKE_BUILD_TYPE) build), stripped: $stripped bytes, of which" \
    "$images bytes are the embedded slide images (\`/install-pic*.png\`, Brotli as embedded)." \
    "Every embedded page file (path, bytes, bytes as embedded):" "" '```' "$(cat "$WORK/assets.txt")" '```' ""
}

# hyperfine's median, in seconds, of the command at `index` (0-based).
hyperfine_median() {
  tr -d ' \n' <"$1" | grep -o '"median":[0-9.e+-]*' | sed -n "$(($2 + 1))s/.*://p"
}

bench_tracking() {
  build download_bench tracking_bench
  start_server
  local dir="$WORK/tracking" endpoint="http://127.0.0.1:$PORT"
  local address="$endpoint/mp/collect?measurement_id=G-BENCH00000&api_secret=BenchPlaceholder000000"
  mkdir -p "$dir/config"
  local XDG_CONFIG_HOME="$dir/config"
  export XDG_CONFIG_HOME
  # The client id is made once, as on a machine that has run the installer before.
  "$TOOLS/tracking_bench" payload >"$dir/payload.json"
  local lines=1000 i
  for ((i = 0; i < lines; i++)); do cat "$dir/payload.json"; done >"$dir/queue.jsonl"
  # The same bodies as plain curl POSTs in one curl process, which reuses its connection.
  for ((i = 0; i < lines; i++)); do
    ((i == 0)) || echo next
    printf 'url = "%s"\nheader = "Content-Type: application/json"\ndata-binary = "@%s"\noutput = "/dev/null"\nsilent\n' \
      "$address" "$dir/payload.json"
  done >"$dir/posts.cfg"
  local queue="$dir/config/vantel-installer/pending_events.jsonl"

  # In-process: a report is a call inside the running installer, not a process.
  local reports=$((RUNS * 6)) where state
  declare -A one=()
  for where in disk tmpfs; do
    state="$dir/config"
    if [[ $where == tmpfs ]]; then
      [[ -d /dev/shm && -w /dev/shm ]] || continue
      state="$(mktemp -d /dev/shm/vantel-bench-XXXXXX)"
      SHM_DIR="$state"
      cp -r "$dir/config/." "$state/"
    fi
    log "tracking: one report, state directory on $where, $reports runs"
    XDG_CONFIG_HOME="$state" "$TOOLS/tracking_bench" report "$endpoint" "$reports" 2>"$dir/one-$where.txt" >/dev/null ||
      { cat "$dir/one-$where.txt" >&2; die "tracking_bench report failed"; }
    [[ $where == disk ]] || { rm -rf "$state"; SHM_DIR=""; }
    one[$where.ours]="$(sed -n 's/^ours_ms=\([0-9.]*\).*/\1/p' "$dir/one-$where.txt" | median)"
    one[$where.plain]="$(sed -n 's/.*plain_ms=\([0-9.]*\).*/\1/p' "$dir/one-$where.txt" | median)"
    row "tracking: one report delivered ($where), ms" "$(fmt "${one[$where.ours]}" 2)" \
      "$(fmt "${one[$where.plain]}" 2) (libcurl POST)" "$(ratio "${one[$where.ours]}" "${one[$where.plain]}")" "≤ 1.2"
  done
  log "tracking: a flush of $lines queued lines"
  hyperfine -N --style none --warmup 1 --runs $((RUNS * 2)) --export-json "$dir/flush.json" \
    --prepare "cp $dir/queue.jsonl $queue" --prepare "true" \
    "$TOOLS/tracking_bench flush $endpoint" \
    "curl --config $dir/posts.cfg" >/dev/null
  local fo ft
  fo="$(hyperfine_median "$dir/flush.json" 0)" ft="$(hyperfine_median "$dir/flush.json" 1)"
  row "tracking: flush of $lines queued lines, ms" "$(fmt "$fo" 0 0.001)" "$(fmt "$ft" 0 0.001) ($lines curl POSTs)" "$(ratio "$fo" "$ft")" "≤ 1.2"
  detail "## Tracking" "" \
    "A healthy loopback collector (\`download_bench serve\` answers POST /mp/collect with 204)." \
    "" \
    "One report is timed inside one process, as the installer sends it: \`track_install_event\`" \
    "(payload line, queue append, flush, queue file removed; the client id already exists)" \
    "against a plain libcurl POST of the same body on a fresh handle, alternating, $reports runs" \
    "each after one warm-up. The queue append writes its line in one call and flushes it to disk" \
    "(fsync), so the run is repeated with the state directory on tmpfs, where that flush is free:" \
    "the difference between the two rows is the disk's fsync." \
    "" \
    "- ms, disk: $(sed -n 's/^ours_ms=\([0-9.]*\).*/\1/p' "$dir/one-disk.txt" | paste -sd' ')" \
    "- ms, libcurl POST beside it: $(sed -n 's/.*plain_ms=\([0-9.]*\).*/\1/p' "$dir/one-disk.txt" | paste -sd' ')" \
    "" \
    "The flush is timed with hyperfine as whole processes: \`tracking_bench flush\` sends a queue" \
    "of $lines lines (copied in before each run) against one \`curl\` process posting the same" \
    "$lines bodies over one connection (\`--config\` with \`next\`); $((RUNS * 2)) runs each." ""
}

print_table() {
  {
    printf 'figure\tours\treference\tratio\taim\n'
    cat "$WORK/rows.tsv"
  } | column -t -s $'\t'
}

markdown_table() {
  echo "| figure | ours | reference | ratio | aim |"
  echo "|---|---|---|---|---|"
  awk -F'\t' '{ printf "| %s | %s | %s | %s | %s |\n", $1, $2, $3, $4, $5 }' "$WORK/rows.tsv"
}

machine() {
  local cpu memory
  cpu="$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n1)"
  memory="$(awk '/^MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo)"
  echo "- CPU: ${cpu:-unknown}, $(nproc) cores available; memory $memory"
  echo "- System: $(uname -sr); $(. /etc/os-release 2>/dev/null && echo "${PRETTY_NAME:-}")"
  echo "- Load average at start: $LOAD_START; at end: $(cut -d' ' -f1-3 /proc/loadavg) (the machine is shared)"
  echo "- Build: $(cache_value CMAKE_BUILD_TYPE), $(g++ --version | head -n1); libcurl $(curl --version | head -n1 | cut -d' ' -f2);" \
    "WebKitGTK $(pkg-config --modversion webkit2gtk-4.1 2>/dev/null || echo '?'); valgrind $(valgrind --version | sed 's/valgrind-//'); $(hyperfine --version)"
}

write_results() {
  {
    echo "# Benchmark results"
    echo
    echo "Written by \`./dev bench\` on $(date -u '+%Y-%m-%d %H:%M UTC'). Every figure is a median; every ratio"
    echo "compares ours with the reference measured in the same run (for times: ours / reference, lower"
    echo "is better; for throughput: ours / reference, higher is better)."
    echo
    echo "## Machine"
    echo
    machine
    echo
    echo "## Summary"
    echo
    markdown_table
    echo
    cat "$WORK/details.md"
  } >"$ROOT/bench/RESULTS.md"
  log "written: bench/RESULTS.md"
}

main() {
  local section=${1:-all}
  case $section in
    all | download | resume | lossy | cpu | startup | size | tracking) ;;
    *) echo "usage: bench/run.sh [all|download|resume|lossy|cpu|startup|size|tracking]" >&2; exit 2 ;;
  esac
  WORK="$(mktemp -d /tmp/vantel-bench-XXXXXX)"
  SERVER_PID="" SHM_DIR="" NGINX_IN=()
  trap '[[ -z $SERVER_PID ]] || kill "$SERVER_PID" 2>/dev/null || true; rm -rf "$WORK" ${SHM_DIR:+"$SHM_DIR"}' EXIT
  : >"$WORK/rows.tsv"
  : >"$WORK/details.md"
  LOAD_START="$(cut -d' ' -f1-3 /proc/loadavg)"
  local started=$SECONDS
  if [[ $section == all ]]; then
    bench_size
    bench_download
    bench_resume
    bench_lossy
    bench_cpu
    bench_startup
    bench_tracking
  else
    "bench_$section"
  fi
  echo
  print_table
  log "took $((SECONDS - started)) s"
  [[ $section != all ]] || write_results
}

if [[ ${1-} == startup-namespace ]]; then
  WORK="$VANTEL_BENCH_WORK"
  startup_in_namespace "$2" "$3" "$4"
elif [[ ${1-} == download-namespace ]]; then
  WORK="$VANTEL_BENCH_WORK" NGINX_IN=()
  download_in_namespace "$2" "$3" "$4"
else
  main "$@"
fi
