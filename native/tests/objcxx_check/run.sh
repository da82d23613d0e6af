#!/usr/bin/env bash
# Syntax-checks every Objective-C++ file (*.mm) of the native sources the way
# a Mac would compile them, as far as this machine can: clang 16 with libc++
# against GNUstep's AppKit and Foundation headers, plus the stand-ins beside
# this script for what GNUstep lacks (WebKit, dispatch, the blocks runtime,
# CoreGraphics). A method that no declared class answers is an error.
#   run.sh [file.mm ...]    (default: every .mm below native/src)
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../../.." && pwd)"
CLANG=${CLANG:-clang++-16}

command -v "$CLANG" >/dev/null || { echo "objcxx check: $CLANG is missing (./dev setup installs it)" >&2; exit 1; }
[[ -d /usr/include/GNUstep/AppKit ]] || { echo "objcxx check: GNUstep's headers are missing (libgnustep-gui-dev)" >&2; exit 1; }
# GNUstep on Debian uses GCC's Objective-C runtime; its <objc/*.h> sit in GCC's
# own include directory, searched last so that libc++'s C headers win.
GCC_INCLUDE="$(gcc -print-file-name=include)"

if (($#)); then
  files=("$@")
else
  mapfile -t files < <(cd "$ROOT" && find native/src -name '*.mm' | sort)
fi
if ((${#files[@]} == 0)); then
  echo "objcxx check: no .mm files"
  exit 0
fi

flags=(
  -std=c++2b -stdlib=libc++ -fsyntax-only -x objective-c++ -fblocks -fno-objc-arc
  -Werror=objc-method-access -Wall -Wextra -Wno-unused-parameter
  -fobjc-runtime=gcc -DGNUSTEP -DGNUSTEP_BASE_LIBRARY=1 -DGNU_GUI_LIBRARY=1 -DGNU_RUNTIME=1
  -I "$HERE/standins" -include "$HERE/standins/appkit_additions.h"
  -I "$ROOT/native/src" -I /usr/include/GNUstep -idirafter "$GCC_INCLUDE"
)

# Two at a time: the machine's cores are shared.
export CLANG ROOT
printf '%s\0' "${files[@]}" | xargs -0 -n1 -P2 bash -c '
  file=${!#}; set -- "${@:1:$#-1}"
  [[ $file = /* ]] || file="$ROOT/$file"
  "$CLANG" "$@" "$file" || { echo "objcxx check: FAILED ${file#"$ROOT"/}" >&2; exit 1; }
' check "${flags[@]}" && status=0 || status=1
if ((status == 0)); then
  echo "objcxx check: ${#files[@]} files passed"
else
  echo "objcxx check: failed" >&2
fi
exit $status
