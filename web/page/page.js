// The page side of the demo's window: the canvas, the keys, and the program's start and end.
// The program's window cycles take the keys gathered here and the lines it draws; this script,
// on the browser's main thread, paints those lines at the animation frames.
//
// A page that is cross-origin isolated may share memory between threads and runs the program's
// build with threads (the program and its window cycles on workers); any other page, as most
// static hosts serve it, runs the build without threads, where the program runs on this thread
// and lets the page run at each window cycle.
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
  program: null,  // the script of the program's build
  presents: 0,  // paints of the canvas that changed it
  exitCode: null,
  set(state, text) {
    this.state = state;
    document.body.dataset.state = state;
    document.getElementById("status").textContent = text;
  },
};
window.lightdemoPage = pageState;

// When the page last painted at an animation frame.
let lastPaintAt = 0;

// The build without threads calls this at each window cycle and resumes when it resolves: once
// the browser has run the tasks queued before (key events, timers), through a message, which
// unlike a timer is neither clamped nor slowed in a hidden tab. Firefox runs few animation frames
// while messages keep coming, so when a visible page's paint is more than a 60 Hz frame late the
// wait is for the next animation frame instead, though never longer than half a window cycle.
const letPageRun = (() => {
  const PAINT_LATE_MS = 17;
  const CYCLE_MS = 10;
  const channel = new MessageChannel();
  const waiting = [];
  channel.port1.onmessage = () => waiting.shift()();
  return () => new Promise((resume) => {
    if (!document.hidden && performance.now() - lastPaintAt > PAINT_LATE_MS) {
      let resumed = false;
      const once = () => {
        if (resumed) return;
        resumed = true;
        resume();
      };
      requestAnimationFrame(once);
      setTimeout(once, CYCLE_MS / 2);
      return;
    }
    waiting.push(resume);
    channel.port2.postMessage(null);
  });
})();

// The canvas's size on the page, in device pixels per canvas pixel: the largest whole number that
// the device pixel ratio holds, at least one, where the room allows; else as large as the room
// allows, a whole number from two up (each canvas pixel a square of device pixels), and between
// one and two as it comes, every canvas pixel still one device pixel or more, nearest-neighbour
// alike. Below one, where pixels must be dropped, the browser smooths instead, so that the
// overlay's one-pixel lines never vanish.
function canvasScale(canvas, ratio, roomWidth, roomHeight) {
  const fits = (scale) => (canvas.width * scale) / ratio <= roomWidth + 1e-6 && (canvas.height * scale) / ratio <= roomHeight + 1e-6;
  const whole = Math.max(1, Math.floor(ratio));
  if (fits(whole)) return whole;
  const largest = Math.min((roomWidth * ratio) / canvas.width, (roomHeight * ratio) / canvas.height);
  return largest >= 2 ? Math.floor(largest) : Math.max(largest, 1 / 64);
}

// Whether the on-screen keys show: where the main pointer is a finger (a phone, a tablet), unless
// the address says ?keys=off, and anywhere it says ?keys=on. A mouse or a touchpad comes with a
// keyboard, and a device with no pointer has nothing to press them with.
const keysAsked = new URLSearchParams(location.search).get("keys");
const touchPointer = window.matchMedia("(pointer: coarse)");
const keysShown = () => keysAsked === "on" || (keysAsked !== "off" && touchPointer.matches);

// Lays the page out for the window: the on-screen keys shown or not, below the canvas, or beside
// it where the window is wider than high and too short for both one above the other (a phone
// held sideways); then the canvas as large as the room allows, so that nothing scrolls sideways.
function fitCanvas(canvas) {
  const ratio = window.devicePixelRatio || 1;
  const body = document.body;
  const stage = document.getElementById("stage");
  const keys = document.getElementById("keys");
  const shown = keysShown();
  body.classList.toggle("keys-shown", shown);
  body.classList.remove("keys-beside");
  const switchLink = document.getElementById("keys-switch");
  switchLink.textContent = shown ? "Hide the on-screen keys" : "Show the on-screen keys";
  switchLink.href = shown ? "?keys=off" : "?keys=on";
  const gap = parseFloat(getComputedStyle(stage).columnGap) || 0;
  const margins = parseFloat(getComputedStyle(body).marginTop) + parseFloat(getComputedStyle(body).marginBottom);
  let scale = canvasScale(canvas, ratio, stage.clientWidth, Infinity);
  if (shown && window.innerWidth > window.innerHeight) {
    const below = (canvas.height * scale) / ratio + gap + keys.offsetHeight;
    if (below > window.innerHeight - margins) {
      body.classList.add("keys-beside");
      scale = canvasScale(canvas, ratio, stage.clientWidth - keys.offsetWidth - gap, window.innerHeight - margins);
    }
  }
  canvas.classList.toggle("smooth", scale < 1);
  canvas.style.width = `${(canvas.width * scale) / ratio}px`;
  canvas.style.height = `${(canvas.height * scale) / ratio}px`;
}

