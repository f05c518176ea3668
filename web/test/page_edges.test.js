// The page where it cannot run, in Chromium and Firefox: opened from the disk it says it must be
// served and how, and in a browser without WebAssembly it says so. Without a touch screen its
// on-screen keys are hidden unless the address asks for them, and asked for, a click of Enter
// gives the next colour and a click of Escape ends the demo. In Chromium, which can report any
// number of cores to a page, the page with threads starts one worker for its main thread, one
// for the window and one for each band thread the cores allow, and every one of them runs.
"use strict";

const assert = require("node:assert/strict");
const path = require("node:path");
const { pathToFileURL } = require("node:url");
const { describe, test } = require("node:test");

const { BROWSERS, buildDir } = require("./browser.js");
const { COLOURS, OVERLAY_BOTTOM, WAIT_MS, expectFrame, inBrowserNamed, servedPage, waitForFrame } = require("./demo_run.js");
const { WIDTH } = require("./scene.js");

// The threads that may share a frame's drawing in a page, the drawing thread included.
const MOST_DRAWING_THREADS = 4;

async function newPage(browser) {
  const page = await browser.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  return { page, errors };
}

const status = (page) => page.evaluate(() => document.getElementById("status").textContent);
const state = (page) => page.evaluate(() => document.body.dataset.state);

async function openedFromDisk(browser) {
  const { page, errors } = await newPage(browser);
  await page.goto(pathToFileURL(path.join(buildDir(), "page", "index.html")).href);
  await page.waitForFunction(() => document.body.dataset.state !== "loading", { timeout: WAIT_MS });
  assert.equal(await state(page), "unserved");
  const text = await status(page);
  assert.match(text, /must be served over http/, text);
  assert.match(text, /python3 -m http\.server/, text);
  assert.deepEqual(errors, []);
  await page.close();
}

async function withoutWebAssembly(browser, url) {
  const { page, errors } = await newPage(browser);
  await page.evaluateOnNewDocument(() => {
    delete globalThis.WebAssembly;
  });
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.state !== "loading", { timeout: WAIT_MS });
  assert.equal(await state(page), "unsupported");
  assert.match(await status(page), /no WebAssembly/);
  assert.deepEqual(errors, []);
  await page.close();
}

const keysBox = (page) => page.evaluate(() => {
  const { width, height } = document.getElementById("keys").getBoundingClientRect();
  return { width, height };
});

async function keysWithoutTouch(browser, url, background) {
  const { page, errors } = await newPage(browser);
  await page.goto(url);
  await page.waitForFunction(() => window.lightdemoPage.state === "running", { timeout: WAIT_MS });
  assert.equal(await page.evaluate(() => window.matchMedia("(pointer: coarse)").matches), false, "the browser has no touch screen");
  assert.deepEqual(await keysBox(page), { width: 0, height: 0 }, "the keys are hidden");
  // Asked for, they show, and a click of a key is a press of it.
  await page.goto(`${url}?keys=on`);
  await page.waitForFunction(() => window.lightdemoPage.state === "running", { timeout: WAIT_MS });
  const shown = await keysBox(page);
  assert.ok(shown.width > 0 && shown.height > 0, "the keys show when asked for");
  const user = { colour: 0xff0000, intensity: 255, falloff: 1.0, on: true, x: 0, y: 0 };
  await waitForFrame(page, "drawn", (pixels) => pixels.slice(OVERLAY_BOTTOM * WIDTH).some((pixel) => pixel !== 0));
  await page.click('#keys button[aria-label="Enter"]');
  user.colour = COLOURS[1];
  await expectFrame(page, background, user, "green after a click of Enter");
  await page.click('#keys button[aria-label="Escape"]');
  await page.waitForFunction(() => window.lightdemoPage.state !== "running", { timeout: WAIT_MS });
  assert.equal(await page.evaluate(() => window.lightdemoPage.exitCode), 0);
  assert.deepEqual(errors, []);
  await page.close();
}

// Chromium only: the page told that the machine has `cores` cores.
async function workersFor(browser, url, cores) {
  const { page, errors } = await newPage(browser);
  const session = await page.createCDPSession();
  await session.send("Emulation.setHardwareConcurrencyOverride", { hardwareConcurrency: cores });
  // Counts the workers the page starts, each one as the browser's own.
  await page.evaluateOnNewDocument(() => {
    const BrowserWorker = window.Worker;
    let started = 0;
    window.Worker = class extends BrowserWorker {
      constructor(...given) {
        super(...given);
        started += 1;
      }
    };
    Object.defineProperty(window, "workersStarted", { get: () => started });
  });
  await page.goto(url);
  await page.waitForFunction(() => window.lightdemoPage.state === "running", { timeout: WAIT_MS });
  assert.equal(await page.evaluate(() => navigator.hardwareConcurrency), cores);
  const threads = Math.min(Math.max(cores, 1), MOST_DRAWING_THREADS);
  const expected = threads + 1;  // the program's main thread, the window's and threads − 1 helpers
  // The helpers start at the first frame drawn in bands, before it is shown; a helper beyond the
  // pool would have asked the main thread for a worker of its own before that frame was painted.
  await page.waitForFunction((count) => (window.lightdemoPage.presents >= 2 && Module.PThread.runningWorkers.length >= count) ||
                                        window.lightdemoPage.state !== "running",
                             { timeout: WAIT_MS }, expected);
  const workers = await page.evaluate(() => ({
    started: window.workersStarted, running: Module.PThread.runningWorkers.length, idle: Module.PThread.unusedWorkers.length,
  }));
  assert.deepEqual(workers, { started: expected, running: expected, idle: 0 }, `the workers for ${cores} cores`);
  await page.keyboard.down("Escape");
  await page.waitForFunction(() => window.lightdemoPage.state !== "running", { timeout: WAIT_MS });
  assert.equal(await page.evaluate(() => window.lightdemoPage.exitCode), 0);
  assert.deepEqual(errors, []);
  await page.close();
}

describe("the page where it cannot run, its keys without a touch screen, and its workers", { concurrency: true }, () => {
  const served = servedPage();
  const inBrowser = inBrowserNamed;
  for (const name of BROWSERS) {
    test(`in ${name}: from the disk, without WebAssembly, and the keys without a touch screen`, { timeout: 180000 }, () =>
      inBrowser(name, async (browser) => {
        await openedFromDisk(browser);
        await withoutWebAssembly(browser, served.servers.plain.url);
        await withoutWebAssembly(browser, served.servers.isolating.url);
        await keysWithoutTouch(browser, served.servers.plain.url, served.background);
      }));
  }
  test("in chromium: the workers follow the cores the page is told of", { timeout: 180000 }, () =>
    inBrowser("chromium", async (browser) => {
      for (const cores of [1, 2, 3, 32]) await workersFor(browser, served.servers.isolating.url, cores);
    }));
});
