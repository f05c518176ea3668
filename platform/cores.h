#pragma once
// The processor cores the program may use, as its system tells: each window side's folder
// answers for its system. Internal to the platform layer.

// How many cores the process may run on, at least 1: where the system confines a process to
// some of them (an affinity mask), only those count, so that helpers are not started to take
// turns on the same cores.
int usable_cores();
