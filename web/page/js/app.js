// The page's run: what is loaded, whether it runs and how fast, the tools,
// and the loop that asks the engine's worker for generations and frames.
// Every action of a button, a key, the mouse or window.kessarin is a method
// here; input.js binds them. Start reading at App.tick, the run loop.
import { Engine } from './engine.js';
import { View } from './view.js';
import { Plot } from './plot.js';
import { DEFAULT_RULE, EXAMPLES, fetchExampleFile } from './examples.js';
import { writeLink } from './link.js';
import { download } from './files.js';
import { STATE_NAMES } from './states.js';

const TICK_BUDGET_MS = 30;      // compute of one pass of the run loop at full speed
const MAX_BATCH = 1 << 20;      // generations of one pass at most
const LINK_INTERVAL_MS = 1000;  // the address is rewritten at most this often

export class App {
  constructor(ui) {
    this.ui = ui;
    this.engine = new Engine();
    this.view = new View(ui.space);
    this.plot = new Plot(ui.plot);
    this.running = false;
    this.rate = Infinity;       // generations a second; Infinity: as fast as it goes
    this.rings = false;         // x
    this.display = true;        // v
    this.tool = null;           // 'draw', 'select' or null (the left button steps)
    this.drawState = 1;
    this.selection = null;
    this.cursor = null;
    this.clipboard = '';        // the last RLE copied, when the browser's clipboard is closed to the page
    this.settings = null;       // what was loaded: {example, rule, images, space, begin, soup, fromDisk}
    this.edited = false;
    this.summary = null;        // the worker's last {generation, changed, counts, rings?, width, height, threads}
    this.busy = false;          // a pass of the run loop is with the worker
    this.dirty = true;          // the canvas wants a new frame
    this.batch = 1;
    this.clock = { start: 0, issued: 0 };
    this.speed = [];            // [time, generation] of the last second
    this.linkWritten = 0;
    this.lastPlotDraw = 0;
    requestAnimationFrame((now) => this.tick(now));
  }

  // The run loop, once a display frame and after each pass while running:
  // while running, asks for the generations due at the rate (or a pass of
  // about TICK_BUDGET_MS at full speed) with a frame; while paused, a frame
  // when something changed. One pass at a time is with the worker, so that
  // the page never queues work.
  tick(now, scheduled = true) {
    if (scheduled) requestAnimationFrame((t) => this.tick(t));
    if (this.busy || !this.summary) return;
    const generations = this.running ? this.dueGenerations(now) : 0;
    if (generations > 0 || this.dirty) this.pass(generations);
    if (now - this.linkWritten > LINK_INTERVAL_MS && this.linkStale) this.writeLink();
  }

  dueGenerations(now) {
    if (this.rate === Infinity) return this.batch;
    const due = Math.floor(((now - this.clock.start) * this.rate) / 1000) - this.clock.issued;
    if (due > this.batch) {
      // Behind: the machine is slower than the rate; drop the backlog.
      this.clock.issued += due - this.batch;
      return this.batch;
    }
    return Math.max(0, due);
  }

  pass(generations) {
    this.busy = true;
    this.dirty = false;
    this.clock.issued += generations;
    this.engine.call('tick', { generations, view: this.frameRequest(), rings: this.rings })
      .then((summary) => {
        if (generations > 0) this.adaptBatch(summary.stepMs, generations);
        this.take(summary);
      })
      .catch((error) => { this.pause(); this.showError(error.message); })
      .finally(() => {
        this.busy = false;
        // Running, the next pass goes at once: waiting for the next display
        // frame would leave the worker idle.
        if (this.running) this.tick(performance.now(), false);
      });
  }

  adaptBatch(stepMs, generations) {
    const perGeneration = Math.max(stepMs, 0.05) / generations;
    const wanted = Math.round(TICK_BUDGET_MS / perGeneration);
    this.batch = Math.max(1, Math.min(MAX_BATCH, wanted, this.batch * 4));
  }

  frameRequest() {
    const request = this.view.frameRequest();
    if (request) Object.assign(request, { display: this.display, rings: this.rings && this.display });
    return request;
  }

