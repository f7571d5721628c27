// The page's byte loops in wasm's SIMD give the states, differences and
// counts of the portable loops: the check program that make web-test
// builds (web/tests/kernels/byte_rows_check.cpp), run by node, which runs
// the same WebAssembly as Chromium.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { join } from 'node:path';
import { ROOT } from '../tools/harness.mjs';

test('the SIMD byte loops agree with the portable ones on every width, stretch and run length', async () => {
  const { stdout } = await promisify(execFile)(process.execPath, [join(ROOT, 'build-web/checks/byte_rows_check.js')]);
  assert.equal(stdout, 'the byte loops agree\n');
});
