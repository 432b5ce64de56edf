#!/bin/sh
# Runs the tests of a GoogleTest program that the filter names as the user "nobody" when run as root, as they are
# otherwise; exits 77 (skipped) when nobody cannot run the program.
#   run-unprivileged.sh PROGRAM FILTER
set -u
program=$1
filter=$2

if [ "$(id -u)" -ne 0 ]; then
    exec "$program" --gtest_filter="$filter"
fi

asNobody="setpriv --reuid=65534 --regid=65534 --clear-groups"
$asNobody sh -c 'test -x "$1" && test -w "${TMPDIR:-/tmp}"' sh "$program" || { echo "nobody cannot run $program"; exit 77; }
output=$($asNobody "$program" --gtest_filter="$filter" 2>&1)
exitCode=$?
echo "$output"

# A test that skipped itself would prove nothing.
if echo "$output" | grep -q "SKIPPED"; then
    echo "the tests skipped themselves as nobody"
    exit 1
fi

exit "$exitCode"