// The on-screen keys: each button holds its key (data-code, as KeyboardEvent.code names it; data-key
// the character it types, as KeyboardEvent.key names it) for as long as a finger, or the mouse's
// button, stays on it; a finger that slides onto another key holds that one instead, and several
// fingers hold several keys. They go down the same road as the keyboard's events, so a tap however
// short is one press, and a focus loss releases them too. `send(kind, usage, codePoint)` takes them.
function startOnScreenKeys(send) {
  const pad = document.getElementById("keys");
  const pointers = new Map();  // pointer id → the button it holds, or null between buttons
  const holders = new Map();  // button → how many pointers hold it
  const keyOf = (target) => (target instanceof Element ? target.closest("#keys button[data-code]") : null);
  const usageOf = (button) => KEY_USAGES[button.dataset.code] || 0;
  const hold = (button) => {
    const count = holders.get(button) || 0;
    holders.set(button, count + 1);
    if (count > 0) return;
    button.classList.add("held");
    send(0, usageOf(button), keyCodePoint(button.dataset.key || ""));
  };
  const letGo = (button) => {
    const count = holders.get(button) || 0;
    if (count === 0) return;
    if (count > 1) {
      holders.set(button, count - 1);
      return;
    }
    holders.delete(button);
    button.classList.remove("held");
    send(1, usageOf(button), 0);
  };
  const listeners = {
    pointerdown: (event) => {
      if (event.pointerType === "mouse" && event.button !== 0) return;
      const button = keyOf(event.target);
      if (!button || pointers.has(event.pointerId)) return;
      // No focus taken from the canvas, no mouse events made up after the touch, no selection.
      event.preventDefault();
      // A touch is captured by the button it began on; released, the finger can slide off it.
      if (button.hasPointerCapture(event.pointerId)) button.releasePointerCapture(event.pointerId);
      pointers.set(event.pointerId, button);
      hold(button);
    },
    pointerover: (event) => {
      if (!pointers.has(event.pointerId) || pointers.get(event.pointerId) !== null) return;
      const button = keyOf(event.target);
      if (!button) return;
      pointers.set(event.pointerId, button);
      hold(button);
    },
    pointerout: (event) => {
      const button = pointers.get(event.pointerId);
      if (!button || keyOf(event.relatedTarget) === button) return;
      pointers.set(event.pointerId, null);
      letGo(button);
    },
    // Assistive technology presses a button with a click of its own, without a pointer: a tap.
    click: (event) => {
      const button = keyOf(event.target);
      if (!button || event.detail !== 0) return;
      hold(button);
      letGo(button);
    },
    contextmenu: (event) => event.preventDefault(),
  };
  const lift = (event) => {
    if (!pointers.has(event.pointerId)) return;
    const button = pointers.get(event.pointerId);
    pointers.delete(event.pointerId);
    if (button) letGo(button);
  };
  Object.assign(listeners, { pointerup: lift, pointercancel: lift });
  for (const [name, listener] of Object.entries(listeners)) pad.addEventListener(name, listener);
  return {
    // The program has released every key: so do the buttons, until a finger comes down again.
    releaseAll() {
      for (const button of holders.keys()) button.classList.remove("held");
      holders.clear();
      pointers.clear();
    },
    stop() {
      this.releaseAll();
      for (const [name, listener] of Object.entries(listeners)) pad.removeEventListener(name, listener);
    },
  };
}

