// What `build` and `dump` share: the header settings of a loaded network as
// options, the options file that carries them (one "--name value" per line),
// and the names of the CSV columns.
#pragma once

#include <string>
#include <vector>

#include "network_writer.h"

namespace norax::tools {

struct NetworkSettings {
  HeaderSpec header;
  // Where FT and lanes go: true puts FT in the 8-bit type field and lanes in
  // the 4-bit one (a run with a non-empty PROFILE.MAS reads them so).
  bool profile_coding = true;
  // Entries stay in the order of the table rather than ascending (A node,
  // B node) order.
  bool keep_order = false;
};

// Applies one header option (--groups, --values, --style, --weighting,
// --packing, --node-range, --group-values, --group-text, --text, --date,
// --time, --coding, and --keep-order, which takes no value); false when `option` is none of them.
bool apply_header_option(const std::string& option, const std::string& value, NetworkSettings& settings);

// The lines of an options file: every non-blank line is an option name, one
// blank and its value, which runs to the end of the line (blanks inside kept).
struct OptionLine {
  std::string where;  // "PATH: line N: ", for messages
  std::string option;
  std::string value;
};
std::vector<OptionLine> read_option_lines(const std::string& path);

// Reads an options file of header settings.
void read_options_file(const std::string& path, NetworkSettings& settings);

// The options file that gives `settings` back.
std::string options_file_text(const NetworkSettings& settings);

// Checks G and V against the reader's tables and the 500-word record.
void check_header_limits(const HeaderSpec& header);

// CSV column names.
std::string volume_column(int group, int value);  // "volume_g1_v1", counted from 1
std::string congested_column(int group);          // "congested_time_g2"

inline constexpr int k_max_record_words = 500;

}  // namespace norax::tools
