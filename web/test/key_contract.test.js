// The key contract's reader: the table as it is, and what it says of text it must refuse.
"use strict";

const assert = require("node:assert/strict");
const { test } = require("node:test");

const { KEYS, parseContract, readContract } = require("./key_contract.js");

test("the table's cases each name a program and steps of keys the page knows", () => {
  const cases = readContract();
  assert.ok(cases.length >= 9, `${cases.length} cases`);
  for (const contractCase of cases) {
    assert.match(contractCase.program, /^(demo|probe)$/, contractCase.name);
    assert.ok(contractCase.steps.length > 0, contractCase.name);
  }
  const steps = cases.flatMap((contractCase) => contractCase.steps);
  for (const step of steps.filter((each) => ["down", "up", "tap"].includes(each.name))) assert.ok(step.words[0] in KEYS, step.words[0]);
});

// Each text with what the reader must say of it, the line named.
const REFUSED = [
  ["tap Return\n", /:1: "tap" before the first case/],
  ["case A\ntap Return\n", /:2: case "A" says no program/],
  ["case A\nprogram demo\ntap Return\nprogram demo\n", /:4: program must be the case's first line/],
  ["case A\nprogram game\n", /:2: program "game" is neither demo nor probe/],
  ["case A\nprogram demo\ntap F13\n", /:3: "F13" is not a key the table knows/],
  ["case A\nprogram demo\npress Return\n", /:3: "press" is not a step/],
  ["case A\nprogram demo\nshows purple home\n", /:3: "shows purple home" is neither/],
  ["case A\nprogram demo\nshows red\n", /:3: "shows red" is neither/],
  ["case A\nprogram demo\nends zero\n", /:3: exit code "zero" is not a number/],
  ["case A\nprogram probe\nheld 300 yes\n", /:3: "300" is not a PC code/],
  ["case A\nprogram probe\nheld 30 maybe\n", /:3: "maybe" is neither yes nor no/],
  ["case A\nprogram probe\ntyped 6\n", /:3: "6" is not the hex of whole bytes/],
  ["case A\nprogram demo\ntyped 61\n", /:3: "typed" asks the probe, and the case runs the demo/],
  ["case A\nprogram demo\nwaiting now\n", /:3: "waiting" takes 0 word/],
  ["case A\nprogram demo\ncase B\nprogram demo\ntap a\n", /:3: case "A" has no steps/],
  ["case A\nprogram demo\ntap a\ncase A\n", /:4: a second case named "A"/],
  ["case A\nprogram demo\n", /:1: case "A" has no steps/],
  ["# only a comment\n", /no cases/],
];

test("the reader refuses what the format does not allow, naming the line", () => {
  for (const [text, reason] of REFUSED) assert.throws(() => parseContract(text, "contract"), reason, JSON.stringify(text));
});
