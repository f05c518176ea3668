// The web build's Light pictures equal the desktop's: the 12 fast-rebuild settings of the light
// tests and every falloff A and Z reach, through the plain and the fast rebuild.
"use strict";

const assert = require("node:assert/strict");
const { spawnSync } = require("node:child_process");
const path = require("node:path");
const { test } = require("node:test");

const { SOURCE_DIR, buildDir } = require("./browser.js");

test("the light's pictures equal the desktop build's", { timeout: 300000 }, () => {
  const program = path.join(buildDir(), "test", "light_pictures.js");
  const fixture = path.join(SOURCE_DIR, "tests", "fixtures", "light_pictures.txt");
  // This emscripten's node loader reads the module with fetch when node has one, which fails on
  // a file path.
  const run = spawnSync(process.execPath, ["--no-experimental-fetch", program, fixture], { encoding: "utf8" });
  assert.equal(run.status, 0, `${run.stdout}${run.stderr}`);
  assert.match(run.stdout, /72 pictures and the near-half distances, long double of 113 significand bits: 0 differ/);
});
