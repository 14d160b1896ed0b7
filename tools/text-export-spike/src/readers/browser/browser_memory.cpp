/*
 * Reads the memory Linux reports as available, and bounds a wanted page count by such a figure.
 */
#include <text_export_spike/browser_memory.hpp>

#include <algorithm>
#include <fstream>
#include <string>

namespace text_export_spike {

std::size_t pages_memory_allows(std::size_t wanted, std::uint64_t bytes_per_page,
                                std::optional<std::uint64_t> available_bytes) {
  wanted = std::max<std::size_t>(wanted, 1);
  if (!available_bytes || bytes_per_page == 0) {
    return wanted;
  }
  // 1 GiB available at 2 GiB a page gives 0, which the clamp raises to 1.
  const std::uint64_t fit = *available_bytes / bytes_per_page;
  return static_cast<std::size_t>(std::clamp<std::uint64_t>(fit, 1, wanted));
}

std::optional<std::uint64_t> available_memory() {
  std::ifstream meminfo("/proc/meminfo");
  std::string name;
  std::uint64_t kibibytes = 0;
  std::string unit;
  // A line without a unit would shift the fields, but MemAvailable comes before those.
  while (meminfo >> name >> kibibytes >> unit) {
    if (name == "MemAvailable:" && unit == "kB") {
      return kibibytes * 1024;
    }
  }
  return std::nullopt;
}

}  // namespace text_export_spike
