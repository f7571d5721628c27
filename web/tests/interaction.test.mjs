// The page used as a person uses it: buttons, keys and the mouse run,
// pause and step the run, switch rings and drawing, save, zoom and pan,
// paint cells and paste RLE; what they do is read back through
// window.kessarin and the saved files.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { runBatch, EXAMPLES } from '../tools/harness.mjs';
import { servePage, page, server } from './fixture.mjs';

servePage({ isolated: true, pages: 'each' });

const generation = () => page.evaluate(() => window.kessarin.generation());
// The settings of the address, written at once by l and read in the page
// (Playwright's idea of the address follows the page's history a moment
// later).
async function linkSettings() {
  await page.keyboard.press('l');
  return new URLSearchParams(await page.evaluate(() => location.search));
}
const waitForGeneration = (test, argument = null) => page.waitForFunction(test, argument, { timeout: 10000 });

// The canvas point of the centre of cell (x, y) at the view's scale and
// centre, read from the address that the page keeps up to date.
async function cellPoint(x, y) {
  const q = await linkSettings();
  const zoom = Number(q.get('zoom'));
  const [cx, cy] = q.get('center').split(',').map(Number);
  const box = await page.locator('#space').boundingBox();
  return { px: box.x + box.width / 2 + (x + 0.5 - cx) * zoom, py: box.y + box.height / 2 + (y + 0.5 - cy) * zoom };
}

test('run, pause, step and step N by buttons, keys and the mouse buttons', async () => {
  await page.click('#step');
  await waitForGeneration(() => window.kessarin.generation() === 1);
  await page.locator('#space').focus();
  await page.keyboard.press('n');
  await waitForGeneration(() => window.kessarin.generation() === 2);
  await page.fill('#step-count', '25');
  await page.click('#step-n');
  await waitForGeneration(() => window.kessarin.generation() === 27);
  await page.locator('#space').focus();
  await page.keyboard.press('Shift+N');
  await waitForGeneration(() => window.kessarin.generation() === 52);
  const box = await page.locator('#space').boundingBox();
  await page.mouse.click(box.x + 30, box.y + 30); // the left button steps while paused
  await waitForGeneration(() => window.kessarin.generation() === 53);

  await page.click('#run');
  assert.match(await page.textContent('#status-run'), /running/);
  await waitForGeneration(() => window.kessarin.generation() > 500);
  await page.keyboard.press(' ');
  assert.match(await page.textContent('#status-run'), /paused/);
  await page.waitForTimeout(300); // the pass under way when paused ends
  const settled = await generation();
  await page.waitForTimeout(300);
  assert.equal(await generation(), settled, 'paused, the run stays');

  await page.mouse.click(box.x + 30, box.y + 30, { button: 'right' }); // the window's right button runs
  await waitForGeneration(() => document.querySelector('#status-run').textContent.includes('running'));
  await page.mouse.click(box.x + 30, box.y + 30, { button: 'right' });
  await waitForGeneration(() => document.querySelector('#status-run').textContent.includes('paused'));
});

test('a long Step N leaves the page answering, shows its progress, and the space bar stops it', async () => {
  const rule = await (await fetch(new URL('examples/rulekess', server.url))).text();
  await page.evaluate(async (text) => {
    await window.kessarin.load({ rule: text, space: [1000, 1000] });
    await window.kessarin.random({ density: 0.5, seed: 5 });
  }, rule);
  await page.fill('#step-count', '100000000');
  await page.click('#step-n');
  await waitForGeneration(() => window.kessarin.generation() > 0);
  await page.click('#zoom-in'); // answered while the worker computes
  assert.ok(Number((await linkSettings()).get('zoom')) > 1);
  await page.locator('#space').focus();
  await page.keyboard.press(' ');
  await page.waitForTimeout(500); // the pass under way ends
  const stopped = await generation();
  assert.ok(stopped < 100000000);
  await page.waitForTimeout(300);
  assert.equal(await generation(), stopped);
  assert.match(await page.textContent('#status-run'), /paused/);
});

