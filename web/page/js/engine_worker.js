// The engine's Web Worker: owns the one space of the page through the C
// interface (kessarin.h) compiled to WebAssembly, so that the page answers
// while a step computes. Start reading at onmessage: every message is
// {id, op, args}; every answer is {id, ok: true, result} or
// {id, ok: false, error} with the engine's message. Operations run one at a
// time in the order they arrive. The threaded module is taken where the
// page is cross-origin isolated, the single-threaded one everywhere else.
'use strict';

const threaded = self.crossOriginIsolated === true && typeof SharedArrayBuffer === 'function';
const moduleName = threaded ? 'kessarin-mt.js' : 'kessarin.js';
const MAX_THREADS = 8; // the threaded module's pool (web/web.mk, WEB_THREADS)
importScripts('../' + moduleName);

let M = null;            // the module
let space = 0;           // the current handle, 0 before the first load
let rule = null;         // {name, text} of the rule the space was opened with
let marks = 0;           // width x height bytes for the ring marks, or 0
let stderrLines = [];    // what the engine writes to stderr during one call
const threads = threaded ? Math.max(1, Math.min(MAX_THREADS, self.navigator.hardwareConcurrency || 1)) : 1;

const ready = createKessarin({
  locateFile: (path) => new URL('../' + path, self.location.href).href,
  mainScriptUrlOrBlob: new URL('../' + moduleName, self.location.href).href,
  print: () => {},
  printErr: (line) => stderrLines.push(line),
}).then((module) => { M = module; });

// An error whose message is the engine's own words.
class EngineError extends Error {}

// The module's memory as bytes, as it is now: memory grows (a new buffer)
// when the engine allocates, also on another thread of the threaded
// module, so a view is taken afresh after every call that may allocate.
function heapU8() {
  return M.wasmMemory ? new Uint8Array(M.wasmMemory.buffer) : M.HEAPU8;
}

// Copies a JavaScript string into the module's memory as UTF-8 (no
// terminating zero needed: lengths go along). Returns [pointer, length].
function putText(text) {
  const bytes = new TextEncoder().encode(text);
  const at = M._malloc(bytes.length + 1);
  if (!at) throw new EngineError('Out of memory.\n');
  const heap = heapU8();
  heap.set(bytes, at);
  heap[at + bytes.length] = 0;
  return [at, bytes.length];
}

// Builds count kessarin_source records (name, text, length: 12 bytes each
// on wasm32) for files [{name, text}]. Returns the records' pointer and a
// function that frees everything.
function putSources(files) {
  const owned = [];
  const records = M._malloc(12 * Math.max(1, files.length));
  owned.push(records);
  files.forEach((file, i) => {
    const [name] = putText(file.name);
    const [text, length] = putText(file.text);
    owned.push(name, text);
    const view = new DataView(heapU8().buffer);
    view.setUint32(records + 12 * i, name, true);
    view.setUint32(records + 12 * i + 4, text, true);
    view.setUint32(records + 12 * i + 8, length, true);
  });
  return [records, () => owned.forEach((p) => M._free(p))];
}

// Decodes length bytes at pointer (copied first: a shared memory cannot be
// decoded in place).
function textAt(pointer, length) {
  return new TextDecoder().decode(heapU8().slice(pointer, pointer + length));
}

// Runs call, a few calls into the module, so that an engine that ends the
// process (exit) instead of returning an error becomes an EngineError
// with what it wrote, and the module's stack is as before.
function guarded(call) {
  const stack = M.stackSave();
  stderrLines = [];
  try {
    return call();
  } catch (error) {
    M.stackRestore(stack);
    if (error instanceof EngineError) throw error;
    const written = stderrLines.join('\n');
    throw new EngineError(written ? written + '\n' : 'The engine stopped: ' + String(error) + '\n');
  }
}

// Throws the handle's last error when status is not KESSARIN_OK.
function check(status, handle = space) {
  if (status !== 0) throw new EngineError(M.UTF8ToString(M._kessarin_last_error(handle)));
}

function width() { return M._kessarin_width(space); }
function height() { return M._kessarin_height(space); }

function requireSpace() {
  if (!space) throw new EngineError('No space is loaded yet.\n');
}

// Opens a new space from {rule, images, space: [w, h], begin}; the space
// before is closed only when everything succeeded, so a wrong file leaves
// the run as it was.
function load({ rule: ruleFile, images = [], space: size = [200, 200], begin = 0 }) {
  return guarded(() => {
    const [ruleRecord, freeRule] = putSources([ruleFile]);
    const error = M._malloc(1028);
    let handle = 0;
    try {
      handle = M._kessarin_open(size[0], size[1], ruleRecord, error);
      if (!handle) throw new EngineError(M.UTF8ToString(error + 4));
    } finally {
      M._free(error);
      freeRule();
    }
    try {
      if (images.length > 0) {
        const [records, freeImages] = putSources(images);
        try { check(M._kessarin_place(handle, records, images.length), handle); } finally { freeImages(); }
      }
      check(M._kessarin_set_generation(handle, BigInt(begin)), handle);
    } catch (failure) {
      M._kessarin_close(handle);
      throw failure;
    }
    if (space) M._kessarin_close(space);
    if (marks) M._free(marks);
    marks = 0;
    space = handle;
    rule = ruleFile;
    return summary(false);
  });
}

