// The browser's idle pass rate against the native one, measured in one run, taking turns:
//   node pass_rate.js NATIVE_BENCH [ROUNDS] [SECONDS]
// NATIVE_BENCH is the desktop build's bench/pass_rate_bench, whose idle median is used.
"use strict";

const { execFileSync } = require("node:child_process");
const path = require("node:path");

const { buildDir, launchBrowser, startServer } = require("./browser.js");

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 === 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

async function browserRate(browser, url, seconds) {
  const page = await browser.newPage();
  await page.goto(`${url}?program=pass_rate`);
  await page.waitForFunction(() => window.lightdemoPage.presents > 10, { timeout: 30000 });
  const start = await page.evaluate(() => [Module._lightdemo_passes(), performance.now()]);
  await new Promise((done) => setTimeout(done, seconds * 1000));
  const end = await page.evaluate(() => [Module._lightdemo_passes(), performance.now()]);
  await page.close();
  return ((end[0] - start[0]) * 1000) / (end[1] - start[1]);
}

function nativeRate(bench, seconds) {
  const output = execFileSync(bench, ["--rounds", "1", "--seconds", String(seconds)], {
    cwd: path.dirname(path.dirname(bench)), env: { ...process.env, SDL_VIDEODRIVER: "dummy" }, encoding: "utf8" });
  const line = output.split("\n").find((text) => /^idle\s+\d/.test(text));
  if (!line) throw new Error(`no idle line in:\n${output}`);
  return Number(line.trim().split(/\s+/)[1]);
}

(async () => {
  const [bench, rounds = "3", seconds = "3"] = process.argv.slice(2);
  const server = await startServer(path.join(buildDir(), "page"));
  const chromium = await launchBrowser();
  const browser = [];
  const native = [];
  try {
    for (let round = 1; round <= Number(rounds); ++round) {
      native.push(nativeRate(bench, Number(seconds)));
      browser.push(await browserRate(chromium.browser, server.url, Number(seconds)));
      console.log(`round ${round}: native ${native.at(-1).toFixed(0)} passes/s, browser ${browser.at(-1).toFixed(0)} passes/s`);
    }
  } finally {
    await chromium.close();
    await server.stop();
  }
  console.log(`medians: native ${median(native).toFixed(0)}, browser ${median(browser).toFixed(0)} passes/s; ` +
              `browser ÷ native ${(median(browser) / median(native)).toFixed(2)} (target ≥ 0.25)`);
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
