// The page's test build (its programs linked with the platform's test build): what the tests ask
// of the program from the browser's main thread, on the page's window.lightdemoPage. The
// program's workers load this too, and have no page.
if (typeof window !== "undefined" && window.lightdemoPage) {
  // The held keys (PC codes) and the typed keys waiting, as the next window cycle sees them,
  // once it has applied every key event the page took in before the call.
  window.lightdemoPage.keyCounts = async function keyCounts() {
    const asked = Module._lightdemo_window_ask_key_counts() >>> 0;
    while ((Module._lightdemo_window_key_counts_answered() >>> 0) < asked) {
      if (this.state !== "running") throw new Error(`the demo is ${this.state}`);
      await new Promise((resume) => setTimeout(resume, 2));
    }
    return { held: Module._lightdemo_window_keys_held(), waiting: Module._lightdemo_window_keys_waiting() };
  };
}