  // Takes a summary from the worker: status, plot, frame.
  take(summary) {
    const generationMoved = !this.summary || summary.generation !== this.summary.generation;
    this.summary = summary;
    if (summary.frame) {
      this.view.setFrame(summary.frame);
      delete summary.frame;
    }
    this.plot.add(summary);
    const now = performance.now();
    this.speed.push([now, summary.generation]);
    while (this.speed.length > 2 && now - this.speed[0][0] > 1000) this.speed.shift();
    if (now - this.lastPlotDraw > 250 || !this.running) {
      this.plot.draw();
      this.lastPlotDraw = now;
    }
    if (generationMoved) {
      this.linkStale = true;
      if (this.cursor && !this.hovering) this.hover(this.cursor).catch(() => {}); // its state may have changed
    }
    this.render();
  }

  // Redraws the canvas from the last frame, and the status line.
  render() {
    this.view.selection = this.selection;
    this.view.cursor = this.cursor;
    this.view.render();
    this.updateStatus();
  }

  generationsASecond() {
    if (!this.running || this.speed.length < 2) return 0;
    const [t0, g0] = this.speed[0];
    const [t1, g1] = this.speed[this.speed.length - 1];
    return t1 > t0 ? ((g1 - g0) * 1000) / (t1 - t0) : 0;
  }

  updateStatus() {
    const s = this.summary;
    if (!s) return;
    this.ui['status-run'].textContent = `Generation ${s.generation} · ${this.running ? 'running' : 'paused'}`;
    const parts = [`${Math.round(this.generationsASecond())} generations/s`, `${s.changed} changed`,
      `${s.width} × ${s.height}`, `${s.threads} thread${s.threads > 1 ? 's' : ''}`];
    if (this.rings && s.rings) parts.push(`${s.rings[0]} rings of ${s.rings[1]} cells`);
    if (!this.display) parts.push('drawing off');
    if (this.tool) parts.push(this.tool === 'draw' ? `drawing state ${this.drawState}` : 'selecting');
    this.ui['status-counters'].textContent = parts.join(' · ');
    this.ui.run.textContent = this.running ? 'Pause' : 'Run';
    this.ui.run.setAttribute('aria-pressed', String(this.running));
  }

  // Something on the canvas changed: a frame is wanted.
  markDirty() {
    this.dirty = true;
    this.linkStale = true;
  }

  // --- Loading ------------------------------------------------------------

  // Loads settings {example, rule, images, space, begin, soup, fromDisk}
  // as a new run. Rejects with the engine's message, the run before left
  // as it was.
  async load(settings) {
    if (settings.soup) validateSoup(settings.soup);
    const loaded = await this.engine.call('load', { rule: settings.rule, images: settings.images, space: settings.space, begin: settings.begin });
    let summary = loaded;
    if (settings.soup) {
      summary = await this.engine.call('random', settings.soup);
    }
    this.settings = settings;
    this.edited = false;
    this.newRun(summary);
    return summary;
  }

  newRun(summary) {
    this.selection = null;
    this.view.setSpace(summary.width, summary.height);
    this.view.fit();
    this.plot.reset();
    this.summary = null;
    this.take(summary);
    this.markDirty();
    this.updateInputs();
    this.updateLinkNote();
  }

  // Loads a bundled example (or 'none': an empty space under the default
  // rule) in the space and at the begin time of the inputs.
  async loadExample(name, { space = this.inputSpace(), begin = this.inputBegin(), soup = null } = {}) {
    const example = EXAMPLES[name];
    if (!example && name !== 'none') throw new Error(`There is no example "${name}".\n`);
    const rule = await fetchExampleFile(example ? example.rule : DEFAULT_RULE);
    const images = example ? await Promise.all(example.images.map(fetchExampleFile)) : [];
    return this.load({ example: name, rule, images, space, begin, soup, fromDisk: [] });
  }

  // Files from the disk (inputs or a drop): a rule file, patterns, or both;
  // what is not given stays as loaded.
  async loadFiles({ rule, patterns }) {
    const s = this.settings;
    const fromDisk = s.fromDisk.filter((f) => !(rule && f.kind === 'rule') && !(patterns.length && f.kind === 'pattern'));
    if (rule) fromDisk.push({ kind: 'rule', name: rule.name });
    patterns.forEach((p) => fromDisk.push({ kind: 'pattern', name: p.name }));
    return this.load({ ...s, example: null, rule: rule || s.rule, images: patterns.length ? patterns : s.images, soup: patterns.length ? null : s.soup, fromDisk });
  }

  // The same files again in the space and begin time of the inputs.
  applySpace() {
    return this.load({ ...this.settings, space: this.inputSpace(), begin: this.inputBegin() });
  }

