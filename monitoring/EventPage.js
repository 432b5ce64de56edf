// The script of an event page (HtmlPictureWriter): draws the lists of the embedded data on the two canvases, with zoom
// and pan, lists switched on and off from the legend, hits coloured per cluster or by list, and details on hover.
// Marks keep their size where they stand apart and shrink or merge where they would cover each other, so that a view
// of 10^5 or 10^6 hits still shows its hits and clusters; they grow back as the view is zoomed in.
(function () {
  'use strict';

  const PLOT = { left: 60, right: 580, top: 20, bottom: 540 };
  const MAX_TICKS = 20;
  const HOVER_DISTANCE = 6;
  // A hit's mark has its full size where hits stand FULL_SIZE_SPACING pixels apart or more, and shrinks with their
  // spacing below that, which is taken from the hits within (2 DENSITY_REACH + 1)^2 pixels around it.
  const FULL_SIZE_SPACING = 5;
  const DENSITY_REACH = 3;
  const HIT_SCALES = [1, 0.7, 0.5, 0.35, 0.2];
  // A pixel of more hits than this darkens with their number, so that dense hits read as a density.
  const DENSE_HITS = 3;
  // Vertex marks are counted in cells of this many pixels; a mark's size follows the count of the 3 x 3 cells around.
  const VERTEX_CELL = 12;
  const VERTEX_HALF_SIZE = { vertices: 5, pfos: 6 };
  // The smallest vertex marks (3 pixels) keep this many pixels apart: one per cell of that side and list.
  const VERTEX_APART = 8;
  // Lines thin out and fade once they would cover more than this share of the plot at their full width.
  const LINE_COVERAGE = 0.1;
  const LINE_WIDTH = 1.5;
  const data = JSON.parse(document.getElementById('event-data').textContent);

  function decode(text, Type) {
    if (!text) return new Type(0);
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return new Type(bytes.buffer);
  }

  function parseColor(hex) {
    return parseInt(hex.slice(1), 16);
  }

  // The element of each mark, from the elements' ranges [firstHit, nHits, firstSegment, nSegments, firstVertex, nVertices].
  function elementsOfMarks(ranges, nElements, rangeIndex, nMarks) {
    const elements = new Uint32Array(nMarks);
    if (nMarks === 0) return elements;
    for (let e = 0; e < nElements; ++e) {
      const first = ranges[6 * e + rangeIndex], n = ranges[6 * e + rangeIndex + 1];
      elements.fill(e, first, first + n);
    }
    return elements;
  }

  const points = decode(data.points, Float32Array);
  const nPoints = points.length / 3;
  const lists = data.lists.map((list) => {
    const ranges = decode(list.ranges, Uint32Array);
    const segments = decode(list.segments, Float32Array);
    const vertices = decode(list.vertices, Float32Array);
    const isHitList = list.kind === 'calo hits';
    return {
      name: list.name, kind: list.kind, noun: list.noun, color: parseColor(list.color), visible: true,
      hitPoints: list.hits ? decode(list.hits, Uint32Array) : null, // null: the table's first points, in order
      nHits: list.nHits,
      energies: list.energies ? decode(list.energies, Float32Array) : null,
      particleIds: list.particleIds ? decode(list.particleIds, Int32Array) : null,
      nCaloHits: list.nCaloHits ? decode(list.nCaloHits, Uint32Array) : null,
      nClusters: list.nClusters ? decode(list.nClusters, Uint32Array) : null,
      colors: list.colors ? decode(list.colors, Uint32Array) : null,
      clusterColors: list.clusterColors ? decode(list.clusterColors, Uint32Array) : null,
      hitElements: isHitList ? null : elementsOfMarks(ranges, list.nElements, 0, list.nHits),
      segments, vertices,
      segmentElements: elementsOfMarks(ranges, list.nElements, 2, segments.length / 6),
      vertexElements: elementsOfMarks(ranges, list.nElements, 4, vertices.length / 3),
    };
  });

  const colourPerCluster = document.getElementById('colour-per-cluster');

  function elementColor(list, element) {
    if (colourPerCluster.checked && list.clusterColors) return list.clusterColors[element];
    return list.colors ? list.colors[element] : list.color;
  }

  // A colour 0xrrggbb as a pixel of ImageData seen through a Uint32Array (little-endian: 0xaabbggrr).
  function toPixel(rgb) {
    return (0xff000000 | ((rgb & 0xff) << 16) | (rgb & 0xff00) | ((rgb >> 16) & 0xff)) >>> 0;
  }

  function formatValue(value) {
    return String(Number(value.toPrecision(4)));
  }

  function describe(list, element, position) {
    let text = `${list.name}: ${list.noun} ${element}`;
    if (list.particleIds) text += ` (PDG ${list.particleIds[element]})`;
    if (list.energies) text += `, E = ${formatValue(list.energies[element])} GeV`;
    if (list.nClusters) text += `, ${list.nClusters[element]} clusters`;
    if (list.nCaloHits) text += `, ${list.nCaloHits[element]} hits`;
    if (position) text += `, at (${Array.from(position, formatValue).join(', ')}) mm`;
    return text;
  }

  // Which points a shown list draws: only they count towards the density of hits on screen.
  const shownPoints = new Uint8Array(nPoints);

  function findShownPoints() {
    shownPoints.fill(0);
    for (const list of lists) {
      if (!list.visible) continue;
      if (!list.hitPoints) shownPoints.fill(1, 0, list.nHits);
      else for (let i = 0; i < list.nHits; ++i) shownPoints[list.hitPoints[i]] = 1;
    }
  }

  // A hit's mark at a scale, as [dx, dy, depth] per pixel: dots for hits, discs for clusters, rings around them for
  // pfos, so that all three show where they meet. Where the marks of several hits meet in a pixel, the one of the
  // nearest hit is drawn (depth 4 d^2), and at the same distance a cluster's before a pfo's before a hit's.
  function makeStamp(kind, scale) {
    const isCluster = kind === 'clusters', isPfo = kind === 'pfos', isHit = !isCluster && !isPfo;
    const rank = isCluster ? 0 : isPfo ? 1 : 2;
    const radius = isHit ? (scale >= 0.5 ? 1 : 0) : (isCluster ? 2.3 : 4.4) * scale;
    const inner = isPfo ? 3.2 * scale : -1;
    const r = Math.ceil(radius), stamp = [];
    for (let dy = -r; dy <= r; ++dy) {
      for (let dx = -r; dx <= r; ++dx) {
        const d = Math.hypot(dx, dy);
        if ((isHit || d <= radius) && d > inner) stamp.push(dx, dy, 4 * (dx * dx + dy * dy) + rank);
      }
    }
    // A ring too small to be drawn leaves the pfo its hit's own pixel, which a cluster of the same hit takes first.
    if (stamp.length === 0) stamp.push(0, 0, rank);
    return Int32Array.from(stamp);
  }

  const stampsByKind = new Map();

  function stampsOf(kind) {
    if (!stampsByKind.has(kind)) stampsByKind.set(kind, HIT_SCALES.map((scale) => makeStamp(kind, scale)));
    return stampsByKind.get(kind);
  }

  // The scale of the marks of a hit with n shown hits in its window: the one of HIT_SCALES nearest to the spacing's.
  const windowSide = 2 * DENSITY_REACH + 1;
  const scaleOfCount = Uint8Array.from({ length: windowSide * windowSide + 1 }, (_, n) => {
    const wanted = Math.min(1, windowSide / Math.sqrt(Math.max(n, 1)) / FULL_SIZE_SPACING);
    let best = 0;
    HIT_SCALES.forEach((scale, s) => { if (Math.abs(Math.log(scale / wanted)) < Math.abs(Math.log(HIT_SCALES[best] / wanted))) best = s; });
    return best;
  });

  function tickSpacing(range) {
    const rough = range / 6, power = Math.pow(10, Math.floor(Math.log10(rough))), mantissa = rough / power;
    return power * (mantissa < 1.5 ? 1 : mantissa < 3.5 ? 2 : mantissa < 7.5 ? 5 : 10);
  }

  function forEachTick(low, high, callback) {
    const spacing = tickSpacing(high - low), first = Math.ceil(low / spacing) * spacing;
    let previous = first;
    for (let n = 0; n < MAX_TICKS; ++n) {
      const tick = first + n * spacing + 0;
      if (tick > high || (n > 0 && tick <= previous)) break;
      previous = tick;
      callback(tick);
    }
  }

  function allFinite(array, offset, n) {
    for (let k = 0; k < n; ++k) if (!Number.isFinite(array[offset + k])) return false;
    return true;
  }

  // The length of the segment (ax, ay)-(bx, by) inside the rectangle [0, width) x [0, height).
  function clippedLength(ax, ay, bx, by, width, height) {
    const dx = bx - ax, dy = by - ay;
    let t0 = 0, t1 = 1;
    for (const [p, q] of [[-dx, ax], [dx, width - ax], [-dy, ay], [dy, height - ay]]) {
      if (p === 0) { if (q < 0) return 0; continue; }
      const t = q / p;
      if (p < 0) t0 = Math.max(t0, t); else t1 = Math.min(t1, t);
      if (t0 > t1) return 0;
    }
    return (t1 - t0) * Math.hypot(dx, dy);
  }

  class View {
    constructor(canvas) {
      this.canvas = canvas;
      this.context = canvas.getContext('2d');
      const isXY = canvas.dataset.projection === 'xy';
      this.h = isXY ? 0 : 2;
      this.v = isXY ? 1 : 0;
      this.names = isXY ? ['x', 'y'] : ['z', 'x'];
      this.width = PLOT.right - PLOT.left;
      this.height = PLOT.bottom - PLOT.top;
      // Per point its place in the plot at the last drawing, NaN when outside it; per plot pixel its shown hits, the
      // scale of marks there and the depth of what is drawn there.
      this.plotX = new Float32Array(nPoints);
      this.plotY = new Float32Array(nPoints);
      this.hitCounts = new Uint32Array(this.width * this.height);
      this.countSums = new Uint32Array((this.width + 1) * (this.height + 1));
      this.scales = new Uint8Array(this.width * this.height);
      this.depths = new Uint8Array(this.width * this.height);
      this.vertexCells = [Math.ceil(this.width / VERTEX_CELL), Math.ceil(this.height / VERTEX_CELL)];
      this.vertexCounts = new Uint32Array(this.vertexCells[0] * this.vertexCells[1]);
      this.takenRow = Math.ceil(this.width / VERTEX_APART);
      this.taken = new Uint8Array(this.takenRow * Math.ceil(this.height / VERTEX_APART));
      this.fit();
      this.listen();
    }

    // The scale that shows every mark of every list, the same on both axes.
    fit() {
      let minH = Infinity, maxH = -Infinity, minV = Infinity, maxV = -Infinity;
      const include = (array, offset) => {
        const h = array[offset + this.h], v = array[offset + this.v];
        if (!Number.isFinite(h) || !Number.isFinite(v) || !Number.isFinite(array[offset + 3 - this.h - this.v])) return;
        if (h < minH) minH = h;
        if (h > maxH) maxH = h;
        if (v < minV) minV = v;
        if (v > maxV) maxV = v;
      };
      for (let i = 0; i < points.length; i += 3) include(points, i);
      for (const list of lists) {
        for (let i = 0; i < list.segments.length; i += 3) include(list.segments, i);
        for (let i = 0; i < list.vertices.length; i += 3) include(list.vertices, i);
      }
      if (minH > maxH) { minH = minV = -1000; maxH = maxV = 1000; }
      const range = Math.max(Math.max(maxH - minH, maxV - minV) * 1.1, 10);
      this.centerH = 0.5 * (minH + maxH);
      this.centerV = 0.5 * (minV + maxV);
      this.scale = (PLOT.right - PLOT.left) / range;
    }

    toScreenX(h) { return 0.5 * (PLOT.left + PLOT.right) + (h - this.centerH) * this.scale; }
    toScreenY(v) { return 0.5 * (PLOT.top + PLOT.bottom) - (v - this.centerV) * this.scale; }
    fromScreenX(x) { return this.centerH + (x - 0.5 * (PLOT.left + PLOT.right)) / this.scale; }
    fromScreenY(y) { return this.centerV - (y - 0.5 * (PLOT.top + PLOT.bottom)) / this.scale; }

    draw() {
      const c = this.context, width = this.width, height = this.height;
      c.fillStyle = '#fff';
      c.fillRect(0, 0, this.canvas.width, this.canvas.height);
      c.fillStyle = '#fafafa';
      c.fillRect(PLOT.left, PLOT.top, width, height);
      const lowH = this.fromScreenX(PLOT.left), highH = this.fromScreenX(PLOT.right);
      const lowV = this.fromScreenY(PLOT.bottom), highV = this.fromScreenY(PLOT.top);
      c.strokeStyle = '#e2e2e2';
      c.lineWidth = 1;
      c.beginPath();
      forEachTick(lowH, highH, (tick) => { const x = Math.round(this.toScreenX(tick)) + 0.5; c.moveTo(x, PLOT.top); c.lineTo(x, PLOT.bottom); });
      forEachTick(lowV, highV, (tick) => { const y = Math.round(this.toScreenY(tick)) + 0.5; c.moveTo(PLOT.left, y); c.lineTo(PLOT.right, y); });
      c.stroke();

      // Lines lie beneath the hits and vertices, which they would otherwise cover where they run along them.
      c.save();
      c.beginPath();
      c.rect(PLOT.left, PLOT.top, width, height);
      c.clip();
      this.drawSegments();
      c.restore();

      // Hits and vertices go straight into the pixels of the plot, which stays quick for a million of them.
      const image = c.getImageData(PLOT.left, PLOT.top, width, height);
      const pixels = new Uint32Array(image.data.buffer);
      this.placePoints();
      this.drawHits(pixels);
      this.drawVertices(pixels);
      c.putImageData(image, PLOT.left, PLOT.top);
      this.drawAxes(lowH, highH, lowV, highV);
    }

    // Each point's place in the plot, the shown hits per pixel, and from their count around each pixel the scale of
    // the marks there.
    placePoints() {
      const width = this.width, height = this.height, plotX = this.plotX, plotY = this.plotY, counts = this.hitCounts;
      const h = this.h, v = this.v, other = 3 - h - v, scale = this.scale;
      const offsetX = 0.5 * width - this.centerH * scale, offsetY = 0.5 * height + this.centerV * scale;
      counts.fill(0);
      for (let q = 0; q < nPoints; ++q) {
        const x = offsetX + points[3 * q + h] * scale, y = offsetY - points[3 * q + v] * scale;
        if (x >= 0 && x < width && y >= 0 && y < height && Number.isFinite(points[3 * q + other])) {
          plotX[q] = x;
          plotY[q] = y;
          if (shownPoints[q]) ++counts[(y | 0) * width + (x | 0)];
        } else {
          plotX[q] = plotY[q] = NaN;
        }
      }
      // Sums of the counts over [0, x) x [0, y), for the count of any window in four reads.
      const sums = this.countSums, row = width + 1;
      for (let y = 0; y < height; ++y) {
        let rowSum = 0;
        for (let x = 0; x < width; ++x) {
          rowSum += counts[y * width + x];
          sums[(y + 1) * row + x + 1] = sums[y * row + x + 1] + rowSum;
        }
      }
      const scales = this.scales, largest = scaleOfCount.length - 1;
      for (let y = 0; y < height; ++y) {
        const y0 = Math.max(0, y - DENSITY_REACH), y1 = Math.min(height, y + DENSITY_REACH + 1);
        for (let x = 0; x < width; ++x) {
          if (counts[y * width + x] === 0) continue;
          const x0 = Math.max(0, x - DENSITY_REACH), x1 = Math.min(width, x + DENSITY_REACH + 1);
          const n = sums[y1 * row + x1] - sums[y0 * row + x1] - sums[y1 * row + x0] + sums[y0 * row + x0];
          scales[y * width + x] = scaleOfCount[Math.min(n, largest)];
        }
      }
    }

    drawHits(pixels) {
      const width = this.width, height = this.height, plotX = this.plotX, plotY = this.plotY;
      const scales = this.scales, depths = this.depths, counts = this.hitCounts;
      depths.fill(255);
      for (const list of lists) {
        if (!list.visible || list.nHits === 0) continue;
        const stamps = stampsOf(list.kind), hitPoints = list.hitPoints, hitElements = list.hitElements;
        let lastElement = -1, pixel = 0;
        for (let i = 0; i < list.nHits; ++i) {
          const q = hitPoints ? hitPoints[i] : i, x = plotX[q];
          if (!(x >= 0)) continue;
          const px = x | 0, py = plotY[q] | 0;
          const element = hitElements ? hitElements[i] : i;
          if (element !== lastElement) {
            pixel = toPixel(elementColor(list, element));
            lastElement = element;
          }
          const stamp = stamps[scales[py * width + px]];
          for (let s = 0; s < stamp.length; s += 3) {
            const sx = px + stamp[s], sy = py + stamp[s + 1];
            if (sx < 0 || sx >= width || sy < 0 || sy >= height) continue;
            const p = sy * width + sx;
            if (stamp[s + 2] <= depths[p]) {
              depths[p] = stamp[s + 2];
              pixels[p] = pixel;
            }
          }
        }
      }
      for (let p = 0; p < counts.length; ++p) {
        if (counts[p] <= DENSE_HITS || depths[p] === 255) continue;
        const f = Math.max(0.45, 1 - 0.12 * Math.log2(counts[p] / DENSE_HITS)), value = pixels[p];
        pixels[p] = (0xff000000 | (((value >> 16) & 0xff) * f) << 16 | (((value >> 8) & 0xff) * f) << 8 | ((value & 0xff) * f)) >>> 0;
      }
    }

    // Each vertex in its list's colour: crosses for a vertex list, squares for the vertices of pfos, so that both show
    // where they meet. Where the vertices of a list crowd, their marks shrink, down to 3 pixels; of those that small,
    // one per VERTEX_APART pixels square is drawn, so that they stay apart.
    drawVertices(pixels) {
      const width = this.width, height = this.height, [nCellsX, nCellsY] = this.vertexCells, counts = this.vertexCounts;
      const taken = this.taken, takenRow = this.takenRow;
      const set = (x, y, pixel) => { if (x >= 0 && x < width && y >= 0 && y < height) pixels[y * width + x] = pixel; };
      for (const list of lists) {
        const v = list.vertices;
        if (!list.visible || v.length === 0) continue;
        const places = new Int32Array(v.length / 3).fill(-1);
        counts.fill(0);
        for (let i = 0; i < v.length; i += 3) {
          if (!allFinite(v, i, 3)) continue;
          const x = this.toScreenX(v[i + this.h]) - PLOT.left, y = this.toScreenY(v[i + this.v]) - PLOT.top;
          if (!(x >= 0 && x < width && y >= 0 && y < height)) continue;
          places[i / 3] = (y | 0) * width + (x | 0);
          ++counts[Math.floor(y / VERTEX_CELL) * nCellsX + Math.floor(x / VERTEX_CELL)];
        }
        const isPfo = list.kind === 'pfos', fullSize = isPfo ? VERTEX_HALF_SIZE.pfos : VERTEX_HALF_SIZE.vertices;
        taken.fill(0);
        places.forEach((place, index) => {
          if (place < 0) return;
          const x = place % width, y = (place - x) / width, cx = Math.floor(x / VERTEX_CELL), cy = Math.floor(y / VERTEX_CELL);
          let n = 0;
          for (let gy = Math.max(0, cy - 1); gy <= Math.min(nCellsY - 1, cy + 1); ++gy)
            for (let gx = Math.max(0, cx - 1); gx <= Math.min(nCellsX - 1, cx + 1); ++gx) n += counts[gy * nCellsX + gx];
          const half = Math.max(1, Math.min(fullSize, Math.floor(3 * VERTEX_CELL / Math.sqrt(n) / 4)));
          if (half === 1) {
            const cell = Math.floor(y / VERTEX_APART) * takenRow + Math.floor(x / VERTEX_APART);
            if (taken[cell]) return;
            taken[cell] = 1;
          }
          const pixel = toPixel(elementColor(list, list.vertexElements[index])), thickness = half >= 4 ? 2 : 1;
          for (let t = -half; t <= half; ++t) {
            for (let k = 0; k < thickness; ++k) {
              if (isPfo) {
                set(x + t, y - half + k, pixel); set(x + t, y + half - k, pixel);
                set(x - half + k, y + t, pixel); set(x + half - k, y + t, pixel);
              } else {
                set(x + t + k, y + t, pixel); set(x + t + k, y - t, pixel);
              }
            }
          }
        });
      }
    }

    // Tracks, MC particles and pfo links, one path per colour; dashed for pfos.
    drawSegments() {
      const c = this.context, width = this.width, height = this.height;
      const ends = (s, i) => [this.toScreenX(s[i + this.h]), this.toScreenY(s[i + this.v]),
        this.toScreenX(s[i + 3 + this.h]), this.toScreenY(s[i + 3 + this.v])];
      let length = 0;
      for (const list of lists) {
        if (!list.visible) continue;
        for (let i = 0; i < list.segments.length; i += 6) {
          if (!allFinite(list.segments, i, 6)) continue;
          const [ax, ay, bx, by] = ends(list.segments, i);
          length += clippedLength(ax - PLOT.left, ay - PLOT.top, bx - PLOT.left, by - PLOT.top, width, height);
        }
      }
      const share = Math.min(1, LINE_COVERAGE * width * height / Math.max(length * LINE_WIDTH, 1));
      c.lineWidth = Math.max(0.5, LINE_WIDTH * share);
      c.globalAlpha = share >= 1 / 3 ? 1 : Math.max(0.25, 3 * share);
      for (const list of lists) {
        if (!list.visible || list.segments.length === 0) continue;
        const byColour = new Map();
        for (let i = 0; i < list.segments.length; i += 6) {
          if (!allFinite(list.segments, i, 6)) continue;
          const rgb = elementColor(list, list.segmentElements[i / 6]);
          if (!byColour.has(rgb)) byColour.set(rgb, []);
          byColour.get(rgb).push(i);
        }
        c.setLineDash(list.kind === 'pfos' ? [5, 3] : []);
        for (const [rgb, starts] of byColour) {
          c.strokeStyle = '#' + rgb.toString(16).padStart(6, '0');
          c.beginPath();
          for (const i of starts) {
            const [ax, ay, bx, by] = ends(list.segments, i);
            c.moveTo(ax, ay);
            c.lineTo(bx, by);
          }
          c.stroke();
        }
      }
      c.setLineDash([]);
      c.globalAlpha = 1;
    }

    drawAxes(lowH, highH, lowV, highV) {
      const c = this.context;
      c.strokeStyle = '#666';
      c.lineWidth = 1;
      c.strokeRect(PLOT.left + 0.5, PLOT.top + 0.5, PLOT.right - PLOT.left - 1, PLOT.bottom - PLOT.top - 1);
      c.fillStyle = '#444';
      c.font = '11px sans-serif';
      c.textAlign = 'center';
      forEachTick(lowH, highH, (tick) => c.fillText(formatValue(tick), this.toScreenX(tick), PLOT.bottom + 16));
      c.textAlign = 'right';
      forEachTick(lowV, highV, (tick) => c.fillText(formatValue(tick), PLOT.left - 4, this.toScreenY(tick) + 4));
      c.fillStyle = '#222';
      c.font = '13px sans-serif';
      c.textAlign = 'center';
      c.fillText(`${this.names[0]} [mm]`, 0.5 * (PLOT.left + PLOT.right), this.canvas.height - 8);
      c.save();
      c.translate(14, 0.5 * (PLOT.top + PLOT.bottom));
      c.rotate(-Math.PI / 2);
      c.fillText(`${this.names[1]} [mm]`, 0, 0);
      c.restore();
    }

    // Per shown list, its element nearest to the pointer within reach (through a hit, a line or a vertex), and what it
    // is: a hit, its cluster, its pfo and a vertex there each answer, whatever is drawn on top.
    find(x, y) {
      const px = x - PLOT.left, py = y - PLOT.top, plotX = this.plotX, plotY = this.plotY, reach = HOVER_DISTANCE;
      const answers = [];
      for (const list of lists) {
        if (!list.visible) continue;
        let bestDistance2 = reach * reach, bestHit = -1, bestElement = -1, position = null;
        for (let i = 0; i < list.nHits; ++i) {
          const q = list.hitPoints ? list.hitPoints[i] : i, dx = plotX[q] - px;
          if (!(dx <= reach && dx >= -reach)) continue;
          const dy = plotY[q] - py, d2 = dx * dx + dy * dy;
          if (d2 <= bestDistance2) { bestDistance2 = d2; bestHit = i; }
        }
        if (bestHit >= 0) {
          bestElement = list.hitElements ? list.hitElements[bestHit] : bestHit;
          const p = 3 * (list.hitPoints ? list.hitPoints[bestHit] : bestHit);
          if (!list.hitElements) position = points.subarray(p, p + 3);
        }
        const s = list.segments;
        for (let i = 0; i < s.length; i += 6) {
          const ax = this.toScreenX(s[i + this.h]), ay = this.toScreenY(s[i + this.v]);
          const bx = this.toScreenX(s[i + 3 + this.h]), by = this.toScreenY(s[i + 3 + this.v]);
          const length2 = (bx - ax) ** 2 + (by - ay) ** 2;
          const t = length2 > 0 ? Math.max(0, Math.min(1, ((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / length2)) : 0;
          const d2 = (ax + t * (bx - ax) - x) ** 2 + (ay + t * (by - ay) - y) ** 2;
          if (d2 <= bestDistance2) { bestDistance2 = d2; bestElement = list.segmentElements[i / 6]; position = null; }
        }
        const v = list.vertices;
        for (let i = 0; i < v.length; i += 3) {
          const d2 = (this.toScreenX(v[i + this.h]) - x) ** 2 + (this.toScreenY(v[i + this.v]) - y) ** 2;
          if (d2 <= bestDistance2) {
            bestDistance2 = d2;
            bestElement = list.vertexElements[i / 3];
            position = list.kind === 'vertices' ? v.subarray(i, i + 3) : null;
          }
        }
        if (bestElement >= 0) answers.push(describe(list, bestElement, position));
      }
      return answers;
    }

    listen() {
      const canvas = this.canvas, tooltip = document.getElementById('tooltip');
      let drag = null, pending = false;
      const position = (event) => { const r = canvas.getBoundingClientRect(); return [event.clientX - r.left, event.clientY - r.top]; };
      canvas.addEventListener('wheel', (event) => {
        event.preventDefault();
        const [x, y] = position(event), h = this.fromScreenX(x), v = this.fromScreenY(y);
        this.scale *= Math.exp(-0.002 * event.deltaY);
        this.centerH += h - this.fromScreenX(x);
        this.centerV += v - this.fromScreenY(y);
        this.draw();
      }, { passive: false });
      canvas.addEventListener('mousedown', (event) => { drag = position(event); });
      window.addEventListener('mouseup', () => { drag = null; });
      canvas.addEventListener('dblclick', () => { this.fit(); this.draw(); });
      canvas.addEventListener('mouseleave', () => { tooltip.hidden = true; });
      canvas.addEventListener('mousemove', (event) => {
        const [x, y] = position(event);
        if (drag) {
          this.centerH -= (x - drag[0]) / this.scale;
          this.centerV += (y - drag[1]) / this.scale;
          drag = [x, y];
          this.draw();
          return;
        }
        if (pending) return;
        pending = true;
        requestAnimationFrame(() => {
          pending = false;
          const answers = this.find(x, y);
          tooltip.hidden = answers.length === 0;
          if (answers.length > 0) {
            tooltip.textContent = answers.join('\n');
            // Beside the pointer, and inside the window: a line per list can make it wide and tall.
            const below = event.clientY + 12 + tooltip.offsetHeight <= window.innerHeight;
            tooltip.style.left = `${Math.max(0, Math.min(event.clientX + 12, window.innerWidth - tooltip.offsetWidth - 4))}px`;
            tooltip.style.top = `${Math.max(0, below ? event.clientY + 12 : event.clientY - 12 - tooltip.offsetHeight)}px`;
          }
        });
      });
    }
  }

  findShownPoints();
  const views = Array.from(document.querySelectorAll('canvas.view'), (canvas) => new View(canvas));
  const drawAll = () => views.forEach((view) => view.draw());

  for (const entry of document.querySelectorAll('.legend li.entry')) {
    const box = entry.querySelector('input');
    const list = lists[Number(entry.dataset.list)];
    const apply = () => { list.visible = box.checked; entry.classList.toggle('hidden', !box.checked); findShownPoints(); drawAll(); };
    box.addEventListener('change', apply);
    entry.addEventListener('click', (event) => { if (event.target !== box) { box.checked = !box.checked; apply(); } });
  }

  colourPerCluster.addEventListener('change', drawAll);
  document.getElementById('reset-views').addEventListener('click', () => { views.forEach((view) => view.fit()); drawAll(); });
  drawAll();
  // For tests and measurements: drawn, and when (ms since the page began to load).
  document.body.dataset.drawnAt = String(Math.round(performance.now()));
})();