let ended = false;
let endWindow = () => {};

var Module = {
  thisProgram: "lightdemo",
  canvas: document.getElementById("screen"),
  print: (text) => console.log(text),
  printErr: (text) => console.error(text),
  onExit: (code) => {
    ended = true;
    endWindow();
    pageState.exitCode = code;
    pageState.set("ended", code === 0 ? "The demo has ended." : "The demo has ended with code " + code + ".");
  },
  onAbort: (what) => {
    ended = true;
    endWindow();
    pageState.set("failed", "The demo stopped: " + what);
  },
  lightdemoWindow: {
    letPageRun,
    paint() {},
    open(width, height, title) {
      const canvas = document.getElementById("screen");
      canvas.width = width;
      canvas.height = height;
      fitCanvas(canvas);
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
      const onScreenKeys = startOnScreenKeys((kind, usage, codePoint) => Module._lightdemo_window_key(kind, usage, codePoint, 0, 0));
      // A key released while the page has no focus, or is hidden, sends no event here: each of
      // these releases every key.
      const releaseAll = () => {
        Module._lightdemo_window_key(2, 0, 0, 0, 0);
        onScreenKeys.releaseAll();
      };
      const listeners = {
        keydown: (event) => send(0, event),
        keyup: (event) => send(1, event),
        blur: releaseAll,
        focus: releaseAll,
      };
      const onVisibility = () => releaseAll();
      for (const [name, listener] of Object.entries(listeners)) window.addEventListener(name, listener);
      document.addEventListener("visibilitychange", onVisibility);
      endWindow = () => {
        for (const [name, listener] of Object.entries(listeners)) window.removeEventListener(name, listener);
        document.removeEventListener("visibilitychange", onVisibility);
        onScreenKeys.stop();
        this.paint = () => {};
      };

      // Copies the changed lines out while the frame is held, and puts them on the canvas after.
      this.paint = () => {
        const runs = Module._lightdemo_window_paint_begin();
        const spans = [];
        try {
          const bounds = Module._lightdemo_window_paint_runs() >> 2;
          const pixels = Module._lightdemo_window_pixels();
          for (let r = 0; r < runs; ++r) {
            const first = Module.HEAP32[bounds + 2 * r];
            const end = Module.HEAP32[bounds + 2 * r + 1];
            frame.data.set(Module.HEAPU8.subarray(pixels + first * width * 4, pixels + end * width * 4), first * width * 4);
            spans.push([first, end]);
          }
        } finally {
          Module._lightdemo_window_paint_end();
        }
        for (const [first, end] of spans) context.putImageData(frame, 0, 0, 0, first, width, end - first);
        if (spans.length > 0) pageState.presents += 1;
      };
      const paintAtFrames = () => {
        if (ended) return;
        lastPaintAt = performance.now();
        this.paint();
        requestAnimationFrame(paintAtFrames);
      };
      requestAnimationFrame(paintAtFrames);
      canvas.focus();
      pageState.set("running", "The demo is running.");
    },
  },
};

// The program the page names, in the build that this page can run, where it can run at all:
// never a page that says nothing.
{
  const threads = self.crossOriginIsolated === true && typeof SharedArrayBuffer === "function";
  pageState.program = document.body.dataset.program + (threads ? "" : "-threadless") + ".js";
  const canvas = document.getElementById("screen");
  fitCanvas(canvas);
  window.addEventListener("resize", () => fitCanvas(canvas));
  touchPointer.addEventListener("change", () => fitCanvas(canvas));
  if (location.protocol === "file:") {
    // The browser will not fetch the program's files from the disk for a page opened there.
    pageState.set("unserved", "This page must be served over http: the browser will not load the demo from a file. " +
                  "In the unzipped folder run python3 -m http.server and open http://localhost:8000/ instead.");
  } else if (typeof WebAssembly !== "object" || typeof WebAssembly.instantiate !== "function") {
    pageState.set("unsupported", "This browser cannot run the demo: it has no WebAssembly.");
  } else {
    const script = document.createElement("script");
    script.src = pageState.program;
    script.onerror = () => pageState.set("failed", `The demo's program (${pageState.program}) could not be loaded from the server.`);
    document.body.appendChild(script);
  }
}
