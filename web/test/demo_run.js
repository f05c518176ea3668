// The web build of the demo in one browser, served by each server: exact frames at start-up and
// after Enter, a row of taps, Right, Home and Space; focus loss and a hidden tab releasing held
// keys; Escape ending the program with code 0; and whole canvas pixels at device pixel ratio 2.
// They run the page's test build (test/page/ of the build), whose programs answer the tests' key
// counts; the page as users get it (page/, and lightdemo-web.zip unpacked) is run for its frames,
// a key and its end.
// Every wait is on the page's state; the only timed steps are the key presses themselves.
"use strict";

const assert = require("node:assert/strict");
const { spawnSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { setTimeout: sleep } = require("node:timers/promises");
const { after, before, describe, test } = require("node:test");

const { SERVERS, VIEWPORT, buildDir, launchBrowser, readCanvas, startServer } = require("./browser.js");
const { decodePng } = require("./png.js");
const { WIDTH, HEIGHT, expectedFrame, readBmp } = require("./scene.js");

// The overlay's eight-pixel lines end above this row; the frame-rate figure changes with time.
const OVERLAY_BOTTOM = 80;
const WAIT_MS = 30000;
// The colours the n-th Enter gives (n mod 8), written out here to check the program from outside.
const COLOURS = [0x0000ff, 0x00ff00, 0xff0000, 0x00ffff, 0xff00ff, 0xffff00, 0xffffff, 0x000000];
// A press as a person makes one, and the shortest press and pause that must both reach the program.
const PRESS_MS = 250;
const TAP_MS = 50;
const TAPS = 5;
// Each server's page runs this build of the program.
const PROGRAMS = { isolating: "lightdemo.js", plain: "lightdemo-threadless.js" };
// What the page folder may hold: the page and the two builds of the demo, nothing else.
const PAGE_FILE = /^(index\.html|page\.js|lightdemo(-threadless)?\.[a-z.]+)$/;

// The page as a user uploads it: lightdemo-web.zip unpacked into a fresh folder, which must hold
// what the page folder holds, and only the page.
function unpackPage() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "lightdemo-web-"));
  const unzip = spawnSync("python3", ["-m", "zipfile", "-e", path.join(buildDir(), "lightdemo-web.zip"), folder], { encoding: "utf8" });
  assert.equal(unzip.status, 0, unzip.stderr);
  const files = fs.readdirSync(folder).sort();
  assert.deepEqual(files, fs.readdirSync(path.join(buildDir(), "page")).sort(), "the archive holds the page folder");
  assert.deepEqual(files.filter((file) => !PAGE_FILE.test(file)), [], "files in the page folder that are not the page's");
  assert.ok(files.includes("index.html") && files.includes("lightdemo.js") && files.includes("lightdemo-threadless.js"));
  return folder;
}

function differingBelowOverlay(shown, expected) {
  let differing = 0;
  for (let i = OVERLAY_BOTTOM * WIDTH; i < WIDTH * HEIGHT; ++i) differing += shown[i] !== expected[i];
  return differing;
}

// Reads the canvas at each new paint until `done` accepts it; fails after WAIT_MS.
async function waitForFrame(page, what, done) {
  const deadline = Date.now() + WAIT_MS;
  let last = -1;
  for (;;) {
    await page.waitForFunction((seen) => window.lightdemoPage.presents > seen || window.lightdemoPage.state !== "running",
                               { timeout: WAIT_MS, polling: "raf" }, last);
    const shown = await readCanvas(page);
    last = shown.presents;
    if (done(shown.pixels)) return shown.pixels;
    assert.ok(Date.now() < deadline, `no frame ${what} within ${WAIT_MS} ms`);
  }
}

// Waits until two paints in a row agree below the overlay: the demo has settled after a key.
async function settledFrame(page) {
  let previous = null;
  return waitForFrame(page, "that stays as it is", (pixels) => {
    const settled = previous !== null && differingBelowOverlay(pixels, previous) === 0;
    previous = pixels;
    return settled;
  });
}

