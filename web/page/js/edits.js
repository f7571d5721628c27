// The page's edits of the cells, made in the engine's worker (a classic
// script beside engine_worker.js) through kessarin_edit_cells: painting
// cells, clearing and filling a rectangle, copying a rectangle as RLE and
// pasting an RLE file. Rectangles and pastes wrap around the torus's edges.
// Start reading at applyEdit.
'use strict';

// A small seeded generator for filling a selection (mulberry32): the same
// seed gives the same cells. The whole-space soup is the engine's own.
function makeRandom(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let z = state;
    z = Math.imul(z ^ (z >>> 15), z | 1);
    z ^= z + Math.imul(z ^ (z >>> 7), z | 61);
    return ((z ^ (z >>> 14)) >>> 0) / 4294967296;
  };
}

// Calls visit(index) for each cell of the w x h rectangle at (x, y), the
// indices wrapped onto the width x height torus.
function eachCell(width, height, { x, y, w, h }, visit) {
  for (let j = 0; j < h; ++j) {
    const row = (((y + j) % height) + height) % height * width;
    for (let i = 0; i < w; ++i) visit(row + ((((x + i) % width) + width) % width), i, j);
  }
}

// Called for every edit message. args.kind names the edit:
//   paint {cells: [x, y, x, y, ...], state}   cells set to state
//   clear {x, y, w, h}                         the rectangle set to 0
//   fill {x, y, w, h, density, seed}           states 1 to 8 at density
//   copy {x, y, w, h}                          returns the rectangle's RLE
//   paste {name, text, x, y}                   the pattern's top left at (x, y);
//                                              returns {w, h}
// check turns a status into the handle's error; the others are the
// worker's helpers for texts in the module's memory.
self.applyEdit = function applyEdit(M, space, rule, args, check, putSources, textAt) {
  const width = M._kessarin_width(space);
  const height = M._kessarin_height(space);
  switch (args.kind) {
    case 'paint': {
      if (!(args.state >= 0 && args.state <= 8)) throw new EngineError('A state is 0 to 8.\n');
      const cells = M._kessarin_edit_cells(space);
      const heap = heapU8();
      for (let k = 0; k + 1 < args.cells.length; k += 2) {
        const x = args.cells[k];
        const y = args.cells[k + 1];
        if (x >= 0 && y >= 0 && x < width && y < height) heap[cells + y * width + x] = args.state;
      }
      return null;
    }
    case 'clear': {
      const cells = M._kessarin_edit_cells(space);
      const heap = heapU8();
      eachCell(width, height, args, (at) => { heap[cells + at] = 0; });
      return null;
    }
    case 'fill': {
      const random = makeRandom(args.seed);
      const cells = M._kessarin_edit_cells(space);
      const heap = heapU8();
      eachCell(width, height, args, (at) => {
        heap[cells + at] = random() < args.density ? 1 + Math.floor(random() * 8) : 0;
      });
      return null;
    }
    case 'copy':
      return copyRle(M, space, rule, args, check, putSources, textAt);
    case 'paste':
      return pasteRle(M, space, args, putSources);
    default:
      throw new EngineError(`Unknown edit ${args.kind}.\n`);
  }
};

// The rectangle as the engine's RLE save of a space of its size, made in a
// second handle with the same rule.
function copyRle(M, space, rule, rect, check, putSources, textAt) {
  const width = M._kessarin_width(space);
  const height = M._kessarin_height(space);
  const w = Math.min(rect.w, width);
  const h = Math.min(rect.h, height);
  const part = M._malloc(w * h);
  const cells = M._kessarin_cells(space);
  const heap = heapU8();
  eachCell(width, height, { x: rect.x, y: rect.y, w, h }, (at, i, j) => { heap[part + j * w + i] = heap[cells + at]; });
  const [ruleRecord, freeRule] = putSources([rule]);
  const error = M._malloc(1028);
  const out = M._malloc(8);
  const copy = M._kessarin_open(w, h, ruleRecord, error);
  try {
    if (!copy) throw new EngineError(M.UTF8ToString(error + 4));
    check(M._kessarin_write_cells(copy, part, w * h), copy);
    check(M._kessarin_save_text(copy, 1, out, out + 4), copy);
    const view = new DataView(heapU8().buffer);
    const text = view.getUint32(out, true);
    const result = textAt(text, view.getUint32(out + 4, true));
    M._kessarin_free(text);
    return result;
  } finally {
    if (copy) M._kessarin_close(copy);
    [part, error, out].forEach((p) => M._free(p));
    freeRule();
  }
}

// Reads the RLE file and writes its cells, 0s included, with its top left
// at (x, y). A file that is not RLE throws the engine's message and
// changes nothing.
function pasteRle(M, space, { name, text, x, y }, putSources) {
  const [record, freeRecord] = putSources([{ name, text }]);
  const out = M._malloc(16);
  const error = M._malloc(1028);
  try {
    const status = M._kessarin_read_rle(record, out, out + 4, out + 8, out + 12, error);
    if (status !== 0) throw new EngineError(M.UTF8ToString(error + 4));
    const view = new DataView(heapU8().buffer);
    const pattern = view.getUint32(out, true);
    const w = view.getInt32(out + 4, true);
    const h = view.getInt32(out + 8, true);
    M._kessarin_free(view.getUint32(out + 12, true));
    const width = M._kessarin_width(space);
    const height = M._kessarin_height(space);
    const cells = M._kessarin_edit_cells(space);
    const heap = heapU8();
    eachCell(width, height, { x, y, w: Math.min(w, width), h: Math.min(h, height) }, (at, i, j) => {
      heap[cells + at] = heap[pattern + j * w + i];
    });
    M._kessarin_free(pattern);
    return { w, h };
  } finally {
    M._free(out);
    M._free(error);
    freeRecord();
  }
}
