// make web-shot: the README's picture of the page, made the same way every
// time: the default example at generation 140 with ring highlighting on,
// zoomed onto its tracks, the plot filled by the run to there.
//
//   node web/tools/shot.mjs OUTPUT.png
import { mkdir } from 'node:fs/promises';
import { dirname, resolve } from 'node:path';
import { startServer, launchBrowser, openPage } from './harness.mjs';

const output = resolve(process.argv[2] || 'docs/web/page.png');
const server = await startServer({ plain: true });
const browser = await launchBrowser();
try {
  const page = await openPage(browser, server.url, '?example=default&zoom=4.2&center=100,100', { width: 1280, height: 760 });
  await page.keyboard.press('x');
  for (let i = 0; i < 28; ++i) await page.evaluate(() => window.kessarin.step(5));
  await page.mouse.move(640, 300);
  await page.waitForTimeout(400);
  await mkdir(dirname(output), { recursive: true });
  await page.screenshot({ path: output });
  console.log(`wrote ${output}`);
} finally {
  await browser.close();
  await server.stop();
}
