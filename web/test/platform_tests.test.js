// The platform's tests that the web build runs under node: the blend kernels (the desktop's own
// tests/blend_test.cpp, the WebAssembly SIMD kernel among them), the band threads in a page and
// the page's key translation.
"use strict";

const assert = require("node:assert/strict");
const { spawnSync } = require("node:child_process");
const path = require("node:path");
const { test } = require("node:test");

const { buildDir } = require("./browser.js");

test("the platform's tests pass in the web build", { timeout: 300000 }, () => {
  const program = path.join(buildDir(), "test", "platform_tests.js");
  // This emscripten's node loader reads the module with fetch when node has one, which fails on
  // a file path.
  const run = spawnSync(process.execPath, ["--no-experimental-fetch", program], { encoding: "utf8" });
  assert.equal(run.status, 0, `${run.stdout}${run.stderr}`);
  assert.match(run.stdout, /MatchesFormulaForEveryByteTripleInEveryChannel\/wasm_simd/);
  assert.match(run.stdout, /OK \] PageRowBands.EveryHelperRunsFromThePagesWorkers/);
  assert.match(run.stdout, /\[  PASSED  \]/);
});
