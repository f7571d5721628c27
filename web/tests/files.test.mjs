// Files given to the page: through the file inputs and by a drop, each
// kind of wrong file showing the message the programs write for it while
// the run goes on untouched, and a space too large refused with a message.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { exampleText, batchMessage, EXAMPLES } from '../tools/harness.mjs';
import { servePage, page } from './fixture.mjs';

servePage({ pages: 'each' });

const file = (name, text) => ({ name, mimeType: 'text/plain', buffer: Buffer.from(text) });
const state = () => page.evaluate(async () => ({ generation: window.kessarin.generation(), image: await window.kessarin.save() }));

// Drops files on the page as a person drags them from a file manager.
async function drop(files) {
  await page.evaluate((list) => {
    const transfer = new DataTransfer();
    for (const f of list) transfer.items.add(new File([f.text], f.name, { type: 'text/plain' }));
    const target = document.querySelector('#space');
    target.dispatchEvent(new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    target.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, files);
}

async function errorText() {
  await page.waitForSelector('#error:not([hidden])');
  return page.textContent('#error-text');
}

test('a rule file and image files through the inputs, an RLE file by a drop', async () => {
  await page.setInputFiles('#rule-file', file('rules', await exampleText('fountains/rules')));
  await page.waitForFunction(() => document.querySelector('#link-note').textContent.includes('rule file "rules"'));
  await page.setInputFiles('#pattern-files', [file('pattern.img', await exampleText('fountains/pattern.img'))]);
  await page.waitForFunction(() => document.querySelector('#link-note').textContent.includes('pattern "pattern.img"'));
  const fountains = await page.evaluate(() => window.kessarin.counts());
  assert.ok(fountains[4] > 0, 'the fountains are green');

  await drop([{ name: 'dot.rle', text: 'x = 2, y = 1\n2G!\n' }]);
  await page.waitForFunction(() => window.kessarin.counts()[7] === 2);
  assert.match(await page.textContent('#link-note'), /rule file "rules", pattern "dot.rle"/);
  assert.equal(await page.inputValue('#example'), 'none');
});

// Each kind of wrong file, with the batch tool's options that read it the
// same way (a rule file, or patterns under the default rule).
const WRONG = [
  ['a rule line defining a situation twice', '#rule-file', 'twice', '000000\n000000\n', ['-r', 'twice', '-i', `${EXAMPLES}/13-2.img`]],
  ['an image file with a wrong character', '#pattern-files', 'bad.img', '12\n3x\n', ['-r', `${EXAMPLES}/rulekess`, '-i', 'bad.img']],
  ['an RLE file with a state beyond 8', '#pattern-files', 'bad.rle', 'x = 2, y = 2\n2Z!\n', ['-r', `${EXAMPLES}/rulekess`, '-i', 'bad.rle']],
  ['an RLE file without its header', '#pattern-files', 'headless.rle', '2A$2B!\n', ['-r', `${EXAMPLES}/rulekess`, '-i', 'headless.rle']],
];

for (const [what, input, name, text, options] of WRONG) {
  test(`${what} shows the batch tool's message, and the run goes on as it was`, async () => {
    await page.click('#step-n');
    await page.waitForFunction(() => window.kessarin.generation() === 100);
    const before = await state();
    await page.setInputFiles(input, file(name, text));
    assert.equal(await errorText() + '\n', await batchMessage({ [name]: text }, options));
    assert.deepEqual(await state(), before);
    await page.click('#step');
    await page.waitForFunction((g) => window.kessarin.generation() === g, before.generation + 1);
    await page.click('#error-close');
    assert.equal(await page.locator('#error').isHidden(), true);
  });
}

test('a wrong file dropped shows its message; load() rejects with the message', async () => {
  const before = await state();
  await drop([{ name: 'twice', text: '111111\n111111\n' }]);
  assert.match(await errorText(), /^Situation 11111 is being defined twice!$/);
  const rejected = await page.evaluate(() => window.kessarin.load({ rule: '000000\n000000\n' }).then(() => 'loaded', (e) => e.message));
  assert.equal(rejected, 'Situation 00000 is being defined twice!\n');
  assert.deepEqual(await state(), before);
});

test('a space too large for the browser is refused with a message', async () => {
  const before = await state();
  await page.fill('#space-width', '100000');
  await page.fill('#space-height', '100000');
  await page.click('#apply-space');
  assert.equal(await errorText(), 'Not enough memory for a space of 100000 x 100000 cells.');
  assert.deepEqual(await state(), before);
  assert.match(await page.textContent('#status-counters'), /200 × 200/);
});
