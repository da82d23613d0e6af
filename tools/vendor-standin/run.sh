#!/bin/bash
# ./dev run: the installer's whole job against the local stand-in.
#
# run.sh [--pkg] [--speed BYTES_PER_SECOND] [--timeout SECONDS] [--reset-at PERCENT]
#        [--stall-at PERCENT] [--verbose] [--lang LOCALE] [-- STAND-IN OPTIONS...]
#   --pkg       serve an installer package instead of a disk image
#   --speed     how fast the stand-in sends the package (default 3 MiB/s, so the
#               progress can be watched; 0 for as fast as it goes)
#   --timeout   how long the installer may run before it is stopped (default 120)
#   --reset-at  break the package transfer once at PERCENT %; the installer
#               retries and resumes from the byte it has
#   --stall-at  stop sending once at PERCENT %, keeping the connection open; the
#               installer gives up on it after its stall limit (30 s) and resumes
#   --verbose   stream the installer's log to the terminal instead of a progress bar
#   --lang      the system language the installer sees, as a locale name
#               (zh_CN, zh_TW, ja_JP, de_DE, ru ...): it runs with LANG set to it
#
# Exits 0 only when the application was installed and launched; 1 when the
# installation failed (the summary names the failure kind), 124 when it was
# stopped, 2 for an option that this script or the stand-in refuses (before
# anything starts), else the installer's own status. Runs as root or, with
# unprivileged user namespaces, as any user. VANTEL_RUN_BUILD_DIR picks the build
# (build/dev), VANTEL_RUN_DIR the run directory (build/run).
#
# Builds the fixture package into build/run/, starts the stand-in inside a
# private mount and network namespace (/Applications and /Volumes are
# build/run/Applications and build/run/Volumes there, the fake macOS tools come
# first on PATH), runs build/dev/vantel_installer in it (under Xvfb when there is
# no local display), saves screenshots into build/run/ and prints a summary. The
# installer's log goes to build/run/installer.log.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${VANTEL_RUN_BUILD_DIR:-$root/build/dev}
run=${VANTEL_RUN_DIR:-$root/build/run}
tools=$root/native/tests/fake-macos-tools
here=$root/tools/vendor-standin
installer=$build/vantel_installer
standin=$build/tools/vendor-standin/vendor_standin
closer=$build/tools/vendor-standin/vantel_close_window
version=2.4.1
package_kind=dmg
speed=$((3 * 1024 * 1024))
timeout=120
extra=()
extra_faults=()
verbose=0
lang_env=()

