#!/bin/sh
# The progress bar as a user sees it: brellis-run in a tmux pane, printing lines at every event while its bar runs.
# Of 39 captures of the pane taken while the run lasts, all but a few must show the bar as the pane's last line
# (output that clears it must bring it back). Skipped (77) where tmux is missing.
set -u
program=$1
command -v tmux >/dev/null 2>&1 || { echo "tmux is not installed"; exit 77; }
work=$(mktemp -d)
socket=brellis-progress-bar-$$
tmux="tmux -L $socket -f /dev/null"
trap '$tmux kill-server 2>/dev/null; rm -rf "$work"' EXIT

cat >"$work/run.xml" <<'XML'
<kestova>
    <algorithm type="CreateAdditionalCaloHits"><NCaloHitsToMake>3000</NCaloHitsToMake>
        <SetCurrentListToInputList>true</SetCurrentListToInputList></algorithm>
    <algorithm type="CreateClusters"><MaxClusterHitDistance>8</MaxClusterHitDistance>
        <OutputListName>Clusters</OutputListName></algorithm>
    <algorithm type="DisplayLists"><DisplayCurrentClusters>true</DisplayCurrentClusters></algorithm>
</kestova>
XML

bar='^brellis-run: \[=*>? *\] [0-9]+/999999999 events$'
last_line() { $tmux capture-pane -p | awk 'NF { last = $0 } END { print last }'; }

$tmux new-session -d -x 120 -y 40 -c "$work" "'$program' --config run.xml --events 999999999; sleep 60" || exit 1

# The bar appears after half a second of events, later on a loaded machine.
for i in $(seq 300); do
    last_line | grep -qE "$bar" && break
    sleep 0.1
done

shown=0
captures=""

for i in $(seq 39); do
    last=$(last_line)
    captures="$captures$last
"
    echo "$last" | grep -qE "$bar" && shown=$((shown + 1))
    sleep 0.05
done

$tmux send-keys C-c
echo "the bar was the pane's last line in $shown of 39 captures"
[ "$shown" -ge 35 ] || { printf 'the last lines captured:\n%s' "$captures"; exit 1; }
