#!/usr/bin/env bash
# Checks that every C++ and Objective-C++ source is as clang-format 16 lays it
# out (.clang-format at the root); prints the files that are not and fails.
# The stand-in declarations of macOS headers keep the layout of their models.
#   format_check.sh [--fix] [file ...]   (--fix rewrites the files instead)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# One pinned version: another one lays some code out differently.
CLANG_FORMAT=${CLANG_FORMAT:-clang-format-16}

fix=0
if [[ ${1:-} == --fix ]]; then
  fix=1
  shift
fi
command -v "$CLANG_FORMAT" >/dev/null || { echo "format_check: $CLANG_FORMAT is missing (./dev setup installs it)" >&2; exit 2; }

cd "$ROOT"
if (($#)); then
  files=("$@")
else
  mapfile -t files < <(find native tools bench -type f \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' -o -name '*.mm' \) \
                         -not -path '*/standins/*' -not -path '*/node_modules/*' | sort)
fi

if ((fix)); then
  "$CLANG_FORMAT" -i "${files[@]}"
  echo "format_check: ${#files[@]} files laid out with $CLANG_FORMAT"
  exit 0
fi

# One run over every file; it names each place that differs.
report=$("$CLANG_FORMAT" --dry-run --Werror "${files[@]}" 2>&1) && status=0 || status=$?
if ((status)); then
  mapfile -t unformatted < <(sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' <<<"$report" | sort -u)
  if ((${#unformatted[@]} == 0)); then
    echo "$report" >&2
    echo "format_check: $CLANG_FORMAT failed" >&2
    exit 1
  fi
  printf '%s\n' "${unformatted[@]}" >&2
  echo "format_check: ${#unformatted[@]} of ${#files[@]} files differ from $CLANG_FORMAT's layout (tools/format_check.sh --fix rewrites them)" >&2
  exit 1
fi
echo "format_check: ${#files[@]} files match $CLANG_FORMAT's layout"
