// The life of a page test file, shared by web/tests/*.test.mjs: before its
// tests the page's server (make web-serve on a free port) and a headless
// Chromium; after them both ended, whatever failed. servePage says which
// server and which pages a file wants; server, browser and page are live
// bindings that the hooks fill in, so a file imports them and keeps only
// its cases. Each file runs in a process of its own (node --test), so
// nothing here is shared between files.
import { before, after, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launchBrowser, openPage } from '../tools/harness.mjs';

export let server;
export let browser;
// The page of the current test (each) or of the file (shared).
export let page;
// Pages a test opened with open(), closed after it.
let opened = [];

// Called once at the top of a test file. isolated: the server sends the
// cross-origin isolation headers (the page runs on threads). pages:
// 'each', a fresh page of the default run before each test; 'shared', one
// page for the whole file; 'none', the tests open theirs with open(). Every
// page is checked after its test (or the file, for a shared one) for
// console errors and page errors, and closed.
export function servePage({ isolated = false, pages = 'none' } = {}) {
  before(async () => {
    server = await startServer({ plain: !isolated });
    browser = await launchBrowser();
    if (pages === 'shared') page = await openPage(browser, server.url);
  });
  after(async () => {
    const problems = pages === 'shared' && page ? page.problems : [];
    await browser?.close();
    await server?.stop();
    assert.deepEqual(problems, [], 'console or page errors');
  });
  if (pages === 'each') {
    beforeEach(async () => {
      page = await open();
    });
  }
  afterEach(async () => {
    const closing = opened;
    opened = [];
    const problems = closing.flatMap((p) => p.problems);
    for (const p of closing) await p.context().close();
    assert.deepEqual(problems, [], 'console or page errors');
  });
}

// A page of the file's server at query (or at a whole address), in a
// context of its own, closed and checked after the test.
export async function open(query = '', viewport = undefined) {
  const address = /^https?:/.test(query) ? query : server.url + query;
  const p = await openPage(browser, address, '', viewport);
  opened.push(p);
  return p;
}
