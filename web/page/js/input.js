// The page's buttons, keys, mouse, file inputs and drops, bound to the
// App's actions. Every failure of an action shows its message in the page.
// Start reading at bindInput.
import { sortFiles, readFile } from './files.js';
import { STATE_COLORS, STATE_NAMES } from './states.js';

const ZOOM_STEP = 1.5;
const PAN_KEYS = { ArrowLeft: [1, 0], ArrowRight: [-1, 0], ArrowUp: [0, 1], ArrowDown: [0, -1] };
const DRAG_PIXELS = 4; // a left press that moves less than this is a click (a step)

// The rate slider: 0 to 59 are 10^(v/10) generations a second, 1 to about
// 800 000; 60 is as fast as it goes.
export function sliderRate(value) {
  return value >= 60 ? Infinity : Math.round(10 ** (value / 10));
}
export function rateSlider(rate) {
  return rate === Infinity ? 60 : Math.max(0, Math.min(59, Math.round(10 * Math.log10(rate))));
}

// Runs an action and shows its failure.
function guard(app, action) {
  return (...args) => {
    try {
      const result = action(...args);
      if (result && typeof result.catch === 'function') result.catch((error) => app.showError(error.message));
    } catch (error) {
      app.showError(error.message);
    }
  };
}

export function bindInput(app) {
  const ui = app.ui;
  bindButtons(app, ui);
  bindKeys(app, ui);
  bindPointer(app, ui);
  bindFiles(app, ui);
  new ResizeObserver(() => { app.view.resize(); app.markDirty(); app.plot.draw(); }).observe(ui.stage);
}

function bindButtons(app, ui) {
  const on = (id, action) => ui[id].addEventListener('click', guard(app, action));
  on('run', () => app.toggleRun());
  on('step', () => app.step(1));
  on('step-n', () => app.step(stepCount(ui), { interruptible: true }));
  on('zoom-in', () => zoomCentre(app, ZOOM_STEP));
  on('zoom-out', () => zoomCentre(app, 1 / ZOOM_STEP));
  on('fit', () => { app.view.fit(); app.markDirty(); });
  on('rings', () => app.toggleRings());
  on('display', () => app.toggleDisplay());
  on('tool-draw', () => app.setTool('draw'));
  on('tool-select', () => app.setTool('select'));
  on('clear', () => app.clearSelection());
  on('fill', () => app.fillSelection());
  on('copy', () => app.copySelection());
  on('paste', () => app.paste());
  on('apply-space', () => app.applySpace());
  on('soup', () => app.soup());
  on('save-image', () => app.saveFile(false));
  on('save-rle', () => app.saveFile(true));
  on('save-csv', () => app.saveCsv());
  on('copy-link', () => copyLink(app));
  on('error-close', () => app.hideError());
  for (let state = 0; state < 9; ++state) {
    const button = document.createElement('button');
    button.className = 'swatch';
    button.style.setProperty('--swatch', STATE_COLORS[state]);
    button.textContent = String(state);
    button.setAttribute('role', 'radio');
    button.setAttribute('aria-label', `State ${state} (${STATE_NAMES[state]})`);
    button.setAttribute('aria-keyshortcuts', String(state));
    button.title = `Paint state ${state}, ${STATE_NAMES[state]} (${state})`;
    button.addEventListener('click', () => app.setDrawState(state));
    ui.palette.append(button);
  }
  app.setDrawState(app.drawState);
  for (let state = 0; state < 9; ++state) {
    const entry = document.createElement('span');
    entry.style.setProperty('--swatch', state === 0 ? '#c8ccd2' : STATE_COLORS[state]);
    entry.textContent = String(state);
    ui.legend.append(entry);
  }
  const ringEntry = document.createElement('span');
  ringEntry.style.setProperty('--swatch', '#ffd54a');
  ringEntry.textContent = 'rings (x, dashed)';
  ui.legend.append(ringEntry);
  ui.rate.addEventListener('input', () => { app.setRate(sliderRate(Number(ui.rate.value))); showRate(app); });
  ui.example.addEventListener('change', guard(app, () => app.loadExample(ui.example.value)));
}