  // A random soup over the loaded rule, as kessarin-batch --random fills,
  // at the begin time.
  async soup(soup = this.inputSoup()) {
    validateSoup(soup);
    await this.engine.call('random', soup);
    await this.engine.call('setGeneration', { generation: this.settings.begin });
    this.settings = { ...this.settings, soup };
    this.edited = false;
    const summary = await this.engine.call('summary', { rings: this.rings });
    this.plot.reset();
    this.summary = null;
    this.take(summary);
    this.markDirty();
    this.updateLinkNote();
    return summary;
  }

  // --- Running --------------------------------------------------------------

  toggleRun() {
    if (this.running) this.pause();
    else this.run();
  }

  run() {
    this.running = true;
    this.clock = { start: performance.now(), issued: 0 };
    this.speed = [];
    this.updateStatus();
  }

  pause() {
    this.running = false;
    this.stepping = null;
    this.linkStale = true;
    this.updateStatus();
  }

  // n generations (paused first), then the frame and the status. A Step N
  // from the page (interruptible) goes in passes of about TICK_BUDGET_MS
  // each, so that the page shows the way there, and ends early when the
  // run is paused or run again meanwhile.
  async step(n = 1, { interruptible = false } = {}) {
    if (this.running) this.pause();
    if (!interruptible) {
      // One call for all of them (window.kessarin's step), then the frame.
      const summary = await this.engine.call('tick', { generations: n, view: this.frameRequest(), rings: this.rings });
      this.take(summary);
      return summary;
    }
    const token = {};
    this.stepping = token;
    let left = n;
    let summary = null;
    do {
      const generations = Math.min(left, this.batch);
      summary = await this.engine.call('tick', { generations, view: this.frameRequest(), rings: this.rings });
      if (generations > 0) this.adaptBatch(summary.stepMs, generations);
      this.take(summary);
      left -= generations;
    } while (left > 0 && !(interruptible && (this.stepping !== token || this.running)));
    if (this.stepping === token) this.stepping = null;
    return summary;
  }

  setRate(rate) {
    this.rate = rate;
    this.clock = { start: performance.now(), issued: 0 };
    this.speed = [];
    this.linkStale = true;
  }

  toggleRings() {
    this.rings = !this.rings;
    this.ui.rings.setAttribute('aria-pressed', String(this.rings));
    this.refresh();
  }

  toggleDisplay() {
    this.display = !this.display;
    this.ui.display.setAttribute('aria-pressed', String(this.display));
    this.updateStatus();
    this.markDirty();
  }

  // A new summary (rings included when highlighting) and frame, paused.
  async refresh() {
    const summary = await this.engine.call('tick', { generations: 0, view: this.frameRequest(), rings: this.rings });
    this.take(summary);
    return summary;
  }

  // --- Editing ----------------------------------------------------------------

  setTool(tool) {
    this.tool = this.tool === tool ? null : tool;
    this.ui['tool-draw'].setAttribute('aria-pressed', String(this.tool === 'draw'));
    this.ui['tool-select'].setAttribute('aria-pressed', String(this.tool === 'select'));
    this.ui.space.classList.toggle('drawing', this.tool === 'draw');
    this.ui.space.classList.toggle('selecting', this.tool === 'select');
    this.updateStatus();
  }

  setDrawState(state) {
    this.drawState = state;
    this.ui.palette.querySelectorAll('button').forEach((b, i) => b.setAttribute('aria-checked', String(i === state)));
    this.updateStatus();
  }

  async edit(args) {
    await this.engine.call('edit', args);
    this.edited = true;
    this.updateLinkNote();
    return this.refresh();
  }

  paint(cells) {
    return this.edit({ kind: 'paint', cells, state: this.drawState });
  }

  requireSelection() {
    if (!this.selection) throw new Error('Select a rectangle first (e, then drag on the space).\n');
    return this.selection;
  }

  clearSelection() {
    return this.edit({ kind: 'clear', ...this.requireSelection() });
  }

  fillSelection() {
    const soup = this.inputSoup();
    validateSoup(soup);
    return this.edit({ kind: 'fill', ...this.requireSelection(), density: soup.density, seed: Number(BigInt.asUintN(32, BigInt(soup.seed))) });
  }

  async copySelection() {
    const text = await this.engine.call('edit', { kind: 'copy', ...this.requireSelection() });
    this.clipboard = text;
    try {
      await navigator.clipboard.writeText(text);
    } catch {
      // The page's own clipboard still has it: p pastes it.
    }
    return text;
  }

