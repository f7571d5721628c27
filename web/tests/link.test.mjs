// The address carries the run: a link with settings opens on the same
// generation, soup and view, and the page writes its settings back.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { runBatch, EXAMPLES } from '../tools/harness.mjs';
import { servePage, open } from './fixture.mjs';

servePage();

test('a link with a soup, a begin time, a generation, a rate and a view reproduces them', async () => {
  const query = '?example=none&space=120x90&density=0.4&region=60x40&seed=99&begin=10&generation=35&rate=100&zoom=8&center=30.5,40';
  const page = await open(query);
  assert.equal(await page.evaluate(() => window.kessarin.generation()), 35);
  const { files } = await runBatch(['-r', `${EXAMPLES}/rulekess`, '--random', '0.4', '--region', '60x40', '--seed', '99',
    '-s', '120x90', '-b', '10', '-n', '25', '--every', '25', '--save', 'g%06d.img']);
  assert.equal(await page.evaluate(() => window.kessarin.save()), files['g000035.img']);
  assert.equal(await page.textContent('#rate-value'), '100/s');
  assert.equal(await page.inputValue('#seed'), '99');
  await page.keyboard.press('l');
  const written = new URLSearchParams(await page.evaluate(() => location.search));
  assert.equal(written.get('zoom'), '8');
  assert.equal(written.get('center'), '30.5,40');
  assert.equal(written.get('generation'), '35');
  assert.equal(written.get('density'), '0.4');
});

test('the address written by a run opens the same run', async () => {
  const page = await open('?example=parity');
  await page.evaluate(() => window.kessarin.step(64));
  await page.keyboard.press('l');
  const link = await page.evaluate(() => location.href);
  const image = await page.evaluate(() => window.kessarin.save());
  const again = await open(link);
  assert.equal(await again.evaluate(() => window.kessarin.generation()), 64);
  assert.equal(await again.evaluate(() => window.kessarin.save()), image);
  assert.equal(await again.inputValue('#example'), 'parity');
});

test('a link that names no known example says so and opens the default', async () => {
  const page = await open('?example=nowhere');
  assert.match(await page.textContent('#error-text'), /There is no example "nowhere"/);
  assert.deepEqual(await page.evaluate(() => window.kessarin.counts()), [37351, 368, 352, 16, 1913, 0, 0, 0, 0]);
});