test('the rate slider keeps the run to its rate', async () => {
  await page.locator('#rate').evaluate((slider) => { // 10^(10/10) = 10 a second
    slider.value = '10';
    slider.dispatchEvent(new Event('input', { bubbles: true }));
  });
  assert.equal(await page.textContent('#rate-value'), '10/s');
  await page.click('#run');
  await page.waitForTimeout(1500);
  await page.click('#run');
  const g = await generation();
  assert.ok(g >= 8 && g <= 20, `about 15 generations in 1.5 s at 10 a second, not ${g}`);
});

test('x highlights rings, v turns drawing off and on, s downloads the generation', async () => {
  await page.locator('#space').focus();
  await page.keyboard.press('x');
  assert.equal(await page.getAttribute('#rings', 'aria-pressed'), 'true');
  await page.waitForFunction(() => document.querySelector('#status-counters').textContent.includes('5 rings of 368 cells'));
  await page.keyboard.press('v');
  assert.equal(await page.getAttribute('#display', 'aria-pressed'), 'false');
  assert.match(await page.textContent('#status-counters'), /drawing off/);
  await page.keyboard.press('v');
  assert.equal(await page.getAttribute('#display', 'aria-pressed'), 'true');

  await page.keyboard.press('n');
  await waitForGeneration(() => window.kessarin.generation() === 1);
  const [download] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('s')]);
  assert.equal(download.suggestedFilename(), 'kessarin-g000001.img');
  const { files } = await runBatch(['-r', `${EXAMPLES}/rulekess`, '-i', `${EXAMPLES}/13-2.img`, '-n', '1', '--save', 'g%06d.img']);
  assert.equal(await readFile(await download.path(), 'latin1'), files['g000001.img']);
  const [rle] = await Promise.all([page.waitForEvent('download'), page.click('#save-rle')]);
  assert.equal(rle.suggestedFilename(), 'kessarin-g000001.rle');
  assert.match(await readFile(await rle.path(), 'latin1'), /^#.*\n(#.*\n)*x = 200, y = 200, rule = /);
});

test('t downloads the plot\'s samples as the batch tool\'s CSV rows', async () => {
  await page.locator('#space').focus();
  await page.keyboard.press('x');
  await page.waitForFunction(() => document.querySelector('#status-counters').textContent.includes('rings of'));
  for (let i = 1; i <= 3; ++i) {
    await page.keyboard.press('n');
    await waitForGeneration((g) => window.kessarin.generation() === g, i);
  }
  await page.fill('#step-count', '27');
  await page.click('#step-n');
  await waitForGeneration(() => window.kessarin.generation() === 30);
  await page.locator('#space').focus();
  const [download] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('t')]);
  assert.equal(download.suggestedFilename(), 'kessarin-counts.csv');
  const csv = (await readFile(await download.path(), 'latin1')).trim().split('\n');
  const { files } = await runBatch(['-r', `${EXAMPLES}/rulekess`, '-i', `${EXAMPLES}/13-2.img`, '-n', '30', '--rings', '--stats', 's.csv']);
  const batch = files['s.csv'].trim().split('\n');
  assert.equal(csv[0], batch[0]);
  const generations = csv.slice(1).map((row) => Number(row.split(',')[0]));
  assert.deepEqual(generations.slice(0, 4), [0, 1, 2, 3]);
  assert.equal(generations[generations.length - 1], 30);
  for (const row of csv.slice(1)) assert.equal(row, batch[1 + Number(row.split(',')[0])]);
});

