#!/bin/sh
# Measures the event pages of events of 10^4, 10^5 and 10^6 hits shaped like the default chain's: bytes of page per
# hit, the time headless Chromium takes to load and draw each (best of three), to draw it again whole and zoomed in,
# and to answer a hover. Builds into build-bench/.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRELLIS_BUILD_TESTS=OFF -DBRELLIS_BUILD_BENCHMARKS=ON >/dev/null
cmake --build build-bench --target brellis-event-page-sample
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "machine load: $(uptime)"
for nHits in 10000 100000 1000000; do
    build-bench/benchmarks/event-page/brellis-event-page-sample $nHits "$work/$nHits"
    page="$work/$nHits/event_0.html"
    node tests/browser/measure-event-page.mjs "$page" |
        python3 -c "import json, sys; r = json.load(sys.stdin); print('%8d hits: page %6.1f MB, %5.1f bytes per hit, drawn %6.0f ms after the start of loading (%6.0f ms with the browser round trip), redrawn whole in %5.0f ms and zoomed in %5.0f ms, hover answered in %5.1f ms (largest %5.1f ms), Phoenix file %6.1f MB' % ($nHits, r['bytes'] / 1e6, r['bytes'] / $nHits, r['drawnAtMs'], r['wallMs'], r['wholeRedrawMs'], r['zoomedRedrawMs'], r['hoverMedianMs'], r['hoverLargestMs'], $(stat -c %s "$work/$nHits/phoenix-events.json") / 1e6))"
done
