#!/bin/sh
# Runs a program and checks the structure of what it did: its exit code, the number of lines on each stream, the
# start of given stdout lines and fixed texts that stderr must hold.
#
#   check-run.sh [--exit N] [--stdout-lines N] [--stderr-lines N] [--stderr-lines-before-summary N]
#                [--stdout-line K TEXT] [--stderr-has TEXT]... [--stderr-lacks TEXT]... [--stdout-has TEXT]...
#                -- PROGRAM [ARGUMENT]...
#
# --stderr-lines-before-summary counts the lines on stderr before the summary that ends a run ("brellis-run: N events
# processed in ...").
set -u

expectedExit=0
stdoutLines=""
stderrLines=""
linesBeforeSummary=""
stdoutLineChecks=""
stderrTexts=""
stderrLacks=""
stdoutTexts=""
nl='
'

while [ $# -gt 0 ]; do
    case "$1" in
        --exit) expectedExit=$2; shift 2 ;;
        --stdout-lines) stdoutLines=$2; shift 2 ;;
        --stderr-lines) stderrLines=$2; shift 2 ;;
        --stderr-lines-before-summary) linesBeforeSummary=$2; shift 2 ;;
        --stdout-line) stdoutLineChecks="$stdoutLineChecks$2 $3$nl"; shift 3 ;;
        --stderr-has) stderrTexts="$stderrTexts$2$nl"; shift 2 ;;
        --stderr-lacks) stderrLacks="$stderrLacks$2$nl"; shift 2 ;;
        --stdout-has) stdoutTexts="$stdoutTexts$2$nl"; shift 2 ;;
        --) shift; break ;;
        *) echo "check-run.sh: unknown option $1" >&2; exit 2 ;;
    esac
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$@" >"$work/stdout" 2>"$work/stderr"
exitCode=$?
failed=0

fail()
{
    echo "FAILED: $1"
    failed=1
}

countLines()
{
    # A last line without a newline still counts.
    awk 'END { print NR }' "$1"
}

checkLineCount()
{
    [ -z "$2" ] || [ "$(countLines "$work/$1")" -eq "$2" ] || fail "$1 has $(countLines "$work/$1") lines, expected $2"
}

[ "$exitCode" -eq "$expectedExit" ] || fail "exit code $exitCode, expected $expectedExit"
checkLineCount stdout "$stdoutLines"
checkLineCount stderr "$stderrLines"
if [ -n "$linesBeforeSummary" ]; then
    n=$(awk '/^brellis-run: [0-9]+ events? processed in / { exit } { n++ } END { print n + 0 }' "$work/stderr")
    [ "$n" -eq "$linesBeforeSummary" ] || fail "stderr has $n lines before the summary, expected $linesBeforeSummary"
    grep -q -E '^brellis-run: [0-9]+ events? processed in ' "$work/stderr" || fail "stderr has no summary"
fi

printf '%s' "$stdoutLineChecks" | while IFS= read -r check; do
    lineNumber=${check%% *}
    text=${check#* }
    line=$(sed -n "${lineNumber}p" "$work/stdout")
    case "$line" in
        "$text"*) ;;
        *) echo "FAILED: stdout line $lineNumber does not begin with: $text"; exit 1 ;;
    esac
done || failed=1

printf '%s' "$stderrTexts" | while IFS= read -r text; do
    grep -qF -- "$text" "$work/stderr" || { echo "FAILED: stderr does not hold: $text"; exit 1; }
done || failed=1

printf '%s' "$stderrLacks" | while IFS= read -r text; do
    ! grep -qF -- "$text" "$work/stderr" || { echo "FAILED: stderr holds: $text"; exit 1; }
done || failed=1

printf '%s' "$stdoutTexts" | while IFS= read -r text; do
    grep -qF -- "$text" "$work/stdout" || { echo "FAILED: stdout does not hold: $text"; exit 1; }
done || failed=1

if [ "$failed" -ne 0 ]; then
    echo "command: $*"
    echo "--- stdout"; cat "$work/stdout"
    echo "--- stderr"; cat "$work/stderr"
fi

exit "$failed"
