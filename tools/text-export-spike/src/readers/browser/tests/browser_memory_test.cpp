#include <text_export_spike/browser_memory.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace text_export_spike {
namespace {

constexpr std::uint64_t GIB = std::uint64_t{1} << 30;

TEST(PagesMemoryAllows, TakesTheCoresUnlessTheBrowsersWouldNotFit) {
  struct Case {
    std::size_t wanted;
    std::uint64_t per_page;  // one page of every browser reader of the run
    std::optional<std::uint64_t> available;
    std::size_t pages;
  };
  const Case cases[] = {
      {15, 2 * GIB, 64 * GIB, 15},      // memory enough: the cores decide
      {64, 2 * GIB, 23 * GIB, 11},      // a machine of many cores: the memory decides
      {64, 3 * GIB, 23 * GIB, 7},       // shared by every browser reader of the run
      {15, 4 * GIB, 19 * GIB, 4},       // a reader whose pages take more: fewer of them
      {8, 2 * GIB, GIB / 2, 1},         // too little memory for even one: one all the same
      {0, GIB, 64 * GIB, 1},            // no cores asked for counts as one
      {12, 2 * GIB, std::nullopt, 12},  // the memory unknown: the cores decide
      {12, 0, GIB, 12},                 // no browser reader: nothing to bound
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pages_memory_allows(c.wanted, c.per_page, c.available), c.pages)
        << c.wanted << " wanted, " << c.per_page << " bytes a page";
  }
}

TEST(AvailableMemory, IsReadFromTheSystem) {
  const auto available = available_memory();
  ASSERT_TRUE(available.has_value());
  EXPECT_GT(*available, 0u);
}

}  // namespace
}  // namespace text_export_spike
