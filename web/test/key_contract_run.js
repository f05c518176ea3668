// The keyboard's contract (tests/key_contract.txt) run on the page through the browser's own key
// events, in one browser, against both builds: each server's page in a browser of its own, one
// test a case, each case in a fresh tab of the demo's test build (test/page/) or of the key
// probe (test/probe/, key_probe.cpp). The page has no close button: the cases that use it are
// skipped by name. Every wait is on the page's state or on the program's answers.
"use strict";

const assert = require("node:assert/strict");
const path = require("node:path");
const { after, before, describe, test } = require("node:test");

const { SERVERS, buildDir, launchBrowser, readCanvas, startServer } = require("./browser.js");
const { PROGRAMS, WAIT_MS, differingBelowOverlay, keyCounts } = require("./demo_run.js");
const { COLOUR_NAMES, KEYS, readContract } = require("./key_contract.js");
const { WIDTH, HEIGHT, expectedFrame, readBmp } = require("./scene.js");

const START_LIGHT = { colour: COLOUR_NAMES.red, intensity: 255, falloff: 1.0, on: true, x: 0, y: 0 };
const AWAY = { ...START_LIGHT, on: false };
// Paints of the probe's page, each after a window cycle, that the probe's questions are asked
// after, as the table has it: a few cycles after the step before, which have taken in its keys.
const PAINTS_BEFORE_ASKING = 3;
const CLOSE_SKIP = "the page has no close button";
// The probe's questions, as key_probe.cpp numbers them.
const ASK_HELD = 1;
const ASK_TYPED = 2;
const ASK_END = 3;

// The frames a "shows" step may expect, by the step's words, for naming what a page showed instead.
function knownFrames(background) {
  const frames = new Map([["away", expectedFrame(background, AWAY)]]);
  for (const [name, colour] of Object.entries(COLOUR_NAMES)) frames.set(`${name} home`, expectedFrame(background, { ...START_LIGHT, colour }));
  return frames;
}

function nameOfFrame(frames, pixels) {
  for (const [name, frame] of frames) if (differingBelowOverlay(pixels, frame) === 0) return `"${name}"`;
  return "a frame that is none of away and COLOUR home";
}

const pageState = (page) => page.evaluate(() => ({ state: window.lightdemoPage.state, exitCode: window.lightdemoPage.exitCode }));

async function expectRunning(page, what) {
  const { state, exitCode } = await pageState(page);
  if (state !== "running") assert.fail(`the program is ${state} (exit code ${exitCode}) where ${what}`);
}

// Records the key events that the browser gives the page, to check that each step gave the keys
// it meant; and while the page is away (lightdemoAway), keeps them from the page's own listeners,
// as another window that has the keyboard would.
function watchKeyEvents() {
  window.lightdemoKeyEventsSeen = [];
  window.lightdemoAway = false;
  for (const type of ["keydown", "keyup"]) {
    window.addEventListener(type, (event) => {
      window.lightdemoKeyEventsSeen.push(`${type} ${event.code} ${JSON.stringify(event.key)}`);
      if (window.lightdemoAway) event.stopImmediatePropagation();
    }, true);
  }
}

// One case's run in one tab: the keys it holds, as the program sees them and as puppeteer does.
class CaseRun {
  constructor(page, browserName, frames) {
    this.page = page;
    this.browserName = browserName;
    this.frames = frames;
    this.heldByProgram = new Map();  // X key name → PC code
    this.pressedInBrowser = new Set();  // X key names puppeteer's keyboard holds
    this.eventsMeant = [];
  }

  // Presses (down), releases (up) or taps (both) the key of X name `name`.
  async key(name, down, up) {
    const key = KEYS[name];
    const keyboard = this.browserName === "firefox" ? key.firefoxKeyboard : undefined;
    if (keyboard) {
      // A WebDriver keyboard besides puppeteer's, through the BiDi browsing context that
      // puppeteer's own keyboard sends its actions to.
      const actions = [];
      if (down) actions.push({ type: "keyDown", value: key.firefox });
      if (up) actions.push({ type: "keyUp", value: key.firefox });
      await this.page.mainFrame().browsingContext.performActions([{ type: "key", id: `lightdemo_${keyboard}`, actions }]);
    } else if (down && up) {
      // Both sent at once, not the release after the press's answer, so that the browser takes
      // them in together, as it takes a quick tap; Firefox's press sends both as one action list.
      const keyboard = this.page.keyboard;
      await (this.browserName === "firefox" ? keyboard.press(key.firefox) : Promise.all([keyboard.down(key.chromium), keyboard.up(key.chromium)]));
    } else if (down) {
      await this.page.keyboard.down(key[this.browserName]);
    } else {
      await this.page.keyboard.up(key[this.browserName]);
    }
    if (down) this.eventsMeant.push(this.event("keydown", name));
    if (up) this.eventsMeant.push(this.event("keyup", name));
  }

