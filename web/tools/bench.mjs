// make web-bench: the step of a random 1000 x 1000 soup of a random
// complete rule, in headless Chromium on one thread (a plain server) and
// on threads (a cross-origin isolated one), beside the batch tool on one
// thread and beside the page built with the portable loops in place of
// the SIMD ones (build-web/site-portable, one thread: the SIMD loops'
// gain), all measured in this one run, interleaved, medians of three;
// then the byte loops alone, SIMD beside portable
// (web/tests/kernels/byte_rows_check.cpp --bench).
// A rate is the difference of two runs' generations over the difference
// of their times, so that start-up and loading are left out.
//
//   node web/tools/bench.mjs [--size N] [--generations N] [--rounds N]
import { execFileSync } from 'node:child_process';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir, cpus, loadavg } from 'node:os';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import { startServer, launchBrowser, openPage, BATCH, ROOT } from './harness.mjs';
import { randomCompleteRule } from './random_rule.mjs';

const { values } = parseArgs({ options: {
  size: { type: 'string', default: '1000' }, generations: { type: 'string', default: '400' }, rounds: { type: 'string', default: '3' },
} });
const size = Number(values.size);
const generations = Number(values.generations);
const rounds = Number(values.rounds);
const DENSITY = 0.5;
const SEED = 1;

const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];

function processorName() {
  try {
    const line = execFileSync('lscpu', { encoding: 'utf8' }).split('\n').find((l) => l.startsWith('Model name'));
    return line.split(':')[1].trim();
  } catch {
    return cpus()[0].model;
  }
}

// Seconds of one batch run of n generations on one thread, sampled at the
// first and the last only, so that the step is what is measured.
function batchSeconds(rulePath, n) {
  const started = process.hrtime.bigint();
  execFileSync(BATCH, ['-q', '-r', rulePath, '--random', String(DENSITY), '--seed', String(SEED),
    '-s', `${size}x${size}`, '-t', '1', '-n', String(n), '--every', String(n)], { stdio: ['ignore', 'ignore', 'inherit'] });
  return Number(process.hrtime.bigint() - started) / 1e9;
}

function batchRate(rulePath) {
  const short = batchSeconds(rulePath, Math.round(generations / 4));
  const long = batchSeconds(rulePath, generations);
  return (generations - Math.round(generations / 4)) / (long - short);
}

// Generations a second of the page's step, timed in the page.
async function pageRate(page, rule) {
  return page.evaluate(async ({ text, n, s, density, seed }) => {
    const k = window.kessarin;
    await k.load({ rule: { name: 'random-rule', text }, space: [s, s] });
    await k.random({ density, seed });
    await k.step(10);
    const quarter = Math.round(n / 4);
    let started = performance.now();
    await k.step(quarter);
    const short = performance.now() - started;
    started = performance.now();
    await k.step(n);
    const long = performance.now() - started;
    return ((n - quarter) * 1000) / (long - short);
  }, { text: rule, n: generations, s: size, density: DENSITY, seed: SEED });
}

const folder = await mkdtemp(join(tmpdir(), 'kessarin-web-bench-'));
const rulePath = join(folder, 'random-rule');
const rule = randomCompleteRule(7);
await writeFile(rulePath, rule);
const plain = await startServer({ plain: true });
const isolated = await startServer();
const portable = await startServer({ site: join(ROOT, 'build-web/site-portable') });
const browser = await launchBrowser();
try {
  const onePage = await openPage(browser, plain.url);
  const teamPage = await openPage(browser, isolated.url);
  const portablePage = await openPage(browser, portable.url);
  const threads = await teamPage.evaluate(async () => (await window.kessarin.step(0), document.querySelector('#status-counters').textContent.match(/(\d+) threads?/)[1]));
  const native = [];
  const one = [];
  const team = [];
  const scalar = [];
  for (let round = 0; round < rounds; ++round) {
    native.push(batchRate(rulePath));
    scalar.push(await pageRate(portablePage, rule));
    one.push(await pageRate(onePage, rule));
    team.push(await pageRate(teamPage, rule));
  }
  const n = median(native);
  const o = median(one);
  const t = median(team);
  const p = median(scalar);
  console.log(`Processor: ${processorName()}, ${cpus().length} cores seen, load average ${loadavg()[0].toFixed(1)} at the end (other work shares them)`);
  console.log(`Random ${size} x ${size} soup (density ${DENSITY}) of a random complete rule; generations a second, medians of ${rounds}:`);
  console.log(`  kessarin-batch, 1 thread        ${n.toFixed(1)}`);
  console.log(`  Chromium, 1 thread (plain)      ${o.toFixed(1)}   ${(n / o).toFixed(2)} x the batch tool's time`);
  console.log(`  Chromium, ${threads} threads (isolated)  ${t.toFixed(1)}   ${(n / t).toFixed(2)} x`);
  console.log(`  Chromium, 1 thread, portable loops  ${p.toFixed(1)}   the SIMD loops ${(o / p).toFixed(2)} x as fast`);
  // The byte loops alone, in the same WebAssembly under node's V8.
  const check = join(ROOT, 'build-web/checks/byte_rows_check.js');
  console.log('The byte loops alone on a random 1000 x 1000 plane, wasm SIMD beside portable (node, best of five):');
  process.stdout.write(execFileSync(process.execPath, [check, '--bench'], { encoding: 'utf8' }));
} finally {
  await browser.close();
  await plain.stop();
  await isolated.stop();
  await portable.stop();
  await rm(folder, { recursive: true, force: true });
}
