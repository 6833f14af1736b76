// The CSV record reader under every set of options: the first byte picks them,
// the rest is the text. Read from a file it must give what it gives from the
// same text in memory; every record has a field, records start on rising
// lines, and a record's fields hold no more bytes than the text.
#include <cstdio>
#include <string>

#include "base/csv_reader.h"
#include "fuzz_support.h"

using namespace norax;

namespace {

std::string render(CsvRecordReader& reader, std::size_t text_size) {
  std::string out;
  std::int64_t last_line = 0;
  while (reader.next()) {
    if (reader.size() == 0 || reader.line() <= last_line) std::abort();
    last_line = reader.line();
    std::size_t bytes = 0;
    out += std::to_string(reader.line()) + ":";
    for (std::size_t i = 0; i < reader.size(); ++i) {
      bytes += reader.field(i).size();
      out += (reader.quoted(i) ? "q" : "b") + std::to_string(reader.field(i).size()) + ":";
      out += reader.field(i);
    }
    if (bytes > text_size) std::abort();
    out += '\n';
  }
  if (reader.next()) std::abort();  // a reader that has stopped stays stopped
  return out + "fault " + std::to_string(static_cast<int>(reader.fault())) + " " + std::to_string(reader.line());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  CsvOptions options;
  options.trim_blanks = (data[0] & 1) != 0;
  options.bare_quotes = (data[0] & 2) != 0;
  options.quoted_line_ends = (data[0] & 4) == 0;
  options.cr_ends_line = (data[0] & 8) != 0;
  options.max_record_bytes = (data[0] & 16) != 0 ? 64 : 0;
  const std::string_view text = fuzz::as_text(data + 1, size - 1);

  CsvRecordReader in_memory(text, options);
  const std::string expected = render(in_memory, text.size());

  const fuzz::Scratch& dir = fuzz::scratch();
  dir.clear();
  dir.write("T.CSV", text);
  std::FILE* file = std::fopen((dir.path() / "T.CSV").c_str(), "rb");
  if (file == nullptr) std::abort();
  CsvRecordReader from_file(file, options);
  if (render(from_file, text.size()) != expected) std::abort();
  return 0;
}
