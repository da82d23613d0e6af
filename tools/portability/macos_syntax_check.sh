#!/usr/bin/env bash
# Reads every source of native/src that is not GTK code with clang 16 and
# libc++ (the C++ library of macOS), so that code macOS cannot compile fails
# here. The macOS-only sources (*_macos.cpp) are read against the stand-in
# declarations in standins/; the Objective-C++ ones (*.mm, shell/cocoa/) are
# native/tests/objcxx_check's. The stand-in of the vendor's services is read
# too (its X11 window closer aside): the macOS end-to-end job builds it.
# Usage: macos_syntax_check.sh <build dir holding generated/>
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
BUILD="${1:-$ROOT/build/dev}"
CXX="${VANTEL_MACOS_CHECK_CXX:-clang++-16}"

if [[ ! -d $BUILD/generated ]]; then
  echo "macos_syntax_check: $BUILD/generated is missing; configure that build first" >&2
  exit 2
fi
command -v "$CXX" >/dev/null || { echo "macos_syntax_check: $CXX is not installed (./dev setup)" >&2; exit 2; }

check_one() {
  local file=$1
  local -a flags=(-stdlib=libc++ -fsyntax-only -std=c++2b -Wall -Wextra -Werror
                  -I"$ROOT/native/src" -I"$BUILD/generated" -I"$ROOT/tools/vendor-standin")
  case $file in
    *_macos.cpp)
      flags+=(-I"$HERE/standins" -include "$HERE/standins/macos_standins.h") ;;
  esac
  "$CXX" "${flags[@]}" "$file" || { echo "macos_syntax_check: $file fails" >&2; return 1; }
}
export -f check_one
export ROOT BUILD CXX HERE

cd "$ROOT"
mapfile -t files < <({
  find native/src -name '*.cpp' -not -path 'native/src/shell/gtk/*'
  find tools/vendor-standin -name '*.cpp' -not -name close_window.cpp
} | sort)
# The inner shell expands $1, not this one.
# shellcheck disable=SC2016
printf '%s\n' "${files[@]}" | xargs -P 2 -I{} bash -c 'check_one "$1"' _ {}
echo "macos_syntax_check: ${#files[@]} files read with $CXX and libc++"
