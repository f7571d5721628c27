// The page computes what the batch tool computes: for the default example,
// random soups and an RLE pattern, window.kessarin's save() and saveRle()
// after step(n) are the batch tool's saved files of that generation byte
// for byte, and counts() and rings() its CSV row.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, openPage, runBatch, csvRow, exampleText, EXAMPLES } from '../tools/harness.mjs';
import { randomCompleteRule } from '../tools/random_rule.mjs';
import { servePage, page, browser } from './fixture.mjs';

servePage({ pages: 'shared' });

// The batch tool's files and row of generation begin + n for options,
// run in a folder that holds the files given ({name: text}).
async function batchAt(options, n, begin = 0, given = {}) {
  const run = ['-n', String(n), '--every', String(n || 1), '-b', String(begin)];
  const { files } = await runBatch([...options, ...run, '--rings', '--stats', 'stats.csv', '--save', 'g%06d.img'], given);
  const { files: rleFiles } = await runBatch([...options, ...run, '--save', 'g%06d.rle'], given);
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
  await page.evaluate(async ({ rule: text, pattern: p }) => {
    await window.kessarin.load({ rule: { name: 'rules', text }, images: [{ name: 'p.rle', text: p }, { name: 'q.rle', text: p }], space: [80, 60] });
  }, { rule, pattern });
  const options = ['-r', `${EXAMPLES}/fountains/rules`, '-i', 'p.rle,p.rle', '-s', '80x60'];
  assertSame(await pageAfter(0), await batchAt(options, 0, 0, { 'p.rle': pattern }), 0);
  assertSame(await pageAfter(45), await batchAt(options, 45, 0, { 'p.rle': pattern }), 45);
});

// Narrow and short spaces of a rule that defines every situation, so that
// every cell changes: the step's vector loops then end in their one-cell
// tails (widths around 16 and the tiles' 64), the first and last columns
// wrap onto each other (width 1 and 2: a cell is its own neighbour), and
// one row is its own row above and below.
const SHAPES = [[1, 1], [1, 37], [2, 2], [2, 19], [15, 9], [16, 16], [17, 5], [63, 3], [64, 64], [65, 1], [129, 33]];

test('spaces of widths 1 to 129 and heights 1 to 64 step as the batch tool steps them', async () => {
  const rule = randomCompleteRule(11);
  for (const [width, height] of SHAPES) {
    await page.evaluate(async ({ text, space }) => {
      await window.kessarin.load({ rule: { name: 'complete', text }, space });
      await window.kessarin.random({ density: 0.6, seed: 4 });
    }, { text: rule, space: [width, height] });
    const options = ['-r', 'complete', '--random', '0.6', '--seed', '4', '-s', `${width}x${height}`];
    const got = await pageAfter(25);
    assertSame(got, await batchAt(options, 25, 0, { complete: rule }), 25);
    assert.ok(got.counts[0] < width * height || width * height < 4, `${width} x ${height}: cells alive`);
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
