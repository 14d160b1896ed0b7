#pragma once

// How many browsers a run may start at once. Each page is a browser of its own, and a headless
// browser with its page of the embedded font takes a few hundred megabytes with its helper
// processes (Firefox 153 about 300 MB, Chromium 156 about 200 MB of proportional set size, seen
// on Debian 12): a default of one browser per core per reader would take more memory than a
// machine of many cores has, where the cores, not the memory, were meant to be the bound.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace text_export_spike {

/// The memory set aside for each browser: about twice what one was seen to take, for the
/// documents of its batch and the run's own work beside it.
inline constexpr std::uint64_t MEMORY_PER_BROWSER = std::uint64_t{1} << 30;

/// Pages for each of `browser_readers` readers: `wanted`, unless the browsers would then need
/// more than `available_bytes` (MEMORY_PER_BROWSER each); never less than one. With the memory
/// unknown, `wanted`.
[[nodiscard]] std::size_t pages_memory_allows(std::size_t wanted, std::size_t browser_readers,
                                              std::optional<std::uint64_t> available_bytes);

/// The memory the system says it can give without swapping (MemAvailable of /proc/meminfo);
/// nothing where it does not say.
[[nodiscard]] std::optional<std::uint64_t> available_memory();

}  // namespace text_export_spike
