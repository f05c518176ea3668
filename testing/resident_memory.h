#pragma once
// This process's resident memory, for the runs that check it does not grow. Header-only, so
// that programs built without the test support library read it the same way.

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <psapi.h>
#else
#include <cstdio>
#include <unistd.h>
#endif

#ifdef _WIN32
// What Windows keeps resident is the process's working set.
inline PROCESS_MEMORY_COUNTERS process_memory_counters() {
    PROCESS_MEMORY_COUNTERS counters{};
    if (K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) == 0) counters = {};
    return counters;
}
#endif

// Resident memory now, in KiB; 0 when it cannot be read.
inline long resident_kib() {
#ifdef _WIN32
    return static_cast<long>(process_memory_counters().WorkingSetSize / 1024);
#else
    std::FILE* file = std::fopen("/proc/self/statm", "r");
    if (file == nullptr) return 0;
    long size = 0;
    long resident = 0;
    const int read = std::fscanf(file, "%ld %ld", &size, &resident);
    std::fclose(file);
    return read == 2 ? resident * (sysconf(_SC_PAGESIZE) / 1024) : 0;
#endif
}
