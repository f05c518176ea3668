#pragma once
// The clock.

// Seconds of a monotonic high-resolution counter, from an arbitrary origin.
double timer_seconds();
