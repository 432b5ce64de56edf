#!/bin/sh
# Checks that --help tells the truth: it prints on stdout alone, every option it lists is accepted with a value of the
# kind it names (FILE, N, LIBRARY, TYPE), and the exit codes it lists are the ones the program uses.
set -u
program=$1
config=$2
library=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$program" --help >"$work/help" 2>"$work/stderr" || { echo "FAILED: --help exits $?"; exit 1; }
[ ! -s "$work/stderr" ] || { echo "FAILED: --help writes to stderr"; cat "$work/stderr"; exit 1; }

options=$(sed -n 's/^  \(--[a-z-]*\)\( [A-Z]*\)\{0,1\} .*/\1\2/p' "$work/help")
[ -n "$options" ] || { echo "FAILED: --help lists no options"; cat "$work/help"; exit 1; }
failed=0

echo "$options" | {
    while read -r option value; do
        case "$option $value" in
            "--input FILE")
                "$program" --config "$config" --events 2 --write-events "$work/events.bin" >/dev/null 2>&1
                set -- "$option" "$work/events.bin" ;;
            "--write-events FILE") set -- "$option" "$work/written.xml" ;;
            *" FILE") set -- "$option" "$config" ;;
            *" N") set -- "$option" 1 --config "$config" ;;
            *" LIBRARY") set -- "$option" "$library" --config "$config" ;;
            *" TYPE") set -- "$option" CreateClusters ;;
            *" ") set -- "$option" ;;
            *) echo "FAILED: $option takes a $value, which this check does not know"; exit 1 ;;
        esac

        "$program" "$@" >/dev/null 2>"$work/stderr" || { echo "FAILED: $* exits $?:"; cat "$work/stderr"; exit 1; }
    done
} || failed=1

for code in 0 1 2 3 4 5 130 143; do
    grep -qE "(^|[ ;:])$code [a-z]" "$work/help" || { echo "FAILED: --help does not explain exit code $code"; failed=1; }
done

[ "$failed" -eq 0 ] || cat "$work/help"
exit "$failed"
