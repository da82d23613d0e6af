#!/usr/bin/env bash
# Runs shellcheck over ./dev and every shell script under tools/ (found by its #!
# line), in one run. Any finding fails.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
command -v shellcheck >/dev/null || { echo "shell check: shellcheck is missing (./dev setup installs it)" >&2; exit 1; }

scripts=(dev)
while IFS= read -r -d '' file; do
  head -n 1 "$file" | grep -qE '^#!.*[/ ](ba)?sh$' && scripts+=("$file")
done < <(find tools -type f -not -path '*/node_modules/*' -print0 | sort -z)
shellcheck "${scripts[@]}"
echo "shell check: ${#scripts[@]} scripts passed"
