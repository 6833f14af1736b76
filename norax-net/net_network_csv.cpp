/*
 * Translates the header options of a network to and from NetworkSettings. apply_header_option
 * parses one name and value into the settings. read_options_file feeds it each line that
 * read_option_lines splits out of a file, and options_file_text writes lines in that same form.
 * check_header_limits refuses group and value counts whose entries do not fit a record, and the
 * two column helpers spell CSV column names. Every parse error is a thrown Failure whose message
 * starts with the option name, and the file reader adds the file and line in front.
 */
#include "net_network_csv.h"

#include "base/fields.h"
#include "net_csv.h"

namespace norax::tools {

namespace nf = network_format;

namespace {

// Parses with option_number, then refuses anything outside the int16_t range before the narrowing
// cast, so "40000" fails with a message instead of wrapping to a negative number.
std::int16_t short_option(const std::string& value, const std::string& option) {
  long number = option_number(value, option);
  if (number < -32768 || number > 32767) throw Failure{option + ": " + value + " does not fit in 16 bits"};
  return static_cast<std::int16_t>(number);
}

}  // namespace

bool apply_header_option(const std::string& option, const std::string& value, NetworkSettings& settings) {
  HeaderSpec& header = settings.header;
  if (option == "--groups") header.groups = short_option(value, option);
  else if (option == "--values") header.values = short_option(value, option);
  else if (option == "--style") header.style_flag = short_option(value, option);
  else if (option == "--weighting") header.weighting_flag = short_option(value, option);
  else if (option == "--packing") header.packing_flag = short_option(value, option);
  else if (option == "--node-range") {
    // Checked against the int32_t range before the cast, as short_option does for 16 bits.
    long number = option_number(value, option);
    if (number < -2147483648L || number > 2147483647L) throw Failure{option + ": " + value + " does not fit in 32 bits"};
    header.node_range = static_cast<std::int32_t>(number);
  } else if (option == "--text") {
    // Length is counted in bytes of the value; a longer text is refused, not cut.
    if (value.size() > nf::k_text_chars) throw Failure{option + ": longer than 80 characters"};
    header.text = value;
  } else if (option == "--date" || option == "--time") {
    if (value.size() > nf::k_clock_field_chars) throw Failure{option + ": longer than 8 characters"};
    (option == "--date" ? header.date : header.time) = value;
  } else if (option == "--coding") {
    // Only these two exact words are accepted: "profile" sets profile_coding and "empty" clears
    // it.
    if (value != "profile" && value != "empty") throw Failure{"--coding: profile or empty expected"};
    settings.profile_coding = value == "profile";
  } else if (option == "--keep-order") {
    // options_file_text writes this option alone on its line, so read_option_lines hands it an
    // empty value.
    if (!value.empty()) throw Failure{"--keep-order: takes no value"};
    settings.keep_order = true;
  } else if (option == "--group-values") {
    // Parts fill group_values from index 0 on, and entries past the last part keep what they held:
    // "1,2" changes only entries 0 and 1.
    std::vector<std::string> parts = split_csv(value);
    if (parts.size() > header.group_values.size()) throw Failure{"--group-values: at most 10 values"};
    for (std::size_t g = 0; g < parts.size(); ++g) header.group_values[g] = short_option(parts[g], option);
  } else if (option == "--group-text") {
    // The first colon splits group from text, so the text may itself hold colons: "3:a:b" stores
    // "a:b" at index 2.
    std::size_t colon = value.find(':');
    if (colon == std::string::npos) throw Failure{"--group-text: GROUP:TEXT expected"};
    long group = option_number(value.substr(0, colon), option);
    std::string text = value.substr(colon + 1);
    // Groups are counted from 1 in the option and stored from index 0.
    if (group < 1 || group > nf::k_max_groups) throw Failure{"--group-text: the group must lie in 1..48"};
    if (text.size() > nf::k_group_text_chars) throw Failure{"--group-text: longer than 8 characters"};
    header.group_value_texts[static_cast<std::size_t>(group - 1)] = text;
  } else {
    // An unrecognised name changes nothing; read_options_file turns this false into an
    // unknown-option error.
    return false;
  }
  return true;
}

std::vector<OptionLine> read_option_lines(const std::string& path) {
  TextLines in(path);
  std::vector<OptionLine> lines;
  std::string line;
  while (in.next(line)) {
    const int line_number = in.number();
    // Lines of only blanks are skipped, but the reader's line count still advances, so later
    // messages name the right line.
    if (line.find_first_not_of(' ') == std::string::npos) continue;
    // The first blank ends the option name; everything after that one blank, further blanks
    // included, is the value, and a line with no blank gets an empty value.
    std::size_t blank = line.find(' ');
    lines.push_back({path + ": line " + std::to_string(line_number) + ": ", line.substr(0, blank),
                     blank == std::string::npos ? "" : line.substr(blank + 1)});
  }
  return lines;
}

void read_options_file(const std::string& path, NetworkSettings& settings) {
  for (const OptionLine& line : read_option_lines(path)) {
    // A Failure from one line is rethrown with that line's "PATH: line N: " prefix; the first bad
    // line stops the read, and earlier lines stay applied to settings.
    try {
      if (!apply_header_option(line.option, line.value, settings)) throw Failure{"unknown option " + line.option};
    } catch (const Failure& failure) {
      throw Failure{line.where + failure.message};
    }
  }
}

// Counts, flags and coding are always written; the lines after them appear only when they carry
// something, apart from date and time.
std::string options_file_text(const NetworkSettings& settings) {
  const HeaderSpec& header = settings.header;
  std::string out;
  auto put = [&](const std::string& option, const std::string& value) { out += option + " " + value + "\n"; };
  put("--groups", std::to_string(header.groups));
  put("--values", std::to_string(header.values));
  put("--style", std::to_string(header.style_flag));
  put("--weighting", std::to_string(header.weighting_flag));
  put("--packing", std::to_string(header.packing_flag));
  put("--node-range", std::to_string(header.node_range));
  put("--coding", settings.profile_coding ? "profile" : "empty");
  if (settings.keep_order) out += "--keep-order\n";
  bool any_group_value = false;
  // Group values are written as one comma-separated line only when some entry is non-zero, and
  // then every entry is listed, zeros included.
  for (std::int16_t value : header.group_values) any_group_value = any_group_value || value != 0;
  if (any_group_value) {
    std::string values;
    for (std::size_t g = 0; g < header.group_values.size(); ++g)
      values += (g ? "," : "") + std::to_string(header.group_values[g]);
    put("--group-values", values);
  }
  for (std::size_t g = 0; g < header.group_value_texts.size(); ++g) {
    // Trailing blanks are trimmed off, and a text that is blank or empty writes no line at all.
    std::string text = trim_trailing_blanks(header.group_value_texts[g]);
    if (!text.empty()) put("--group-text", std::to_string(g + 1) + ":" + text);
  }
  std::string text = trim_trailing_blanks(header.text);
  if (!text.empty()) put("--text", text);
  // Date and time are written even when empty, as "--date " with an empty value, which
  // apply_header_option accepts.
  put("--date", trim_trailing_blanks(header.date));
  put("--time", trim_trailing_blanks(header.time));
  return out;
}

void check_header_limits(const HeaderSpec& header) {
  // Both counts are range-checked before entry_words is asked for the size of an entry.
  if (header.groups < 1 || header.groups > nf::k_max_groups || header.values < 1 || header.values > nf::k_max_values)
    throw Failure{"--groups must lie in 1..48 and --values in 1..50"};
  int words = nf::entry_words(header.groups, header.values);
  // One word beside the entry must also fit, so 499 words is the largest entry accepted: 500 + 1 >
  // 500 fails.
  if (words + 1 > k_max_record_words)
    throw Failure{"--groups " + std::to_string(header.groups) + " and --values " + std::to_string(header.values) +
                  " make entries of " + std::to_string(words) +
                  " words, more than a LINK record of 500 words holds"};
}

// Numbers are written as passed, so (2, 3) gives "volume_g2_v3".
std::string volume_column(int group, int value) {
  return "volume_g" + std::to_string(group) + "_v" + std::to_string(value);
}

std::string congested_column(int group) { return "congested_time_g" + std::to_string(group); }

}  // namespace norax::tools