// Fills the space at random as the batch tool does.
function random({ density, region = [0, 0], seed = 1 }) {
  requireSpace();
  return guarded(() => {
    check(M._kessarin_random_fill(space, density, region[0], region[1], BigInt.asUintN(64, BigInt(seed))));
    return summary(false);
  });
}

function step({ generations }) {
  requireSpace();
  return guarded(() => {
    check(M._kessarin_step(space, BigInt(generations), threads));
    return { generation: Number(M._kessarin_generation(space)) };
  });
}

// The nine counts, the changed cells and, when asked, the rings.
function summary(withRings) {
  const counts = M._malloc(8 * 9);
  try {
    check(M._kessarin_counts(space, counts));
    const values = Array.from(new BigInt64Array(heapU8().buffer, counts, 9), Number);
    const result = {
      generation: Number(M._kessarin_generation(space)),
      changed: Number(M._kessarin_changed(space)),
      counts: values,
      width: width(),
      height: height(),
      threads,
    };
    if (withRings) result.rings = rings();
    return result;
  } finally {
    M._free(counts);
  }
}

function rings() {
  const out = M._malloc(16);
  try {
    check(M._kessarin_rings(space, out, out + 8));
    return Array.from(new BigInt64Array(heapU8().buffer, out, 2), Number);
  } finally {
    M._free(out);
  }
}

// The file the batch tool's --save writes: the image file, or the RLE.
function save({ rle = false } = {}) {
  requireSpace();
  return guarded(() => {
    const out = M._malloc(8);
    try {
      check(M._kessarin_save_text(space, rle ? 1 : 0, out, out + 4));
      const view = new DataView(heapU8().buffer);
      const text = view.getUint32(out, true);
      const length = view.getUint32(out + 4, true);
      const result = textAt(text, length);
      M._kessarin_free(text);
      return result;
    } finally {
      M._free(out);
    }
  });
}

// The ring marks of the current cells, into the handle's buffer.
function ringMarks() {
  if (!marks) {
    marks = M._malloc(width() * height());
    if (!marks) throw new EngineError('Out of memory for the ring marks.\n');
  }
  check(M._kessarin_ring_marks(space, marks, width() * height()));
  return marks;
}

self.importScripts('frame.js', 'edits.js');

const operations = {
  load,
  random,
  step,
  save,
  summary: ({ rings: withRings = false } = {}) => { requireSpace(); return guarded(() => summary(withRings)); },
  frame: (view) => { requireSpace(); return guarded(() => self.drawFrame(M, space, view, view.rings ? ringMarks() : 0)); },
  // One pass of the run loop: a few generations, then what the page shows.
  tick: ({ generations, view, rings: withRings }) => {
    requireSpace();
    return guarded(() => {
      const started = performance.now();
      if (generations > 0) check(M._kessarin_step(space, BigInt(generations), threads));
      const stepMs = performance.now() - started;
      const result = summary(withRings);
      result.stepMs = stepMs;
      if (view) result.frame = self.drawFrame(M, space, view, view.rings ? ringMarks() : 0);
      return result;
    });
  },
  cell: ({ x, y }) => {
    requireSpace();
    if (x < 0 || y < 0 || x >= width() || y >= height()) return null;
    const cells = M._kessarin_cells(space);
    return heapU8()[cells + y * width() + x];
  },
  edit: (args) => { requireSpace(); return guarded(() => self.applyEdit(M, space, rule, args, check, putSources, textAt)); },
  setGeneration: ({ generation }) => { requireSpace(); return guarded(() => check(M._kessarin_set_generation(space, BigInt(generation)))); },
  version: () => M.UTF8ToString(M._kessarin_version()),
};

self.onmessage = async (event) => {
  const { id, op, args } = event.data;
  try {
    await ready;
    if (!(op in operations)) throw new EngineError(`Unknown operation ${op}.\n`);
    const result = operations[op](args || {});
    const transfer = result && result.frame ? [result.frame.pixels.buffer] : [];
    if (result && result.pixels) transfer.push(result.pixels.buffer);
    self.postMessage({ id, ok: true, result }, transfer);
  } catch (error) {
    const message = error instanceof EngineError ? error.message : String(error && error.stack || error) + '\n';
    self.postMessage({ id, ok: false, error: message });
  }
};
