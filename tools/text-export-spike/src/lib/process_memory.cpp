#include <text_export_spike/process_memory.hpp>

#include <malloc.h>

#include <cstddef>

namespace text_export_spike {
namespace {

// The largest mmap threshold glibc accepts on 64-bit systems; larger blocks (a draw list of
// hundreds of megabytes) are still mapped and unmapped as a whole.
constexpr std::size_t LARGEST_HEAP_BLOCK = std::size_t{32} << 20U;
// Freed memory at the top of the heap beyond this goes back to the system.
constexpr std::size_t KEPT_FREE_MEMORY = std::size_t{256} << 20U;

}  // namespace

void keep_freed_memory() {
  // Either setting may be refused; the program then runs as before, only with more page faults.
  (void)mallopt(M_MMAP_THRESHOLD, static_cast<int>(LARGEST_HEAP_BLOCK));
  (void)mallopt(M_TRIM_THRESHOLD, static_cast<int>(KEPT_FREE_MEMORY));
}

}  // namespace text_export_spike
