// TextOutput: lines and text formed in place reach the file whole and in
// order, across the ends of its blocks and for pieces larger than a block.
#include "base/text_output.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/scratch_run.h"

namespace norax {
namespace {

using testing::ScratchDir;

// `size` bytes that change from one position to the next.
std::string piece(std::size_t size, char first) {
  std::string text(size, ' ');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>(first + i % 23);
  return text;
}

TEST(TextOutput, LinesAndTextFormedInPlaceKeepTheirOrderAcrossBlocks) {
  struct Piece {
    bool in_place;  // through room() and commit(), else line()
    std::size_t size;
  };
  constexpr std::size_t k_mib = std::size_t{1} << 20;
  const std::vector<Piece> k_pieces = {
      {false, 0},         {true, 0},         {false, 1},          {true, 17},  {false, k_mib - 40},
      {true, 100},        {true, k_mib},     {false, 3 * k_mib},  {true, 5},   {true, 3 * k_mib + 1},
      {false, 12},        {true, k_mib - 1}, {false, 2},
  };
  ScratchDir dir;
  std::string expected;
  {
    TextOutput file;
    file.create(dir.path() / "OUT.TXT", "OUT.TXT");
    char first = 'A';
    for (const Piece& p : k_pieces) {
      const std::string text = piece(p.size, first++);
      if (p.in_place) {
        char* room = file.room(p.size + 1);
        std::memcpy(room, text.data(), text.size());
        room[text.size()] = '|';
        file.commit(room + text.size() + 1);
        expected += text + "|";
      } else {
        file.line(text);
        expected += text + "\r\n";
      }
    }
    file.close();
  }
  EXPECT_EQ(expected.size(), dir.read("OUT.TXT").size());
  EXPECT_TRUE(expected == dir.read("OUT.TXT"));
}

}  // namespace
}  // namespace norax
