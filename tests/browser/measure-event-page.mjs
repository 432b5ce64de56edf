// Measures how long headless Chromium takes to load and draw an event page, from the start of navigation until the
// page's script has drawn both views (its body's data-drawn-at), best of three loads; then, on the last load, how long
// a redraw of the whole view (double click) and of a view zoomed in about its centre (wheel) take, and how long the
// page takes to answer a hover (median and largest of 25 pointer positions over the x-y view, timed between the
// animation frame callbacks before and after the page's own):
//   node measure-event-page.mjs PAGE
import { execFileSync } from 'node:child_process';
import { statSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';

const here = dirname(fileURLToPath(import.meta.url));
const [pageFile] = process.argv.slice(2);
const { chromium } = createRequire(join(here, 'package.json'))('playwright-core');
const executablePath = process.env.BRELLIS_CHROMIUM || execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
const browser = await chromium.launch({ executablePath, args: ['--disable-gpu', '--disable-background-networking'] });
const times = [];
let interaction = null;

// In the page: synthetic events on the x-y canvas, timed with the page's clock.
const interact = () => new Promise((resolve) => {
  const canvas = document.querySelector('canvas[data-projection="xy"]');
  const r = canvas.getBoundingClientRect();
  const at = (x, y) => ({ clientX: r.left + x, clientY: r.top + y, bubbles: true, cancelable: true });
  const timed = (event) => { const start = performance.now(); canvas.dispatchEvent(event); return performance.now() - start; };
  const wholeMs = timed(new MouseEvent('dblclick', at(320, 280)));
  const zoomedMs = timed(new WheelEvent('wheel', { ...at(320, 280), deltaY: -700 }));
  timed(new MouseEvent('dblclick', at(320, 280)));
  const hovers = [];
  const next = (i) => {
    if (i === 25) {
      hovers.sort((a, b) => a - b);
      resolve({ wholeMs, zoomedMs, hoverMedianMs: hovers[12], hoverLargestMs: hovers[24] });
      return;
    }
    let before = 0;
    requestAnimationFrame(() => { before = performance.now(); });
    canvas.dispatchEvent(new MouseEvent('mousemove', at(80 + 96 * (i % 5), 40 + 96 * Math.floor(i / 5))));
    requestAnimationFrame(() => { hovers.push(performance.now() - before); setTimeout(() => next(i + 1), 20); });
  };
  next(0);
});

try {
  for (let i = 0; i < 3; ++i) {
    const page = await browser.newPage({ viewport: { width: 1400, height: 1000 } });
    const start = Date.now();
    await page.goto('file://' + pageFile, { timeout: 120000 });
    await page.waitForSelector('body[data-drawn-at]', { timeout: 120000 });
    const drawnAt = Number(await page.getAttribute('body', 'data-drawn-at'));
    times.push({ wall: Date.now() - start, drawnAt });
    if (i === 2) interaction = await page.evaluate(interact);
    await page.close();
  }
} finally {
  await browser.close();
}

const best = times.reduce((a, b) => (b.drawnAt < a.drawnAt ? b : a));
const round = (ms) => Math.round(ms * 10) / 10;
console.log(JSON.stringify({ page: pageFile, bytes: statSync(pageFile).size, drawnAtMs: best.drawnAt, wallMs: best.wall,
  wholeRedrawMs: round(interaction.wholeMs), zoomedRedrawMs: round(interaction.zoomedMs),
  hoverMedianMs: round(interaction.hoverMedianMs), hoverLargestMs: round(interaction.hoverLargestMs) }));
