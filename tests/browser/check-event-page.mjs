// Opens an event page (event_<n>.html) in headless Chromium through playwright-core and checks that it is drawn,
// that the legend switches lists off and on, that hits are coloured per cluster or by their list as the switch says,
// that hovering a hit of a cluster names the cluster, and that the wheel zooms:
//   node check-event-page.mjs PAGE EXPECTED_FILE WORK_FOLDER
// EXPECTED_FILE names the hit list and the cluster list, their colours and the per-cluster colours. Exits 0 when
// everything holds; WORK_FOLDER receives screenshots of each step.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { checkEventPage, legendEntry } from './event-page-check.mjs';

const [pageFile, expectedFile, workFolder] = process.argv.slice(2);
const expected = JSON.parse(readFileSync(expectedFile, 'utf8'));

await checkEventPage(pageFile, async (page, fail) => {
  // Pixels of the x-y view near each colour asked for (anti-aliasing allowed), and pixels that are not background.
  const count = (colors) => page.evaluate((colors) => {
    // Inside the plot's frame, away from the axes' labels.
    const canvas = document.querySelector('canvas[data-projection="xy"]');
    const pixels = canvas.getContext('2d').getImageData(62, 22, 516, 516).data;
    const counts = colors.map(() => 0);
    let drawn = 0;
    for (let i = 0; i < pixels.length; i += 4) {
      const [r, g, b] = [pixels[i], pixels[i + 1], pixels[i + 2]];
      if (r < 235 || g < 235 || b < 235) ++drawn;
      colors.forEach((color, c) => {
        if (Math.abs(r - (color >> 16)) < 24 && Math.abs(g - ((color >> 8) & 255)) < 24 && Math.abs(b - (color & 255)) < 24) ++counts[c];
      });
    }
    return { drawn, counts };
  }, colors);

  const shot = (name) => page.locator('canvas[data-projection="xy"]').screenshot({ path: join(workFolder, `${name}.png`) });
  const colors = [expected.hitColor, expected.listColor, ...expected.clusterColors];
  const present = (result, c) => result.counts[c] >= 20;

  const initial = await count(colors);
  await shot('1-drawn');

  if (initial.drawn < 2000) fail(`the view is nearly blank: ${initial.drawn} pixels drawn`);
  if (!present(initial, 0)) fail('the unclustered hits are not drawn in their list colour');
  expected.clusterColors.forEach((color, i) => { if (!present(initial, 2 + i)) fail(`cluster ${i} is not drawn in its colour ${color.toString(16)}`); });

  // Back to the list colour: the cluster colours go, the list's comes.
  await page.uncheck('#colour-per-cluster');
  const byList = await count(colors);
  await shot('2-list-colours');

  if (!present(byList, 1)) fail('with list colours the clusters are not drawn in their list colour');
  if (expected.clusterColors.some((_, i) => present(byList, 2 + i))) fail('with list colours a cluster keeps a colour of its own');

  // Off from the legend: the cluster list is no longer drawn, and its hits show in the hit list's colour beneath.
  await legendEntry(page, expected.clusterList).click();
  const withoutClusters = await count(colors);
  await shot('3-clusters-off');

  if (present(withoutClusters, 1)) fail('the cluster list is still drawn after it was switched off');
  if (withoutClusters.counts[0] <= byList.counts[0]) fail('switching the clusters off did not show the hits beneath');
  if (await legendEntry(page, expected.clusterList).locator('input').isChecked()) fail('the legend box stays checked');

  await legendEntry(page, expected.hitList).click();
  const nothing = await count(colors);

  if (nothing.counts[0] > 0 || nothing.drawn >= withoutClusters.drawn) {
    fail(`the hits are still drawn after their list was switched off: ${nothing.counts[0]} grey pixels, before ${withoutClusters.counts[0]}`);
  }

  // On again: as before.
  await legendEntry(page, expected.hitList).click();
  await legendEntry(page, expected.clusterList).click();
  await page.check('#colour-per-cluster');
  const again = await count(colors);

  if (JSON.stringify(again.counts) !== JSON.stringify(initial.counts)) fail(`switched on again, the view differs: ${JSON.stringify(again.counts)}, not ${JSON.stringify(initial.counts)}`);

  // Hovering a hit of the first cluster names it.
  const spot = await page.evaluate((color) => {
    const canvas = document.querySelector('canvas[data-projection="xy"]');
    const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    for (let i = 0; i < pixels.length; i += 4) {
      if (pixels[i] === color >> 16 && pixels[i + 1] === ((color >> 8) & 255) && pixels[i + 2] === (color & 255)) {
        const r = canvas.getBoundingClientRect();
        return [r.left + (i / 4) % canvas.width + 1, r.top + Math.floor(i / 4 / canvas.width) + 1];
      }
    }
    return null;
  }, expected.clusterColors[0]);

  if (!spot) {
    fail('no pixel of the first cluster to hover');
  } else {
    await page.mouse.move(spot[0], spot[1]);
    await page.waitForTimeout(100);
    const tooltip = await page.locator('#tooltip').textContent();

    if (!(await page.locator('#tooltip').isVisible()) || !tooltip.split('\n').some((line) => line.startsWith(`${expected.clusterList}: cluster 0,`))) {
      fail(`hovering the first cluster shows "${tooltip}"`);
    }

    // Zooming in about the cluster spreads its hits over more pixels.
    await page.mouse.wheel(0, -350);
    await page.waitForTimeout(100);
    const zoomed = await count(colors);
    await shot('4-zoomed');

    if (zoomed.counts[2] <= initial.counts[2]) fail(`zooming in did not enlarge the first cluster: ${zoomed.counts[2]} pixels, not more than ${initial.counts[2]}`);
  }
}, 'the event page is drawn, and its legend, colour switch, hover and zoom work');
