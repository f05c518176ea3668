// The key contract on the page in Chromium (key_contract_run.js).
"use strict";

require("./key_contract_run.js").contractTests("chromium");
