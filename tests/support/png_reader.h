// Pixels of a PNG file (8-bit greyscale, RGB or RGBA, not interlaced: what
// headless Chromium writes for its screenshots), for tests that check what a
// page draws. Throws std::runtime_error on anything else.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace norax::testing {

struct Rgb {
  int r = 0, g = 0, b = 0;
};

class PngImage {
 public:
  explicit PngImage(const std::string& bytes);
  int width() const { return m_width; }
  int height() const { return m_height; }
  Rgb at(int x, int y) const;

 private:
  int m_width = 0, m_height = 0, m_channels = 0;
  std::vector<std::uint8_t> m_pixels;  // rows of width * channels bytes
};

// "#rrggbb" to its colour.
Rgb rgb_of(const std::string& hex);
// Every channel within `tolerance` of the other colour's.
bool near(const Rgb& a, const Rgb& b, int tolerance);

}  // namespace norax::testing
