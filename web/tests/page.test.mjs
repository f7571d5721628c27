// The page as it opens: no console error, the default example shown, cells
// on a real screenshot in the window's state colours, and every control
// labelled, with a key, and on the page at 800 pixels wide.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { stateColours } from '../tools/harness.mjs';
import { servePage, open, server } from './fixture.mjs';

servePage({ isolated: true });

// The canvas point (page pixels) of the centre of cell (x, y) when the
// whole space is fitted: the view's own arithmetic, seen from outside.
async function cellCentre(page, x, y, width, height) {
  const box = await page.locator('#space').boundingBox();
  const scale = Math.min(box.width / width, box.height / height);
  return { px: box.x + box.width / 2 + (x + 0.5 - width / 2) * scale, py: box.y + box.height / 2 + (y + 0.5 - height / 2) * scale };
}

// The colours at page points of a screenshot, decoded by the browser.
async function screenshotColours(page, points) {
  const png = (await page.screenshot()).toString('base64');
  return page.evaluate(async ({ data, at }) => {
    const bitmap = await createImageBitmap(await (await fetch(`data:image/png;base64,${data}`)).blob());
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext('2d');
    context.drawImage(bitmap, 0, 0);
    return at.map(({ px, py }) => Array.from(context.getImageData(Math.round(px), Math.round(py), 1, 1).data.slice(0, 3)));
  }, { data: png, at: points });
}

test('the page opens on the default example, paused at generation 0, with no console error', async () => {
  const page = await open();
  await page.waitForFunction(() => document.querySelector('#status-run').textContent.includes('Generation 0'));
  assert.match(await page.textContent('#status-run'), /Generation 0 · paused/);
  assert.match(await page.textContent('#status-counters'), /200 × 200/);
  assert.deepEqual(await page.evaluate(() => window.kessarin.counts()), [37351, 368, 352, 16, 1913, 0, 0, 0, 0]);
  assert.equal(await page.inputValue('#example'), 'default');
  assert.equal(await page.locator('#error').isHidden(), true);
});

test('cells on a screenshot are in the window\'s state colours, and hovering names them', async () => {
  const page = await open();
  const rule = await (await fetch(new URL('examples/rulekess', server.url))).text();
  await page.evaluate((text) => window.kessarin.load({ rule: text, images: [{ name: 'all.rle', text: 'x = 9, y = 3\n$.ABCDEFGH!\n' }], space: [9, 3] }), rule);
  await page.waitForTimeout(200); // the frame of the new space
  const points = await Promise.all(Array.from({ length: 9 }, (_, k) => cellCentre(page, k, 1, 9, 3)));
  assert.deepEqual(await screenshotColours(page, points), await stateColours());
  await page.mouse.move(points[3].px, points[3].py);
  await page.waitForFunction(() => document.querySelector('#status-hover').textContent.includes('state 3'));
  assert.match(await page.textContent('#status-hover'), /column 3, row 1: state 3/);
});

test('every control is labelled, has a key, and is on the page at 800 pixels wide', async () => {
  const page = await open('', { width: 800, height: 900 });
  assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= 800), 'no sideways scrolling');
  const controls = await page.evaluate(() => Array.from(document.querySelectorAll('button, input, select'), (e) => {
    const box = e.getBoundingClientRect();
    const label = e.getAttribute('aria-label') || (e.labels && e.labels[0] && e.labels[0].textContent) || e.textContent;
    return { id: e.id, label: label.trim(), key: e.getAttribute('aria-keyshortcuts'), left: box.left, right: box.right, width: box.width,
      hidden: e.closest('[hidden], details:not([open])') !== null };
  }));
  for (const c of controls.filter((e) => !e.hidden)) {
    assert.ok(c.label, `${c.id} has a label`);
    assert.ok(c.left >= 0 && c.right <= 800 && c.width > 0, `${c.id || c.label} is on the page (${c.left}..${c.right})`);
  }
  const withoutKey = controls.filter((c) => !c.key && c.id.match(/^(run|step|step-n|zoom-in|zoom-out|fit|rings|display|tool-draw|tool-select|clear|fill|copy|paste|soup|save-image|save-rle|save-csv|copy-link|apply-space)$/));
  assert.deepEqual(withoutKey, []);
  const canvas = await page.locator('#space').boundingBox();
  assert.ok(canvas.width >= 700 && canvas.height >= 320, 'the space takes the page\'s width');
});
