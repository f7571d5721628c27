// The space on the page's canvas: which cells the canvas shows (a centre in
// cells and a scale in pixels a cell), the frames of cells that the worker
// draws (frame.js) placed on it, and the selection, the cursor and a grid
// drawn over them. Start reading at View.render.
const BACKGROUND = '#2b2f36';   // outside the space: not a state's colour
const MAX_SCALE = 64;           // cells of up to 64 pixels
const GRID_SCALE = 12;          // a grid between cells from 12 pixels a cell

export class View {
  constructor(canvas) {
    this.canvas = canvas;
    this.context = canvas.getContext('2d');
    this.buffer = document.createElement('canvas');
    this.spaceWidth = 1;
    this.spaceHeight = 1;
    this.centerX = 0.5;
    this.centerY = 0.5;
    this.scale = 1;
    this.frame = null;
    this.selection = null;  // {x, y, w, h} in cells
    this.cursor = null;     // {x, y}
    this.resize();
  }

  // Called when the canvas's box changes size: the backing store follows it.
  resize() {
    const ratio = window.devicePixelRatio || 1;
    const box = this.canvas.getBoundingClientRect();
    this.ratio = ratio;
    this.cssWidth = Math.max(1, box.width);
    this.cssHeight = Math.max(1, box.height);
    this.canvas.width = Math.round(this.cssWidth * ratio);
    this.canvas.height = Math.round(this.cssHeight * ratio);
  }

  setSpace(width, height) {
    this.spaceWidth = width;
    this.spaceHeight = height;
    this.frame = null;
  }

  // The scale at which the whole space fits the canvas.
  fitScale() {
    return Math.min(this.cssWidth / this.spaceWidth, this.cssHeight / this.spaceHeight);
  }

  minScale() {
    return Math.min(1, this.fitScale() / 2);
  }

  fit() {
    this.scale = this.fitScale();
    this.centerX = this.spaceWidth / 2;
    this.centerY = this.spaceHeight / 2;
  }

  setScale(scale) {
    this.scale = Math.max(this.minScale(), Math.min(MAX_SCALE, scale));
  }

  // The cell coordinates (fractional) at canvas point (px, py), in CSS pixels.
  pointToCell(px, py) {
    return {
      x: this.centerX + (px - this.cssWidth / 2) / this.scale,
      y: this.centerY + (py - this.cssHeight / 2) / this.scale,
    };
  }

  // The cell at (px, py), or null outside the space.
  cellAt(px, py) {
    const { x, y } = this.pointToCell(px, py);
    const cx = Math.floor(x);
    const cy = Math.floor(y);
    if (cx < 0 || cy < 0 || cx >= this.spaceWidth || cy >= this.spaceHeight) return null;
    return { x: cx, y: cy };
  }

  // Zooms by factor about the canvas point (px, py): the cell under it
  // stays under it.
  zoomAt(px, py, factor) {
    const before = this.pointToCell(px, py);
    this.setScale(this.scale * factor);
    this.centerX = before.x - (px - this.cssWidth / 2) / this.scale;
    this.centerY = before.y - (py - this.cssHeight / 2) / this.scale;
  }

  panBy(dx, dy) {
    this.centerX -= dx / this.scale;
    this.centerY -= dy / this.scale;
  }

  // What the worker is asked to draw: the visible cells, and no more
  // pixels than the canvas gives them.
  frameRequest() {
    const topLeft = this.pointToCell(0, 0);
    const bottomRight = this.pointToCell(this.cssWidth, this.cssHeight);
    const x0 = Math.max(0, Math.floor(topLeft.x));
    const y0 = Math.max(0, Math.floor(topLeft.y));
    const x1 = Math.min(this.spaceWidth, Math.ceil(bottomRight.x));
    const y1 = Math.min(this.spaceHeight, Math.ceil(bottomRight.y));
    if (x1 <= x0 || y1 <= y0) return null;
    const w = x1 - x0;
    const h = y1 - y0;
    const pixelsPerCell = this.scale * this.ratio;
    return { x0, y0, w, h, ow: Math.min(w, Math.ceil(w * pixelsPerCell)), oh: Math.min(h, Math.ceil(h * pixelsPerCell)) };
  }

  setFrame(frame) {
    this.frame = frame;
    this.buffer.width = frame.width;
    this.buffer.height = frame.height;
    this.buffer.getContext('2d').putImageData(new ImageData(frame.pixels, frame.width, frame.height), 0, 0);
  }

  // The canvas point (CSS pixels) of the corner of cell (x, y).
  cellToPoint(x, y) {
    return { px: (x - this.centerX) * this.scale + this.cssWidth / 2, py: (y - this.centerY) * this.scale + this.cssHeight / 2 };
  }

  // Called after every change of the view, the frame or the overlays.
  render() {
    const c = this.context;
    c.setTransform(this.ratio, 0, 0, this.ratio, 0, 0);
    c.fillStyle = BACKGROUND;
    c.fillRect(0, 0, this.cssWidth, this.cssHeight);
    c.imageSmoothingEnabled = false;
    const f = this.frame;
    if (f) {
      const { px, py } = this.cellToPoint(f.x0, f.y0);
      c.drawImage(this.buffer, 0, 0, f.width, f.height, px, py, f.w * this.scale, f.h * this.scale);
    }
    if (this.scale >= GRID_SCALE) this.drawGrid();
    if (this.selection) this.drawBox(this.selection, '#ffd54a', [6, 4]);
    if (this.cursor && this.scale >= 4) this.drawBox({ ...this.cursor, w: 1, h: 1 }, '#ff8c1a', []);
  }

  drawGrid() {
    const c = this.context;
    const request = this.frameRequest();
    if (!request) return;
    c.strokeStyle = 'rgba(90, 90, 90, 0.6)';
    c.lineWidth = 1 / this.ratio;
    c.beginPath();
    for (let x = request.x0; x <= request.x0 + request.w; ++x) {
      const { px } = this.cellToPoint(x, 0);
      c.moveTo(px, this.cellToPoint(0, request.y0).py);
      c.lineTo(px, this.cellToPoint(0, request.y0 + request.h).py);
    }
    for (let y = request.y0; y <= request.y0 + request.h; ++y) {
      const { py } = this.cellToPoint(0, y);
      c.moveTo(this.cellToPoint(request.x0, 0).px, py);
      c.lineTo(this.cellToPoint(request.x0 + request.w, 0).px, py);
    }
    c.stroke();
  }

  drawBox({ x, y, w, h }, colour, dash) {
    const c = this.context;
    const { px, py } = this.cellToPoint(x, y);
    c.strokeStyle = colour;
    c.lineWidth = 2;
    c.setLineDash(dash);
    c.strokeRect(px, py, w * this.scale, h * this.scale);
    c.setLineDash([]);
  }
}
