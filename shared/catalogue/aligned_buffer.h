// A block of memory for the reader's and the writer's buffers, aligned to a
// page.  The kernel copies between the page cache and a program's buffer at
// half speed or worse when the buffer does not stand at the same place
// within a cache line as the file position it is read from or written to;
// the reader and the writer keep that agreement from such a start.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace dsk {

constexpr std::size_t page_alignment = 4096;

struct aligned_delete {
    void operator()(char* p) const { ::operator delete[](p, std::align_val_t{page_alignment}); }
};

using aligned_buffer = std::unique_ptr<char[], aligned_delete>;

inline aligned_buffer make_aligned_buffer(std::size_t n) {
    return aligned_buffer(static_cast<char*>(::operator new[](n, std::align_val_t{page_alignment})));
}

// The distance from `at` up to the next place that stands where `position`
// stands within a page.
inline std::size_t to_same_place(std::size_t at, std::size_t position) {
    return (position - at) % page_alignment;
}

}  // namespace dsk
