#include "platform/system/system.h"

#include "platform/win32/api.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <thread>

int usable_cores() {
    // A process confined to some processors (start /affinity, a job object) counts only those.
    DWORD_PTR process_mask = 0;
    DWORD_PTR system_mask = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask) != 0 && process_mask != 0) {
        return std::popcount(static_cast<std::uint64_t>(process_mask));
    }
    return std::max(static_cast<int>(std::thread::hardware_concurrency()), 1);
}
