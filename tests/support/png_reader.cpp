/*
 * Decodes a PNG in three steps: walks the chunks, taking size and format from IHDR and joining
 * every IDAT payload; inflates the joined data with zlib; then undoes each row's filter into
 * m_pixels. at reads one pixel as RGB, and rgb_of and near let tests compare screenshot pixels
 * with CSS colours.
 */
#include "support/png_reader.h"

#include <zlib.h>

#include <cstdlib>
#include <stdexcept>

namespace norax::testing {
namespace {

// Reads four bytes big-endian, the byte order of PNG lengths and sizes; throws when fewer than
// four remain.
std::uint32_t be32(const std::string& bytes, std::size_t at) {
  if (at + 4 > bytes.size()) throw std::runtime_error("PNG: cut short");
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

// Returns whichever of left, up and upper-left is closest to a + b - c, preferring a, then b, on
// ties. For a = 10, b = 20, c = 15: p = 15, so pa = 5, pb = 5, pc = 0 and c is chosen.
int paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

}  // namespace

PngImage::PngImage(const std::string& bytes) {
  if (bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) throw std::runtime_error("PNG: no signature");
  std::string compressed;
  // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, hence 12 + length;
  // the CRC is skipped.
  for (std::size_t at = 8; at < bytes.size();) {
    const std::uint32_t length = be32(bytes, at);
    const std::string type = bytes.substr(at + 4, 4);
    if (at + 12 + length > bytes.size()) throw std::runtime_error("PNG: chunk cut short");
    const std::string data = bytes.substr(at + 8, length);
    if (type == "IHDR") {
      m_width = static_cast<int>(be32(data, 0));
      m_height = static_cast<int>(be32(data, 4));
      // Bit depth, colour type and interlace method sit at bytes 8, 9 and 12 of the IHDR data.
      const int depth = data[8], colour = data[9], interlace = data[12];
      if (depth != 8 || interlace != 0) throw std::runtime_error("PNG: not 8-bit or interlaced");
      // Colour type 0 is grey (1 channel), 2 is RGB (3), 6 is RGBA (4); palette and
      // grey-with-alpha images are rejected.
      m_channels = colour == 0 ? 1 : colour == 2 ? 3 : colour == 6 ? 4 : 0;
      if (m_channels == 0) throw std::runtime_error("PNG: colour type " + std::to_string(colour));
    } else if (type == "IDAT") {
      // The compressed stream may be split across several IDAT chunks, so their payloads are
      // joined in order.
      compressed += data;
    }
    at += 12 + length;
  }
  const std::size_t stride = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_channels);
  // Every inflated row starts with one filter-type byte before its stride bytes.
  std::vector<std::uint8_t> raw((stride + 1) * static_cast<std::size_t>(m_height));
  uLongf raw_size = static_cast<uLongf>(raw.size());
  // Fails unless inflating succeeds and fills exactly the expected row bytes.
  if (uncompress(raw.data(), &raw_size, reinterpret_cast<const Bytef*>(compressed.data()),
                 static_cast<uLong>(compressed.size())) != Z_OK ||
      raw_size != raw.size())
    throw std::runtime_error("PNG: image data does not inflate to the image size");
  m_pixels.assign(stride * static_cast<std::size_t>(m_height), 0);
  // With 8-bit samples, one pixel is one byte per channel, which is the distance to the left
  // neighbour.
  const std::size_t bpp = static_cast<std::size_t>(m_channels);
  for (std::size_t y = 0; y < static_cast<std::size_t>(m_height); ++y) {
    const std::uint8_t filter = raw[y * (stride + 1)];
    const std::uint8_t* in = &raw[y * (stride + 1) + 1];
    std::uint8_t* out = &m_pixels[y * stride];
    // The first row has no row above, so b and c read as 0.
    const std::uint8_t* up = y > 0 ? &m_pixels[(y - 1) * stride] : nullptr;
    for (std::size_t i = 0; i < stride; ++i) {
      // Left neighbours come from the row already decoded, since filters predict from decoded
      // bytes.
      const int a = i >= bpp ? out[i - bpp] : 0;
      const int b = up ? up[i] : 0;
      const int c = up && i >= bpp ? up[i - bpp] : 0;
      int value = in[i];
      switch (filter) {
        case 0: break;
        case 1: value += a; break;
        case 2: value += b; break;
        // Integer division gives the floor of the average.
        case 3: value += (a + b) / 2; break;
        case 4: value += paeth(a, b, c); break;
        default: throw std::runtime_error("PNG: filter " + std::to_string(filter));
      }
      // Wraps the sum modulo 256, as the filters require.
      out[i] = static_cast<std::uint8_t>(value);
    }
  }
}

Rgb PngImage::at(int x, int y) const {
  // Outside the image, -1000 in every channel is far from any real colour, so near fails for any
  // small tolerance.
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return Rgb{-1000, -1000, -1000};
  const std::uint8_t* p = &m_pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) +
                                     static_cast<std::size_t>(x)) * static_cast<std::size_t>(m_channels)];
  // A grey sample is copied into all three channels; an alpha channel is ignored.
  if (m_channels == 1) return Rgb{p[0], p[0], p[0]};
  return Rgb{p[0], p[1], p[2]};
}

// Expects a '#' at index 0 followed by two hexadecimal digits for each channel; the text is not
// checked.
Rgb rgb_of(const std::string& hex) {
  auto channel = [&](std::size_t at) { return static_cast<int>(std::strtol(hex.substr(at, 2).c_str(), nullptr, 16)); };
  return Rgb{channel(1), channel(3), channel(5)};
}

bool near(const Rgb& a, const Rgb& b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

}  // namespace norax::testing
