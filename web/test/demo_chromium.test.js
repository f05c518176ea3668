// The page in Chromium (demo_run.js).
"use strict";

require("./demo_run.js").demoTests("chromium");
