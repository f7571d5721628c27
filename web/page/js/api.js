// window.kessarin: the page's scripting handle, for the browser's console
// and for tests (docs/WEB.md). Every call goes to the same run as the
// page's buttons, and what it changes shows on the page. Start reading at
// makeApi.

// A file given as text alone, or as {name, text}. A text alone is named
// as below; an RLE file must be named "*.rle" (or start with its "x ="
// header line, after any comment lines).
function asFile(file, name) {
  if (typeof file === 'string') {
    const rle = /^(#[^\n]*\n)*\s*x\s*=/.test(file);
    return { name: rle ? name.replace(/\.img$/, '.rle') : name, text: file };
  }
  if (file && typeof file.text === 'string') return { name: String(file.name || name), text: file.text };
  throw new Error('A file is its text, or {name, text}.\n');
}

export function makeApi(app, ready) {
  return Object.freeze({
    // Resolves once the page has loaded its first run.
    ready,
    // A new run from the files' texts; images optional (an empty space).
    // Rejects with the program's message, the run before left untouched.
    async load({ rule, images = [], space = [200, 200], begin = 0 } = {}) {
      if (rule === undefined) throw new Error('load needs a rule.\n');
      const files = images.map((image, i) => asFile(image, `image${i + 1}.img`));
      const settings = { example: null, rule: asFile(rule, 'rule'), images: files, space, begin, soup: null,
        fromDisk: [{ kind: 'rule', name: 'given by a script' }] };
      const summary = await app.load(settings);
      return { generation: summary.generation, width: summary.width, height: summary.height };
    },
    // The batch tool's random fill (region optional: the whole space).
    async random({ density, region = [0, 0], seed = 1 } = {}) {
      await app.soup({ density, region, seed: String(seed) });
    },
    // Resolves when the n generations are computed.
    async step(n = 1) {
      if (!Number.isInteger(n) || n < 0) throw new Error('step takes a whole number of generations.\n');
      await app.step(n);
      return app.summary.generation;
    },
    generation: () => app.summary.generation,
    counts: () => app.summary.counts.slice(),
    // [groups, cells] of the rings of the current generation (a Promise).
    async rings() {
      return (await app.engine.call('summary', { rings: true })).rings;
    },
    save: () => app.engine.call('save', { rle: false }),
    saveRle: () => app.engine.call('save', { rle: true }),
  });
}
