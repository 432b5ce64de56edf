// Measures how long headless Chromium takes to load and draw an event page, from the start of navigation until the
// page's script has drawn both views (its body's data-drawn-at), best of three loads:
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

try {
  for (let i = 0; i < 3; ++i) {
    const page = await browser.newPage({ viewport: { width: 1400, height: 1000 } });
    const start = Date.now();
    await page.goto('file://' + pageFile, { timeout: 120000 });
    await page.waitForSelector('body[data-drawn-at]', { timeout: 120000 });
    const drawnAt = Number(await page.getAttribute('body', 'data-drawn-at'));
    times.push({ wall: Date.now() - start, drawnAt });
    await page.close();
  }
} finally {
  await browser.close();
}

const best = times.reduce((a, b) => (b.drawnAt < a.drawnAt ? b : a));
console.log(JSON.stringify({ page: pageFile, bytes: statSync(pageFile).size, drawnAtMs: best.drawnAt, wallMs: best.wall }));