  // Pastes RLE text (or the clipboard's) with its top left at the cursor
  // (or the selection's corner, or the top left of the space).
  async paste(text = null, name = 'clipboard.rle') {
    if (text === null) {
      try {
        text = await navigator.clipboard.readText();
      } catch {
        text = this.clipboard;
      }
    }
    if (!text) throw new Error('The clipboard has no RLE to paste.\n');
    const at = this.cursor || this.selection || { x: 0, y: 0 };
    return this.edit({ kind: 'paste', name, text, x: at.x, y: at.y });
  }

  // --- Saving -------------------------------------------------------------------

  async saveFile(rle) {
    const text = await this.engine.call('save', { rle });
    const generation = String(this.summary.generation).padStart(6, '0');
    download(`kessarin-g${generation}.${rle ? 'rle' : 'img'}`, text);
    return text;
  }

  saveCsv() {
    download('kessarin-counts.csv', this.plot.toCsv(), 'text/csv');
  }

  // --- The address ------------------------------------------------------------

  linkSettings() {
    const s = this.settings;
    return {
      example: s.example, space: s.space, soup: s.soup, begin: s.begin,
      generation: this.summary ? this.summary.generation : s.begin,
      rate: this.rate, zoom: this.view.scale, center: [this.view.centerX, this.view.centerY],
    };
  }

  writeLink() {
    if (!this.settings) return;
    this.linkWritten = performance.now();
    this.linkStale = false;
    history.replaceState(null, '', writeLink(this.linkSettings()));
  }

  // Names what the address cannot carry: files from the disk, edits.
  updateLinkNote() {
    const s = this.settings;
    const missing = s.fromDisk.map((f) => `${f.kind === 'rule' ? 'rule file' : 'pattern'} "${f.name}"`);
    if (this.edited) missing.push('the cells edited by hand');
    this.ui['link-note'].hidden = missing.length === 0;
    this.ui['link-note'].textContent = missing.length ? `Not carried by the link: ${missing.join(', ')}.` : '';
    this.ui.example.value = s.example || 'none';
  }

  // --- Inputs and messages ------------------------------------------------------------

  inputSpace() {
    return [Number(this.ui['space-width'].value), Number(this.ui['space-height'].value)];
  }

  inputBegin() {
    return Number(this.ui.begin.value) || 0;
  }

  inputSoup() {
    return {
      density: Number(this.ui.density.value),
      region: [Number(this.ui['region-width'].value) || 0, Number(this.ui['region-height'].value) || 0],
      seed: this.ui.seed.value.trim() || '1',
    };
  }

  updateInputs() {
    const s = this.settings;
    this.ui['space-width'].value = s.space[0];
    this.ui['space-height'].value = s.space[1];
    this.ui.begin.value = s.begin;
    if (s.soup) {
      this.ui.density.value = s.soup.density;
      this.ui['region-width'].value = s.soup.region[0];
      this.ui['region-height'].value = s.soup.region[1];
      this.ui.seed.value = s.soup.seed;
    }
  }

  // Hover: the cell under the pointer and its state in the status line.
  async hover(cell) {
    this.cursor = cell;
    this.render();
    if (!cell) {
      this.ui['status-hover'].textContent = '';
      return;
    }
    if (this.hovering) return;
    this.hovering = true;
    try {
      const state = await this.engine.call('cell', cell);
      if (this.cursor && this.cursor.x === cell.x && this.cursor.y === cell.y && state !== null) {
        this.ui['status-hover'].textContent = `column ${cell.x}, row ${cell.y}: state ${state} (${STATE_NAMES[state]})`;
      }
    } finally {
      this.hovering = false;
    }
    // The pointer moved on while the worker answered: ask for where it is.
    if (this.cursor && (this.cursor.x !== cell.x || this.cursor.y !== cell.y)) this.hover(this.cursor);
  }

  showError(message) {
    this.ui['error-text'].textContent = message.replace(/\n$/, '');
    this.ui.error.hidden = false;
  }

  hideError() {
    this.ui.error.hidden = true;
  }
}

// The batch tool's limits on a soup, checked before anything is replaced.
function validateSoup({ density, region, seed }) {
  if (!(density >= 0 && density <= 1)) throw new Error('The density of a soup is a number from 0 to 1.\n');
  if (!region.every((v) => Number.isInteger(v) && v >= 0)) throw new Error('The region of a soup is two whole numbers (0 0: the whole space).\n');
  if (!/^\d+$/.test(String(seed)) || BigInt(seed) >= 1n << 64n) throw new Error('The seed of a soup is a whole number from 0 to 18446744073709551615.\n');
}
