// Reads the keyboard's contract (tests/key_contract.txt, whose header gives the format) into
// cases of steps, and says what the page's keyboard gives for each X key name the table uses.
"use strict";

const fs = require("node:fs");
const path = require("node:path");

const CONTRACT_FILE = path.resolve(__dirname, "..", "..", "tests", "key_contract.txt");

// The light's colours by name, as the table names them.
const COLOUR_NAMES = {
  blue: 0x0000ff, green: 0x00ff00, red: 0xff0000, cyan: 0x00ffff,
  magenta: 0xff00ff, yellow: 0xffff00, white: 0xffffff, black: 0x000000,
};

// For each X key name of the table: the PC code the program sees, the KeyboardEvent.code and
// .key the browser must give, and the key that puppeteer presses for it in Chromium (its US
// layout) and in Firefox (a WebDriver key value). WebDriver's Enter (puppeteer's "Enter") is the
// keypad's, the main one is its Return, \uE006; keypad 7 with Num Lock off is Home on the keypad,
// \uE057, where puppeteer's "Numpad7" is the digit. WebDriver keeps a keyboard's held keys by
// key value, and both Homes are "Home": the keypad's is pressed on a keyboard of its own
// (firefoxKeyboard), so that its release still comes after the grey one's.
const KEYS = {
  Return: { pc: 28, code: "Enter", key: "Enter", chromium: "Enter", firefox: "\uE006" },
  space: { pc: 57, code: "Space", key: " ", chromium: " ", firefox: " " },
  Right: { pc: 77, code: "ArrowRight", key: "ArrowRight", chromium: "ArrowRight", firefox: "ArrowRight" },
  Prior: { pc: 73, code: "PageUp", key: "PageUp", chromium: "PageUp", firefox: "PageUp" },
  Home: { pc: 71, code: "Home", key: "Home", chromium: "Home", firefox: "Home" },
  KP_Home: { pc: 71, code: "Numpad7", key: "Home", chromium: "Numpad7", firefox: "\uE057", firefoxKeyboard: "keypad" },
  Escape: { pc: 1, code: "Escape", key: "Escape", chromium: "Escape", firefox: "Escape" },
};
for (const letter of "abcdefghijklmnopqrstuvwxyz") {
  const pc = [30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44][letter.charCodeAt(0) - 97];
  KEYS[letter] = { pc, code: `Key${letter.toUpperCase()}`, key: letter, chromium: letter, firefox: letter };
}

// Each step's check of the words after its name: throws the reason they are wrong.
function keyName(word) {
  if (!(word in KEYS)) throw new Error(`"${word}" is not a key the table knows`);
}
function wordCount(name, words, count) {
  if (words.length !== count) throw new Error(`"${name}" takes ${count} word(s), not ${words.length}`);
}
const STEPS = {
  down: (words) => { wordCount("down", words, 1); keyName(words[0]); },
  up: (words) => { wordCount("up", words, 1); keyName(words[0]); },
  tap: (words) => { wordCount("tap", words, 1); keyName(words[0]); },
  type: (words) => { wordCount("type", words, 1); for (const letter of words[0]) keyName(letter); },
  waiting: (words) => wordCount("waiting", words, 0),
  away: (words) => wordCount("away", words, 0),
  back: (words) => wordCount("back", words, 0),
  close: (words) => wordCount("close", words, 0),
  shows: (words) => {
    const shown = words.join(" ");
    if (shown !== "away" && !(words.length === 2 && words[0] in COLOUR_NAMES && words[1] === "home")) {
      throw new Error(`"shows ${shown}" is neither "shows away" nor "shows COLOUR home" with a colour of the light`);
    }
  },
  ends: (words) => {
    wordCount("ends", words, 1);
    if (!/^\d{1,3}$/.test(words[0])) throw new Error(`exit code "${words[0]}" is not a number`);
  },
  held: (words) => {
    wordCount("held", words, 2);
    if (!/^\d{1,3}$/.test(words[0]) || Number(words[0]) > 127) throw new Error(`"${words[0]}" is not a PC code`);
    if (words[1] !== "yes" && words[1] !== "no") throw new Error(`"${words[1]}" is neither yes nor no`);
  },
  typed: (words) => {
    if (words.length === 0) throw new Error("typed names no key");
    for (const word of words) if (!/^([0-9a-f]{2})+$/.test(word)) throw new Error(`"${word}" is not the hex of whole bytes`);
  },
};

// The cases of the contract's text: [{ name, program, steps: [{ name, words, line }] }], in the
// file's order. Throws, naming the line, at anything the format does not allow.
function parseContract(text, file = CONTRACT_FILE) {
  const cases = [];
  const lines = text.split("\n");
  lines.forEach((raw, index) => {
    const line = index + 1;
    const content = raw.replace(/\s+$/, "");
    if (content === "" || content.startsWith("#")) return;
    const fail = (reason) => { throw new Error(`${file}:${line}: ${reason}`); };
    const [name, ...words] = content.trim().split(/\s+/);
    const current = cases[cases.length - 1];
    if (name === "case") {
      if (words.length === 0) fail("a case without a name");
      const caseName = content.trim().slice("case".length).trim();
      if (cases.some((other) => other.name === caseName)) fail(`a second case named "${caseName}"`);
      if (current && current.steps.length === 0) fail(`case "${current.name}" has no steps`);
      cases.push({ name: caseName, line, program: null, steps: [] });
      return;
    }
    if (!current) fail(`"${name}" before the first case`);
    if (name === "program") {
      if (current.program !== null || current.steps.length > 0) fail("program must be the case's first line after its name, once");
      if (words.length !== 1 || (words[0] !== "demo" && words[0] !== "probe")) fail(`program "${words.join(" ")}" is neither demo nor probe`);
      current.program = words[0];
      return;
    }
    if (current.program === null) fail(`case "${current.name}" says no program before its steps`);
    if (!(name in STEPS)) fail(`"${name}" is not a step`);
    try {
      STEPS[name](words);
    } catch (error) {
      fail(error.message);
    }
    if ((name === "held" || name === "typed") && current.program !== "probe") fail(`"${name}" asks the probe, and the case runs the ${current.program}`);
    current.steps.push({ name, words, line });
  });
  const last = cases[cases.length - 1];
  if (last && last.steps.length === 0) throw new Error(`${file}:${last.line}: case "${last.name}" has no steps`);
  if (cases.length === 0) throw new Error(`${file}: no cases`);
  return cases;
}

function readContract(file = CONTRACT_FILE) {
  return parseContract(fs.readFileSync(file, "utf8"), file);
}

module.exports = { CONTRACT_FILE, COLOUR_NAMES, KEYS, parseContract, readContract };