test('zooming keeps the cell under the pointer in its place; dragging pans; fit shows the whole space', async () => {
  const box = await page.locator('#space').boundingBox();
  const at = { x: box.x + box.width * 0.3, y: box.y + box.height * 0.6 };
  await page.mouse.move(at.x, at.y);
  await page.waitForFunction(() => document.querySelector('#status-hover').textContent.includes('column'));
  const before = await page.textContent('#status-hover');
  for (let i = 0; i < 5; ++i) await page.mouse.wheel(0, -200);
  await page.mouse.move(at.x + 1, at.y);
  await page.mouse.move(at.x, at.y);
  await page.waitForTimeout(100);
  assert.equal((await page.textContent('#status-hover')).split(':')[0], before.split(':')[0]);
  const zoomed = Number((await linkSettings()).get('zoom'));
  assert.ok(zoomed > 10, `zoomed in to ${zoomed} pixels a cell`);

  await page.locator('#space').focus();
  await page.keyboard.press('+');
  const afterPlus = await linkSettings();
  assert.ok(Math.abs(Number(afterPlus.get('zoom')) - Math.min(64, zoomed * 1.5)) < 0.01, '+ zooms in by half');

  const centreBefore = afterPlus.get('center').split(',').map(Number);
  await page.mouse.move(at.x, at.y);
  await page.mouse.down();
  await page.mouse.move(at.x + 100, at.y + 50, { steps: 5 });
  await page.mouse.up();
  assert.equal(await generation(), 0, 'a drag is no step');
  const afterDrag = await linkSettings();
  const centreAfter = afterDrag.get('center').split(',').map(Number);
  const zoom = Number(afterDrag.get('zoom'));
  assert.ok(Math.abs(centreBefore[0] - centreAfter[0] - 100 / zoom) < 0.01, 'panned by 100 pixels to the right');
  assert.ok(Math.abs(centreBefore[1] - centreAfter[1] - 50 / zoom) < 0.01, 'and 50 down');

  await page.click('#fit');
  assert.equal((await linkSettings()).get('center'), '100,100');
});

test('cells painted with the mouse are in the saved file; RLE pasted at the cursor lands there', async () => {
  const empty = await page.evaluate(() => window.kessarin.save());
  // The view stays as it is: its points are taken first (l, which reads
  // them, copies the link to the clipboard).
  const points = {};
  for (const [name, x, y] of [['a', 10, 20], ['b', 14, 20], ['target', 50, 60], ['from', 50, 60], ['to', 52, 61], ['there', 120, 30]]) {
    points[name] = await cellPoint(x, y);
  }
  await page.locator('#space').focus();
  await page.keyboard.press('d');
  await page.keyboard.press('7');
  const { a, b, target, from, to, there } = points;
  await page.mouse.move(a.px, a.py);
  await page.mouse.down();
  await page.mouse.move(b.px, b.py, { steps: 8 });
  await page.mouse.up();
  await page.waitForFunction(() => window.kessarin.counts()[7] === 5);
  const saved = (await page.evaluate(() => window.kessarin.save())).split('\n');
  const row = saved[20];
  assert.equal(row.slice(10, 15), '77777');
  assert.equal(await generation(), 0, 'painting is no step');
  assert.notEqual(saved.join('\n'), empty);
  await page.keyboard.press('d');

  const pattern = 'x = 3, y = 2\nA.B$3C!\n';
  await page.mouse.move(target.px, target.py);
  await page.waitForFunction(() => document.querySelector('#status-hover').textContent.includes('column 50, row 60'));
  await page.setInputFiles('#paste-file', { name: 'piece.rle', mimeType: 'text/plain', buffer: Buffer.from(pattern) });
  await page.waitForFunction(() => window.kessarin.counts()[3] === 16 + 3);
  const lines = (await page.evaluate(() => window.kessarin.save())).split('\n');
  assert.equal(lines[60].slice(50, 53).replace(/ /g, '0'), '102');
  assert.equal(lines[61].slice(50, 53), '333');

  // A selection copied as RLE and pasted through the clipboard elsewhere.
  await page.keyboard.press('e');
  await page.mouse.move(from.px, from.py);
  await page.mouse.down();
  await page.mouse.move(to.px, to.py, { steps: 4 });
  await page.mouse.up();
  await page.keyboard.press('c');
  await page.waitForFunction(async () => (await navigator.clipboard.readText()).includes('x = 3, y = 2'));
  await page.mouse.move(there.px, there.py);
  await page.waitForFunction(() => document.querySelector('#status-hover').textContent.includes('column 120, row 30'));
  await page.keyboard.press('p');
  await page.waitForFunction(() => window.kessarin.counts()[3] === 16 + 6);
  const again = (await page.evaluate(() => window.kessarin.save())).split('\n');
  assert.equal(again[31].slice(120, 123), '333');
  await page.keyboard.press('Delete'); // clears the selection's cells
  await page.waitForFunction(() => window.kessarin.counts()[3] === 16 + 3);
});
