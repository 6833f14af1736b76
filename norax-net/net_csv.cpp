#include "net_csv.h"

#include <cmath>
#include <cstdlib>
#include <fstream>

namespace norax::tools {

std::vector<std::string> split_csv(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  for (char c : line) {
    if (c == ',') {
      cells.push_back(cell);
      cell.clear();
    } else if (c != '\r') {
      cell += c;
    }
  }
  cells.push_back(cell);
  for (std::string& s : cells) {
    std::size_t b = s.find_first_not_of(" \t");
    std::size_t e = s.find_last_not_of(" \t");
    s = b == std::string::npos ? "" : s.substr(b, e - b + 1);
  }
  return cells;
}

CsvTable::CsvTable(const std::string& file, const char* first_row) : path(file) {
  std::ifstream in(path);
  if (!in) throw Failure{path + ": cannot read the file"};
  std::string line;
  if (!std::getline(in, line)) throw Failure{path + ": the file is empty; a row of " + first_row + " was expected"};
  names = split_csv(line);
  for (int row_number = 2; std::getline(in, line); ++row_number)
    if (line.find_first_not_of(" \t\r") != std::string::npos) rows.push_back({row_number, split_csv(line)});
}

std::string CsvTable::where(const Row& row, const std::string& name) const {
  return path + ": row " + std::to_string(row.number) + ", column " + name;
}

NamedCells::NamedCells(const CsvTable& table) {
  for (std::size_t c = 0; c < table.names.size(); ++c) m_column[table.names[c]] = c;
}

std::string NamedCells::get(const CsvTable::Row& row, const std::string& name) const {
  auto it = m_column.find(name);
  if (it == m_column.end() || it->second >= row.cells.size()) return "";
  return row.cells[it->second];
}

double number(const std::string& text, const std::string& where) {
  if (text.empty()) return 0.0;
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0' || !std::isfinite(value))
    throw Failure{where + ": \"" + text + "\" is not a number"};
  return value;
}

std::uint32_t unsigned_field(const std::string& text, double scale, const std::string& where) {
  double value = std::round(number(text, where) * scale);
  if (value < 0 || value > 4294967295.0) throw Failure{where + ": " + text + " is out of range"};
  return static_cast<std::uint32_t>(value);
}

long option_number(const std::string& text, const std::string& option) {
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0') throw Failure{option + ": \"" + text + "\" is not a whole number"};
  return value;
}

double option_real(const std::string& text, const std::string& option) {
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !std::isfinite(value))
    throw Failure{option + ": \"" + text + "\" is not a number"};
  return value;
}

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw Failure{path + ": cannot write the file"};
}

}  // namespace norax::tools
