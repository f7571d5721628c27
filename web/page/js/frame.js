// The picture of a rectangle of cells, made in the engine's worker (a
// classic script beside engine_worker.js): RGBA pixels in the window's
// state colours, one pixel a cell, or one pixel for several cells when the
// view shows more cells than it has pixels (each pixel then takes the cell
// at its top-left corner). Ring cells take the colour of state 6, as the
// window draws them. Start reading at drawFrame.
'use strict';

// The nine colours of the window, from state_colors.js (made by the build
// from src/images/state_colors.h), as little-endian RGBA words.
self.importScripts('state_colors.js');
const RING_COLOR_STATE = 6;
const PALETTE = new Uint32Array(self.STATE_RGB.map(([r, g, b]) => (255 << 24 | b << 16 | g << 8 | r) >>> 0));

// Called for every frame the page asks for. view: {x0, y0, w, h} the cells
// shown (inside the space), {ow, oh} the pixels wanted (at most w x h),
// display false for an empty space area (drawing off). marks: a pointer to
// the ring marks, or 0. Returns {pixels, width, height, x0, y0, w, h}.
self.drawFrame = function drawFrame(M, space, view, marks) {
  const width = M._kessarin_width(space);
  const x0 = Math.max(0, Math.min(width - 1, view.x0 | 0));
  const y0 = Math.max(0, Math.min(M._kessarin_height(space) - 1, view.y0 | 0));
  const w = Math.max(1, Math.min(width - x0, view.w | 0));
  const h = Math.max(1, Math.min(M._kessarin_height(space) - y0, view.h | 0));
  const ow = Math.max(1, Math.min(w, view.ow | 0));
  const oh = Math.max(1, Math.min(h, view.oh | 0));
  const pixels = new Uint8ClampedArray(ow * oh * 4);
  const words = new Uint32Array(pixels.buffer);
  if (view.display === false) {
    words.fill(PALETTE[0]);
    return { pixels, width: ow, height: oh, x0, y0, w, h };
  }
  const cells = M._kessarin_cells(space);
  const heap = heapU8();
  const columns = new Int32Array(ow);
  for (let i = 0; i < ow; ++i) columns[i] = x0 + Math.floor((i * w) / ow);
  for (let j = 0; j < oh; ++j) {
    const row = (y0 + Math.floor((j * h) / oh)) * width;
    const out = j * ow;
    if (marks) {
      for (let i = 0; i < ow; ++i) {
        const at = row + columns[i];
        words[out + i] = PALETTE[heap[marks + at] ? RING_COLOR_STATE : heap[cells + at]];
      }
    } else {
      const base = cells + row;
      for (let i = 0; i < ow; ++i) words[out + i] = PALETTE[heap[base + columns[i]]];
    }
  }
  return { pixels, width: ow, height: oh, x0, y0, w, h };
};
