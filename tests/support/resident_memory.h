#pragma once
// This process's resident memory, for the runs that check it does not grow. Header-only, so
// that programs built without the test support library read it the same way.

#include <cstdio>
#include <unistd.h>

// Resident memory now, from /proc/self/statm, in KiB; 0 when it cannot be read.
inline long resident_kib() {
    std::FILE* file = std::fopen("/proc/self/statm", "r");
    if (file == nullptr) return 0;
    long size = 0;
    long resident = 0;
    const int read = std::fscanf(file, "%ld %ld", &size, &resident);
    std::fclose(file);
    return read == 2 ? resident * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}
