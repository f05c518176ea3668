// Starts the page's server and a headless Chromium for the tests, and reads what the page shows.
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

// Debian's chromium unless CHROMIUM says otherwise.
function chromiumPath() {
  return process.env.CHROMIUM || "/usr/bin/chromium";
}

// The server on a free port of 127.0.0.1; resolves to { url, stop }.
function startServer(folder) {
  const server = spawn("python3", [path.join(SOURCE_DIR, "web", "serve.py"), folder], { stdio: ["ignore", "pipe", "inherit"] });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.once("exit", (code) => reject(new Error(`the server ended with code ${code} before it listened`)));
    readline.createInterface({ input: server.stdout }).once("line", (url) => {
      server.removeAllListeners("exit");
      resolve({
        url,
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

async function launchBrowser() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "lightdemo-chromium-"));
  const args = [
    "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`,
    "--window-size=900,760",
  ];
  // Chromium's sandbox refuses to start as root; ordinary users keep it.
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: chromiumPath(), headless: true, args, defaultViewport: { width: 900, height: 760 } });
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

module.exports = { SOURCE_DIR, buildDir, startServer, launchBrowser, readCanvas };
