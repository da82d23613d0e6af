#!/usr/bin/env bash
# The macOS end-to-end job's run: the stand-in serving <work dir>/Vantel-<version>.dmg,
# then the installer against it until it exits. Fails at once when the stand-in
# does not listen or the installer shows its failure view (the log's failure-kind
# line), and after the time limit when it does not finish; the installer's log
# and the stand-in's output are printed on every way out. The stand-in is left
# running for the checks that follow; its pid is in <work dir>/standin.pid.
# Usage: run_installer.sh <work dir> <version> <build dir>
#   VANTEL_E2E_PORT (default 18080, the macos-dev preset's), VANTEL_E2E_TIME_LIMIT
#   seconds (default 180), VANTEL_E2E_INSTALLER and VANTEL_E2E_STANDIN (default:
#   the build's), VANTEL_E2E_SCREEN_PROBE (default <work dir>/screen_access)
set -euo pipefail
(($# == 3)) || { echo "usage: run_installer.sh <work dir> <version> <build dir>" >&2; exit 2; }
E2E=$1
VERSION=$2
BUILD=$3
port=${VANTEL_E2E_PORT:-18080}
limit=${VANTEL_E2E_TIME_LIMIT:-180}
installer_program=${VANTEL_E2E_INSTALLER:-"$BUILD/Vantel Installer.app/Contents/MacOS/Vantel Installer"}
standin_program=${VANTEL_E2E_STANDIN:-"$BUILD/tools/vendor-standin/vendor_standin"}
screen_probe=${VANTEL_E2E_SCREEN_PROBE:-"$E2E/screen_access"}
installer_log="$E2E/installer.log"
standin_out="$E2E/standin.out"
installer=""
standin=""

show() {
  echo "== $1 ($2)"
  if [[ -s $2 ]]; then cat "$2"; else echo "(empty)"; fi
}

finish() {
  local status=$?
  if [[ -n $installer ]] && kill -0 "$installer" 2>/dev/null; then kill "$installer" 2>/dev/null || true; fi
  # A failed run leaves nothing behind; a good one keeps the stand-in for the checks.
  if ((status != 0)) && [[ -n $standin ]]; then kill "$standin" 2>/dev/null || true; fi
  show "installer log" "$installer_log"
  show "stand-in output" "$standin_out"
  echo "run_installer: exit status $status"
}
trap finish EXIT

fail() {
  echo "run_installer: $1" >&2
  exit 1
}

listens() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }

cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$BUILD/CMakeCache.txt"; }

# Whether this process may record the screen: without the permission a
# screenshot shows only the wallpaper, and screencapture still exits 0.
screen_permission_logged=0
log_screen_permission() {
  ((screen_permission_logged)) && return 0
  screen_permission_logged=1
  if [[ -x $screen_probe ]]; then
    "$screen_probe" || true
  else
    echo "screen recording permission: unknown (no probe at $screen_probe)"
  fi
}

shoot() {
  log_screen_permission
  screencapture -x "$E2E/$1" || echo "screencapture failed for $1"
}

: > "$installer_log"
# The stand-in's fixed values from the preset, not secrets.
VANTEL_API_SECRET=$(cache_value VANTEL_API_SECRET) "$standin_program" \
  --port "$port" --package "$E2E/Vantel-$VERSION.dmg" --measurement-id "$(cache_value VANTEL_MEASUREMENT_ID)" \
  --record "$E2E/collected.jsonl" --speed $((2 * 1024 * 1024)) > "$standin_out" 2>&1 &
standin=$!
echo "$standin" > "$E2E/standin.pid"
for _ in $(seq 100); do
  kill -0 "$standin" 2>/dev/null || fail "the stand-in ended before it listened on 127.0.0.1:$port"
  grep -q 'listening on' "$standin_out" && listens && break
  sleep 0.1
done
listens || fail "the stand-in does not listen on 127.0.0.1:$port after 10 s"
echo "run_installer: the stand-in listens on 127.0.0.1:$port"

"$installer_program" > "$installer_log" 2>&1 &
installer=$!
shot=0
SECONDS=0
while kill -0 "$installer" 2>/dev/null; do
  if ((!shot)) && grep -q '已下载: ' "$installer_log"; then
    shoot downloading.png
    shot=1
  fi
  if kind=$(grep -m 1 '失败类型: ' "$installer_log"); then
    shoot failure.png
    fail "the installer shows its failure view ($kind)"
  fi
  if ((SECONDS >= limit)); then
    shoot stuck.png
    fail "the installer did not finish within $limit s"
  fi
  sleep 0.1
done
status=0
wait "$installer" || status=$?
installer=""
echo "run_installer: installer exit status $status"
((status == 0)) || exit 1
