// Starts the page's servers and the headless browsers for the tests, and reads what the page shows.
"use strict";

const { spawn } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const readline = require("node:readline");
const puppeteer = require("puppeteer-core");

const SOURCE_DIR = path.resolve(__dirname, "..", "..");

// The served folder of the web build: LIGHTDEMO_WEB_BUILD, or build/web of the source tree.
function buildDir() {
  return process.env.LIGHTDEMO_WEB_BUILD || path.join(SOURCE_DIR, "build", "web");
}

// The browsers the page is tested in: Debian's chromium and firefox-esr unless CHROMIUM or
// FIREFOX names another.
const BROWSERS = ["chromium", "firefox"];

// The servers: web/serve.py, which makes the page cross-origin isolated (the build with
// threads), and Python's plain static server, as most hosts serve a page (the build without).
const SERVERS = ["isolating", "plain"];

// A server of `folder` on a free port of 127.0.0.1; resolves to { url, stop }.
function startServer(folder, kind = "isolating") {
  const command = kind === "plain"
    ? ["-u", "-m", "http.server", "--bind", "127.0.0.1", "--directory", folder, "0"]
    : [path.join(SOURCE_DIR, "web", "serve.py"), folder];
  const server = spawn("python3", command, { stdio: ["ignore", "pipe", "ignore"] });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.once("exit", (code) => reject(new Error(`the ${kind} server ended with code ${code} before it listened`)));
    readline.createInterface({ input: server.stdout }).once("line", (line) => {
      server.removeAllListeners("exit");
      // serve.py prints its address; http.server "Serving HTTP on 127.0.0.1 port N (...)".
      const port = /port (\d+)/.exec(line)?.[1] ?? /:(\d+)\//.exec(line)?.[1];
      if (!port) return reject(new Error(`no port in the ${kind} server's line: ${line}`));
      resolve({
        url: `http://127.0.0.1:${port}/`,
        stop: () =>
          new Promise((done) => {
            if (server.exitCode !== null) return done();
            server.once("exit", () => done());
            server.kill();
          }),
      });
    });
  });
}

const VIEWPORT = { width: 900, height: 760 };

// A headless `name` (one of BROWSERS) with a profile of its own; resolves to { browser, close }.
async function launchBrowser(name = "chromium") {
  if (name === "firefox") {
    // Puppeteer drives Firefox through WebDriver BiDi, in a fresh profile that it removes.
    const browser = await puppeteer.launch({
      browser: "firefox", executablePath: process.env.FIREFOX || "/usr/bin/firefox-esr", headless: true,
      defaultViewport: VIEWPORT,
    });
    return { browser, close: () => browser.close() };
  }
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "lightdemo-chromium-"));
  const args = [
    "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`,
    `--window-size=${VIEWPORT.width},${VIEWPORT.height}`,
  ];
  // Chromium's sandbox refuses to start as root; ordinary users keep it.
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || "/usr/bin/chromium", headless: true, args, defaultViewport: VIEWPORT });
  return {
    browser,
    close: async () => {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// The canvas's pixels as 0xRRGGBB numbers, with the count of frames the page had presented
// when it read them.
async function readCanvas(page) {
  const { presents, data } = await page.evaluate(() => {
    const canvas = document.getElementById("screen");
    const bytes = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return { presents: window.lightdemoPage.presents, data: btoa(text) };
  });
  const bytes = Buffer.from(data, "base64");
  const pixels = new Uint32Array(bytes.length / 4);
  for (let i = 0; i < pixels.length; ++i) pixels[i] = (bytes[4 * i] << 16) | (bytes[4 * i + 1] << 8) | bytes[4 * i + 2];
  return { presents, pixels };
}

module.exports = { SOURCE_DIR, BROWSERS, SERVERS, VIEWPORT, buildDir, startServer, launchBrowser, readCanvas };
