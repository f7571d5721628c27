// The nine state colours of the window for the page's modules, from
// state_colors.js, which the build makes from the engine's
// src/images/state_colors.h (and which index.html loads first).
export const STATE_RGB = globalThis.STATE_RGB;
export const STATE_COLORS = STATE_RGB.map(([r, g, b]) => `rgb(${r}, ${g}, ${b})`);
export const STATE_NAMES = ['black', 'blue', 'red', 'magenta', 'green', 'cyan', 'yellow', 'white', 'grey'];
