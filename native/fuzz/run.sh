#!/usr/bin/env bash
# Builds the fuzz targets (preset "fuzz") and runs each in turn.
#
#   native/fuzz/run.sh [seconds per target] [target...]
#
# New inputs go to build/fuzz/corpus/<target>; the committed seeds in
# native/fuzz/corpus/<target> are only read. A crash leaves its input in
# build/fuzz/artifacts/ and makes the run fail; add that input to the unit
# tests once it is fixed.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$ROOT"

seconds=${1:-60}
shift || true
if ! [[ $seconds =~ ^[0-9]+$ ]]; then
  echo "usage: native/fuzz/run.sh [seconds per target] [target...]" >&2
  exit 2
fi

BUILD=build/fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

targets=("$@")
if ((${#targets[@]} == 0)); then
  for source in native/fuzz/*_fuzz.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

mkdir -p "$BUILD/artifacts"
failed=()
for target in "${targets[@]}"; do
  seeds=native/fuzz/corpus/$target
  work=$BUILD/corpus/$target
  mkdir -p "$work"
  dict=()
  case $target in
    version_response_fuzz | campaign_table_fuzz | queue_line_fuzz) dict=(-dict=native/fuzz/json.dict) ;;
  esac
  printf '\033[1m[fuzz]\033[0m %s for %ss\n' "$target" "$seconds" >&2
  # halt_on_error: the first report ends the run with its input saved.
  if ! ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=1 \
       UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
       "$BUILD/native/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
         -print_final_stats=1 -artifact_prefix="$BUILD/artifacts/$target-" "${dict[@]}" "$work" "$seeds" \
         >"$BUILD/$target.log" 2>&1; then
    failed+=("$target")
    tail -n 40 "$BUILD/$target.log" >&2
  else
    grep -E '^stat::number_of_executed_units|^Done ' "$BUILD/$target.log" | tr '\n' ' ' >&2 || true
    echo >&2
  fi
done

if ((${#failed[@]})); then
  echo "fuzz targets that failed: ${failed[*]} (inputs in $BUILD/artifacts/)" >&2
  exit 1
fi
