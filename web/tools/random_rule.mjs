// A random complete rule file of our own for the benchmark: one line for
// each rotation class of each cell state (the situation whose neighbours
// top, right, bottom, left come first in order among its rotations), with
// a next state from a seeded generator, so that nothing is left to the
// completion and every cell of a soup keeps changing.
export function randomCompleteRule(seed = 1) {
  let state = seed >>> 0;
  const next = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let z = state;
    z = Math.imul(z ^ (z >>> 15), z | 1);
    z ^= z + Math.imul(z ^ (z >>> 7), z | 61);
    return ((z ^ (z >>> 14)) >>> 0) % 9;
  };
  const lines = ['# A random complete rule: every situation defined, next states at random.'];
  for (let c = 0; c < 9; ++c) {
    for (let n = 0; n < 6561; ++n) {
      const d = [Math.floor(n / 729) % 9, Math.floor(n / 81) % 9, Math.floor(n / 9) % 9, n % 9];
      const rotations = [0, 1, 2, 3].map((k) => [0, 1, 2, 3].map((i) => d[(i + k) % 4]).join(''));
      if (rotations.some((r) => r < rotations[0])) continue;
      lines.push(`${c}${rotations[0]}${next()}`);
    }
  }
  return lines.join('\n') + '\n';
}
