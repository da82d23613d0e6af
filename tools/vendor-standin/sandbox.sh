#!/bin/bash
# sandbox.sh --dir DIR [--hide PATH]... [--standin-bin BIN [--standin ARG]...] -- COMMAND [ARG...]
#
# Runs COMMAND as on a Mac that has only the loopback network: in private mount
# and network namespaces, under a private root in which /Applications and
# /Volumes are DIR/Applications and DIR/Volumes and every other top-level entry
# is the machine's own. Nothing on the machine changes, and nothing leaves the
# namespace but what is written to DIR and to the directories COMMAND is given.
#   --hide PATH        cover PATH (when it exists) with an empty read-only directory
#   --standin-bin BIN  start BIN (the vendor stand-in) inside the namespace first,
#                      with the --standin arguments; its output goes to DIR/standin.out
# Writes DIR/command.pid (COMMAND's process id) and, when COMMAND ends,
# DIR/applications.txt (what /Applications then holds). Exits with COMMAND's
# status; 125 when the sandbox itself cannot be set up. Needs root, or
# unprivileged user namespaces.
set -euo pipefail
# The command gets the caller's PATH unchanged (fake tools first); the stages
# find their own tools in the system directories.
[[ -n ${VANTEL_SANDBOX_STAGE-} ]] || export VANTEL_SANDBOX_CALLER_PATH=${PATH-}
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin:$VANTEL_SANDBOX_CALLER_PATH
self=$(readlink -f -- "${BASH_SOURCE[0]}")

die() { echo "sandbox: $*" >&2; exit 125; }

dir="" standin_bin=""
hides=() standin_args=()
while (($#)); do
  case $1 in
    --dir) dir=$2; shift 2 ;;
    --hide) hides+=("$2"); shift 2 ;;
    --standin-bin) standin_bin=$2; shift 2 ;;
    --standin) standin_args+=("$2"); shift 2 ;;
    --) shift; break ;;
    *) die "unknown option $1" ;;
  esac
done
(($#)) || die "no command given"
[[ -n $dir ]] || die "--dir is required"
mkdir -p -- "$dir/Applications" "$dir/Volumes" "$dir/root"
dir=$(readlink -f -- "$dir")

# The arguments again, for the next stage of this script.
forward=(--dir "$dir")
for h in "${hides[@]}"; do forward+=(--hide "$h"); done
[[ -z $standin_bin ]] || forward+=(--standin-bin "$standin_bin")
for a in "${standin_args[@]}"; do forward+=(--standin "$a"); done
forward+=(-- "$@")

case ${VANTEL_SANDBOX_STAGE-} in
  "")
    # Stage 1, on the machine: new namespaces. Without root, a user namespace
    # in which the caller is root gives the same isolation.
    user=()
    [[ $(id -u) == 0 ]] || user=(--user --map-root-user)
    unshare "${user[@]}" --mount --net true 2>/dev/null ||
      die "cannot create mount and network namespaces (needs root or unprivileged user namespaces)"
    VANTEL_SANDBOX_STAGE=mounts exec unshare "${user[@]}" --mount --net --propagation private -- \
      /bin/bash "$self" "${forward[@]}"
    ;;
  mounts)
    # Stage 2, inside the namespaces: the private root.
    root=$dir/root
    mount -t tmpfs -o mode=0755 vantel-root "$root" || die "cannot mount the private root"
    shopt -s nullglob
    for entry in /*; do
      name=${entry#/}
      if [[ -L $entry ]]; then
        ln -s -- "$(readlink -- "$entry")" "$root/$name"
      elif [[ -d $entry ]]; then
        mkdir -- "$root/$name"
        mount --rbind -- "$entry" "$root/$name" || die "cannot bind $entry"
      elif [[ -e $entry ]]; then
        touch -- "$root/$name"
        mount --bind -- "$entry" "$root/$name" || die "cannot bind $entry"
      fi
    done
    for name in Applications Volumes; do
      mkdir -p -- "$root/$name"
      mount --bind -- "$dir/$name" "$root/$name" || die "cannot bind /$name"
    done
    for h in "${hides[@]}"; do
      if [[ -e $root$h ]]; then
        mount -t tmpfs -o ro,mode=0755 vantel-hidden "$root$h" || die "cannot hide $h"
      fi
    done
    # The shell inside the chroot expands $1 and $@, not this one.
    # shellcheck disable=SC2016
    VANTEL_SANDBOX_STAGE=run exec chroot "$root" /bin/bash -c 'cd -- "$1" && shift && exec "$@"' \
      sandbox "$PWD" /bin/bash "$self" "${forward[@]}"
    ;;
  run)
    # Stage 3, inside the private root: loopback, the stand-in, the command.
    unset VANTEL_SANDBOX_STAGE
    ip link set lo up || die "cannot bring up the loopback interface"
    caller_path=$VANTEL_SANDBOX_CALLER_PATH
    unset VANTEL_SANDBOX_CALLER_PATH
    standin_pid=""
    if [[ -n $standin_bin ]]; then
      PATH=$caller_path "$standin_bin" "${standin_args[@]}" > "$dir/standin.out" 2>&1 &
      standin_pid=$!
      for _ in $(seq 200); do
        [[ -s $dir/standin.out ]] && break
        kill -0 "$standin_pid" 2>/dev/null || break
        sleep 0.05
      done
      if ! grep -q '^vendor-standin listening on ' "$dir/standin.out"; then
        cat "$dir/standin.out" >&2
        die "the stand-in did not start"
      fi
    fi
    # The secret was for the stand-in only.
    unset VANTEL_API_SECRET
    PATH=$caller_path "$@" &
    command_pid=$!
    echo "$command_pid" > "$dir/command.pid"
    trap 'kill -TERM "$command_pid" 2>/dev/null || true' TERM INT HUP
    status=0
    while :; do
      wait "$command_pid" && status=0 || status=$?
      # A trapped signal interrupts wait; go on waiting until the command is gone.
      kill -0 "$command_pid" 2>/dev/null || break
    done
    (cd /Applications && find . -mindepth 1 -maxdepth 3 | LC_ALL=C sort) > "$dir/applications.txt" || true
    if [[ -n $standin_pid ]]; then
      kill -TERM "$standin_pid" 2>/dev/null || true
      wait "$standin_pid" || true
    fi
    exit "$status"
    ;;
  *) die "unknown stage" ;;
esac
