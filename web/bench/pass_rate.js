// Each browser's idle pass rate against the native one, for the build with threads (the page
// served cross-origin isolated) and the one without (a plain static server), measured in one
// run, taking turns:
//   node web/bench/pass_rate.js NATIVE_BENCH [ROUNDS] [SECONDS]
// NATIVE_BENCH is the desktop build's bench/pass_rate_bench. The web build draws at once, so the
// targets are read against the native idle pass drawing at once; the native idle pass, whose
// drawing is recorded and run in bands on several threads, is given beside it.
"use strict";

const { execFileSync } = require("node:child_process");
const path = require("node:path");
const { setTimeout: sleep } = require("node:timers/promises");

const { BROWSERS, buildDir, launchBrowser, startServer } = require("../test/browser.js");

// The lowest ratio to native that each build is to reach.
const TARGETS = { isolating: { build: "with threads", target: 0.25 }, plain: { build: "without threads", target: 0.2 } };

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 === 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// Passes per second of wall time, counted by the page's program in its after-unlock hook.
async function browserRate(browser, url, seconds) {
  const page = await browser.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.lightdemoPage.presents > 10, { timeout: 30000 });
  const count = () => page.evaluate(() => [Module._lightdemo_passes(), performance.now()]);
  const start = await count();
  await sleep(seconds * 1000);
  const end = await count();
  await page.keyboard.down("Escape");
  await page.waitForFunction(() => window.lightdemoPage.state !== "running", { timeout: 30000 });
  await page.close();
  return ((end[0] - start[0]) * 1000) / (end[1] - start[1]);
}

// The native bench's modes that are read, by the name its summary gives each.
const NATIVE_MODES = { native: "idle", "native drawing at once": "idle, drawing at once" };

// The median passes per second of each of NATIVE_MODES in one run of the native bench.
function nativeRates(bench, seconds) {
  const output = execFileSync(bench, ["--rounds", "1", "--seconds", String(seconds)], {
    cwd: path.dirname(path.dirname(bench)), env: { ...process.env, SDL_VIDEODRIVER: "dummy" }, encoding: "utf8" });
  const rates = {};
  for (const [key, mode] of Object.entries(NATIVE_MODES)) {
    const line = output.split("\n").find((text) => text.startsWith(mode) && /^\s+\d/.test(text.slice(mode.length)));
    if (!line) throw new Error(`no line for ${mode} in:\n${output}`);
    rates[key] = Number(line.slice(mode.length).trim().split(/\s+/)[0]);
  }
  return rates;
}

(async () => {
  const [given, rounds = "3", seconds = "3"] = process.argv.slice(2);
  if (!given) throw new Error("usage: node pass_rate.js NATIVE_BENCH [ROUNDS] [SECONDS]");
  const bench = path.resolve(given);
  const folder = path.join(buildDir(), "bench", "page");
  const servers = {};
  const browsers = {};
  const rates = {};
  try {
    for (const kind of Object.keys(TARGETS)) servers[kind] = await startServer(folder, kind);
    for (const name of BROWSERS) browsers[name] = await launchBrowser(name);
    for (let round = 1; round <= Number(rounds); ++round) {
      const line = [];
      for (const [key, rate] of Object.entries(nativeRates(bench, Number(seconds)))) {
        (rates[key] ??= []).push(rate);
        line.push(`${key} ${rate.toFixed(0)}`);
      }
      for (const name of BROWSERS) {
        for (const kind of Object.keys(TARGETS)) {
          const key = `${name} ${TARGETS[kind].build}`;
          (rates[key] ??= []).push(await browserRate(browsers[name].browser, servers[kind].url, Number(seconds)));
          line.push(`${key} ${rates[key].at(-1).toFixed(0)}`);
        }
      }
      console.log(`round ${round}: ${line.join(", ")} passes/s`);
    }
  } finally {
    for (const browser of Object.values(browsers)) await browser.close();
    for (const server of Object.values(servers)) await server.stop();
  }
  const native = median(rates.native);
  const atOnce = median(rates["native drawing at once"]);
  console.log(`native medians: ${native.toFixed(0)} passes/s, drawing at once ${atOnce.toFixed(0)} passes/s`);
  for (const name of BROWSERS) {
    for (const { build, target } of Object.values(TARGETS)) {
      const rate = median(rates[`${name} ${build}`]);
      const ratio = rate / atOnce;
      console.log(`${name} ${build}: median ${rate.toFixed(0)} passes/s, ÷ native drawing at once ${ratio.toFixed(2)} ` +
                  `(target ≥ ${target}: ${ratio >= target ? "met" : "not met"}), ÷ native ${(rate / native).toFixed(2)}`);
    }
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