export function showRate(app) {
  app.ui.rate.value = rateSlider(app.rate);
  app.ui['rate-value'].textContent = app.rate === Infinity ? 'max' : `${app.rate}/s`;
}

function stepCount(ui) {
  const n = Number(ui['step-count'].value);
  if (!Number.isInteger(n) || n < 1) throw new Error('Step N takes a whole number of generations from 1.\n');
  return n;
}

function zoomCentre(app, factor) {
  app.view.zoomAt(app.view.cssWidth / 2, app.view.cssHeight / 2, factor);
  app.markDirty();
}

async function copyLink(app) {
  app.writeLink();
  try {
    await navigator.clipboard.writeText(location.href);
  } catch {
    // The address bar has it as well.
  }
}

// Keys act unless a text field has the focus (Escape always does).
function bindKeys(app, ui) {
  const keys = {
    ' ': () => (app.stepping ? app.pause() : app.toggleRun()),
    n: () => app.step(1),
    N: () => app.step(stepCount(ui), { interruptible: true }),
    '[': () => { app.setRate(sliderRate(rateSlider(app.rate) - 1)); showRate(app); },
    ']': () => { app.setRate(sliderRate(rateSlider(app.rate) + 1)); showRate(app); },
    '+': () => zoomCentre(app, ZOOM_STEP),
    '=': () => zoomCentre(app, ZOOM_STEP),
    '-': () => zoomCentre(app, 1 / ZOOM_STEP),
    f: () => { app.view.fit(); app.markDirty(); },
    x: () => app.toggleRings(),
    v: () => app.toggleDisplay(),
    s: () => app.saveFile(false),
    S: () => app.saveFile(true),
    t: () => app.saveCsv(),
    l: () => copyLink(app),
    d: () => app.setTool('draw'),
    e: () => app.setTool('select'),
    Delete: () => app.clearSelection(),
    Backspace: () => app.clearSelection(),
    r: () => app.fillSelection(),
    c: () => app.copySelection(),
    p: () => app.paste(),
    o: () => ui.example.focus(),
    u: () => ui['rule-file'].click(),
    i: () => ui['pattern-files'].click(),
    P: () => ui['paste-file'].click(),
    a: () => app.applySpace(),
    g: () => app.soup(),
    Escape: () => { app.hideError(); app.selection = null; if (app.tool) app.setTool(app.tool); app.render(); },
  };
  document.addEventListener('keydown', (event) => {
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    const target = event.target;
    const typing = target.matches('input:not([type=button]):not([type=range]):not([type=file]), select, textarea');
    if (typing && event.key !== 'Escape') return;
    if (/^[0-8]$/.test(event.key)) {
      app.setDrawState(Number(event.key));
      return;
    }
    const pan = PAN_KEYS[event.key];
    if (pan && target.type !== 'range') {
      event.preventDefault();
      app.view.panBy(pan[0] * 40, pan[1] * 40);
      app.markDirty();
      return;
    }
    const action = keys[event.key];
    if (!action || (event.key === '[' || event.key === ']') && target.type === 'range') return;
    event.preventDefault();
    guard(app, action)();
  });
  // A focused button would take the space bar as a click of its own.
  document.addEventListener('keyup', (event) => {
    if (event.key === ' ' && event.target.matches('button')) event.preventDefault();
  });
}

// Cells from a to b, both included, along a line (a drag's painting).
function lineCells(a, b) {
  const cells = [];
  const steps = Math.max(Math.abs(b.x - a.x), Math.abs(b.y - a.y), 1);
  for (let k = 0; k <= steps; ++k) {
    cells.push(Math.round(a.x + ((b.x - a.x) * k) / steps), Math.round(a.y + ((b.y - a.y) * k) / steps));
  }
  return cells;
}

