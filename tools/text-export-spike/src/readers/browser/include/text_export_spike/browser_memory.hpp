#pragma once

// How many browsers a run may start at once. Each page is a browser of its own, and a headless
// browser with its page of the embedded font takes a few hundred megabytes with its helper
// processes (Firefox 153 about 300 MB, Chromium 156 about 200 MB of proportional set size, seen
// on Debian 12), WebKit far more (about 1.1 GB reading its DOM, 3.6 GB drawing pictures at 8
// device pixels a point, with its X server): a default of one browser per core per reader would
// take more memory than a machine of many cores has, where the cores, not the memory, were meant
// to be the bound. A machine short of memory (with no swap) stalls every browser until one runs
// out of time.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace text_export_spike {

/// The memory set aside for each browser of Chromium or Firefox: about twice what one was seen
/// to take, for the documents of its batch and the run's own work beside it.
inline constexpr std::uint64_t MEMORY_PER_BROWSER = std::uint64_t{1} << 30;

/// What one page of a reader (a browser of its own, with its helper processes) is given: reading
/// the positions its DOM reports, and drawing pictures (measured by ink, alone or beside the DOM).
struct PageMemory {
  std::uint64_t reading = MEMORY_PER_BROWSER;
  std::uint64_t drawing = MEMORY_PER_BROWSER;
};

/// Pages for each browser reader of a run: `wanted`, unless one page of each of them, together
/// `bytes_per_page`, times that many would need more than `available_bytes`; never less than
/// one. With the memory unknown, or no browser reader (`bytes_per_page` 0), `wanted`.
[[nodiscard]] std::size_t pages_memory_allows(std::size_t wanted, std::uint64_t bytes_per_page,
                                              std::optional<std::uint64_t> available_bytes);

/// The memory the system says it can give without swapping (MemAvailable of /proc/meminfo);
/// nothing where it does not say.
[[nodiscard]] std::optional<std::uint64_t> available_memory();

}  // namespace text_export_spike
