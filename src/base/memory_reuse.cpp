#include "base/memory_reuse.h"

// Any C library header defines __GLIBC__ where glibc is the C library.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace korvel {

void reuse_freed_memory() {
#if defined(__GLIBC__)
    // Reading a file's first pictures allocates buffers of a megabyte and more. glibc maps each
    // such block from the system and unmaps it when freed, so that every file paid for fresh,
    // zeroed pages: half the time of a soft-subtitle run of short 720p clips went to page faults.
    // Blocks below 16 MB now come from the heap, and up to 64 MB of freed heap waits for the next
    // file.
    mallopt(M_MMAP_THRESHOLD, 16 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}

} // namespace korvel
