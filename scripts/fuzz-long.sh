#!/usr/bin/env bash
# Runs the fuzz targets for longer than the smoke runs of `make test`, one
# after another, and prints what each did: executions, coverage, corpus and
# findings. New inputs join the corpus under build/fuzz/fuzz/corpus/; inputs
# that fail are kept under build/fuzz/fuzz/findings/.
#
# Usage: scripts/fuzz-long.sh [SECONDS-PER-TARGET] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-600}
shift || true
make --no-print-directory build-fuzz >/dev/null

dir=build/fuzz/fuzz
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for args in "$dir"/*.args; do
    targets+=("$(basename "$args" .args)")
  done
fi

printf '%-24s %12s %9s %8s %8s %16s  %s\n' target executions exec/s cov ft corpus findings
for target in "${targets[@]}"; do
  mapfile -t args <"$dir/$target.args"
  log="$dir/$target.long.log"
  found_before=$(find "$dir/findings" -name "$target-*" | wc -l)
  status=0
  "$dir/$target" -max_total_time="$seconds" "${args[@]}" >"$log" 2>&1 || status=$?
  found=$(($(find "$dir/findings" -name "$target-*" | wc -l) - found_before))

  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  progress=$(grep -E '^#[0-9]+.* cov: ' "$log" | tail -n 1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$progress")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$progress")
  corpus=$(sed -n 's/.* corp: \([^ ]*\).*/\1/p' <<<"$progress")
  note=$found
  [ "$status" -eq 0 ] || note="$found (stopped with status $status; see $log)"
  printf '%-24s %12s %9s %8s %8s %16s  %s\n' "$target" "${executions:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" \
    "${corpus:-?}" "$note"
done