// Waits for the frame of the user light's settings `user`, then checks that the demo stays there.
async function expectFrame(page, background, user, what) {
  const expected = expectedFrame(background, user);
  await waitForFrame(page, what, (pixels) => differingBelowOverlay(pixels, expected) === 0);
  assert.equal(differingBelowOverlay(await settledFrame(page), expected), 0, `${what}, settled`);
}

async function press(page, key, milliseconds) {
  await page.keyboard.down(key);
  await sleep(milliseconds);
  await page.keyboard.up(key);
}

const keyCounts = (page) => page.evaluate(() => window.lightdemoPage.keyCounts());

// The number k of ten-pixel steps that the frame shows the light moved by along `axis`.
function stepsMoved(frame, background, user, axis) {
  for (let k = 1; k <= 81; ++k) {
    if (differingBelowOverlay(frame, expectedFrame(background, { ...user, [axis]: 10 * k })) === 0) return k;
  }
  return 0;
}

// Opens the page at `url` until the demo runs and shows its first frame, exact below the overlay;
// `screenshot`, when given, names the file for a screenshot of it. Gives the page, its errors
// and the user light's settings.
async function openDemo(browser, url, program, background, screenshot) {
  const page = await browser.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  await page.goto(url);
  await page.waitForFunction(() => window.lightdemoPage.state === "running", { timeout: WAIT_MS });
  assert.equal(await page.evaluate(() => window.lightdemoPage.program), program);
  assert.equal(await page.title(), "lightdemo");

  // The screen starts black; the first frame shown after it must be a whole pass.
  const user = { colour: 0xff0000, intensity: 255, falloff: 1.0, on: true, x: 0, y: 0 };
  const first = await waitForFrame(page, "drawn", (pixels) => pixels.slice(OVERLAY_BOTTOM * WIDTH).some((pixel) => pixel !== 0));
  assert.equal(differingBelowOverlay(first, expectedFrame(background, user)), 0, "the first frame below the overlay");
  if (screenshot) await page.screenshot({ path: screenshot });

  // One Enter and nothing after it: seen going down (the next colour) and going up (the demo
  // stops waiting for the release and shows it).
  await press(page, "Enter", PRESS_MS);
  user.colour = COLOURS[1];
  await expectFrame(page, background, user, "green after one Enter");
  return { page, errors, user };
}

// Escape ends the program with code 0, and the page says so.
async function endDemo(page, errors) {
  await page.keyboard.down("Escape");
  await page.waitForFunction(() => window.lightdemoPage.state !== "running", { timeout: WAIT_MS });
  await page.keyboard.up("Escape");
  assert.equal(await page.evaluate(() => window.lightdemoPage.state), "ended");
  assert.equal(await page.evaluate(() => window.lightdemoPage.exitCode), 0);
  assert.equal(await page.evaluate(() => document.getElementById("status").textContent), "The demo has ended.");
  // Anything the end left thrown is reported before a task queued after it has run.
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
  assert.deepEqual(errors, [], "errors on the page");
  await page.close();
}

