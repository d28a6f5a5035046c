/*
 * Asks the operating system for the physical memory and the number of processor threads, and
 * returns both as one MachineResources.
 */
#include "base/machine.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <thread>

#if defined(Q_OS_WIN)
#include <windows.h>
#elif defined(Q_OS_MACOS)
#include <sys/sysctl.h>
#include <sys/types.h>
#else
#include <sys/sysinfo.h>
#endif

namespace korvel {

namespace {

qint64 physical_memory_bytes() {
#if defined(Q_OS_WIN)
    MEMORYSTATUSEX status{};
    // Windows fills the structure only when dwLength already holds its size.
    status.dwLength = sizeof status;
    return GlobalMemoryStatusEx(&status) ? static_cast<qint64>(status.ullTotalPhys) : 0;
#elif defined(Q_OS_MACOS)
    std::int64_t bytes = 0;
    std::size_t size = sizeof bytes;
    return sysctlbyname("hw.memsize", &bytes, &size, nullptr, 0) == 0 ? bytes : 0;
#else
    struct sysinfo info {};
    if (sysinfo(&info) != 0)
        return 0;
    // totalram counts units of mem_unit bytes, not bytes.
    return static_cast<qint64>(info.totalram) * static_cast<qint64>(info.mem_unit);
#endif
}

} // namespace

MachineResources system_machine_resources() {
    // hardware_concurrency may give 0 when the count is not known; max keeps cores at 1 or more.
    return {physical_memory_bytes(),
            std::max(1, static_cast<int>(std::thread::hardware_concurrency()))};
}

} // namespace korvel
