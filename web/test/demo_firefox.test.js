// The page in Firefox (demo_run.js).
"use strict";

require("./demo_run.js").demoTests("firefox");