async function runDemo(browser, url, program, background, screenshot) {
  const { page, errors, user } = await openDemo(browser, url, program, background, screenshot);
  let presses = 1;

  // Rows of short taps: each one reaches the program, as the colour their count gives shows.
  // One row comes through the browser's input; the other the page dispatches itself on its own
  // timers, so that no round trip to the browser's driver can lengthen its presses or pauses.
  for (let tap = 0; tap < TAPS; ++tap) {
    await press(page, "Enter", TAP_MS);
    await sleep(TAP_MS);
  }
  presses += TAPS;
  user.colour = COLOURS[presses % COLOURS.length];
  await expectFrame(page, background, user, `after ${TAPS} taps of Enter`);
  await page.evaluate((taps, milliseconds) => new Promise((done) => {
    // Every press and release set on the clock at the start, as a keyboard's own come
    // whatever the page is doing.
    const send = (type) => window.dispatchEvent(new KeyboardEvent(type, { key: "Enter", code: "Enter" }));
    for (let tap = 0; tap < taps; ++tap) {
      setTimeout(() => send("keydown"), 2 * tap * milliseconds);
      setTimeout(() => {
        send("keyup");
        if (tap === taps - 1) done();
      }, (2 * tap + 1) * milliseconds);
    }
  }), TAPS, TAP_MS);
  presses += TAPS;
  user.colour = COLOURS[presses % COLOURS.length];
  await expectFrame(page, background, user, `after ${TAPS} more taps of Enter, timed by the page`);

  // Right: ten pixels a pass while held. Losing focus releases every key, so the light stops
  // while Right is still down; then find how far it went.
  const before = await settledFrame(page);
  await page.keyboard.down("ArrowRight");
  await waitForFrame(page, "changed by ArrowRight", (pixels) => differingBelowOverlay(pixels, before) > 0);
  assert.equal((await keyCounts(page)).held, 1, "Right held");
  await page.evaluate(() => window.dispatchEvent(new Event("blur")));
  assert.equal((await keyCounts(page)).held, 0, "no key held after the focus loss");
  const moved = await settledFrame(page);
  await page.keyboard.up("ArrowRight");
  await page.evaluate(() => window.dispatchEvent(new Event("focus")));
  assert.ok(stepsMoved(moved, background, user, "x") > 0, "the frame after Right shows the light some ten-pixel steps to the right");

  // Home: back at (0, 0).
  await press(page, "Home", PRESS_MS);
  await expectFrame(page, background, user, "the light at (0, 0) after Home");

  // A hidden tab: Enter held while the demo waits for its release; hiding the tab releases it,
  // and the demo goes on behind it with the next colour.
  await page.keyboard.down("Enter");
  for (let counts = await keyCounts(page); counts.held !== 1 || counts.waiting !== 0;) counts = await keyCounts(page);
  const other = await browser.newPage();
  await other.bringToFront();
  assert.equal(await page.evaluate(() => document.visibilityState), "hidden");
  assert.equal((await keyCounts(page)).held, 0, "no key held in the hidden tab");
  await page.bringToFront();
  await other.close();
  assert.equal(await page.evaluate(() => document.visibilityState), "visible");
  await page.keyboard.up("Enter");
  presses += 1;
  user.colour = COLOURS[presses % COLOURS.length];
  await expectFrame(page, background, user, "the next colour, chosen before the tab was hidden");
  // Shown again, the keys work at once.
  await press(page, "Enter", PRESS_MS);
  presses += 1;
  user.colour = COLOURS[presses % COLOURS.length];
  await expectFrame(page, background, user, "the next colour after the tab was shown again");

  // Space: the user light off.
  await press(page, " ", PRESS_MS);  // the Space key, by the key value both browsers know
  user.on = false;
  await expectFrame(page, background, user, "the user light off after Space");
  await endDemo(page, errors);
}

// The page as users get it: its first frame, a key and its end.
async function runShippedDemo(browser, url, program, background) {
  const { page, errors } = await openDemo(browser, url, program, background);
  await endDemo(page, errors);
}

// Each canvas pixel must cover a whole square of device pixels, of the same colour.
async function checkWholePixels(browser, url, ratio) {
  const page = await browser.newPage();
  await page.setViewport({ ...VIEWPORT, deviceScaleFactor: ratio });
  await page.goto(url);
  await page.waitForFunction(() => window.lightdemoPage.state === "running", { timeout: WAIT_MS });
  await waitForFrame(page, "drawn", (pixels) => pixels.slice(OVERLAY_BOTTOM * WIDTH).some((pixel) => pixel !== 0));
  const canvas = await settledFrame(page);
  const box = await page.evaluate(() => {
    const rectangle = document.getElementById("screen").getBoundingClientRect();
    return { x: rectangle.x, y: rectangle.y, width: rectangle.width, height: rectangle.height };
  });
  const scale = Math.max(1, Math.floor(ratio));
  assert.equal(box.width * ratio, WIDTH * scale, "the canvas's width in device pixels");
  assert.equal(box.height * ratio, HEIGHT * scale, "the canvas's height in device pixels");
  const shot = decodePng(Buffer.from(await page.screenshot({ clip: box })));
  assert.equal(shot.width, WIDTH * scale);
  assert.equal(shot.height, HEIGHT * scale);
  let differing = 0;
  for (let y = OVERLAY_BOTTOM * scale; y < shot.height; ++y) {
    for (let x = 0; x < shot.width; ++x) {
      differing += shot.pixels[y * shot.width + x] !== canvas[Math.floor(y / scale) * WIDTH + Math.floor(x / scale)];
    }
  }
  assert.equal(differing, 0, `device pixels unlike their canvas pixel at ratio ${ratio}`);
  await page.keyboard.down("Escape");
  await page.waitForFunction(() => window.lightdemoPage.state !== "running", { timeout: WAIT_MS });
  await page.close();
}

