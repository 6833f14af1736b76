// The CSV reader of norax-compare: fields by column name, RFC 4180 quoting,
// errors that name the file, line and column.
#include "csv_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/run_exit.h"
#include "support/scratch_run.h"

namespace norax::compare {
namespace {

using testing::ScratchDir;

std::vector<std::vector<std::string>> records(const ScratchDir& dir, const std::string& text) {
  dir.write("T.CSV", text);
  CsvReader reader(dir.path() / "T.CSV", "T.CSV");
  std::vector<std::vector<std::string>> out;
  out.push_back(reader.names());
  while (reader.next()) {
    std::vector<std::string> fields;
    for (std::size_t i = 0; i < reader.names().size(); ++i) fields.emplace_back(reader.field(static_cast<int>(i)));
    out.push_back(fields);
  }
  return out;
}

// Returns the message of the RunExit that the reader throws, or "no error". With a column given,
// that column of every record is parsed as a number, so a missing column or a bad number also
// surfaces.
std::string error_of(const ScratchDir& dir, const std::string& text, const char* column = nullptr) {
  try {
    dir.write("T.CSV", text);
    CsvReader reader(dir.path() / "T.CSV", "T.CSV");
    while (reader.next())
      if (column != nullptr) reader.number(reader.required_column(column));
  } catch (const RunExit& exit) {
    return exit.what();
  }
  return "no error";
}

TEST(CsvReader, ReadsQuotedFieldsLineEndsAndEmptyLines) {
  ScratchDir dir;
  using Rows = std::vector<std::vector<std::string>>;
  // The blank CRLF line yields no record, an empty field stays empty, and the last record is read
  // without a line end.
  EXPECT_EQ((Rows{{"a", "b"}, {"1", ""}, {"", "2"}}), records(dir, "a,b\r\n1,\r\n\r\n,2"));
  // Inside quotes a doubled quote reads as one, while a comma, a CRLF and a lone space are kept as
  // they are.
  EXPECT_EQ((Rows{{"a", "b"}, {"x, y", "say \"hi\""}, {"two\r\nlines", " "}}),
            records(dir, "a,b\n\"x, y\",\"say \"\"hi\"\"\"\n\"two\r\nlines\",\" \"\n"));
}

// A record as long as the bound, across blocks, is read whole; one past it
// is an error naming the line, never memory without end.
TEST(CsvReader, RecordsUpToTheBoundAndAcrossBlocks) {
  ScratchDir dir;
  const std::string long_text(k_max_csv_record_bytes - 16, 'x');
  std::string text = "a,b\n";
  // The 100000 short records before the long one make it span the reader's blocks.
  for (int i = 0; i < 100000; ++i) text += std::to_string(i) + ",\"q" + std::to_string(i) + "\"\n";
  text += "last,\"" + long_text + "\"\n";
  const auto rows = records(dir, text);
  ASSERT_EQ(100002u, rows.size());
  EXPECT_EQ("q99999", rows[100000][1]);
  EXPECT_EQ(long_text, rows[100001][1]);
  for (const std::string& row : {"last,\"" + long_text + std::string(32, 'x') + "\"\n",
                                 "last," + long_text + std::string(32, 'x') + "\n"})
    EXPECT_EQ("T.CSV: line 100002: a record of more than " + std::to_string(k_max_csv_record_bytes) +
                  " bytes; no record of this file uses more",
              error_of(dir, text.substr(0, text.size() - long_text.size() - 8) + row));
}

TEST(CsvReader, ColumnsAreFoundByName) {
  ScratchDir dir;
  dir.write("T.CSV", "value,name\n2.5,x\n");
  CsvReader reader(dir.path() / "T.CSV", "T.CSV");
  EXPECT_EQ(-1, reader.column("other"));
  ASSERT_TRUE(reader.next());
  EXPECT_EQ(2.5, reader.number(reader.required_column("value")));
  EXPECT_EQ("x", reader.field(reader.required_column("name")));
}

TEST(CsvReader, ErrorsNameFileLineAndColumn) {
  ScratchDir dir;
  EXPECT_EQ("T.CSV: line 3: 1 fields, the header row has 2", error_of(dir, "a,b\n1,2\n3\n"));
  EXPECT_EQ("T.CSV: line 2: column b: invalid number: \"1x\"", error_of(dir, "a,b\n1,1x\n", "b"));
  EXPECT_EQ("T.CSV: no column c in the header row", error_of(dir, "a,b\n1,2\n", "c"));
  EXPECT_EQ("T.CSV: line 2: a double quote is not closed", error_of(dir, "a,b\n1,\"2\n"));
  EXPECT_EQ("T.CSV: no header row (the file is empty)", error_of(dir, ""));
}

}  // namespace
}  // namespace norax::compare
