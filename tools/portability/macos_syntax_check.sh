#!/usr/bin/env bash
# Reads every C++ file a Mac compiles the way a Mac would compile it, as far as
# this machine can: clang 16 with libc++ (the C++ library of macOS), the C
# library's headers shaped as Darwin's (macos_view/darwin_view.h) and every
# Linux-only name poisoned after them, Linux-only headers refused
# (macos_view/linux_only/). The list of files and their flags comes from the
# build itself: a configure of the project as APPLE (macos_view/apple_configure.cmake)
# whose compile_commands.json names every module, the *_macos.cpp sources, the
# stand-in, native/tools and the tests and fuzz replays that build on a Mac.
# That configure sees no pkg-config file for cpp-httplib, as on a Mac.
# The *_macos.cpp sources also get stand-ins for the few macOS-only
# declarations they use (standins/). The Objective-C++ files are
# native/tests/objcxx_check's.
# Usage: macos_syntax_check.sh <build dir>   (the view is configured in <build dir>/macos-view)
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
BUILD="${1:-$ROOT/build/dev}"
CXX="${VANTEL_MACOS_CHECK_CXX:-clang++-16}"
VIEW="$BUILD/macos-view"

command -v "$CXX" >/dev/null || { echo "macos_syntax_check: $CXX is not installed (./dev setup)" >&2; exit 2; }
mkdir -p "$VIEW"
VIEW="$(cd "$VIEW" && pwd)"

# pkg-config sees what Homebrew installs: its cpp-httplib has no .pc file.
pc_dir="$VIEW/pkgconfig"
rm -rf "$pc_dir" && mkdir -p "$pc_dir"
IFS=: read -r -a pc_path <<<"${PKG_CONFIG_PATH:+$PKG_CONFIG_PATH:}$(pkg-config --variable pc_path pkg-config)"
for dir in "${pc_path[@]}"; do
  for pc in "$dir"/*.pc; do
    if [[ -f $pc && ! -e $pc_dir/${pc##*/} && ${pc##*/} != cpp-httplib.pc ]]; then ln -s "$pc" "$pc_dir/"; fi
  done
done

# The stand-in's settings, as the macos-dev preset gives them.
if ! PKG_CONFIG_LIBDIR="$pc_dir" PKG_CONFIG_PATH="" \
     cmake -S "$ROOT" -B "$VIEW" -G Ninja --preset dev --toolchain "$HERE/macos_view/apple_configure.cmake" \
       -DVANTEL_BUILD_TESTS=ON -DVANTEL_BUILD_SHELL=ON >"$VIEW/configure.log" 2>&1; then
  cat "$VIEW/configure.log" >&2
  echo "macos_syntax_check: the project does not configure as APPLE" >&2
  exit 1
fi

mapfile -t entries < <(python3 "$HERE/macos_view/compile_list.py" "$VIEW/compile_commands.json" "$ROOT" "$VIEW" | sort)
if ((${#entries[@]} == 0)); then
  echo "macos_syntax_check: the APPLE configure compiles no C++ file" >&2
  exit 1
fi

# The Objective-C++ check reads every .mm below native/src; one elsewhere would be missed.
outside=$(python3 "$HERE/macos_view/compile_list.py" --objcxx "$VIEW/compile_commands.json" "$ROOT" "$VIEW" |
          grep -v '^native/src/' || true)
if [[ -n $outside ]]; then
  printf '%s\n' "$outside" >&2
  echo "macos_syntax_check: Objective-C++ files the Mac compiles that native/tests/objcxx_check does not read" >&2
  exit 1
fi

check_one() {
  local file flags
  IFS=$'\t' read -r -a flags <<<"$1"
  file=${flags[0]}
  flags=("${flags[@]:1}")
  flags+=(-stdlib=libc++ -fsyntax-only -Werror -I"$HERE/macos_view/linux_only"
          -include "$HERE/macos_view/darwin_view.h")
  case $file in
    *_macos.cpp)
      flags+=(-I"$HERE/standins" -include "$HERE/standins/macos_standins.h") ;;
  esac
  # Paths under /proc, and Linux's own headers, which no poison can catch.
  if grep -nE '"/proc/|<linux/' "$file" | sed "s|^|$file:|" | grep .; then
    echo "macos_syntax_check: $file names a Linux-only path or header" >&2
    return 1
  fi
  "$CXX" "${flags[@]}" "$file" || { echo "macos_syntax_check: $file fails" >&2; return 1; }
}
export -f check_one
export ROOT CXX HERE

cd "$ROOT"
# Two at a time: the machine's cores are shared. The inner shell expands $1, not this one.
# shellcheck disable=SC2016
printf '%s\n' "${entries[@]}" | xargs -P 2 -d '\n' -I{} bash -c 'check_one "$1"' _ {}
echo "macos_syntax_check: ${#entries[@]} files of the APPLE configure read with $CXX and libc++"
