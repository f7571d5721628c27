// What the page's tests, its benchmark and its screenshot share: the page
// served by make web-serve (web/serve.py) on a free port of 127.0.0.1, Debian's Chromium
// through playwright-core (headless, no browser of its own), and the batch
// tool run in a scratch folder. The batch tool and the browser come from
// the environment that web/web.mk sets (KESSARIN_BATCH, CHROMIUM), with the
// repository's defaults. Start reading at startServer.
import { spawn, execFile } from 'node:child_process';
import { mkdtemp, rm, readFile, readdir, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { chromium } from 'playwright-core';

export const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const SITE = resolve(ROOT, 'build-web/site'); // what make web builds and make web-serve serves
export const BATCH = resolve(ROOT, process.env.KESSARIN_BATCH || 'build/kessarin-batch');
export const EXAMPLES = join(ROOT, 'examples');
const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';

// Servers still running, ended when this process ends however it ends
// (a test runner that gives up on a file, an error before a finally).
const liveServers = new Set();
process.on('exit', () => {
  for (const pid of liveServers) {
    try { process.kill(-pid, 'SIGTERM'); } catch { /* gone already */ }
  }
});

// Starts make web-serve on a free port, as a person would (quiet, so that
// its first line is the address); resolves with {url, stop}. plain:
// without the cross-origin isolation headers (one thread). site: serves
// that folder with web/serve.py itself instead (plain), for a site that
// make web-serve does not build. Its own process group, so that stop ends
// make and the server it started.
export async function startServer({ plain = false, site = null } = {}) {
  const [command, args] = site
    ? ['python3', [join(ROOT, 'web/serve.py'), '--root', site, '--plain']]
    : ['make', ['-s', '--no-print-directory', '-C', ROOT, 'web-serve', ...(plain ? ['PLAIN=1'] : [])]];
  const server = spawn(command, args, { stdio: ['ignore', 'pipe', 'inherit'], detached: true });
  liveServers.add(server.pid);
  server.once('exit', () => liveServers.delete(server.pid));
  const url = await new Promise((resolveUrl, reject) => {
    server.once('error', reject);
    server.once('exit', (code) => reject(new Error(`${command} ${args.join(' ')} ended with status ${code}`)));
    // The address is the first line that is one (make web may say what it
    // compiled first).
    let seen = '';
    server.stdout.on('data', (data) => {
      seen += String(data);
      const line = seen.split('\n').find((l) => l.startsWith('http://127.0.0.1:'));
      if (line) resolveUrl(line.trim());
    });
  });
  const stop = () => new Promise((done) => {
    if (server.exitCode !== null || server.signalCode !== null) return done();
    server.once('exit', done);
    process.kill(-server.pid, 'SIGTERM');
  });
  return { url, stop };
}

export function launchBrowser() {
  return chromium.launch({ executablePath: CHROMIUM, headless: true, args: ['--no-sandbox'] });
}

// A page at url + query, its console errors and page errors collected in
// page.problems, once window.kessarin has loaded its first run.
export async function openPage(browser, url, query = '', viewport = { width: 1280, height: 800 }) {
  const context = await browser.newContext({ viewport, acceptDownloads: true });
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: url });
  const page = await context.newPage();
  page.problems = [];
  page.on('console', (message) => { if (message.type() === 'error') page.problems.push(message.text()); });
  page.on('pageerror', (error) => page.problems.push(error.message));
  await page.goto(url + query);
  await page.waitForFunction(() => window.kessarin !== undefined);
  await page.evaluate(() => window.kessarin.ready);
  return page;
}

// Runs the batch tool in a scratch folder that holds the files given
// ({name: text}, named by the arguments as they are) and nothing else:
// other files are named by absolute paths. Resolves with {stdout, files},
// files being the texts of the folder afterwards ({name: text}).
export async function runBatch(args, given = {}) {
  const folder = await mkdtemp(join(tmpdir(), 'kessarin-web-'));
  try {
    for (const [name, text] of Object.entries(given)) await writeFile(join(folder, name), text);
    const run = promisify(execFile);
    const { stdout } = await run(BATCH, ['-q', ...args.map((a) => a.replace('{out}', folder))], { cwd: folder, maxBuffer: 1 << 26 });
    const files = {};
    for (const name of await readdir(folder)) files[name] = await readFile(join(folder, name), 'latin1');
    return { stdout, files };
  } finally {
    await rm(folder, { recursive: true, force: true });
  }
}

// What the batch tool writes on standard error when it fails on files
// ({name: text}, written into a scratch folder where it runs) with args.
export async function batchMessage(files, args) {
  const folder = await mkdtemp(join(tmpdir(), 'kessarin-web-'));
  try {
    for (const [name, text] of Object.entries(files)) await writeFile(join(folder, name), text);
    await promisify(execFile)(BATCH, ['-q', '-n', '0', ...args], { cwd: folder });
    throw new Error(`kessarin-batch ${args.join(' ')} did not fail`);
  } catch (error) {
    if (error.code === undefined || typeof error.code !== 'number') throw error;
    return error.stderr;
  } finally {
    await rm(folder, { recursive: true, force: true });
  }
}

// The row of generation g of a CSV text, as numbers by column name.
export function csvRow(csv, generation) {
  const [header, ...rows] = csv.trim().split('\n');
  const names = header.split(',');
  const row = rows.map((r) => r.split(',').map(Number)).find((r) => r[0] === generation);
  if (!row) throw new Error(`no row of generation ${generation} in\n${csv}`);
  return Object.fromEntries(names.map((n, i) => [n, row[i]]));
}

export async function exampleText(name) {
  return readFile(join(EXAMPLES, name), 'latin1');
}

// The nine state colours of the window, read from the engine's header.
export async function stateColours() {
  const header = await readFile(join(ROOT, 'src/images/state_colors.h'), 'utf8');
  return [...header.matchAll(/\{(\d+), (\d+), (\d+)\},/g)].map((m) => [Number(m[1]), Number(m[2]), Number(m[3])]);
}
