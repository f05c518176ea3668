#include "platform/system/system.h"

// Without threads the page's program has its own thread alone.
int usable_cores() { return 1; }
