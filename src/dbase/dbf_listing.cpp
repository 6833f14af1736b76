/*
 * Finds the dBASE table named in a fixed-width name field and lists its header in the report.
 * OpenDbfFile turns NUL bytes into blanks, trims the name through dbf_name_as_opened and tests it
 * with input_present. While the file is missing it asks on the console for Y or N and then for a
 * new name, writing that name back into the caller's field. ListDbfHeader formats each header
 * value into fixed columns with int_field and text_field, taking the version text and printed year
 * from dbf_version_name and dbf_listed_year.
 */
#include "dbase/dbf_listing.h"

#include <algorithm>

#include "base/run_files.h"
#include "report/fields.h"
#include "run/run_exit.h"

namespace norax {
namespace {

// The width a typed name is cut or padded to, so the caller's field keeps the size it came with.
constexpr std::size_t k_file_name_width = 80;
// Column names are listed in 11 characters, the size of the stored name.
constexpr int k_name_bytes = 11;
constexpr const char* k_missing_prompt = " Input file does not exist -- Respecify? (Y/N)>";
constexpr const char* k_name_prompt = " Enter the \"DBF\" file name>";

// One line of the console input, without its line end; a file-layer error at
// the end of the input.
// The table is the one the prompt asks about.
std::string read_console_line(const Console& console, const std::string& table, std::string_view expected) {
  std::string line;
  if (!std::getline(console.in, line))
    file_error(table + ": file not found, and the console input ended; expected " + std::string(expected));
  // A CR left by a CR LF console input is dropped, so it becomes part of neither the answer nor
  // the file name.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

bool file_exists(const std::filesystem::path& dir, const std::string& name) {
  // An empty name would test the directory itself.
  if (name.empty()) return false;
  return input_present(dir / name, name);
}

}  // namespace

std::string dbf_name_as_opened(std::string_view file_name) {
  std::string name(file_name);
  std::replace(name.begin(), name.end(), '\0', ' ');
  // On an all-blank name find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is
  // empty; file_exists then treats it as missing.
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

DbfFile OpenDbfFile(const std::filesystem::path& dir, std::string& file_name, const Console& console) {
  std::replace(file_name.begin(), file_name.end(), '\0', ' ');
  DbfFile file;
  file.name = dbf_name_as_opened(file_name);
  // Only an existing file, or an N answer ending the run, leaves this loop.
  while (!file_exists(dir, file.name)) {
    console.prompt(k_missing_prompt);
    std::string answer = read_console_line(console, file.name, "an answer Y or N");
    // Only a first character N or n ends the run; an empty answer or any other goes on to ask for
    // a name.
    if (!answer.empty() && (answer[0] == 'N' || answer[0] == 'n')) abnormal_completion("VEVARO Abnormal Completion");
    console.prompt(k_name_prompt);
    // The typed name is fitted to 80 characters, so file_name keeps its fixed width for the
    // caller.
    file_name = text_field(read_console_line(console, file.name, "a file name"), static_cast<int>(k_file_name_width));
    std::replace(file_name.begin(), file_name.end(), '\0', ' ');
    file.name = dbf_name_as_opened(file_name);
  }
  const std::filesystem::path path = dir / file.name;
  file.stream.open(path, std::ios::binary);
  if (!file.stream) file_error(file.name + ": cannot read the file");
  return file;
}

std::string dbf_version_name(std::uint8_t version) {
  switch (version) {
    case 1: return "dBASEII ";
    case 2: return "dBASEIII";
    case 3: return "dBASEIV ";
    default: return std::string(8, ' ');
  }
}

int dbf_listed_year(std::uint8_t year_byte) { return year_byte > 99 ? year_byte + 1900 : year_byte; }

void ListDbfHeader(const DbfHeader& header, Report& report) {
  report.line(std::string(1, k_form_feed) + " Version > " + dbf_version_name(header.version));
  report.line(" File Creation Date >" + int_field(dbf_listed_year(header.year), 5) + "/" + int_field(header.month, 2) +
              "/" + int_field(header.day, 2));
  report.line(" Number of Data Records =" + int_field(header.record_count, 8));
  report.line(" Number of Bytes in Header Record =" + int_field(header.header_length, 5));
  report.line(" Number of Bytes in Data Record =" + int_field(header.record_length, 5));
  // Columns are numbered from 1, in the order the header holds them.
  int number = 0;
  for (const DbfColumn& column : header.columns) {
    ++number;
    report.line(" FIELD NO. =" + int_field(number, 3) + " -- NAME >" + text_field(column.name, k_name_bytes) + " -- TYPE >" +
                std::string(1, column.type) + " -- LENGTH =" + int_field(column.width, 3) + " -- DECIMALS =" +
                int_field(column.decimals, 3));
  }
}

}  // namespace norax
