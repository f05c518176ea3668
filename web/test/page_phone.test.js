// The page on an emulated phone in Chromium (touch only, 390 × 844 CSS pixels at device scale 3,
// and the same phone held sideways), served by each server: laid out at the device's width with
// the canvas and the on-screen keys inside it, side by side, and every key a button named for
// its key. Taps of Enter, however short, give the next colours' exact frames, fingers on the arrows hold them
// for as long as they stay, a finger that slides off lets go, a tap of Home puts the light back
// and a tap of Escape ends the demo.
"use strict";

const assert = require("node:assert/strict");
const { describe, test } = require("node:test");

const { SERVERS } = require("./browser.js");
const { COLOURS, OVERLAY_BOTTOM, PROGRAMS, WAIT_MS, differingBelowOverlay, expectFrame, inBrowserNamed, keyCounts, servedPage,
  waitForFrame } = require("./demo_run.js");
const { WIDTH, expectedFrame } = require("./scene.js");

const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const SIDEWAYS = { ...PHONE, width: 844, height: 390 };
// The keys the demo's controls use, by the names a screen reader gives their buttons.
const KEY_NAMES = ["Up", "Down", "Left", "Right", "Home", "Page Up", "Page Down", "A", "Z", "Space", "Enter", "Escape"];

const button = (page, name) => page.waitForSelector(`aria/${name}[role="button"]`, { timeout: WAIT_MS });

