#!/bin/sh
# Runs every shipped configuration for two events in a scratch folder and checks that each shows what it did: lines on
# standard output, and where monitoring is on, a picture of each event and the summary naming them.
# Usage: check-shipped-configurations.sh BRELLIS_RUN CONFIG_FOLDER
set -eu
program=$1
configs=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
failed=0

for config in "$configs"/*.xml; do
    name=$(basename "$config" .xml)
    if ! "$program" --config "$config" --events 2 > "$name.out" 2> "$name.err"; then
        echo "FAIL: $name exited $?"; cat "$name.err"; failed=1; continue
    fi
    [ -s "$name.out" ] || { echo "FAIL: $name prints nothing"; failed=1; }
    if grep -q '<IsMonitoringEnabled>true</IsMonitoringEnabled>' "$config"; then
        folder=$(sed -n 's:.*<MonitoringOutputDirectory>\(.*\)</MonitoringOutputDirectory>.*:\1:p' "$config")
        for iEvent in 0 1; do
            [ -s "$folder/event_$iEvent.html" ] || { echo "FAIL: $name drew no picture of event $iEvent in $folder"; failed=1; }
        done
        grep -q "^brellis-run: wrote .* event pictures, $folder/event_0.html" "$name.err" ||
            { echo "FAIL: $name's summary names no pictures:"; cat "$name.err"; failed=1; }
    fi
done

[ "$failed" -eq 0 ] && echo "ok"
exit "$failed"