# X clients ask a server that may be busy or gone; none may hold up the run.
x_client() { timeout -k 2 10 "$@"; }
# The progress bar is redrawn in place; a message first takes its line away.
bar_drawn=0
say() {
  if ((bar_drawn)); then printf '\r\033[K' >&2; bar_drawn=0; fi
  printf '\033[1m[run]\033[0m %s\n' "$*" >&2
}
# A path as the summary shows it: relative to the checkout when inside it.
shown() { [[ $1 == "$root"/* ]] && printf '%s' "${1#"$root"/}" || printf '%s' "$1"; }
die() { say "$*"; exit 1; }
usage_error() { say "$* (see the head of $(shown "$0"))"; exit 2; }
# An option's value must follow it; a missing one is a usage error, not
# bash's "unbound variable".
need_value() { # <option> <the arguments after it...>
  if (($# < 2)) || [[ -z $2 || $2 == --* ]]; then usage_error "$1 needs a value"; fi
}

while (($#)); do
  case $1 in
    --pkg) package_kind=pkg; shift ;;
    --speed) need_value "$@"; speed=$2; shift 2 ;;
    --timeout)
      need_value "$@"; timeout=$2; shift 2
      [[ $timeout =~ ^[1-9][0-9]{0,5}$ ]] || usage_error "--timeout needs a whole number of seconds, got \"$timeout\""
      ;;
    --reset-at | --stall-at) need_value "$@"; extra_faults+=("$1" "$2"); shift 2 ;;
    --verbose) verbose=1; shift ;;
    --lang)
      need_value "$@"; lang=$2; shift 2
      [[ $lang =~ ^[A-Za-z]{2,3}(_[A-Za-z0-9]{2,4})?(@[A-Za-z]+)?$ ]] ||
        usage_error "--lang needs a locale name such as de_DE, got \"$lang\""
      lang_env=(-u LANGUAGE -u LC_ALL -u LC_MESSAGES "LANG=$lang.UTF-8")
      ;;
    --) shift; extra=("$@"); break ;;
    *) usage_error "unknown option $1" ;;
  esac
done

[[ -x $installer ]] || die "no $installer: run ./dev build"
[[ -x $standin ]] || die "no $standin: run ./dev build"
if [[ $(id -u) != 0 ]] && ! unshare --user --map-root-user --mount --net true 2>/dev/null; then
  die "needs root, or unprivileged user namespaces (sysctl kernel.unprivileged_userns_clone=1), for the private mount and network namespaces"
fi

# The endpoints and credentials the installer was built with.
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
api_base=$(cache_value VANTEL_API_BASE)
collect=$(cache_value VANTEL_COLLECT_ENDPOINT)
measurement_id=$(cache_value VANTEL_MEASUREMENT_ID)
[[ $api_base =~ ^http://127\.0\.0\.1:([0-9]+)$ ]] || die "the build's VANTEL_API_BASE is not a loopback address: use the dev preset"
port=${BASH_REMATCH[1]}
[[ $collect == "$api_base" ]] || die "the stand-in serves the version endpoint and the collector on one port; the build has $api_base and $collect"
VANTEL_API_SECRET=$(cache_value VANTEL_API_SECRET)
export VANTEL_API_SECRET  # read by the stand-in; never printed

package=$run/packages/Vantel-$version.$package_kind
standin_args=(--port "$port" --package "$package" --measurement-id "$measurement_id"
  --record "$run/collected.jsonl" --speed "$speed" "${extra_faults[@]}" "${extra[@]}")
# The stand-in judges its own options before anything is built or started.
if ! complaint=$("$standin" --check-options "${standin_args[@]}" 2>&1 >/dev/null); then
  say "${complaint%%$'\n'*} ($(shown "$standin") --help lists its options)"
  exit 2
fi

# A fresh run directory; the previous run's namespace is gone with its processes.
# Emptied rather than removed: the directory itself may be given by someone else.
mkdir -p "$run"
find "$run" -mindepth 1 -delete
mkdir -p "$run"/{packages,fixture,config,cache,data,tmp,shots}

say "building the fixture $package_kind (Vantel $version)"
if [[ $package_kind == dmg ]]; then
  volume="$run/fixture/Vantel $version"
  app=$("$tools/fixtures/make-app-bundle" "$volume" "$version")
  # Some weight, so that the download shows progress.
  head -c $((24 * 1024 * 1024)) /dev/urandom > "$app/Contents/Resources/payload.bin"
  "$tools/fixtures/sign-app-bundle" "$app"
  "$tools/fixtures/make-dmg" "$volume" "$package"
else
  app=$("$tools/fixtures/make-app-bundle" "$run/fixture/payload/Applications/Vantel.app" "$version")
  head -c $((24 * 1024 * 1024)) /dev/urandom > "$app/Contents/Resources/payload.bin"
  "$tools/fixtures/make-pkg" "$run/fixture/payload" "$package"
fi

xvfb_pid=""
cleanup() { [[ -z $xvfb_pid ]] || kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
# The installer has no network but loopback, so only a local display will do.
if [[ ! ${DISPLAY-} =~ ^(unix)?:[0-9]+(\.[0-9]+)?$ ]]; then
  exec {display_fd}< <(Xvfb -displayfd 1 -nolisten tcp -screen 0 1280x800x24 2>"$run/xvfb.log" & echo "$!")
  read -r xvfb_pid <&"$display_fd"
  read -r -t 30 display_number <&"$display_fd" || die "Xvfb did not start (see $run/xvfb.log)"
  export DISPLAY=:$display_number
  say "Xvfb on $DISPLAY"
fi

say "stand-in on $api_base, installer under $DISPLAY"

sandbox_args=(--dir "$run" --standin-bin "$standin")
for a in "${standin_args[@]}"; do sandbox_args+=(--standin "$a"); done

: > "$run/installer.log"
started=$(date +%s%N)
env "${lang_env[@]}" PATH="$tools/bin:$PATH" \
  XDG_CONFIG_HOME="$run/config" XDG_CACHE_HOME="$run/cache" XDG_DATA_HOME="$run/data" \
  TMPDIR="$run/tmp" FAKE_OPEN_LOG="$run/opened.txt" \
  "$here/sandbox.sh" "${sandbox_args[@]}" -- "$installer" > "$run/installer.log" 2>&1 &
sandbox_pid=$!
tail_pid=""
if ((verbose)); then
  tail -n +1 -f --pid="$sandbox_pid" "$run/installer.log" &
  tail_pid=$!
else
  say "installer log: $(shown "$run/installer.log") (--verbose streams it here)"
fi

# The attempt a retry line names ("第 2/5 次尝试" gives "retry 2/5").
retry_note() { # <log line>
  [[ $1 =~ 第\ ([0-9]+/[0-9]+)\ 次尝试 ]] && printf 'retry %s' "${BASH_REMATCH[1]}"
}

# The bar: the phase and the percentage, read from the log.
last_progress=""
progress() {
  local phase percent="" line note=""
  if seen "应用已启动"; then phase=launched
  elif seen "[RUST] 失败类型: "; then phase=failed
  elif seen "已复制到 /Applications"; then phase=opening
  elif seen "开始自动安装: " || seen "开始 pkg 安装: "; then phase=installing
  elif seen "下载完成: "; then phase=verifying
  elif seen "实际下载地址: "; then
    phase=downloading
    line=$(grep -F -e "进度: " -e "重试: " "$run/installer.log" 2>/dev/null | tail -n 1 || true)
    if [[ $line == *"重试: "* ]]; then
      phase=retrying note=$(retry_note "$line")
      line=$(grep -F "进度: " "$run/installer.log" 2>/dev/null | tail -n 1 || true)
    fi
    [[ $line =~ 进度:\ ([0-9]+)\.[0-9]+% ]] && percent=${BASH_REMATCH[1]}
  elif seen "[RUST] download_app 调用开始"; then
    phase=checking
    # The version lookup retries before any address is known.
    line=$(grep -F "版本接口重试: " "$run/installer.log" 2>/dev/null | tail -n 1 || true)
    [[ -z $line ]] || note=$(retry_note "$line")
  else phase=starting
  fi
  if [[ -t 2 ]]; then
    local width=30 filled=0 bar
    [[ -n $percent ]] && filled=$((percent * width / 100))
    [[ $phase =~ ^(verifying|installing|opening|launched)$ ]] && filled=$width percent=100
    bar=$(printf '%*s' "$filled" '' | tr ' ' '#')$(printf '%*s' $((width - filled)) '' | tr ' ' '.')
    printf '\r\033[K\033[1m[run]\033[0m %-12s [%s] %3s%%%s' "$phase" "$bar" "${percent:-0}" "${note:+  ($note)}" >&2
    bar_drawn=1
  elif [[ "$phase $note" != "$last_progress" ]]; then
    say "$phase${note:+ ($note)}"
  fi
  last_progress="$phase $note"
}

# Screenshots at the moments worth seeing; each is taken once.
shots=()
shoot() { # <name>
  local target=root window=""
  if [[ -s $run/command.pid ]]; then
    window=$(x_client xdotool search --onlyvisible --pid "$(cat "$run/command.pid")" 2>/dev/null | head -n 1 || true)
  fi
  [[ -n $window ]] && target=$window
  [[ $target != root || -n $xvfb_pid ]] || return 0  # never the whole screen of a real display
  if x_client import -display "$DISPLAY" -window "$target" "$run/shots/$1.png" 2>/dev/null; then
    local name
    name=$(shown "$run/shots/$1.png")
    [[ " ${shots[*]} " == *" $name "* ]] || shots+=("$name")
  fi
}
seen() { grep -qF -- "$1" "$run/installer.log" 2>/dev/null; }
window_shown=0 shot_window=0 shot_progress=0 shot_done=0 shot_failed=0 timed_out=0
window_at=0
stop_reason="stopped after ${timeout}s"
deadline=$(($(date +%s) + timeout))
while kill -0 "$sandbox_pid" 2>/dev/null; do
  now=$(date +%s)
  if ((now >= deadline)); then
    timed_out=1
    shoot stopped
    say "stopping the installer"
    kill -TERM "$sandbox_pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$sandbox_pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$sandbox_pid" 2>/dev/null || true
    break
  fi
  if ((!window_shown)) && [[ -s $run/command.pid ]] &&
    x_client xdotool search --onlyvisible --pid "$(cat "$run/command.pid")" >/dev/null 2>&1; then
    window_shown=1 window_at=$now
  fi
  # The page paints a while after the window maps: retake until it shows more than one colour.
  if ((window_shown && !shot_window && now >= window_at + 1)); then
    shoot 1-window
    colours=$(x_client convert "$run/shots/1-window.png" -format '%k' info: 2>/dev/null || echo 0)
    ((colours > 1 || now >= window_at + 20)) && shot_window=1
  fi
  if ((shot_window && !shot_progress)) && seen "已下载: " && ! seen "下载完成: "; then
    shot_progress=1
    shoot 2-downloading
  fi
  if ((window_shown && !shot_done)) && seen "下载完成: "; then shot_done=1; shoot 3-downloaded; fi
  if ((window_shown && !shot_failed)) && grep -q 'eid=installer_fail' "$run/standin.out" 2>/dev/null; then
    # A failed flow leaves the window open for the user; close it as they would.
    sleep 1; shot_failed=1; shoot failed
    say "the flow failed; closing the window"
    x_client "$closer" --pid "$(cat "$run/command.pid")" >/dev/null || true
  fi
  if ((window_shown && now >= window_at + 30)) && ! seen "[RUST] download_app 调用开始"; then
    deadline=$now  # the flow is not going to start
    stop_reason="the flow did not start within 30s of the window"
  fi
  ((verbose)) || progress
  sleep 0.2
done
status=0
wait "$sandbox_pid" || status=$?
if ((verbose)); then
  wait "$tail_pid" 2>/dev/null || true
else
  progress
  if ((bar_drawn)); then echo >&2; bar_drawn=0; fi
fi
elapsed_ms=$((($(date +%s%N) - started) / 1000000))
elapsed=$(printf '%d.%03d' $((elapsed_ms / 1000)) $((elapsed_ms % 1000)))

echo
echo "──── summary ────"
address=$(sed -n 's/^实际下载地址: //p' "$run/installer.log" | head -n 1)
echo "package:       ${address:-(never asked for)}  [offered: Vantel $version, $package_kind]"
installed_plist=$run/Applications/Vantel.app/Contents/Info.plist
if [[ -f $installed_plist ]]; then
  installed_version=$(grep -A1 CFBundleShortVersionString "$installed_plist" | sed -n 's/.*<string>\(.*\)<\/string>.*/\1/p' | tail -n 1)
  echo "installed:     Vantel ${installed_version:-?} in /Applications/Vantel.app"
else
  echo "installed:     nothing"
fi
if [[ -s $run/applications.txt ]]; then
  echo "/Applications: $(grep -v '^\./.*/' "$run/applications.txt" | sed 's|^\./|/Applications/|' | paste -sd ' ')"
else
  echo "/Applications: (empty)"
fi
[[ -s $run/opened.txt ]] && echo "launched:      $(paste -sd ' ' "$run/opened.txt")"
echo "reports at the collector:"
if grep -q '^POST /mp/collect' "$run/standin.out" 2>/dev/null; then
  # A server's reply quoted in a remark (an HTML error page) is cut to a taste of it.
  sed -n 's/^POST \/mp\/collect /  /p' "$run/standin.out" |
    perl -CS -pe 's/(body=)((?:(?!; Progress=).){40})(?:(?!; Progress=).)+/$1$2\x{2026}/'
else
  echo "  (none)"
fi
queue=$run/config/vantel-installer/pending_events.jsonl
[[ -s $queue ]] && echo "still queued:  $(wc -l < "$queue") report(s) in $queue"
retries=$(grep -c '重试: ' "$run/installer.log" || true)
((retries)) && echo "retries:       $retries (\"重试: \" lines in $(shown "$run/installer.log"))"
echo "time taken:    ${elapsed}s"
kind=$(sed -n 's/^\[RUST\] 失败类型: //p' "$run/installer.log" | tail -n 1)
if ((timed_out)); then
  echo "outcome:       stopped ($stop_reason)"
elif seen "应用已启动" && ((status == 0)); then
  echo "outcome:       installed and launched"
elif [[ -n $kind ]]; then
  echo "outcome:       failed (kind: $kind)"
else
  echo "outcome:       failed (installer exit status $status)"
fi
((${#shots[@]})) && echo "screenshots:   ${shots[*]}"
echo "logs:          $(shown "$run/installer.log"), $(shown "$run/standin.out")"

# What was missing, when the run did not go to its end.
if ((timed_out)) || ! seen "应用已启动" || ((status != 0)); then
  missing=""
  if ! seen "[RUST] download_app 调用开始"; then
    missing="the install flow never started (no \"[RUST] download_app 调用开始\" line): it is not wired into run() yet"
  elif ! seen "实际下载地址: "; then
    missing="the version lookup did not answer with a package address"
  elif ! seen "下载完成: "; then
    missing="the download did not finish"
  elif [[ $kind == launch_failed ]]; then
    missing="the application was installed but did not open (the launch failed)"
  elif ! seen "应用已启动"; then
    missing="the installation did not finish"
  elif ! seen "[RUST] installer_success"; then
    missing="the flow did not report its end"
  else
    missing="the window did not close after a successful run"
  fi
  echo "missing:       $missing"
  if ((timed_out)); then exit 124; fi
  if ((status != 0)); then exit "$status"; fi
  exit 1
fi
