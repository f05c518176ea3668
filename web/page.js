// The page side of the demo's window: the canvas, the keys, and the program's start and end.
// The program runs on a worker thread; this script runs on the browser's main thread and serves
// the screen at every animation frame through the cycle the program's module exports.
"use strict";

// KeyboardEvent.code names and the USB HID keyboard usage ids they stand for, for the keys
// that have a PC set-1 code.
const KEY_USAGES = (() => {
  const usages = {};
  for (let i = 0; i < 26; ++i) usages["Key" + String.fromCharCode(65 + i)] = 4 + i;
  for (let i = 1; i <= 9; ++i) usages["Digit" + i] = 29 + i;
  usages.Digit0 = 39;
  for (let i = 1; i <= 12; ++i) usages["F" + i] = 57 + i;
  for (let i = 1; i <= 9; ++i) usages["Numpad" + i] = 88 + i;
  Object.assign(usages, {
    Enter: 40, Escape: 41, Backspace: 42, Tab: 43, Space: 44, Minus: 45, Equal: 46,
    BracketLeft: 47, BracketRight: 48, Backslash: 49, Semicolon: 51, Quote: 52,
    Backquote: 53, Comma: 54, Period: 55, Slash: 56, CapsLock: 57, PrintScreen: 70,
    ScrollLock: 71, Insert: 73, Home: 74, PageUp: 75, Delete: 76, End: 77, PageDown: 78,
    ArrowRight: 79, ArrowLeft: 80, ArrowDown: 81, ArrowUp: 82, NumLock: 83,
    NumpadDivide: 84, NumpadMultiply: 85, NumpadSubtract: 86, NumpadAdd: 87,
    NumpadEnter: 88, Numpad0: 98, NumpadDecimal: 99, IntlBackslash: 100, ContextMenu: 101,
    IntlRo: 135, KanaMode: 136, IntlYen: 137, Convert: 138, NonConvert: 139,
    ControlLeft: 224, ShiftLeft: 225, AltLeft: 226, MetaLeft: 227, ControlRight: 228,
    ShiftRight: 229, AltRight: 230, MetaRight: 231,
  });
  return usages;
})();

// The character a key names (0 for none): one code point, or the control character of Enter,
// Tab, Backspace and Escape.
function keyCodePoint(key) {
  const named = { Enter: 13, Tab: 9, Backspace: 8, Escape: 27 };
  if (key in named) return named[key];
  const points = Array.from(key);
  return points.length === 1 ? points[0].codePointAt(0) : 0;
}

function keyModifiers(event) {
  return (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) | (event.metaKey ? 8 : 0);
}

// What the page shows of the program's life, for a person and for the tests.
const pageState = {
  state: "loading",
  presents: 0,  // frames painted on the canvas
  cycles: 0,  // turns at the screen lock: key events applied, marked lines taken
  keysWaiting: 0,  // typed keys the program has not read, at the last cycle
  keysHeld: 0,  // keys held at the last cycle
  exitCode: null,
  set(state, text) {
    this.state = state;
    document.body.dataset.state = state;
    document.getElementById("status").textContent = text;
  },
};
window.lightdemoPage = pageState;

var Module = {
  thisProgram: "lightdemo",
  canvas: document.getElementById("screen"),
  print: (text) => console.log(text),
  printErr: (text) => console.error(text),
  onExit: (code) => {
    pageState.exitCode = code;
    pageState.set("ended", code === 0 ? "The demo has ended." : "The demo has ended with code " + code + ".");
  },
  onAbort: (what) => {
    pageState.set("failed", "The demo stopped: " + what);
  },
  lightdemoWindow: {
    open(width, height, title) {
      const canvas = document.getElementById("screen");
      canvas.width = width;
      canvas.height = height;
      document.title = title;
      const context = canvas.getContext("2d", { alpha: false });
      const frame = context.createImageData(width, height);
      const send = (kind, event) => {
        const usage = KEY_USAGES[event.code] || 0;
        Module._lightdemo_window_key(kind, usage, kind === 0 ? keyCodePoint(event.key) : 0,
                                     keyModifiers(event), event.repeat ? 1 : 0);
        // Browser shortcuts stay the browser's; every other key is the demo's alone.
        if (usage !== 0 && !event.ctrlKey && !event.metaKey && !/^F(5|11|12)$/.test(event.code)) {
          event.preventDefault();
        }
      };
      const onDown = (event) => send(0, event);
      const onUp = (event) => send(1, event);
      const onFocus = () => Module._lightdemo_window_key(2, 0, 0, 0, 0);
      window.addEventListener("keydown", onDown);
      window.addEventListener("keyup", onUp);
      window.addEventListener("blur", onFocus);
      window.addEventListener("focus", onFocus);
      canvas.focus();
      pageState.set("running", "The demo is running.");

      const serve = () => {
        const runs = Module._lightdemo_window_cycle();
        if (runs === -2) {
          requestAnimationFrame(serve);
          return;
        }
        if (runs < 0) {
          window.removeEventListener("keydown", onDown);
          window.removeEventListener("keyup", onUp);
          window.removeEventListener("blur", onFocus);
          window.removeEventListener("focus", onFocus);
          return;
        }
        if (runs > 0) {
          const bounds = Module._lightdemo_window_runs() >> 2;
          const pixels = Module._lightdemo_window_pixels();
          for (let r = 0; r < runs; ++r) {
            const first = Module.HEAP32[bounds + 2 * r];
            const end = Module.HEAP32[bounds + 2 * r + 1];
            const start = first * width * 4;
            const stop = end * width * 4;
            frame.data.set(Module.HEAPU8.subarray(pixels + start, pixels + stop), start);
            context.putImageData(frame, 0, 0, 0, first, width, end - first);
          }
          pageState.presents += 1;
        }
        pageState.keysWaiting = Module._lightdemo_window_keys_waiting();
        pageState.keysHeld = Module._lightdemo_window_keys_held();
        pageState.cycles += 1;
        requestAnimationFrame(serve);
      };
      requestAnimationFrame(serve);
    },
  },
};

// The program: the demo, or with ?program=pass_rate the demo counting its passes.
{
  const script = document.createElement("script");
  script.src = new URLSearchParams(location.search).get("program") === "pass_rate" ? "pass_rate.js" : "lightdemo.js";
  document.body.appendChild(script);
}
