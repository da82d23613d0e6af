#!/usr/bin/env bash
# Validates every workflow in .github/workflows against the schema of GitHub
# Actions workflows (action-validator, which ./dev setup installs here with npm ci).
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
validator=$HERE/node_modules/.bin/action-validator
[[ -x $validator ]] || { echo "workflow check: $validator is missing (./dev setup installs it)" >&2; exit 1; }

cd "$ROOT"
shopt -s nullglob
workflows=(.github/workflows/*.yml .github/workflows/*.yaml)
((${#workflows[@]})) || { echo "workflow check: no workflow in .github/workflows" >&2; exit 1; }
status=0
for workflow in "${workflows[@]}"; do
  "$validator" "$workflow" || { echo "workflow check: FAILED $workflow" >&2; status=1; }
done
((status == 0)) && echo "workflow check: ${#workflows[@]} workflows passed"
exit $status