async function centre(handle) {
  const box = await handle.boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

async function box(page, selector) {
  return page.evaluate((chosen) => {
    const { left, top, right, bottom, width, height } = document.querySelector(chosen).getBoundingClientRect();
    return { left, top, right, bottom, width, height };
  }, selector);
}

const overlaps = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

async function openPhone(browser, url, viewport, program) {
  const page = await browser.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  await page.setViewport(viewport);
  await page.goto(url);
  await page.waitForFunction(() => window.lightdemoPage.state === "running", { timeout: WAIT_MS });
  assert.equal(await page.evaluate(() => window.lightdemoPage.program), program);
  return { page, errors };
}

// The page is as wide as the device, nothing scrolls sideways, and the canvas and every key lie
// inside that width, no key over the canvas.
async function checkLayout(page, viewport) {
  const layout = await page.evaluate(() => ({ inner: window.innerWidth, scroll: document.documentElement.scrollWidth }));
  assert.equal(layout.inner, viewport.width, "the page is laid out at the device's width");
  assert.ok(layout.scroll <= viewport.width, `the page scrolls sideways: ${layout.scroll} CSS pixels wide`);
  const canvas = await box(page, "#screen");
  assert.ok(canvas.left >= 0 && canvas.right <= viewport.width, `the canvas at ${canvas.left} – ${canvas.right}`);
  assert.ok(canvas.width * viewport.deviceScaleFactor >= WIDTH, "every canvas pixel has a device pixel at least");
  for (const name of KEY_NAMES) {
    const key = await button(page, name);
    assert.equal(await key.evaluate((element) => element.tagName), "BUTTON", `${name} is a button`);
    const keyBox = await key.boundingBox();
    assert.ok(keyBox !== null && keyBox.width > 0, `${name} is shown`);
    const bounds = { left: keyBox.x, top: keyBox.y, right: keyBox.x + keyBox.width, bottom: keyBox.y + keyBox.height };
    assert.ok(bounds.left >= 0 && bounds.right <= viewport.width, `${name} at ${bounds.left} – ${bounds.right}`);
    assert.ok(!overlaps(bounds, canvas), `${name} lies over the canvas`);
  }
  return canvas;
}

// Waits until the window cycles see `count` keys held; the touch events that change them may
// reach the page only at its next animation frame.
async function heldBecomes(page, count, what) {
  const deadline = Date.now() + WAIT_MS;
  for (let held = (await keyCounts(page)).held; held !== count; held = (await keyCounts(page)).held) {
    assert.ok(Date.now() < deadline, `${what}: ${held} keys held, not ${count}`);
  }
}

async function fingerOn(page, name) {
  const { x, y } = await centre(await button(page, name));
  return page.touchscreen.touchStart(x, y);
}

async function tap(page, name) {
  await (await button(page, name)).tap();
}

async function tapEscape(page, errors) {
  await tap(page, "Escape");
  await page.waitForFunction(() => window.lightdemoPage.state !== "running", { timeout: WAIT_MS });
  assert.equal(await page.evaluate(() => window.lightdemoPage.state), "ended");
  assert.equal(await page.evaluate(() => window.lightdemoPage.exitCode), 0);
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
  assert.deepEqual(errors, [], "errors on the page");
}

async function runPhone(browser, url, program, background) {
  const { page, errors } = await openPhone(browser, url, PHONE, program);
  const canvas = await checkLayout(page, PHONE);
  const room = await page.evaluate(() => document.getElementById("stage").clientWidth);
  assert.equal(canvas.width, room, "the canvas fills the width it has");

  const user = { colour: 0xff0000, intensity: 255, falloff: 1.0, on: true, x: 0, y: 0 };
  const first = await waitForFrame(page, "drawn", (pixels) => pixels.slice(OVERLAY_BOTTOM * WIDTH).some((pixel) => pixel !== 0));
  assert.equal(differingBelowOverlay(first, expectedFrame(background, user)), 0, "the first frame below the overlay");

  // Taps as short as the browser's touch events make them, each one the next colour.
  for (let presses = 1; presses <= 3; ++presses) {
    await tap(page, "Enter");
    user.colour = COLOURS[presses];
    await expectFrame(page, background, user, `the colour after ${presses} taps of Enter`);
  }

  // A tap shorter than any finger's: the touch's pointer events dispatched by the page itself,
  // down and up in one task, which reach the window side in the same cycle.
  await (await button(page, "Enter")).evaluate((key) => {
    const touch = { pointerId: 99, pointerType: "touch", isPrimary: true, bubbles: true, cancelable: true };
    key.dispatchEvent(new PointerEvent("pointerdown", touch));
    key.dispatchEvent(new PointerEvent("pointerup", touch));
  });
  user.colour = COLOURS[4];
  await expectFrame(page, background, user, "the colour after a tap within one window cycle");

  // Two fingers hold two keys, each until it lifts.
  const right = await fingerOn(page, "Right");
  await heldBecomes(page, 1, "Right held");
  const down = await fingerOn(page, "Down");
  await heldBecomes(page, 2, "Right and Down held by two fingers");
  await right.end();
  await heldBecomes(page, 1, "Down still held after Right's finger lifted");
  await down.end();
  await heldBecomes(page, 0, "no key held after both fingers lifted");
  // Right and Down only add to x and y, so the light is no longer at (0, 0).
  assert.ok(differingBelowOverlay(await waitForFrame(page, "drawn", () => true), expectedFrame(background, user)) > 0,
            "the light moved while Right and Down were held");
  // A finger that slides off its key onto the canvas lets go; slid on onto another key, it holds that.
  const finger = await fingerOn(page, "Left");
  await heldBecomes(page, 1, "Left held");
  await finger.move(canvas.left + canvas.width / 2, canvas.top + canvas.height / 2);
  await heldBecomes(page, 0, "no key held once the finger slid off the keys");
  const up = await centre(await button(page, "Up"));
  await finger.move(up.x, up.y);
  await heldBecomes(page, 1, "Up held by the finger that slid onto it");
  await finger.end();
  await heldBecomes(page, 0, "no key held after the finger lifted");

  await tap(page, "Home");
  await expectFrame(page, background, user, "the light at (0, 0) after a tap of Home");
  await tapEscape(page, errors);
  await page.close();
}

async function runSideways(browser, url, program) {
  const { page, errors } = await openPhone(browser, url, SIDEWAYS, program);
  const canvas = await checkLayout(page, SIDEWAYS);
  assert.ok(canvas.bottom <= SIDEWAYS.height, "the canvas fits the height of a phone held sideways");
  const keys = await box(page, "#keys");
  assert.ok(keys.left >= canvas.right, "the keys beside the canvas");
  assert.ok(keys.bottom <= SIDEWAYS.height, "every key within the height");
  await tapEscape(page, errors);
  await page.close();
}

describe("the demo's page on a phone in Chromium", { concurrency: true }, () => {
  const served = servedPage();
  const inChromium = (work) => inBrowserNamed("chromium", work);
  for (const kind of SERVERS) {
    test(`served by the ${kind} server: the layout, taps, held and sliding fingers, and Escape`, { timeout: 180000 }, () =>
      inChromium((browser) => runPhone(browser, served.servers[kind].url, PROGRAMS[kind], served.background)));
    test(`served by the ${kind} server: held sideways, the keys beside the canvas`, { timeout: 120000 }, () =>
      inChromium((browser) => runSideways(browser, served.servers[kind].url, PROGRAMS[kind])));
  }
});
