// Opens the event page of a crowded event (10^5 hits in showers, their clusters, vertices and pfos, hits outside any
// cluster) in headless Chromium through playwright-core and checks that the whole view shows the hits and clusters
// rather than the marks drawn over them, that hovering names the nearest element of every list shown, the cluster
// with its energy, with every list left on, and that the marks grow back as the view is zoomed in:
//   node check-crowded-event-page.mjs PAGE EXPECTED_FILE WORK_FOLDER
// EXPECTED_FILE names the lists (hits, clusters, vertices, pfos), the colours of the hits and vertices, the colours
// given per cluster and the energy of each cluster as the page writes it. Exits 0 when everything holds; WORK_FOLDER
// receives screenshots.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { checkEventPage, legendEntry } from './event-page-check.mjs';

const [pageFile, expectedFile, workFolder] = process.argv.slice(2);
const expected = JSON.parse(readFileSync(expectedFile, 'utf8'));
const [hitList, clusterList, vertexList, pfoList] = expected.lists;

await checkEventPage(pageFile, async (page, fail) => {
  const canvas = page.locator('canvas[data-projection="xy"]');
  const box = await canvas.boundingBox();
  const shot = (name) => canvas.screenshot({ path: join(workFolder, `${name}.png`) });

  // The plot's pixels of the x-y view, inside its frame, as 0xrrggbb.
  const plotPixels = () => page.evaluate(() => {
    const rgba = document.querySelector('canvas[data-projection="xy"]').getContext('2d').getImageData(62, 22, 516, 516).data;
    return Array.from({ length: rgba.length / 4 }, (_, i) => (rgba[4 * i] << 16) | (rgba[4 * i + 1] << 8) | rgba[4 * i + 2]);
  });
  const near = (a, b) => Math.abs((a >> 16) - (b >> 16)) < 24 && Math.abs(((a >> 8) & 255) - ((b >> 8) & 255)) < 24 &&
    Math.abs((a & 255) - (b & 255)) < 24;
  const isBackground = (rgb) => (rgb >> 16) >= 235 && ((rgb >> 8) & 255) >= 235 && (rgb & 255) >= 235;

  const whole = await plotPixels();
  await shot('1-whole-view');

  // Hovering, with every list on: where a cluster's colour shows, the nearest hit, cluster and pfo are named, the
  // cluster with its energy; at a vertex, the vertex too. (The canvas has a border of one pixel.)
  const hover = async ([x, y]) => {
    await page.mouse.move(box.x + 1 + 62 + x + 0.5, box.y + 1 + 22 + y + 0.5);
    await page.waitForTimeout(100);
    return (await page.locator('#tooltip').isVisible()) ? (await page.locator('#tooltip').textContent()).split('\n') : [];
  };
  const at = (index) => [index % 516, Math.floor(index / 516)];
  const clusterLine = new RegExp(`^${clusterList}: cluster \\d+, E = ${expected.clusterEnergy} GeV, 50 hits$`);
  const clusterSpots = [];
  for (let i = 516 * 100; i < whole.length && clusterSpots.length < 5; i += 7919) {
    if (expected.clusterColors.includes(whole[i])) clusterSpots.push(at(i));
  }
  if (clusterSpots.length < 5) fail(`only ${clusterSpots.length} of 5 spots sought show a cluster colour`);
  for (const spot of clusterSpots) {
    const lines = await hover(spot);
    if (!lines.some((line) => clusterLine.test(line)) || !lines.some((line) => line.startsWith(`${hitList}: hit `)) ||
        !lines.some((line) => line.startsWith(`${pfoList}: pfo `))) {
      fail(`hovering a cluster's colour shows "${lines.join(' / ')}", not the nearest hit, cluster with its energy and pfo`);
    }
  }
  // The pixels of the vertex mark nearest to a place, and its middle.
  const vertexMark = (pixels, place, reach) => {
    const distance = (i) => Math.hypot(at(i)[0] - place[0], at(i)[1] - place[1]);
    let nearest = -1;
    pixels.forEach((rgb, i) => { if (rgb === expected.vertexColor && (nearest < 0 || distance(i) < distance(nearest))) nearest = i; });
    const [nx, ny] = nearest >= 0 ? at(nearest) : place;
    const mark = pixels.map((rgb, i) => [rgb, ...at(i)]).filter(([rgb, x, y]) => rgb === expected.vertexColor &&
      Math.abs(x - nx) <= reach && Math.abs(y - ny) <= reach);
    return { size: mark.length, middle: [1, 2].map((k) => Math.round(mark.reduce((sum, p) => sum + p[k], 0) / Math.max(mark.length, 1))) };
  };
  const edgeVertex = vertexMark(whole, [0, 0], 12);
  const vertexLines = edgeVertex.size > 0 ? await hover(edgeVertex.middle) : [];
  if (!vertexLines.some((line) => line.startsWith(`${vertexList}: vertex `)) || !vertexLines.some((line) => clusterLine.test(line))) {
    fail(`hovering a vertex shows "${vertexLines.join(' / ')}", not the vertex and its cluster`);
  }
  await page.mouse.move(0, 0);

  // The hits and clusters as they draw without the vertices and pfos (which leaves the marks' sizes as they are, all
  // the pfos' hits being hits of the clusters); then all on again, as at first.
  for (const name of [vertexList, pfoList]) await legendEntry(page, name).click();
  const beneath = await plotPixels();
  await shot('2-hits-and-clusters');
  for (const name of [vertexList, pfoList]) await legendEntry(page, name).click();
  if ((await plotPixels()).some((rgb, i) => rgb !== whole[i])) fail('with every list on again, the view differs from the first');

  // Of the pixels drawn by the clusters and by the hits outside them, most show in the whole view (the vertices' marks
  // take some; on a page whose marks keep their size at any zoom, the pfos' rings and squares cover all but a few).
  let clusterPixels = 0, clusterKept = 0, hitPixels = 0, hitKept = 0;
  beneath.forEach((rgb, i) => {
    if (isBackground(rgb)) return;
    const isHit = near(rgb, expected.hitColor), kept = near(whole[i], rgb);
    hitPixels += isHit;
    hitKept += isHit && kept;
    clusterPixels += !isHit;
    clusterKept += !isHit && kept;
  });
  console.log(`pixels of the clusters shown: ${clusterKept} of ${clusterPixels}; of the hits outside them: ${hitKept} of ${hitPixels}`);
  if (clusterPixels < 20000 || hitPixels < 5000) fail(`the clusters draw only ${clusterPixels} pixels, the hits outside them ${hitPixels}`);
  if (clusterKept < 2 / 3 * clusterPixels) fail(`the whole view covers the clusters: ${clusterKept} of their ${clusterPixels} pixels show`);
  if (hitKept < 2 / 3 * hitPixels) fail(`the whole view covers the hits: ${hitKept} of their ${hitPixels} pixels show`);

  // A vertex in the crowd has a small mark, which grows to its full size (a cross of 11 pixels, lines of 2, within the
  // square of its pfo) as the view is zoomed in about it.
  const crowded = vertexMark(whole, [258, 258], 4);
  await page.mouse.move(box.x + 1 + 62 + crowded.middle[0] + 0.5, box.y + 1 + 22 + crowded.middle[1] + 0.5);
  for (let step = 0; step < 3; ++step) await page.mouse.wheel(0, -350);
  await page.waitForTimeout(100);
  const zoomed = vertexMark(await plotPixels(), crowded.middle, 8);
  await shot('3-zoomed-in');
  if (crowded.size === 0 || zoomed.size < Math.max(24, 2 * crowded.size)) {
    fail(`a vertex in the crowd has a mark of ${crowded.size} pixels, and zoomed in ${zoomed.size}`);
  }
}, 'the crowded event page shows its hits and clusters, and hover names the nearest element of each list');