function bindPointer(app, ui) {
  const canvas = ui.space;
  const view = app.view;
  let press = null; // {button, x, y, moved, last cell, anchor}
  const point = (event) => {
    const box = canvas.getBoundingClientRect();
    return { px: event.clientX - box.left, py: event.clientY - box.top };
  };
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());
  canvas.addEventListener('pointerdown', (event) => {
    canvas.focus();
    const { px, py } = point(event);
    const cell = view.cellAt(px, py);
    if (event.button === 2) {
      guard(app, () => app.toggleRun())();
      return;
    }
    canvas.setPointerCapture(event.pointerId);
    press = { button: event.button, px, py, moved: false, last: cell, anchor: cell };
    if (event.button === 0 && app.tool === 'draw' && cell) guard(app, () => app.paint([cell.x, cell.y]))();
    if (event.button === 0 && app.tool === 'select' && cell) {
      app.selection = { x: cell.x, y: cell.y, w: 1, h: 1 };
      app.render();
    }
  });
  canvas.addEventListener('pointermove', (event) => {
    const { px, py } = point(event);
    const cell = view.cellAt(px, py);
    guard(app, () => app.hover(cell))();
    if (!press) return;
    const dx = px - press.px;
    const dy = py - press.py;
    if (Math.abs(dx) + Math.abs(dy) >= DRAG_PIXELS) press.moved = true;
    const tool = press.button === 0 ? app.tool : null;
    if (tool === 'draw') {
      if (cell && press.last && (cell.x !== press.last.x || cell.y !== press.last.y)) guard(app, () => app.paint(lineCells(press.last, cell)))();
      if (cell) press.last = cell;
    } else if (tool === 'select') {
      if (cell && press.anchor) {
        const x = Math.min(cell.x, press.anchor.x);
        const y = Math.min(cell.y, press.anchor.y);
        app.selection = { x, y, w: Math.abs(cell.x - press.anchor.x) + 1, h: Math.abs(cell.y - press.anchor.y) + 1 };
        app.render();
      }
    } else if (press.moved) {
      view.panBy(dx, dy);
      press.px = px;
      press.py = py;
      app.markDirty();
    }
  });
  canvas.addEventListener('pointerup', (event) => {
    if (!press) return;
    const click = press.button === 0 && !press.moved && !app.tool;
    press = null;
    canvas.releasePointerCapture(event.pointerId);
    if (click && !app.running) guard(app, () => app.step(1))();
  });
  canvas.addEventListener('pointerleave', () => { if (!press) guard(app, () => app.hover(null))(); });
  canvas.addEventListener('wheel', (event) => {
    event.preventDefault();
    const { px, py } = point(event);
    view.zoomAt(px, py, Math.exp(-event.deltaY * 0.002));
    app.markDirty();
  }, { passive: false });
}

function bindFiles(app, ui) {
  ui['rule-file'].addEventListener('change', guard(app, async () => {
    const [file] = ui['rule-file'].files;
    ui['rule-file'].value = '';
    if (file) await app.loadFiles({ rule: await readFile(file), patterns: [] });
  }));
  ui['pattern-files'].addEventListener('change', guard(app, async () => {
    const files = Array.from(ui['pattern-files'].files);
    ui['pattern-files'].value = '';
    if (files.length) await app.loadFiles({ rule: null, patterns: await Promise.all(files.map(readFile)) });
  }));
  ui['paste-file'].addEventListener('change', guard(app, async () => {
    const [file] = ui['paste-file'].files;
    ui['paste-file'].value = '';
    if (file) {
      const { name, text } = await readFile(file);
      await app.paste(text, name);
    }
  }));
  const hint = ui['drop-hint'];
  document.addEventListener('dragover', (event) => {
    if (!event.dataTransfer || !Array.from(event.dataTransfer.types).includes('Files')) return;
    event.preventDefault();
    hint.hidden = false;
  });
  document.addEventListener('dragleave', (event) => { if (!event.relatedTarget) hint.hidden = true; });
  document.addEventListener('drop', guard(app, async (event) => {
    event.preventDefault();
    hint.hidden = true;
    const files = event.dataTransfer ? event.dataTransfer.files : [];
    if (!files.length) return;
    const sorted = await sortFiles(files);
    if (sorted.rule || sorted.patterns.length) await app.loadFiles(sorted);
  }));
}
