// Each browser's idle pass rate against the native one, for the build with threads (the page
// served cross-origin isolated) and the one without (a plain static server), measured in one
// run, taking turns:
//   node web/bench/pass_rate.js NATIVE_BENCH [ROUNDS] [SECONDS]
// NATIVE_BENCH is the desktop build's bench/pass_rate_bench. The build with threads is read
// against the native idle pass as it draws, recorded and run in bands over the band threads, as
// that build draws too. The build without threads, which draws on the page's one thread, is read
// against the native idle pass on one core (the native bench confined to one, by taskset, to the
// first core this process may use); the native idle pass drawing at once is given beside both,
// and for the build without threads also the native one on one core blending with SSE2, whose
// 128-bit vectors are as wide as the page's.
"use strict";

const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
const { setTimeout: sleep } = require("node:timers/promises");

const { BROWSERS, buildDir, launchBrowser, startServer } = require("../test/browser.js");

// The lowest ratio to native that each build is to reach.
const TARGETS = {
  isolating: { build: "with threads", against: "native", target: 0.25 },
  plain: { build: "without threads", against: "native on one core", target: 0.5 },
};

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

const SSE2 = " on one core blending with sse2";

// The native bench's modes that are read, by the name its summary gives each.
const NATIVE_MODES = { native: "idle", "native drawing at once": "idle, drawing at once" };

// The first core this process may run on.
function firstCore() {
  const allowed = /^Cpus_allowed_list:\s*(\d+)/m.exec(fs.readFileSync("/proc/self/status", "utf8"));
  return allowed ? allowed[1] : "0";
}

// The median passes per second of each of NATIVE_MODES in one run of the native bench, its
// names followed by `suffix`; on core `core` alone when given, with the bench's `extra` options.
function nativeRates(bench, seconds, core, suffix = "", extra = []) {
  const options = ["--rounds", "1", "--seconds", String(seconds), ...extra];
  const [program, args] = core === undefined ? [bench, options] : ["taskset", ["-c", core, bench, ...options]];
  const output = execFileSync(program, args, {
    cwd: path.dirname(path.dirname(bench)), env: { ...process.env, SDL_VIDEODRIVER: "dummy" }, encoding: "utf8" });
  const rates = {};
  for (const [name, mode] of Object.entries(NATIVE_MODES)) {
    const key = name + suffix;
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
  const core = firstCore();
  const folder = path.join(buildDir(), "bench", "page");
  const servers = {};
  const browsers = {};
  const rates = {};
  try {
    for (const kind of Object.keys(TARGETS)) servers[kind] = await startServer(folder, kind);
    for (const name of BROWSERS) browsers[name] = await launchBrowser(name);
    for (let round = 1; round <= Number(rounds); ++round) {
      const line = [];
      const native = {
        ...nativeRates(bench, Number(seconds)),
        ...nativeRates(bench, Number(seconds), core, " on one core"),
        ...nativeRates(bench, Number(seconds), core, SSE2, ["--blend-kernel", "sse2"]),
      };
      for (const [key, rate] of Object.entries(native)) {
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
  const medians = Object.fromEntries(Object.entries(rates).map(([key, values]) => [key, median(values)]));
  console.log(`native medians: ${Object.keys(medians).filter((key) => key.startsWith("native"))
    .map((key) => `${key} ${medians[key].toFixed(0)}`).join(", ")} passes/s (one core: core ${core})`);
  for (const name of BROWSERS) {
    for (const { build, against, target } of Object.values(TARGETS)) {
      const rate = medians[`${name} ${build}`];
      const ratio = rate / medians[against];
      const atOnce = medians[against.replace("native", "native drawing at once")];
      console.log(`${name} ${build}: median ${rate.toFixed(0)} passes/s, ÷ ${against} ${ratio.toFixed(2)} ` +
                  `(target ≥ ${target}: ${ratio >= target ? "met" : "not met"}), ÷ ${against.replace("native", "native drawing at once")} ` +
                  `${(rate / atOnce).toFixed(2)}`);
    }
    const plain = medians[`${name} ${TARGETS.plain.build}`];
    console.log(`${name} ${TARGETS.plain.build}: ÷ native${SSE2} ${(plain / medians[`native${SSE2}`]).toFixed(2)} ` +
                `(the page's vector width on the desktop)`);
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
