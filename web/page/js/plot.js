// The live plot of the run: a sample of the nine state counts (and the
// rings while ring highlighting is on) at each pass of the run loop, drawn
// as lines on a small canvas over a logarithmic axis (state 0 outnumbers
// the others by far), and the samples as CSV in the batch tool's columns.
// Start reading at Plot.add.
import { STATE_COLORS } from './states.js';

const MAX_SAMPLES = 20000; // past this, every second sample is dropped
const RING_COLOUR = '#ffd54a';

export class Plot {
  constructor(canvas) {
    this.canvas = canvas;
    this.samples = [];
  }

  // Forgets the run: called when a new space or soup is loaded.
  reset() {
    this.samples = [];
    this.draw();
  }

  // Called with each summary the worker sends: {generation, changed,
  // counts, rings?}. A generation already sampled is replaced (an edit).
  add({ generation, changed, counts, rings }) {
    const sample = { generation, changed, counts: counts.slice(), rings: rings ? rings.slice() : null };
    const last = this.samples[this.samples.length - 1];
    if (last && last.generation >= generation) {
      while (this.samples.length && this.samples[this.samples.length - 1].generation >= generation) this.samples.pop();
    }
    this.samples.push(sample);
    if (this.samples.length > MAX_SAMPLES) this.samples = this.samples.filter((_, i) => i % 2 === 0 || i === this.samples.length - 1);
  }

  // The batch tool's CSV: generation, changed, state0 to state8, and rings
  // and ring_cells when every sample has them.
  toCsv() {
    const withRings = this.samples.length > 0 && this.samples.every((s) => s.rings);
    const header = ['generation', 'changed', ...Array.from({ length: 9 }, (_, i) => `state${i}`)];
    if (withRings) header.push('rings', 'ring_cells');
    const lines = [header.join(',')];
    for (const s of this.samples) {
      const row = [s.generation, s.changed, ...s.counts];
      if (withRings) row.push(...s.rings);
      lines.push(row.join(','));
    }
    return lines.join('\n') + '\n';
  }

  // Called after samples were added, and when the canvas changes size.
  draw() {
    const canvas = this.canvas;
    const ratio = window.devicePixelRatio || 1;
    const box = canvas.getBoundingClientRect();
    canvas.width = Math.max(1, Math.round(box.width * ratio));
    canvas.height = Math.max(1, Math.round(box.height * ratio));
    const c = canvas.getContext('2d');
    c.setTransform(ratio, 0, 0, ratio, 0, 0);
    const w = box.width;
    const h = box.height;
    c.fillStyle = '#15171b';
    c.fillRect(0, 0, w, h);
    const samples = this.samples;
    const left = 34;
    const bottom = h - 16;
    c.fillStyle = '#9aa3ad';
    c.font = '10px system-ui, sans-serif';
    if (samples.length === 0) {
      c.fillText('counts appear here as the run goes', left, h / 2);
      return;
    }
    const first = samples[0].generation;
    const last = Math.max(first + 1, samples[samples.length - 1].generation);
    const top = Math.max(10, ...samples.map((s) => Math.max(...s.counts, s.rings ? s.rings[1] : 0)));
    const ly = (v) => bottom - (Math.log10(v + 1) / Math.log10(top + 1)) * (bottom - 6);
    const lx = (g) => left + ((g - first) / (last - first)) * (w - left - 6);
    c.strokeStyle = '#3a3f47';
    c.lineWidth = 1;
    for (let p = 1; p <= top; p *= 10) {
      c.beginPath();
      c.moveTo(left, ly(p));
      c.lineTo(w - 6, ly(p));
      c.stroke();
      c.fillText(p >= 1000 ? `${p / 1000}k` : String(p), 2, ly(p) + 3);
    }
    c.fillText(String(first), left, h - 3);
    c.textAlign = 'right';
    c.fillText(`generation ${last}`, w - 6, h - 3);
    c.textAlign = 'left';
    const series = Array.from({ length: 9 }, (_, k) => [STATE_COLORS[k], (s) => s.counts[k]]);
    if (samples.some((s) => s.rings)) series.push([RING_COLOUR, (s) => (s.rings ? s.rings[0] : null)]);
    series.forEach(([colour, value], k) => {
      c.strokeStyle = k === 0 ? '#c8ccd2' : colour; // state 0 is black: drawn light on the dark plot
      c.setLineDash(k === 9 ? [4, 3] : []);
      c.beginPath();
      let drawing = false;
      for (const s of samples) {
        const v = value(s);
        if (v === null) { drawing = false; continue; }
        if (drawing) c.lineTo(lx(s.generation), ly(v));
        else c.moveTo(lx(s.generation), ly(v));
        drawing = true;
      }
      c.stroke();
    });
    c.setLineDash([]);
  }
}
