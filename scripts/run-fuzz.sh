#!/usr/bin/env bash
# Builds the fuzz targets with clang (their own CMake project, fuzz/) and runs each for
# FUZZ_SECONDS (default 60), then prints the executions and findings of every target.
#
#   scripts/run-fuzz.sh [TARGET ...]     e.g. scripts/run-fuzz.sh smf_reader midi_import
#   FUZZ_SECONDS=20   seconds per target
#   FUZZ_PARALLEL=2   targets run side by side (one core each)
#   FUZZ_BUILD_DIR    the build folder (default build-fuzz in the tree)
#
# The corpus each target grows is kept in the build folder between runs; the seeds, the
# regression fixtures and the shared SMF corpus are read-only extra folders. A finding (crash,
# sanitizer report, failed check, timeout, out of memory) is saved under findings/TARGET/ and makes
# the script exit 1; replay it with: build-fuzz/fuzz_TARGET FILE.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-60}
parallel=${FUZZ_PARALLEL:-1}
all_targets=(project_file kit_file conversion_file smf_reader midi_import profile)
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=("${all_targets[@]}")
for t in "${targets[@]}"; do
  [[ " ${all_targets[*]} " == *" $t "* ]] || { echo "run-fuzz: no target $t (targets: ${all_targets[*]})" >&2; exit 64; }
done

command -v clang++ >/dev/null || { echo "run-fuzz: clang++ is missing (make deps installs it)" >&2; exit 1; }
mkdir -p "$build"
if [[ ! -f "$build/build.ninja" ]]; then
  CC=clang CXX=clang++ cmake -S "$root/fuzz" -B "$build" -G Ninja >"$build/configure.log" 2>&1 ||
    { cat "$build/configure.log" >&2; exit 1; }
fi
cmake --build "$build" >"$build/build.log" 2>&1 || { cat "$build/build.log" >&2; exit 1; }
"$build/kv_fuzz_seeds" "$build/seeds"

# Longest input per target: a little above the largest file of its kind that matters.
max_len() {
  case $1 in
    kit_file | conversion_file) echo 1024 ;;
    profile) echo 4096 ;;
    project_file) echo 16384 ;;
    smf_reader | midi_import) echo 65536 ;;
  esac
}

# The readers that take a path read a scratch file per input: keep it in memory when possible.
scratch=$(mktemp -d "${FUZZ_SCRATCH:-/dev/shm}/kvfuzz.XXXXXX" 2>/dev/null || mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}halt_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}halt_on_error=1:print_stacktrace=1"

run_target() {
  local t=$1 log="$build/logs/$1.log"
  local corpus="$build/corpus/$t" findings="$build/findings/$t"
  mkdir -p "$corpus" "$findings" "$build/logs"
  local extra=("$build/seeds/$t")
  [[ -d "$root/tests/reliability/fixtures/$t" ]] && extra+=("$root/tests/reliability/fixtures/$t")
  if [[ $t == smf_reader || $t == midi_import ]] && [[ -d "$root/../shared/smf-corpus" ]]; then
    extra+=("$root/../shared/smf-corpus")
  fi
  local before
  before=$(find "$findings" -type f ! -name 'slow-unit-*' | wc -l)
  local status=0
  # The first folder is the one libFuzzer writes to; the others are only read.
  TMPDIR="$scratch" "$build/fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 \
    -rss_limit_mb=2048 -max_len="$(max_len "$t")" -artifact_prefix="$findings/" \
    "$corpus" "${extra[@]}" >"$log" 2>&1 || status=$?
  local execs
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  local after
  after=$(find "$findings" -type f ! -name 'slow-unit-*' | wc -l)
  local found=$((after - before))
  if [[ -z "$execs" ]]; then
    # A crash stops libFuzzer before its final stats; the last status line still counts the runs.
    execs=$(grep -oE '^#[0-9]+' "$log" | tail -1 | tr -d '#')
  fi
  echo -e "$t\t${execs:-0}\t$found\t$status\t$(find "$corpus" -type f | wc -l)" >"$build/logs/$t.result"
}

start=$(date +%s)
running=0
for t in "${targets[@]}"; do
  run_target "$t" &
  running=$((running + 1))
  if [[ $running -ge $parallel ]]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

# Executions accumulate over every run of this build folder, the measure the goal is stated in.
totals="$build/executions.tsv"
touch "$totals"
failed=0
printf '\n%-16s %12s %14s %9s %8s\n' target executions "all runs" findings corpus
for t in "${targets[@]}"; do
  IFS=$'\t' read -r name execs found status corpus <"$build/logs/$t.result"
  echo -e "$(date -u +%FT%TZ)\t$name\t$execs\t$found" >>"$totals"
  total=$(awk -F'\t' -v t="$name" '$2 == t { s += $3 } END { print s + 0 }' "$totals")
  printf '%-16s %12s %14s %9s %8s\n' "$name" "$execs" "$total" "$found" "$corpus"
  if [[ $found -gt 0 || $status -ne 0 ]]; then
    failed=1
    { grep -E '^(==[0-9]+==ERROR|SUMMARY|==== fuzz check failed|.*Test unit written to)' "$build/logs/$t.log" || true; } |
      head -5 | sed 's/^/    /'
  fi
done
echo "fuzzing took $(($(date +%s) - start)) s; logs in $build/logs, findings in $build/findings"
exit $failed
