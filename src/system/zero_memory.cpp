// Clearing memory through the system's pages.
#include "system/zero_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace {

// Below this many bytes memset is quicker than asking the system, and a
// plane this small is written soon anyway.
constexpr size_t SMALLEST_HANDED_BACK = 4 * 1024 * 1024;

}  // namespace

void clear_memory(void* start, size_t bytes) {
    uint8_t* begin = static_cast<uint8_t*>(start);
    long page_size = sysconf(_SC_PAGESIZE);
    if (bytes < SMALLEST_HANDED_BACK || page_size <= 0) {
        std::memset(begin, 0, bytes);
        return;
    }
    size_t page = static_cast<size_t>(page_size);
    uintptr_t first_page = (reinterpret_cast<uintptr_t>(begin) + page - 1) / page * page;
    uintptr_t end_page = (reinterpret_cast<uintptr_t>(begin) + bytes) / page * page;
    uint8_t* pages = reinterpret_cast<uint8_t*>(first_page);
    size_t page_bytes = end_page - first_page;
    // Private anonymous pages that are handed back read as zero afterwards;
    // where the system refuses, they are written instead.
    if (madvise(pages, page_bytes, MADV_DONTNEED) != 0) std::memset(pages, 0, page_bytes);
    std::memset(begin, 0, static_cast<size_t>(pages - begin));
    std::memset(pages + page_bytes, 0, static_cast<size_t>(begin + bytes - (pages + page_bytes)));
}
