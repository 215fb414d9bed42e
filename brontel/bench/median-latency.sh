#!/usr/bin/env bash
# Median wall time of brontel answering an auto-accepted permission request
# (a remembered rule matches), over 20 runs in a private temporary home.
# Usage: median-latency.sh [path/to/brontel] [runs]
set -euo pipefail

binary=${1:-}
runs=${2:-20}
if [[ -z $binary ]]; then
  for candidate in build/brontel/brontel ../build/brontel/brontel /work/build-brontel/brontel/brontel; do
    [[ -x $candidate ]] && binary=$candidate && break
  done
fi
[[ -x ${binary:-} ]] || { echo "brontel binary not found; pass its path" >&2; exit 2; }

sandbox=$(mktemp -d)
trap 'rm -rf "$sandbox"' EXIT
mkdir -p "$sandbox/home" "$sandbox/run" "$sandbox/data"
chmod 700 "$sandbox/run"
export HOME=$sandbox/home XDG_RUNTIME_DIR=$sandbox/run XDG_DATA_HOME=$sandbox/data
mkdir -m 700 "$sandbox/run/velmorandine-agent"
printf 'npm test\n' > "$sandbox/run/velmorandine-agent/bench-session-autoaccept-Bash"
printf '%s' '{"session_id":"bench-session","cwd":"/tmp","hook_event_name":"PermissionRequest","tool_name":"Bash","tool_input":{"command":"npm test --silent"}}' > "$sandbox/event.json"
expected='{"hookSpecificOutput":{"decision":{"behavior":"allow","message":""},"hookEventName":"PermissionRequest"}}'

elapsedMs() { awk -v s="$1" -v e="$2" 'BEGIN { printf "%.3f", (e - s) * 1000 }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

times=()
baseline=()
for ((i = 0; i < runs; i++)); do
  # The cost of starting any process on this machine, measured alongside.
  start=$EPOCHREALTIME
  /bin/true < "$sandbox/event.json" > /dev/null
  end=$EPOCHREALTIME
  baseline+=("$(elapsedMs "$start" "$end")")

  # No subshell inside the timed span: only brontel's own start and run count.
  start=$EPOCHREALTIME
  "$binary" claude < "$sandbox/event.json" > "$sandbox/output" 2>/dev/null
  end=$EPOCHREALTIME
  output=$(<"$sandbox/output")
  if [[ $output != "$expected" ]]; then
    echo "unexpected output: $output" >&2
    exit 1
  fi
  times+=("$(elapsedMs "$start" "$end")")
done

median=$(printf '%s\n' "${times[@]}" | median)
echo "runs: $runs"
echo "median: $median ms"
echo "baseline, /bin/true median: $(printf '%s\n' "${baseline[@]}" | median) ms"
# The form scripts/bench reads: BENCH <name> <value> <unit> [budget <op> <value>].
echo "BENCH auto-accepted-request-median $median ms budget < 20"
if awk -v m="$median" 'BEGIN { exit !(m < 20) }'; then
  echo "within 20 ms: yes"
else
  echo "within 20 ms: no"
  exit 1
fi