// The tests in `browserName`, each server's in a browser of its own, at the same time.
// Runs work(browser) in a fresh headless browser of that name, closed however the work ends.
async function inBrowserNamed(name, work) {
  const browser = await launchBrowser(name);
  try {
    await work(browser.browser);
  } finally {
    await browser.close();
  }
}

// For the tests of the enclosing describe: the build's background picture, and a server of each
// kind, tools/run-web.sh's and a plain one, both serving the page's test build; or, `shipped`
// true, the first the build's page folder and the plain one the unpacked archive, as users get
// them.
function servedPage({ shipped = false } = {}) {
  const served = { background: null, servers: {} };
  let unpacked;
  before(async () => {
    served.background = readBmp(path.join(buildDir(), "ow.bmp"));
    assert.equal(served.background.width, WIDTH);
    assert.equal(served.background.height, HEIGHT);
    const pageFolder = path.join(buildDir(), shipped ? "page" : path.join("test", "page"));
    unpacked = shipped ? unpackPage() : undefined;
    const folders = { isolating: pageFolder, plain: unpacked ?? pageFolder };
    for (const kind of SERVERS) served.servers[kind] = await startServer(folders[kind], kind);
  });
  after(async () => {
    for (const server of Object.values(served.servers)) await server.stop();
    if (unpacked) fs.rmSync(unpacked, { recursive: true, force: true });
  });
  return served;
}

function demoTests(browserName) {
  describe(`the demo's page in ${browserName}`, { concurrency: true }, () => {
    const served = servedPage();
    const shipped = servedPage({ shipped: true });
    const inBrowser = (work) => inBrowserNamed(browserName, work);
    for (const kind of SERVERS) {
      test(`as users get it, served by the ${kind} server: frames, a key and Escape`, { timeout: 120000 }, () =>
        inBrowser((browser) => runShippedDemo(browser, shipped.servers[kind].url, PROGRAMS[kind], shipped.background)));
    }
    for (const kind of SERVERS) {
      // LIGHTDEMO_WEB_SCREENSHOT names the README's screenshot, taken in one of the tests only.
      const screenshot = browserName === "chromium" && kind === "isolating" ? process.env.LIGHTDEMO_WEB_SCREENSHOT : undefined;
      test(`served by the ${kind} server: frames, keys, focus loss, a hidden tab and Escape`, { timeout: 240000 }, () =>
        inBrowser((browser) => runDemo(browser, served.servers[kind].url, PROGRAMS[kind], served.background, screenshot)));
    }
    // At 2.5 each canvas pixel takes two device pixels, the canvas then narrower on the page.
    for (const ratio of [2, 2.5]) {
      test(`whole canvas pixels at device pixel ratio ${ratio}`, { timeout: 120000 }, () =>
        inBrowser((browser) => checkWholePixels(browser, served.servers.plain.url, ratio)));
    }
  });
}

module.exports = {
  OVERLAY_BOTTOM, WAIT_MS, COLOURS, PROGRAMS, unpackPage, differingBelowOverlay, waitForFrame, settledFrame, expectFrame,
  keyCounts, inBrowserNamed, servedPage, demoTests,
};
