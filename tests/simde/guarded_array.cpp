// Arrays that end at a guard page: a mapping of whole pages, its last one
// made inaccessible, the array placed right before it.
#include "guarded_array.h"

#include <sys/mman.h>
#include <unistd.h>

#include <new>

guarded_array::guarded_array(size_t count) : size_(count) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t data_pages = (count + page - 1) / page;
    mapped_ = (data_pages + 1) * page;
    mapping_ = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping_ == MAP_FAILED) throw std::bad_alloc();
    uint8_t* guard = static_cast<uint8_t*>(mapping_) + data_pages * page;
    if (mprotect(guard, page, PROT_NONE) != 0) {
        munmap(mapping_, mapped_);
        throw std::bad_alloc();
    }
    data_ = guard - count;
}

guarded_array::~guarded_array() { munmap(mapping_, mapped_); }
