// The parts of the WebKit session that need no browser: the script's line that says the display
// is up, its command line, the driver's answers, and the crop of a captured window.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "display_session.hpp"
#include "png_crop.hpp"
#include "webdriver_connection.hpp"

namespace text_export_spike::webkit {
namespace {

using browser::CallError;

TEST(SessionReady, TakesOnlyAWholeWellFormedLine) {
  struct Case {
    std::string said;
    std::optional<unsigned> display;
    std::uint16_t port;
  };
  const std::vector<Case> cases = {
      {"3 41234\n", 3U, 41234},        {"0 1\nmore", 0U, 1},
      {"3 41234", std::nullopt, 0},  // the line has not ended yet
      {"", std::nullopt, 0},           {"3\n", std::nullopt, 0},
      {"3 0\n", std::nullopt, 0},      {"3 65536\n", std::nullopt, 0},
      {"x 41234\n", std::nullopt, 0},  {"3 41234x\n", std::nullopt, 0},
      {"3  41234\n", std::nullopt, 0}, {"-1 41234\n", std::nullopt, 0},
  };
  for (const Case& c : cases) {
    const auto ready = session_ready(c.said);
    ASSERT_EQ(ready.has_value(), c.display.has_value()) << c.said;
    if (ready) {
      EXPECT_EQ(ready->display, *c.display) << c.said;
      EXPECT_EQ(ready->port, c.port) << c.said;
    }
  }
}

// The script is fixed text; paths that hold the shell's own characters reach the programs as
// arguments, never as code.
TEST(SessionArguments, PassThePathsAsArgumentsOfAFixedScript) {
  const SessionPrograms programs{"/opt/a b/driver", "/opt/browser", "/opt/$(x)/Xvfb",
                                 "/opt/`y`/xsettingsd"};
  const auto argv = session_arguments(programs, "/tmp/p'q", 4444, 8);
  ASSERT_EQ(argv.size(), 10U);
  EXPECT_EQ(argv[0], "/bin/sh");
  EXPECT_EQ(argv[1], "-c");
  EXPECT_EQ(session_arguments({}, "/elsewhere", 1, 1)[2], argv[2]);
  EXPECT_EQ(argv[2].find("/opt"), std::string::npos);
  EXPECT_EQ(argv[4], "/tmp/p'q");
  EXPECT_EQ(argv[5], "/opt/a b/driver");
  EXPECT_EQ(argv[6], "/opt/$(x)/Xvfb");
  EXPECT_EQ(argv[7], "/opt/`y`/xsettingsd");
  EXPECT_EQ(argv[8], "4444");
  // The screen holds the largest window at this scale, the browser's bar above it.
  EXPECT_EQ(argv[9], "8192x4864x24");
  // No TCP and no socket file for the X server; the driver on the loopback only.
  EXPECT_NE(argv[2].find("-nolisten tcp -nolisten unix"), std::string::npos);
  EXPECT_NE(argv[2].find("--host=127.0.0.1"), std::string::npos);
}

TEST(DisplaySettings, AskForLightHintingAndGreyscaleSmoothing) {
  const std::string settings(display_settings());
  EXPECT_NE(settings.find("Xft/HintStyle \"hintslight\"\n"), std::string::npos);
  EXPECT_NE(settings.find("Xft/Antialias 1\n"), std::string::npos);
  EXPECT_NE(settings.find("Xft/RGBA \"none\"\n"), std::string::npos);
}

TEST(DriverAnswers, GiveTheValueOrWhyTheCommandFailed) {
  const auto ok = answer_of(200, R"({"value":{"a":1}})");
  ASSERT_TRUE(std::holds_alternative<nlohmann::json>(ok));
  EXPECT_EQ(std::get<nlohmann::json>(ok)["a"], 1);
  struct Case {
    unsigned status;
    std::string body;
    CallError::Kind kind;
    std::string message;
  };
  const std::vector<Case> cases = {
      {404, R"({"value":{"error":"no such window","message":"gone"}})", CallError::Kind::refused,
       "no such window: gone"},
      {500, R"({"value":{"error":"unknown error","message":"The web process crashed"}})",
       CallError::Kind::crashed, "unknown error: The web process crashed"},
      {500, R"({"value":{}})", CallError::Kind::refused, "HTTP 500"},
      {200, "not json", CallError::Kind::refused,
       "the driver's answer (HTTP 200) is not WebDriver's"},
      {200, R"({"other":1})", CallError::Kind::refused,
       "the driver's answer (HTTP 200) is not WebDriver's"},
  };
  for (const Case& c : cases) {
    const auto answer = answer_of(c.status, c.body);
    ASSERT_TRUE(std::holds_alternative<CallError>(answer)) << c.body;
    EXPECT_EQ(std::get<CallError>(answer).kind, c.kind) << c.body;
    EXPECT_EQ(std::get<CallError>(answer).message, c.message) << c.body;
  }
}

// A 4 x 3 RGB picture whose pixel (x, y) has red x * 10 + y.
std::vector<std::uint8_t> numbered_png() {
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) {
      pixels.insert(pixels.end(), {static_cast<std::uint8_t>(x * 10 + y), 0, 255});
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 4;
  image.height = 3;
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  EXPECT_NE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr), 0);
  std::vector<std::uint8_t> png(size);
  EXPECT_NE(png_image_write_to_memory(&image, png.data(), &size, 0, pixels.data(), 0, nullptr), 0);
  return png;
}

// The red channel of every pixel of `png`, row by row, with its size.
std::vector<int> reds(const std::vector<std::uint8_t>& png, int& width, int& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  EXPECT_NE(png_image_begin_read_from_memory(&image, png.data(), png.size()), 0);
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  EXPECT_NE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr), 0);
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  std::vector<int> out;
  for (std::size_t i = 0; i < pixels.size(); i += 3) {
    out.push_back(pixels[i]);
  }
  return out;
}

TEST(CropPng, KeepsTheRegionsPixelsInsideThePicture) {
  struct Case {
    PixelRegion region;
    int width;
    int height;
    std::vector<int> reds;
  };
  const std::vector<Case> cases = {
      {{1, 1, 2, 2}, 2, 2, {11, 21, 12, 22}},
      {{0, 0, 4, 3}, 4, 3, {0, 10, 20, 30, 1, 11, 21, 31, 2, 12, 22, 32}},
      {{-2, 2, 3, 5}, 1, 1, {2}},  // beyond the picture's left and bottom
      {{3, 0, 9, 1}, 1, 1, {30}},
  };
  const std::vector<std::uint8_t> png = numbered_png();
  for (const Case& c : cases) {
    auto cut = crop_png(png, c.region);
    ASSERT_TRUE(std::holds_alternative<std::vector<std::uint8_t>>(cut));
    int width = 0;
    int height = 0;
    EXPECT_EQ(reds(std::get<std::vector<std::uint8_t>>(cut), width, height), c.reds);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
  }
  const auto outside = crop_png(png, {4, 0, 2, 2});
  ASSERT_TRUE(std::holds_alternative<std::string>(outside));
  EXPECT_EQ(std::get<std::string>(outside),
            "the region to capture lies outside the browser's window");
  const std::vector<std::uint8_t> not_png = {1, 2, 3};
  const auto refused = crop_png(not_png, {0, 0, 1, 1});
  ASSERT_TRUE(std::holds_alternative<std::string>(refused));
  EXPECT_EQ(std::get<std::string>(refused).find("the browser's picture is not a PNG"), 0U);
}

}  // namespace
}  // namespace text_export_spike::webkit
