// The page computes what the batch tool computes: for the default example,
// random soups and an RLE pattern, window.kessarin's save() and saveRle()
// after step(n) are the batch tool's saved files of that generation byte
// for byte, and counts() and rings() its CSV row.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launchBrowser, openPage, runBatch, csvRow, exampleText, EXAMPLES } from '../tools/harness.mjs';

let server;
let browser;
let page;

before(async () => {
  server = await startServer({ plain: true });
  browser = await launchBrowser();
  page = await openPage(browser, server.url);
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

// The batch tool's files and row of generation begin + n for options.
async function batchAt(options, n, begin = 0) {
  const { files } = await runBatch([...options, '-n', String(n), '--every', String(n || 1), '-b', String(begin),
    '--rings', '--stats', 'stats.csv', '--save', 'g%06d.img']);
  const { files: rleFiles } = await runBatch([...options, '-n', String(n), '--every', String(n || 1), '-b', String(begin),
    '--save', 'g%06d.rle']);
  const name = `g${String(begin + n).padStart(6, '0')}`;
  return { image: files[`${name}.img`], rle: rleFiles[`${name}.rle`], row: csvRow(files['stats.csv'], begin + n) };
}

// What the page has after step(n): its saves, counts and rings.
async function pageAfter(n) {
  return page.evaluate(async (generations) => {
    const k = window.kessarin;
    await k.step(generations);
    return { generation: k.generation(), image: await k.save(), rle: await k.saveRle(), counts: k.counts(), rings: await k.rings() };
  }, n);
}

function assertSame(got, expected, generation) {
  assert.equal(got.generation, generation);
  assert.equal(got.image, expected.image, 'the image file');
  assert.equal(got.rle, expected.rle, 'the RLE file');
  assert.deepEqual(got.counts, Array.from({ length: 9 }, (_, i) => expected.row[`state${i}`]), 'the counts');
  assert.deepEqual(got.rings, [expected.row.rings, expected.row.ring_cells], 'the rings');
}

test('the default example, shown when the page opens, at generations 0 and 140', async () => {
  const start = await pageAfter(0);
  assertSame(start, await batchAt(['-r', `${EXAMPLES}/rulekess`, '-i', `${EXAMPLES}/13-2.img`], 0), 0);
  const later = await pageAfter(140);
  assertSame(later, await batchAt(['-r', `${EXAMPLES}/rulekess`, '-i', `${EXAMPLES}/13-2.img`], 140), 140);
});

const SOUPS = [
  { seed: '1', density: 0.3, region: [600, 500], space: [1024, 1100] }, // planes past 4 MiB: cleared by pages
  { seed: '7', density: 0.5, region: [120, 80], space: [160, 120] },
  { seed: '18446744073709551615', density: 0.1, region: [37, 53], space: [90, 70] },
];

for (const soup of SOUPS) {
  test(`a random soup, seed ${soup.seed}, density ${soup.density}, region ${soup.region.join('x')}`, async () => {
    const rule = await exampleText('rulekess');
    await page.evaluate(async ({ rule: text, soup: s }) => {
      await window.kessarin.load({ rule: { name: 'rulekess', text }, space: s.space, begin: 5 });
      await window.kessarin.random({ density: s.density, region: s.region, seed: s.seed });
    }, { rule, soup });
    const options = ['-r', `${EXAMPLES}/rulekess`, '--random', String(soup.density), '--seed', soup.seed,
      '-s', soup.space.join('x'), ...(soup.region[0] ? ['--region', soup.region.join('x')] : [])];
    assertSame(await pageAfter(0), await batchAt(options, 0, 5), 5);
    assertSame(await pageAfter(60), await batchAt(options, 60, 5), 65);
  });
}

test('an RLE pattern placed as the batch tool places it, then run', async () => {
  const pattern = '#C a pattern of our own\nx = 9, y = 5, rule = ours\n9B$B3.D3.B$B.2E.2E.B$B7.B$9B!\n';
  const rule = await exampleText('fountains/rules');
  const { writeFile, mkdtemp, rm } = await import('node:fs/promises');
  const { join } = await import('node:path');
  const { tmpdir } = await import('node:os');
  const folder = await mkdtemp(join(tmpdir(), 'kessarin-web-rle-'));
  try {
    await writeFile(join(folder, 'p.rle'), pattern);
    await page.evaluate(async ({ rule: text, pattern: p }) => {
      await window.kessarin.load({ rule: { name: 'rules', text }, images: [{ name: 'p.rle', text: p }, { name: 'q.rle', text: p }], space: [80, 60] });
    }, { rule, pattern });
    const options = ['-r', `${EXAMPLES}/fountains/rules`, '-i', `${join(folder, 'p.rle')},${join(folder, 'p.rle')}`, '-s', '80x60'];
    assertSame(await pageAfter(0), await batchAt(options, 0), 0);
    assertSame(await pageAfter(45), await batchAt(options, 45), 45);
  } finally {
    await rm(folder, { recursive: true, force: true });
  }
});

test('on threads (a cross-origin isolated page) the cells are the same', async () => {
  const isolated = await startServer();
  try {
    const threaded = await openPage(browser, isolated.url);
    const rule = await exampleText('fountains/rules');
    const result = await threaded.evaluate(async (text) => {
      const k = window.kessarin;
      await k.load({ rule: { name: 'rules', text }, space: [1000, 700] });
      await k.random({ density: 0.4, seed: 3 });
      await k.step(30);
      return { isolated: window.crossOriginIsolated, status: document.querySelector('#status-counters').textContent,
        image: await k.save(), counts: k.counts() };
    }, rule);
    assert.equal(result.isolated, true);
    assert.match(result.status, /[2-9] threads/);
    const { files } = await runBatch(['-r', `${EXAMPLES}/fountains/rules`, '--random', '0.4', '--seed', '3', '-s', '1000x700',
      '-n', '30', '--every', '30', '-t', '1', '--save', 'g%06d.img']);
    assert.equal(result.image, files['g000030.img']);
    await threaded.context().close();
  } finally {
    await isolated.stop();
  }
});
