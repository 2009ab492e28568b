#!/usr/bin/env bash
# Long fuzzing run: every libFuzzer target at once, one process each, for
# SECONDS (default 900) from a copy of its committed seeds. A crash, leak,
# timeout or out-of-memory ends that process only: the input lands in
# OUT/artifacts/TARGET/ and the target goes on with the rest of its time.
# The grown corpora stay in OUT/corpus/TARGET (never committed wholesale).
#
#   cmake --preset fuzz && cmake --build --preset fuzz
#   scripts/fuzz.sh [SECONDS] [BUILD_DIR (build/fuzz)] [OUT_DIR (BUILD_DIR/long)]
#
# Prints one summary line per target at the end; exit status 1 if anything was found.
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-900}
build=${2:-build/fuzz}
out=${3:-$build/long}
seeds=tests/fuzz/corpus

# TARGET SEEDS EXTRA-OPTIONS
targets=(
  "fuzz_catalog catalog -dict=tests/fuzz/catalog.dict"
  "fuzz_post_html post_html -dict=tests/fuzz/catalog.dict"
  "fuzz_epub_container epub -dict=tests/fuzz/epub.dict -max_len=65536"
  "fuzz_chapters epub -dict=tests/fuzz/epub.dict -max_len=65536"
)

run_target() {
  local name=$1 seed=$2; shift 2
  local corpus=$out/corpus/$name artifacts=$out/artifacts/$name/ log=$out/$name.log
  mkdir -p "$corpus" "$artifacts"
  : >"$log"
  local start=$SECONDS runs=0 found=0 left
  while left=$((seconds - (SECONDS - start))); [ "$left" -gt 0 ]; do
    "$build/$name" "$@" -max_total_time="$left" -timeout=25 -rss_limit_mb=2560 -print_final_stats=1 \
      -artifact_prefix="$artifacts" "$corpus" "$seeds/$seed" >>"$log" 2>&1 || found=$((found + 1))
    runs=$((runs + 1))
  done
  local executions last
  executions=$(awk '/stat::number_of_executed_units:/ {n += $2} END {print n + 0}' "$log")
  last=$(grep -E '^#[0-9]+' "$log" | tail -1 | grep -oE 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+/[^ ]+')
  printf '%s: %ss, 1 worker, %s executions, %s, %d finding(s) (%s), corpus %s files\n' \
    "$name" "$seconds" "$executions" "$last" "$found" \
    "$(ls "$artifacts" | sed -E 's/-.*//' | sort | uniq -c | awk '{printf "%s%s %s", sep, $1, $2; sep=", "}')" \
    "$(ls "$corpus" | wc -l)"
  [ "$found" -eq 0 ]
}

mkdir -p "$out"
pids=()
for entry in "${targets[@]}"; do
  # shellcheck disable=SC2086
  run_target $entry >"$out/${entry%% *}.summary" &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
cat "$out"/*.summary
exit $status
