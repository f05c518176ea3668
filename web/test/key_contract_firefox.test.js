// The key contract on the page in Firefox (key_contract_run.js).
"use strict";

require("./key_contract_run.js").contractTests("firefox");
