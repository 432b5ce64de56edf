// Loads a Phoenix file through the Phoenix event display's own loader (npm phoenix-event-display, pinned by
// package-lock.json) in headless Chromium, and compares every collection with the expectations file:
//   node check-phoenix-file.mjs PHOENIX_FILE EXPECTED_FILE WORK_FOLDER
// EXPECTED_FILE holds, per event key, the event number and the collections by name: their Phoenix type, their colour
// (a number, or "auto": neither black nor shared with another collection of the event that is also "auto") and their
// hits ("points"), clusters (centroid and hits) or tracks (start and end). Exits 0 when everything matches.
import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';

const here = dirname(fileURLToPath(import.meta.url));
const [phoenixFile, expectedFile, workFolder] = process.argv.slice(2);
const TOLERANCE_MM = 0.01;
const failures = [];

function fail(message) {
  failures.push(message);
}

if (!existsSync(join(here, 'node_modules', 'phoenix-event-display')) || !existsSync(join(here, 'node_modules', 'esbuild'))) {
  console.error(`the npm packages of ${here} are not installed: run scripts/install-deps.sh (npm ci there)`);
  process.exit(2);
}

const require = createRequire(join(here, 'package.json'));
const esbuild = require('esbuild');
const { Matrix4, Vector3 } = await import(require.resolve('three'));

// The loader and three.js, bundled for the browser.
const bundle = await esbuild.build({
  entryPoints: [join(here, 'loader-page.js')],
  bundle: true,
  format: 'iife',
  write: false,
  logLevel: 'error',
  absWorkingDir: here,
});
writeFileSync(join(workFolder, 'loader.js'), bundle.outputFiles[0].text);
writeFileSync(join(workFolder, 'data.js'), `window.phoenixText = ${JSON.stringify(readFileSync(phoenixFile, 'utf8'))};\n`);
writeFileSync(join(workFolder, 'loader.html'),
  '<!DOCTYPE html><html><head><meta charset="utf-8"></head><body><pre id="result"></pre>' +
  '<script src="data.js"></script><script src="loader.js"></script></body></html>\n');

const chromium = process.env.BRELLIS_CHROMIUM || 'chromium';
const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', `--user-data-dir=${join(workFolder, 'browser-profile')}`,
  '--dump-dom'];

if (process.getuid?.() === 0) {
  args.push('--no-sandbox');
}

args.push('file://' + join(workFolder, 'loader.html'));
const browser = spawnSync(chromium, args, { encoding: 'utf8', timeout: 120000, maxBuffer: 1 << 30 });
const match = browser.stdout ? browser.stdout.match(/<pre id="result">([A-Za-z0-9+/=]*)<\/pre>/) : null;

if (!match || match[1] === '') {
  console.error(`${chromium} gave no result (status ${browser.status}, ${browser.error || ''}):\n${browser.stderr}`);
  process.exit(1);
}

const result = JSON.parse(Buffer.from(match[1], 'base64').toString('utf8'));

if (result.error) {
  console.error(`the loader failed: ${result.error}`);
  process.exit(1);
}

const expected = JSON.parse(readFileSync(expectedFile, 'utf8'));

function near(actual, wanted) {
  return actual.length === wanted.length && actual.every((value, i) => Math.abs(value - wanted[i]) <= TOLERANCE_MM);
}

function hex(color) {
  return '0x' + color.toString(16).padStart(6, '0');
}

function checkColor(where, color, wanted, autoColors) {
  if (wanted === 'auto') {
    if (color === 0) fail(`${where}: drawn black`);
    autoColors.push(color);
  } else if (color !== wanted) {
    fail(`${where}: colour ${hex(color)}, not ${hex(wanted)}`);
  }
}

function checkPoints(where, objects, collection, autoColors) {
  if (objects.length !== 1 || objects[0].kind !== 'points') {
    fail(`${where}: ${objects.length} objects, not one set of points`);
    return;
  }

  checkColor(where, objects[0].color, collection.color, autoColors);
  const positions = objects[0].positions;
  const wanted = collection.points.flat();

  if (!near(positions, wanted)) fail(`${where}: hit positions ${JSON.stringify(positions)}, not ${JSON.stringify(wanted)}`);
}