  async down(name) {
    await this.key(name, true, false);
    this.pressedInBrowser.add(name);
    this.heldByProgram.set(name, KEYS[name].pc);
  }

  async up(name) {
    // A key held as the page went away went up then, in the window that took the keyboard.
    if (!this.pressedInBrowser.has(name)) return;
    await this.key(name, false, true);
    this.pressedInBrowser.delete(name);
    this.heldByProgram.delete(name);
  }

  // Down and up back to back, with nothing between them.
  async tap(name) {
    await this.key(name, true, true);
  }

  event(type, name) {
    return `${type} ${KEYS[name].code} ${JSON.stringify(KEYS[name].key)}`;
  }

  async checkKeyEvents() {
    const seen = await this.page.evaluate(() => window.lightdemoKeyEventsSeen.splice(0));
    assert.deepEqual(seen, this.eventsMeant.splice(0), "the key events the page got");
  }

  // Waits until the demo waits for a key's release: every key held is held in the program, and
  // the typed keys are gone, which happens only in that wait.
  async waiting() {
    const held = new Set(this.heldByProgram.values()).size;
    const deadline = Date.now() + WAIT_MS;
    for (let counts = await keyCounts(this.page); counts.held !== held || counts.waiting !== 0; counts = await keyCounts(this.page)) {
      if (Date.now() > deadline) assert.fail(`no wait for a release within ${WAIT_MS} ms: ${counts.held} keys held, ${counts.waiting} typed keys waiting`);
    }
  }

  // The window loses the keyboard, and the keys held go up while another window has it, which
  // the page's listeners never hear of.
  async away() {
    await this.page.evaluate(() => {
      window.dispatchEvent(new Event("blur"));
      window.lightdemoAway = true;
    });
    this.heldByProgram.clear();
    for (const name of [...this.pressedInBrowser]) await this.up(name);
  }

  async back() {
    await this.page.evaluate(() => {
      window.lightdemoAway = false;
      window.dispatchEvent(new Event("focus"));
    });
  }

  // Reads the canvas at each paint after the step until two paints in a row show `words`' frame
  // below the overlay: the frame already on the canvas may be from before the step (nothing is
  // painted while the demo waits), and a frame may pass on the way to the one expected (a light
  // on its way off the screen).
  async shows(words) {
    const name = words.join(" ");
    const expected = this.frames.get(name);
    const deadline = Date.now() + WAIT_MS;
    let presents = await this.page.evaluate(() => window.lightdemoPage.presents);
    let matched = false;
    for (;;) {
      try {
        await this.page.waitForFunction((seen) => window.lightdemoPage.presents > seen || window.lightdemoPage.state !== "running",
                                        { timeout: WAIT_MS, polling: "raf" }, presents);
      } catch (error) {
        if (error.name !== "TimeoutError") throw error;
        assert.fail(`no frame painted for ${WAIT_MS} ms where "${name}" should be shown: the program draws none`);
      }
      const shown = await readCanvas(this.page);
      await expectRunning(this.page, `the frame should show "${name}"`);
      presents = shown.presents;
      const differing = differingBelowOverlay(shown.pixels, expected);
      if (matched && differing === 0) return;
      matched = differing === 0;
      if (!matched && Date.now() > deadline) assert.fail(`${nameOfFrame(this.frames, shown.pixels)} shown for ${WAIT_MS} ms where "${name}" should be`);
    }
  }

  async ends(code) {
    await this.page.waitForFunction(() => window.lightdemoPage.state !== "running", { timeout: WAIT_MS });
    assert.deepEqual(await pageState(this.page), { state: "ended", exitCode: code }, "the program's end");
  }

  // The probe's answer to question `kind` (key_probe.cpp's numbers) about PC code `code`.
  ask(kind, code = 0) {
    return this.page.evaluate(async (kind, code) => {
      const asked = Module._lightdemo_probe_ask(kind, code) >>> 0;
      while ((Module._lightdemo_probe_answered() >>> 0) < asked) {
        if (window.lightdemoPage.state !== "running") throw new Error(`the probe is ${window.lightdemoPage.state}`);
        await new Promise((resume) => setTimeout(resume, 2));
      }
      return UTF8ToString(Module._lightdemo_probe_answer());
    }, kind, code);
  }

