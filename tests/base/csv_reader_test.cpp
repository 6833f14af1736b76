// The one CSV record reader: RFC 4180 records with the line each starts on,
// the options its callers ask for, and faults at the line of the faulty
// record; a file read in blocks splits exactly as the same text in memory.
#include "base/csv_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/scratch_run.h"

namespace norax {
namespace {

const char* fault_name(CsvFault fault) {
  switch (fault) {
    case CsvFault::none: return "none";
    case CsvFault::quote_in_bare_field: return "quote_in_bare_field";
    case CsvFault::text_after_quote: return "text_after_quote";
    case CsvFault::unclosed_quote: return "unclosed_quote";
    case CsvFault::record_too_long: return "record_too_long";
    case CsvFault::read_error: return "read_error";
  }
  return "?";
}

// Every record as "LINE:field|field", a quoted field in <>, records joined by
// blanks; a fault as "LINE:!fault" at the end.
std::string render(CsvRecordReader& reader) {
  std::string out;
  while (reader.next()) {
    out += (out.empty() ? "" : " ") + std::to_string(reader.line()) + ":";
    for (std::size_t i = 0; i < reader.size(); ++i) {
      if (i > 0) out += '|';
      out += reader.quoted(i) ? "<" + std::string(reader.field(i)) + ">" : std::string(reader.field(i));
    }
    if (reader.blank()) out += "(blank)";
  }
  if (reader.fault() != CsvFault::none)
    out += (out.empty() ? "" : " ") + std::to_string(reader.line()) + ":!" + fault_name(reader.fault());
  return out;
}

std::string render(std::string_view text, CsvOptions options = {}) {
  CsvRecordReader reader(text, options);
  return render(reader);
}

CsvOptions spreadsheet() {
  CsvOptions options;
  options.trim_blanks = true;
  options.bare_quotes = true;
  options.cr_ends_line = true;
  return options;
}

CsvOptions single_line_quotes() {
  CsvOptions options;
  options.quoted_line_ends = false;
  return options;
}

CsvOptions bounded(std::size_t bytes) {
  CsvOptions options;
  options.max_record_bytes = bytes;
  return options;
}

TEST(CsvRecordReader, SplitsRecordsAsTheOptionsSay) {
  struct Case {
    std::string_view text;
    CsvOptions options;
    const char* records;
  };
  const Case cases[] = {
      // Plain records: a byte-order mark, CR LF and LF, empty lines passed over
      // but counted, an empty last field, a CR ending the text.
      {"\xEF\xBB\xBF" "a,b\r\n\r\n1,\n\n,2\r", {}, "1:a|b 3:1| 5:|2"},
      {"a,b", {}, "1:a|b"},
      {"", {}, ""},
      {std::string_view(), {}, ""},
      {"\xEF\xBB\xBF", {}, ""},
      // Quoted fields: commas, doubled quotes, line ends (the next record's
      // line counts them), an empty quoted field, a CR alone kept as text.
      {"\"x, y\",\"say \"\"hi\"\"\"\n\"two\r\nlines\",\"\"\nz,a\rb\n", {},
       "1:<x, y>|<say \"hi\"> 2:<two\r\nlines>|<> 4:z|a\rb"},
      // A line of commas is blank; blanks are text unless trimmed.
      {",,\n , \n", {}, "1:||(blank) 2: | "},
      // The faults, at the line the record starts on.
      {"a\n\"b\nc\n", {}, "1:a 2:!unclosed_quote"},
      {"a\nb\"c\n", {}, "1:a 2:!quote_in_bare_field"},
      {"a\n \"b\"\n", {}, "1:a 2:!quote_in_bare_field"},
      {"a\n\"b\"c\n", {}, "1:a 2:!text_after_quote"},
      {"a\n\"b\" \n", {}, "1:a 2:!text_after_quote"},
      {"\"a\nb\",\"c\"x\n", {}, "1:!text_after_quote"},
      // Quotes held to one line.
      {"a,\"b\nc\"\n", single_line_quotes(), "1:!unclosed_quote"},
      {"a,\"b,c\"\r\n", single_line_quotes(), "1:a|<b,c>"},
      // As spreadsheets write: blanks around cells dropped (inside quotes kept),
      // blanks before and after quotes, a quote inside a bare cell is text, a
      // CR alone ends a line, a line of blanks and commas is blank.
      {" a , \"b \" ,12\" wide\t\r\r \t, \r\"c\nd\"\re", spreadsheet(),
       "1:a|<b >|12\" wide 3:|(blank) 4:<c\nd> 6:e"},
      {"a,\"b\" x\n", spreadsheet(), "1:!text_after_quote"},
      {"a,\"b\"\"\n", spreadsheet(), "1:!unclosed_quote"},
      // A bound on a record's bytes, quotes counted, the line end not.
      {"abcd\nabcde\n", bounded(4), "1:abcd 2:!record_too_long"},
      {"\"ab\"\n\"abcde\"\n", bounded(4), "1:<ab> 2:!record_too_long"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.records, render(c.text, c.options)) << c.text;
}

// Each fault has one wording, the same for every file; the callers add the
// file and the line.
TEST(CsvRecordReader, EachFaultHasOneWording) {
  struct Case {
    std::string_view text;
    CsvOptions options;
    const char* wording;
  };
  const Case cases[] = {
      {"a,b\n", {}, ""},
      {"a,b\"c\n", {}, "a double quote inside an unquoted field"},
      {"a,\"b\"c\n", {}, "text after the closing double quote of a field"},
      {"a,\"b\n", {}, "a double quote is not closed"},
      {"a,\"b\nc\"\n", single_line_quotes(), "a double quote is not closed"},
      {"a,\"b\"\"\n", spreadsheet(), "a double quote is not closed"},
      {"abcde\n", bounded(4), "a record of more than 4 bytes; no record of this file uses more"},
  };
  for (const Case& c : cases) {
    CsvRecordReader reader(c.text, c.options);
    while (reader.next()) {
    }
    EXPECT_EQ(c.wording, reader.fault_text()) << c.text;
  }
}

// A record is split alike wherever the file's blocks end: inside a
// doubled quote, between the CR and the LF of a line end, inside a quoted
// line end, or before a record longer than a block.
TEST(CsvRecordReader, AFileSplitsAsTheSameTextInMemory) {
  testing::ScratchDir dir;
  constexpr std::size_t k_block = k_csv_block_bytes;
  const std::string tail = "x,\"say \"\"hi\"\"\"\r\n\"two\r\nlines\",\" \"\r\n\r\nlast,\"" + std::string(k_block + 5, 'q') +
                           "\"\r\nend,\"a\"";
  for (std::size_t shift = 0; shift <= 44; ++shift) {
    // The block ends 40 - `shift` bytes into the tail: within its first records,
    // or (shift > 40) within the line end of the record before.
    const std::size_t filler = k_block - 40 + shift - 8;
    const std::string text = "a,b\n" + std::string(filler, 'f') + ",1\r\n" + tail;
    dir.write("T.CSV", text);
    std::FILE* file = std::fopen((dir.path() / "T.CSV").c_str(), "rb");
    ASSERT_NE(nullptr, file);
    CsvRecordReader from_file(file);
    const std::string expected = "1:a|b 2:" + std::string(filler, 'f') + "|1 3:x|<say \"hi\"> 4:<two\r\nlines>|< > 7:last|<" +
                                 std::string(k_block + 5, 'q') + "> 8:end|<a>";
    EXPECT_EQ(expected, render(from_file)) << "shift " << shift;
    EXPECT_EQ(expected, render(text)) << "shift " << shift;
  }
}

}  // namespace
}  // namespace norax
