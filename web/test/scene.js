// The frame the demo should show below its overlay, computed here from the picture file with a
// BMP reader and a blend of this test's own, not with the program's code.
"use strict";

const fs = require("node:fs");

const WIDTH = 800;
const HEIGHT = 600;
const LIGHT_SIDE = 1024;

// An uncompressed 24- or 32-bit BMP as 0xRRGGBB numbers, top row first.
function readBmp(file) {
  const bytes = fs.readFileSync(file);
  if (bytes.toString("latin1", 0, 2) !== "BM") throw new Error(`${file} is not a BMP file`);
  const dataOffset = bytes.readUInt32LE(10);
  const width = bytes.readInt32LE(18);
  const rawHeight = bytes.readInt32LE(22);
  const bits = bytes.readUInt16LE(28);
  const compression = bytes.readUInt32LE(30);
  if ((bits !== 24 && bits !== 32) || (compression !== 0 && compression !== 3)) {
    throw new Error(`${file}: ${bits}-bit pictures with compression ${compression} are not read here`);
  }
  const height = Math.abs(rawHeight);
  const rowBytes = Math.ceil((width * bits) / 32) * 4;
  const pixels = new Uint32Array(width * height);
  for (let row = 0; row < height; ++row) {
    const stored = rawHeight > 0 ? height - 1 - row : row;
    let at = dataOffset + stored * rowBytes;
    for (let column = 0; column < width; ++column, at += bits / 8) {
      pixels[row * width + column] = (bytes[at + 2] << 16) | (bytes[at + 1] << 8) | bytes[at];
    }
  }
  return { width, height, pixels };
}

// The nearest integer, an exact half going to the even neighbour.
function nearestEven(value) {
  const floor = Math.floor(value);
  const fraction = value - floor;
  if (fraction > 0.5) return floor + 1;
  if (fraction < 0.5) return floor;
  return floor % 2 === 0 ? floor : floor + 1;
}

// A light's alpha at squared distance s from its centre. Doubles give the demo's result for the
// falloffs used here: with falloff 1.0, √s is never a half-integer, and an integer s lies at
// least ¼ from (k + ½)², so √s stays about 1 / (8√s) from every half, far beyond a double's
// error; with falloff 0.5, √s × 0.5 is a half exactly when s is an odd square, where the
// double square root is exact and the tie goes to the even neighbour here too.
function lightAlpha(intensity, falloff, s) {
  const distance = nearestEven(Math.sqrt(s) * falloff);
  if (distance > intensity) return 0;
  return Math.min(intensity - distance, 255);
}

// d + ⌊(s − d) × a / 256⌋ for each of red, green and blue.
function blend(destination, colour, alpha) {
  let result = 0;
  for (const shift of [16, 8, 0]) {
    const d = (destination >> shift) & 255;
    const s = (colour >> shift) & 255;
    result |= (d + Math.floor(((s - d) * alpha) / 256)) << shift;
  }
  return result;
}

// The frame for the user light's settings: the background, the white light (intensity 255,
// falloff 0.5 at (0, 0)), then the user light, both 1024 × 1024 pictures centred at +512.
function expectedFrame(background, user) {
  const frame = Uint32Array.from(background.pixels);
  const lights = [{ colour: 0xffffff, intensity: 255, falloff: 0.5, on: true, x: 0, y: 0 }, user];
  for (const light of lights) {
    if (!light.on) continue;
    const alphaOf = new Map();
    for (let row = Math.max(0, light.y); row < Math.min(HEIGHT, light.y + LIGHT_SIDE); ++row) {
      const dy = row - light.y - LIGHT_SIDE / 2;
      for (let column = Math.max(0, light.x); column < Math.min(WIDTH, light.x + LIGHT_SIDE); ++column) {
        const dx = column - light.x - LIGHT_SIDE / 2;
        const s = dx * dx + dy * dy;
        let alpha = alphaOf.get(s);
        if (alpha === undefined) {
          alpha = lightAlpha(light.intensity, light.falloff, s);
          alphaOf.set(s, alpha);
        }
        const at = row * WIDTH + column;
        frame[at] = blend(frame[at], light.colour, alpha);
      }
    }
  }
  return frame;
}

module.exports = { WIDTH, HEIGHT, readBmp, expectedFrame, nearestEven, lightAlpha, blend };