  // Waits for a few window cycles: the probe draws between questions, so each paint of the page
  // comes after a cycle that copied its lines.
  async cyclesRun() {
    const painted = await this.page.evaluate(() => window.lightdemoPage.presents);
    await this.page.waitForFunction((target) => window.lightdemoPage.presents >= target || window.lightdemoPage.state !== "running",
                                    { timeout: WAIT_MS, polling: "raf" }, painted + PAINTS_BEFORE_ASKING);
    await expectRunning(this.page, "the probe should answer");
  }

  async held(code, expected) {
    await this.cyclesRun();
    const first = await this.ask(ASK_HELD, code);
    if (expected === "yes") {
      assert.equal(first, "yes", `whether PC code ${code} is held, asked ${PAINTS_BEFORE_ASKING} paints after the step before`);
      return;
    }
    const deadline = Date.now() + WAIT_MS;
    for (let answer = first; answer !== "no"; answer = await this.ask(ASK_HELD, code)) {
      if (Date.now() > deadline) assert.fail(`PC code ${code} still held after ${WAIT_MS} ms`);
    }
  }

  async typed(words) {
    await this.cyclesRun();
    const deadline = Date.now() + WAIT_MS;
    let typed = await this.ask(ASK_TYPED);
    while (typed === "") {
      if (Date.now() > deadline) assert.fail(`nothing typed within ${WAIT_MS} ms`);
      typed = await this.ask(ASK_TYPED);
    }
    assert.equal(typed, words.join(" "), "the typed keys, oldest first");
  }

  async step({ name, words }) {
    switch (name) {
      case "down": await this.down(words[0]); break;
      case "up": await this.up(words[0]); break;
      case "tap": await this.tap(words[0]); break;
      case "type": for (const letter of words[0]) await this.tap(letter); break;
      case "waiting": await this.waiting(); break;
      case "away": await this.away(); break;
      case "back": await this.back(); break;
      case "shows": await this.shows(words); break;
      case "ends": await this.ends(Number(words[0])); break;
      case "held": await this.held(Number(words[0]), words[1]); break;
      case "typed": await this.typed(words); break;
      default: throw new Error(`no step ${name} on the page`);
    }
    await this.checkKeyEvents();
  }

  // Ends a program the case left running: the demo with Escape, the probe when asked.
  async end(program) {
    const { state } = await pageState(this.page);
    if (state !== "running") return;
    if (program === "probe") {
      await this.page.evaluate((end) => Module._lightdemo_probe_ask(end, 0), ASK_END);
    } else {
      for (const name of [...this.pressedInBrowser]) await this.up(name);
      await this.page.keyboard.down("Escape");
    }
    await this.ends(0);
  }
}

async function runCase(browser, browserName, url, program, contractCase, frames) {
  const page = await browser.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  try {
    await page.evaluateOnNewDocument(watchKeyEvents);
    await page.goto(url);
    await page.waitForFunction(() => window.lightdemoPage.state !== "loading", { timeout: WAIT_MS });
    await expectRunning(page, "the case starts");
    assert.equal(await page.evaluate(() => window.lightdemoPage.program), program, "the build the page runs");
    const run = new CaseRun(page, browserName, frames);
    for (const step of contractCase.steps) {
      try {
        await run.step(step);
      } catch (error) {
        error.message = `line ${step.line}, "${[step.name, ...step.words].join(" ")}": ${error.message}`;
        throw error;
      }
    }
    await run.end(contractCase.program);
    assert.deepEqual(errors, [], "errors on the page");
  } finally {
    await page.close();
  }
}

function contractTests(browserName) {
  const cases = readContract();
  describe(`the key contract in ${browserName}`, { concurrency: true }, () => {
    for (const kind of SERVERS) {
      // One case at a time in the browser: a second tab in front would hide the first.
      describe(`served by the ${kind} server (${PROGRAMS[kind]})`, { concurrency: 1 }, () => {
        const served = {};
        before(async () => {
          const background = readBmp(path.join(buildDir(), "ow.bmp"));
          assert.equal(background.width, WIDTH);
          assert.equal(background.height, HEIGHT);
          served.frames = knownFrames(background);
          served.server = await startServer(path.join(buildDir(), "test"), kind);
          served.browser = await launchBrowser(browserName);
        });
        after(async () => {
          await served.browser?.close();
          await served.server?.stop();
        });
        for (const contractCase of cases) {
          const skip = contractCase.steps.some((step) => step.name === "close") ? CLOSE_SKIP : false;
          const demo = contractCase.program === "demo";
          const program = demo ? PROGRAMS[kind] : PROGRAMS[kind].replace("lightdemo", "key_probe");
          test(contractCase.name, { skip, timeout: 120000 }, () =>
            runCase(served.browser.browser, browserName, served.server.url + (demo ? "page/" : "probe/"), program, contractCase, served.frames));
        }
      });
    }
  });
}

module.exports = { contractTests };
