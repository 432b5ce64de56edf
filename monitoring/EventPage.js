// The script of an event page (HtmlPictureWriter): draws the lists of the embedded data on the two canvases, with zoom
// and pan, lists switched on and off from the legend, hits coloured per cluster or by list, and details on hover.
(function () {
  'use strict';

  const PLOT = { left: 60, right: 580, top: 20, bottom: 540 };
  const MAX_TICKS = 20;
  const HOVER_DISTANCE = 6;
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

  function formatValue(value) {
    return String(Number(value.toPrecision(4)));
  }

  function describe(list, element, position) {
    let text = `${list.name}: ${list.noun} ${element}`;
    if (list.particleIds) text += ` (PDG ${list.particleIds[element]})`;
    if (list.energies) text += `, E = ${formatValue(list.energies[element])} GeV`;
    if (list.nClusters) text += `, ${list.nClusters[element]} clusters`;
    if (list.nCaloHits) text += `, ${list.nCaloHits[element]} hits`;
    if (position) text += `, at (${position.map(formatValue).join(', ')}) mm`;
    return text;
  }

  // Hits as small stamps of pixels: dots for hits, discs for clusters, rings around them for pfos.
  function stampOffsets(kind) {
    const offsets = [];
    const radius = kind === 'calo hits' ? 1 : kind === 'clusters' ? 2.3 : 4.4;
    const inner = kind === 'pfos' ? 3.2 : -1;
    const r = Math.ceil(radius);
    for (let dy = -r; dy <= r; ++dy) {
      for (let dx = -r; dx <= r; ++dx) {
        const d = Math.hypot(dx, dy);
        if ((kind === 'calo hits' || d <= radius) && d > inner) offsets.push([dx, dy]);
      }
    }
    return offsets;
  }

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

  class View {
    constructor(canvas) {
      this.canvas = canvas;
      this.context = canvas.getContext('2d');
      const isXY = canvas.dataset.projection === 'xy';
      this.h = isXY ? 0 : 2;
      this.v = isXY ? 1 : 0;
      this.names = isXY ? ['x', 'y'] : ['z', 'x'];
      this.screenHits = lists.map((list) => new Float32Array(2 * list.nHits));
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
      const c = this.context, width = PLOT.right - PLOT.left, height = PLOT.bottom - PLOT.top;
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

      // Hits go straight into the pixels of the plot, which stays quick for a million of them.
      const image = c.getImageData(PLOT.left, PLOT.top, width, height);
      const pixels = new Uint32Array(image.data.buffer);
      lists.forEach((list, listIndex) => {
        const screen = this.screenHits[listIndex];
        screen.fill(NaN);
        if (!list.visible || list.nHits === 0) return;
        const stamp = stampOffsets(list.kind);
        let lastElement = -1, pixel = 0;
        for (let i = 0; i < list.nHits; ++i) {
          const p = 3 * (list.hitPoints ? list.hitPoints[i] : i);
          const x = this.toScreenX(points[p + this.h]) - PLOT.left, y = this.toScreenY(points[p + this.v]) - PLOT.top;
          if (!(x >= 0 && x < width && y >= 0 && y < height) || !Number.isFinite(points[p + 3 - this.h - this.v])) continue;
          screen[2 * i] = x + PLOT.left;
          screen[2 * i + 1] = y + PLOT.top;
          const element = list.hitElements ? list.hitElements[i] : i;
          if (element !== lastElement) {
            const rgb = elementColor(list, element);
            pixel = (0xff000000 | ((rgb & 0xff) << 16) | (rgb & 0xff00) | ((rgb >> 16) & 0xff)) >>> 0;
            lastElement = element;
          }
          const px = Math.floor(x), py = Math.floor(y);
          for (const [dx, dy] of stamp) {
            const sx = px + dx, sy = py + dy;
            if (sx >= 0 && sx < width && sy >= 0 && sy < height) pixels[sy * width + sx] = pixel;
          }
        }
      });
      c.putImageData(image, PLOT.left, PLOT.top);

      c.save();
      c.beginPath();
      c.rect(PLOT.left, PLOT.top, width, height);
      c.clip();
      for (const list of lists) {
        if (!list.visible) continue;
        this.drawSegments(list);
        this.drawVertices(list);
      }
      c.restore();
      this.drawAxes(lowH, highH, lowV, highV);
    }

    drawSegments(list) {
      const c = this.context, s = list.segments;
      c.lineWidth = 1.5;
      c.setLineDash(list.kind === 'pfos' ? [5, 3] : []);
      for (let i = 0; i < s.length; i += 6) {
        if (![0, 1, 2, 3, 4, 5].every((k) => Number.isFinite(s[i + k]))) continue;
        c.strokeStyle = '#' + elementColor(list, list.segmentElements[i / 6]).toString(16).padStart(6, '0');
        c.beginPath();
        c.moveTo(this.toScreenX(s[i + this.h]), this.toScreenY(s[i + this.v]));
        c.lineTo(this.toScreenX(s[i + 3 + this.h]), this.toScreenY(s[i + 3 + this.v]));
        c.stroke();
      }
      c.setLineDash([]);
    }

    // Vertices of a vertex list are crosses; the vertices of pfos are squares, so that both show where they meet.
    drawVertices(list) {
      const c = this.context, v = list.vertices, isPfo = list.kind === 'pfos';
      c.lineWidth = 2;
      for (let i = 0; i < v.length; i += 3) {
        if (![0, 1, 2].every((k) => Number.isFinite(v[i + k]))) continue;
        const x = this.toScreenX(v[i + this.h]), y = this.toScreenY(v[i + this.v]);
        c.strokeStyle = '#' + elementColor(list, list.vertexElements[i / 3]).toString(16).padStart(6, '0');
        c.beginPath();
        if (isPfo) {
          c.rect(x - 6, y - 6, 12, 12);
        } else {
          c.moveTo(x - 5, y - 5); c.lineTo(x + 5, y + 5); c.moveTo(x - 5, y + 5); c.lineTo(x + 5, y - 5);
        }
        c.stroke();
      }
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

    // The topmost mark within reach of the pointer, and what it is.
    find(x, y) {
      let best = null, bestDistance = HOVER_DISTANCE;
      const consider = (distance, text) => { if (distance <= bestDistance) { bestDistance = distance; best = text; } };
      lists.forEach((list, listIndex) => {
        if (!list.visible) return;
        const screen = this.screenHits[listIndex];
        for (let i = 0; i < list.nHits; ++i) {
          const d = Math.hypot(screen[2 * i] - x, screen[2 * i + 1] - y);
          if (d <= bestDistance) {
            const element = list.hitElements ? list.hitElements[i] : i;
            const p = 3 * (list.hitPoints ? list.hitPoints[i] : i);
            consider(d, describe(list, element, list.hitElements ? null : Array.from(points.subarray(p, p + 3))));
          }
        }
        const s = list.segments;
        for (let i = 0; i < s.length; i += 6) {
          const ax = this.toScreenX(s[i + this.h]), ay = this.toScreenY(s[i + this.v]);
          const bx = this.toScreenX(s[i + 3 + this.h]), by = this.toScreenY(s[i + 3 + this.v]);
          const length2 = (bx - ax) ** 2 + (by - ay) ** 2;
          const t = length2 > 0 ? Math.max(0, Math.min(1, ((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / length2)) : 0;
          consider(Math.hypot(ax + t * (bx - ax) - x, ay + t * (by - ay) - y), describe(list, list.segmentElements[i / 6], null));
        }
        const v = list.vertices;
        for (let i = 0; i < v.length; i += 3) {
          const d = Math.hypot(this.toScreenX(v[i + this.h]) - x, this.toScreenY(v[i + this.v]) - y);
          consider(d, describe(list, list.vertexElements[i / 3], list.kind === 'vertices' ? Array.from(v.subarray(i, i + 3)) : null));
        }
      });
      return best;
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
          const text = this.find(x, y);
          tooltip.hidden = !text;
          if (text) {
            tooltip.textContent = text;
            tooltip.style.left = `${event.clientX + 12}px`;
            tooltip.style.top = `${event.clientY + 12}px`;
          }
        });
      });
    }
  }

  const views = Array.from(document.querySelectorAll('canvas.view'), (canvas) => new View(canvas));
  const drawAll = () => views.forEach((view) => view.draw());

  for (const entry of document.querySelectorAll('.legend li.entry')) {
    const box = entry.querySelector('input');
    const list = lists[Number(entry.dataset.list)];
    const apply = () => { list.visible = box.checked; entry.classList.toggle('hidden', !box.checked); drawAll(); };
    box.addEventListener('change', apply);
    entry.addEventListener('click', (event) => { if (event.target !== box) { box.checked = !box.checked; apply(); } });
  }

  colourPerCluster.addEventListener('change', drawAll);
  document.getElementById('reset-views').addEventListener('click', () => { views.forEach((view) => view.fit()); drawAll(); });
  drawAll();
  // For tests and measurements: drawn, and when (ms since the page began to load).
  document.body.dataset.drawnAt = String(Math.round(performance.now()));
})();
