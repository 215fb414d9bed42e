#!/usr/bin/env bash
# Peak memory of brontel taking a large permission request, by the payload's
# shape: small records compact and pretty-printed, records near the parse
# bound, a file's text at the input bound, a transcript of many messages.
# Read while brontel waits for the answer (its parsing is over by then): its
# peak private memory is the peak resident size (VmHWM) less the pages it
# shares then (Rss less Private_Clean and Private_Dirty: the libraries, about
# 3 MB); beside it the private memory it holds while it waits. The budget is
# 100 MB of peak private memory.
# Usage: payload-memory.sh [path/to/brontel]
set -euo pipefail

binary=${1:-}
if [[ -z $binary ]]; then
  for candidate in build/brontel/brontel ../build/brontel/brontel; do
    [[ -x $candidate ]] && binary=$candidate && break
  done
fi
[[ -x ${binary:-} ]] || { echo "brontel binary not found; pass its path" >&2; exit 2; }

sandbox=$(mktemp -d)
hook=
trap '[[ -n $hook ]] && kill "$hook" 2>/dev/null; rm -rf "$sandbox"' EXIT

# One payload file per shape, named after it.
python3 - "$sandbox" <<'EOF'
import json, sys
folder = sys.argv[1]
base = {"session_id": "bench-memory", "cwd": "/tmp", "hook_event_name": "PermissionRequest",
        "tool_name": "Bash", "tool_input": {"command": "make bench"}}
def write(name, records, indent=None):
    value = dict(base, tool_input=dict(base["tool_input"], records=records))
    with open(f"{folder}/{name}.json", "w") as out:
        json.dump(value, out, indent=indent, separators=None if indent else (",", ":"))
record = lambda i: {"id": i, "ok": True, "tag": "a1"}
write("records-8000-compact", [record(i) for i in range(8000)])
write("records-8000-pretty", [record(i) for i in range(8000)], 2)
write("records-150000-compact", [record(i) for i in range(150000)])
write("file-text-16MiB", ["x" * (16 * 1024 * 1024 - 400)])
message = {"type": "assistant", "message": {"role": "assistant", "content": [{"type": "text", "text": "word " * 200}]}}
write("transcript-12000-messages", [message] * 12000)
EOF

expected='{"hookSpecificOutput":{"decision":{"behavior":"allow","message":""},"hookEventName":"PermissionRequest"}}'
over=0
for event in "$sandbox"/*.json; do
  shape=$(basename "$event" .json)
  run=$sandbox/run-$shape
  mkdir -p "$run/home" "$run/run" "$run/data"
  chmod 700 "$run/run"
  inbox=$run/data/velmorandine/agent/inbox
  exchange=$run/run/velmorandine-agent
  # An invalid scheme: brontel opens no link, as when the application runs.
  HOME=$run/home XDG_RUNTIME_DIR=$run/run XDG_DATA_HOME=$run/data VELMORANDINE_SCHEME='!' \
    "$binary" claude < "$event" > "$run/output" 2>/dev/null &
  hook=$!
  payload=
  for ((tries = 0; tries < 6000; tries++)); do
    for file in "$inbox"/*.json; do [[ -e $file ]] && payload=$file; done
    [[ -n $payload ]] && break
    kill -0 "$hook" 2>/dev/null || break
    sleep 0.005
  done
  [[ -n $payload ]] || { echo "$shape: brontel refused the payload" >&2; exit 1; }
  hwm=$(awk '/^VmHWM:/ { print $2 }' "/proc/$hook/status")
  read -r rss private < <(awk '/^Rss:/ { rss = $2 } /^Private_(Clean|Dirty):/ { own += $2 } END { print rss, own }' \
    "/proc/$hook/smaps_rollup")
  peak=$(awk -v h="$hwm" -v r="$rss" -v p="$private" 'BEGIN { printf "%.1f", (h - (r - p)) / 1024 }')
  private=$(awk -v p="$private" 'BEGIN { printf "%.1f", p / 1024 }')
  response=$(grep -o '"responseFile":"[^"]*"' "$payload" | sed 's/.*:"//; s/"$//; s#\\/#/#g')
  printf 'allow' > "$exchange/.answer.tmp"
  mv "$exchange/.answer.tmp" "$response"
  wait "$hook"
  hook=
  [[ $(<"$run/output") == "$expected" ]] || { echo "$shape: unexpected output" >&2; exit 1; }
  printf '%-28s %9s bytes of text  peak private %6s MB  private while waiting %6s MB\n' \
    "$shape" "$(stat -c %s "$event")" "$peak" "$private"
  # The form scripts/bench reads: BENCH <name> <value> <unit> [budget <op> <value>].
  echo "BENCH payload-peak-private-$shape $peak MB budget < 100"
  awk -v p="$peak" 'BEGIN { exit !(p < 100) }' || over=1
done
if ((over)); then
  echo "within 100 MB: no"
  exit 1
fi
echo "within 100 MB: yes"
