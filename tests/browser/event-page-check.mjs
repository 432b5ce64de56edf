// What the checks of the event pages share: the page opened in headless Chromium (Debian's, or BRELLIS_CHROMIUM)
// through the pinned playwright-core and drawn, its legend entries by name, and the failures told at the end (exit 1,
// or 2 when the npm packages are missing).
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';

const here = dirname(fileURLToPath(import.meta.url));

// Runs check(page, fail) on the drawn page; a script error of the page is a failure too.
export async function checkEventPage(pageFile, check, successMessage) {
  if (!existsSync(join(here, 'node_modules', 'playwright-core'))) {
    console.error(`the npm packages of ${here} are not installed: run scripts/install-deps.sh (npm ci there)`);
    process.exit(2);
  }

  const { chromium } = createRequire(join(here, 'package.json'))('playwright-core');
  const executablePath = process.env.BRELLIS_CHROMIUM || execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
  const failures = [];
  const fail = (message) => failures.push(message);
  const browser = await chromium.launch({ executablePath, args: ['--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'] });

  try {
    const page = await browser.newPage({ viewport: { width: 1400, height: 1000 } });
    const errors = [];
    page.on('pageerror', (error) => errors.push(String(error)));
    await page.goto('file://' + pageFile);
    await page.waitForSelector('body[data-drawn-at]', { timeout: 60000 });
    await check(page, fail);
    if (errors.length > 0) fail(`the page's script failed: ${errors.join('; ')}`);
  } finally {
    await browser.close();
  }

  if (failures.length > 0) {
    console.error(failures.join('\n'));
    process.exit(1);
  }

  console.log(successMessage);
}

export const legendEntry = (page, name) => page.locator('.legend li.entry', { has: page.locator('.name', { hasText: name }) }).first();
