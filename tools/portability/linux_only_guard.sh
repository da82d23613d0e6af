#!/usr/bin/env bash
# Linux-only calls and paths may appear only in files that say they are Linux
# only: a "Linux only" note in their first lines, a name ending in _linux.cpp,
# or the GTK backend. Prints each other hit as file:line and fails. A quick
# first pass; macos_syntax_check.sh compiles every file an APPLE configure
# compiles with these names and more poisoned.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$ROOT"

pattern='/proc/|getrandom|accept4|pipe2|MSG_NOSIGNAL|inotify|unshare|xdg-open'
status=0
while IFS= read -r file; do
  case $file in
    native/src/shell/gtk/* | *_linux.cpp | *_linux.hpp | tools/vendor-standin/close_window.cpp) continue ;;
  esac
  head -n 5 "$file" | grep -q 'Linux only' && continue
  if grep -nE "$pattern" "$file" | sed "s|^|$file:|"; then status=1; fi
done < <(find native tools/vendor-standin -type f \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' -o -name '*.mm' \) | sort)
if [[ $status -ne 0 ]]; then
  echo "linux_only_guard: Linux-only calls outside Linux-only files (mark a file with a \"Linux only\" note in its first lines)" >&2
fi
exit $status