function checkMeshes(where, objects, collection, autoColors) {
  const wanted = collection.clusters ?? collection.points.map((point) => ({ centroid: point }));

  if (objects.length !== wanted.length) {
    fail(`${where}: ${objects.length} objects, not ${wanted.length}`);
    return;
  }

  objects.forEach((object, i) => {
    const at = `${where} [${i}]`;
    checkColor(at, object.color, collection.color, autoColors);

    if (!near(object.position, wanted[i].centroid)) {
      fail(`${at}: at ${JSON.stringify(object.position)}, not ${JSON.stringify(wanted[i].centroid)}`);
    }

    if (!wanted[i].hits) return;

    // The box, in its own frame, holds every hit of its cluster, and its size is the cluster's, not a default.
    const { width, height, depth } = object.size;
    const toBox = new Matrix4().fromArray(object.matrixWorld).invert();

    for (const hit of wanted[i].hits) {
      const local = new Vector3(...hit).applyMatrix4(toBox);

      if (Math.abs(local.x) > width / 2 + TOLERANCE_MM || Math.abs(local.y) > height / 2 + TOLERANCE_MM ||
          Math.abs(local.z) > depth / 2 + TOLERANCE_MM) {
        fail(`${at}: hit ${JSON.stringify(hit)} outside the box ${width} x ${height} x ${depth} mm`);
      }
    }

    if (width === 40 && height === 40) fail(`${at}: the box has Phoenix's default width of 40 mm`);
  });
}

function checkTracks(where, objects, collection, autoColors) {
  if (objects.length !== collection.tracks.length) {
    fail(`${where}: ${objects.length} tracks, not ${collection.tracks.length}`);
    return;
  }

  objects.forEach((object, i) => {
    const [start, end] = collection.tracks[i];
    checkColor(`${where} [${i}]`, object.color, collection.color, autoColors);

    if (object.kind !== 'track' || !near(object.start, start) || !near(object.end, end)) {
      fail(`${where} [${i}]: from ${JSON.stringify(object.start)} to ${JSON.stringify(object.end)}, not ${JSON.stringify(start)} to ${JSON.stringify(end)}`);
    }
  });
}

const eventKeys = Object.keys(expected);

if (JSON.stringify(result.eventKeys) !== JSON.stringify(eventKeys)) {
  fail(`events ${JSON.stringify(result.eventKeys)}, not ${JSON.stringify(eventKeys)}`);
}

for (const key of eventKeys) {
  const event = result.events[key];

  if (!event) continue;

  const wantedEvent = expected[key];
  const shown = `Loaded: Event#${wantedEvent.eventNumber} from run#0`;

  if (!event.messages.includes(shown)) fail(`${key}: the loader says ${JSON.stringify(event.messages)}, not "${shown}"`);

  const metadata = event.metadata.find((entry) => entry.label === 'Run / Event');

  if (!metadata || metadata.value !== `0 / ${wantedEvent.eventNumber}`) fail(`${key}: metadata ${JSON.stringify(event.metadata)}`);

  const names = event.collectionNames;

  if (new Set(names).size !== names.length) fail(`${key}: collection names not unique: ${JSON.stringify(names)}`);

  const wantedNames = Object.keys(wantedEvent.collections).sort();

  if (JSON.stringify([...names].sort()) !== JSON.stringify(wantedNames)) {
    fail(`${key}: collections ${JSON.stringify([...names].sort())}, not ${JSON.stringify(wantedNames)}`);
  }

  const autoColors = [];

  for (const [name, collection] of Object.entries(wantedEvent.collections)) {
    const where = `${key} / ${collection.type} / ${name}`;
    const built = event.collections[name];

    if (!built || built.length !== 1) {
      fail(`${where}: built ${built ? built.length : 0} times`);
      continue;
    }

    if (built[0].type !== collection.type) fail(`${where}: built as ${built[0].type}`);

    if (built[0].foundType !== collection.type) fail(`${where}: getCollection finds it under ${built[0].foundType}`);

    const check = { Hits: checkPoints, CaloClusters: checkMeshes, Vertices: checkMeshes, Tracks: checkTracks }[collection.type];
    check(where, built[0].objects, collection, autoColors);
  }

  // Every cluster of an automatic colour has a colour of its own; its box and its hits may share it.
  const distinct = new Set(autoColors);
  const nAutoCollections = Object.values(wantedEvent.collections).filter((collection) => collection.color === 'auto' && collection.type === 'Hits').length;

  if (nAutoCollections > 0 && distinct.size < nAutoCollections) fail(`${key}: ${distinct.size} colours for ${nAutoCollections} clusters`);
}

if (failures.length > 0) {
  console.error(failures.join('\n'));
  console.error(`${failures.length} failures`);
  process.exit(1);
}

console.log(`Phoenix's loader drew ${eventKeys.length} events as expected`);
