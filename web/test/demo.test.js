// The web build of the demo in headless Chromium: the first frame, four keys that each change
// what is shown, and Escape ending the program with code 0. Every wait is on the page's state.
"use strict";

const assert = require("node:assert/strict");
const path = require("node:path");
const { after, before, test } = require("node:test");

const { buildDir, launchBrowser, readCanvas, startServer } = require("./browser.js");
const { WIDTH, HEIGHT, expectedFrame, readBmp } = require("./scene.js");

// The overlay's eight-pixel lines end above this row; the frame-rate figure changes with time.
const OVERLAY_BOTTOM = 80;
const WAIT_MS = 30000;

let server;
let chromium;
let page;
let background;

before(async () => {
  background = readBmp(path.join(buildDir(), "ow.bmp"));
  assert.equal(background.width, WIDTH);
  assert.equal(background.height, HEIGHT);
  server = await startServer(path.join(buildDir(), "page"));
  chromium = await launchBrowser();
  page = await chromium.browser.newPage();
  page.on("pageerror", (error) => console.error("page error:", error.message));
});

after(async () => {
  if (chromium) await chromium.close();
  if (server) await server.stop();
});

function differingBelowOverlay(shown, expected) {
  let differing = 0;
  for (let i = OVERLAY_BOTTOM * WIDTH; i < WIDTH * HEIGHT; ++i) differing += shown[i] !== expected[i];
  return differing;
}

// Reads the canvas at each new frame until `done` accepts it; fails after WAIT_MS.
async function waitForFrame(what, done) {
  const deadline = Date.now() + WAIT_MS;
  let last = -1;
  for (;;) {
    await page.waitForFunction((seen) => window.lightdemoPage.presents > seen || window.lightdemoPage.state !== "running",
                               { timeout: WAIT_MS, polling: "raf" }, last);
    const shown = await readCanvas(page);
    last = shown.presents;
    const verdict = done(shown.pixels);
    if (verdict) return shown.pixels;
    assert.ok(Date.now() < deadline, `no frame ${what} within ${WAIT_MS} ms`);
  }
}

// Presses `key` and holds it until the program has seen it, then releases it and waits until
// what is shown below the overlay changes. A key seen is one the page's cycle has applied
// (two cycles after the press) while the queue of typed keys has since been emptied, which only
// the demo's wait for a key's release does; a held key that moves the light shows at once.
async function pressAndRelease(key, before, { waitsForRelease }) {
  await page.keyboard.down(key);
  if (waitsForRelease) {
    const pressed = await page.evaluate(() => window.lightdemoPage.cycles);
    await page.waitForFunction((cycles) => window.lightdemoPage.cycles >= cycles + 2 && window.lightdemoPage.keysWaiting === 0,
                               { timeout: WAIT_MS, polling: "raf" }, pressed);
    await page.keyboard.up(key);
    await waitForFrame(`changed by ${key}`, (pixels) => differingBelowOverlay(pixels, before) > 0);
  } else {
    await waitForFrame(`changed by ${key}`, (pixels) => differingBelowOverlay(pixels, before) > 0);
    await page.keyboard.up(key);
  }
}

// Waits until two frames in a row agree below the overlay: the demo has settled after a key.
async function settledFrame() {
  let previous = null;
  return waitForFrame("that stays as it is", (pixels) => {
    const settled = previous !== null && differingBelowOverlay(pixels, previous) === 0;
    previous = pixels;
    return settled;
  });
}

test("the demo runs in the page, answers its keys and ends with Escape", { timeout: 240000 }, async () => {
  await page.goto(server.url);
  await page.waitForFunction(() => window.lightdemoPage.state === "running", { timeout: WAIT_MS });
  assert.equal(await page.title(), "lightdemo");

  // The screen starts black; the first frame shown after it must be a whole pass.
  const user = { colour: 0xff0000, intensity: 255, falloff: 1.0, on: true, x: 0, y: 0 };
  const first = await waitForFrame("drawn", (pixels) => pixels.slice(OVERLAY_BOTTOM * WIDTH).some((pixel) => pixel !== 0));
  assert.equal(differingBelowOverlay(first, expectedFrame(background, user)), 0, "the first frame below the overlay");
  if (process.env.LIGHTDEMO_WEB_SCREENSHOT) await page.screenshot({ path: process.env.LIGHTDEMO_WEB_SCREENSHOT });

  // Enter: the next colour, green.
  await pressAndRelease("Enter", first, { waitsForRelease: true });
  user.colour = 0x00ff00;
  const green = await settledFrame();
  assert.equal(differingBelowOverlay(green, expectedFrame(background, user)), 0, "green after Enter");

  // Right: ten pixels a pass while held. Losing focus releases every key, so the light stops
  // while Right is still down; then find how far it went.
  await page.keyboard.down("ArrowRight");
  await waitForFrame("changed by ArrowRight", (pixels) => differingBelowOverlay(pixels, green) > 0);
  assert.equal(await page.evaluate(() => window.lightdemoPage.keysHeld), 1);
  await page.evaluate(() => window.dispatchEvent(new Event("blur")));
  const blurred = await page.evaluate(() => window.lightdemoPage.cycles);
  await page.waitForFunction((cycles) => window.lightdemoPage.cycles >= cycles + 2 && window.lightdemoPage.keysHeld === 0,
                             { timeout: WAIT_MS, polling: "raf" }, blurred);
  const moved = await settledFrame();
  await page.keyboard.up("ArrowRight");
  let steps = 0;
  for (let k = 1; k <= 81 && steps === 0; ++k) {
    if (differingBelowOverlay(moved, expectedFrame(background, { ...user, x: 10 * k })) === 0) steps = k;
  }
  assert.ok(steps > 0, "the frame after Right shows the light some ten-pixel steps to the right");
  await page.evaluate(() => window.dispatchEvent(new Event("focus")));

  // Home: back at (0, 0).
  await pressAndRelease("Home", moved, { waitsForRelease: false });
  const home = await settledFrame();
  assert.equal(differingBelowOverlay(home, expectedFrame(background, user)), 0, "the light at (0, 0) after Home");

  // Space: the user light off.
  await pressAndRelease("Space", home, { waitsForRelease: true });
  user.on = false;
  const off = await settledFrame();
  assert.equal(differingBelowOverlay(off, expectedFrame(background, user)), 0, "the user light off after Space");

  // Escape ends the program with code 0, and the page says so.
  await page.keyboard.down("Escape");
  await page.waitForFunction(() => window.lightdemoPage.state !== "running", { timeout: WAIT_MS });
  await page.keyboard.up("Escape");
  assert.equal(await page.evaluate(() => window.lightdemoPage.state), "ended");
  assert.equal(await page.evaluate(() => window.lightdemoPage.exitCode), 0);
  assert.equal(await page.evaluate(() => document.getElementById("status").textContent), "The demo has ended.");
});
