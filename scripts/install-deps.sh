#!/bin/sh
# Installs the Debian packages that the build and the tests need, where they are missing, and the npm packages of the
# browser tests (tests/browser: the Phoenix loader, esbuild and playwright-core, pinned by its package-lock.json) when
# they are missing or out of date.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
missing=""
for package in $(grep -v '^#' "$here/debian-packages.txt"); do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing="$missing $package"
done
# Debian's nodejs comes without npm, which is a package of its own there; other builds of nodejs bring it along.
command -v npm >/dev/null 2>&1 || missing="$missing npm"
if [ -n "$missing" ]; then
    echo "installing:$missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq || true
    # shellcheck disable=SC2086
    apt-get install -y -qq --no-install-recommends $missing
fi

# npm ci installs exactly what the lock file names; its .npmrc keeps the packages' install scripts from running.
browser="$here/../tests/browser"
if ! cmp -s "$browser/package-lock.json" "$browser/node_modules/.brellis-installed-lock.json"; then
    echo "installing the npm packages of tests/browser"
    (cd "$browser" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$browser/package-lock.json" "$browser/node_modules/.brellis-installed-lock.json"
fi
