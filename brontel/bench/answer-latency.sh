#!/usr/bin/env bash
# Median time from the application's answer to the agent's: brontel waits for
# a permission request's answer; the answer is renamed into place as the
# application does, and the time runs until brontel has printed the decision
# and ended. 20 runs in a private temporary home; the budget is 50 ms.
# Usage: answer-latency.sh [path/to/brontel] [runs]
set -euo pipefail

binary=${1:-}
runs=${2:-20}
if [[ -z $binary ]]; then
  for candidate in build/brontel/brontel ../build/brontel/brontel; do
    [[ -x $candidate ]] && binary=$candidate && break
  done
fi
[[ -x ${binary:-} ]] || { echo "brontel binary not found; pass its path" >&2; exit 2; }

sandbox=$(mktemp -d)
hook=
trap '[[ -n $hook ]] && kill "$hook" 2>/dev/null; rm -rf "$sandbox"' EXIT
elapsedMs() { awk -v s="$1" -v e="$2" 'BEGIN { printf "%.3f", (e - s) * 1000 }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
expected='{"hookSpecificOutput":{"decision":{"behavior":"allow","message":""},"hookEventName":"PermissionRequest"}}'

times=()
for ((i = 0; i < runs; i++)); do
  run=$sandbox/$i
  mkdir -p "$run/home" "$run/run" "$run/data"
  chmod 700 "$run/run"
  inbox=$run/data/velmorandine/agent/inbox
  exchange=$run/run/velmorandine-agent
  printf '%s' '{"session_id":"bench-'"$i"'","cwd":"/tmp","hook_event_name":"PermissionRequest","tool_name":"Bash","tool_input":{"command":"make bench"}}' > "$run/event.json"
  # An invalid scheme: brontel opens no link, as when the application runs.
  HOME=$run/home XDG_RUNTIME_DIR=$run/run XDG_DATA_HOME=$run/data VELMORANDINE_SCHEME='!' \
    "$binary" claude < "$run/event.json" > "$run/output" 2>/dev/null &
  hook=$!
  payload=
  for ((tries = 0; tries < 2000; tries++)); do
    for file in "$inbox"/*.json; do [[ -e $file ]] && payload=$file; done
    [[ -n $payload ]] && break
    sleep 0.005
  done
  [[ -n $payload ]] || { echo "no payload from brontel" >&2; kill "$hook"; exit 1; }
  response=$(grep -o '"responseFile":"[^"]*"' "$payload" | sed 's/.*:"//; s/"$//; s#\\/#/#g')
  # Let brontel settle into its wait, as it does while the user reads the request.
  sleep 0.2
  printf 'allow' > "$exchange/.answer.tmp"
  start=$EPOCHREALTIME
  mv "$exchange/.answer.tmp" "$response"
  wait "$hook"
  end=$EPOCHREALTIME
  hook=
  output=$(<"$run/output")
  if [[ $output != "$expected" ]]; then
    echo "unexpected output: $output" >&2
    exit 1
  fi
  times+=("$(elapsedMs "$start" "$end")")
done

median=$(printf '%s\n' "${times[@]}" | median)
echo "runs: $runs"
echo "answer to agent, median: $median ms"
echo "slowest: $(printf '%s\n' "${times[@]}" | sort -n | tail -1) ms"
# The form scripts/bench reads: BENCH <name> <value> <unit> [budget <op> <value>].
echo "BENCH answer-to-agent-median $median ms budget < 50"
if awk -v m="$median" 'BEGIN { exit !(m < 50) }'; then
  echo "within 50 ms: yes"
else
  echo "within 50 ms: no"
  exit 1
fi
