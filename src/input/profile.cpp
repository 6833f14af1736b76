/*
 * Reads PROFILE.MAS by matching fixed columns against two key tables. The first pass fills
 * RunSettings from the first table, and the second pass reads GLS and GLT from the second; each
 * rewinds the TextFile before it starts. profile_findings walks the same tables to list each key
 * with the value the run would read. For lines that match no key, it guesses the key meant by edit
 * distance. It rewinds before and after, so the passes can still run on the same file.
 */
#include "input/profile.h"

#include <algorithm>
#include <string_view>

#include "base/text_output.h"

namespace norax {
namespace {

// How a value record is read: yes_no by the letter in column 1, text11 by columns 1-11, text80 and
// title by columns 1-80, and the integers as a free number with their own range.
enum class ValueType { yes_no, text11, text80, title, integer16, integer32 };

enum class Key {
  gencost, counts, ascii, valida, analys, twoway, noraxl, zarnauxdbf,
  dbf_anode, dbf_bnode, dbf_seq, dbf_cc, dbf_sl, dbf_gl, dbf_zon, dbf_oneway,
  statcsv, linkcsv, htmlreport,
  fitcsv, gehpct, linkgeo, periodcsv,
  gls, glt,
};

// Only the first `compared` characters of columns 2-12 are tested, so VALIDA also takes VALIDATE
// and VALIDATION. An 11-character entry padded with blanks needs nothing after the key before
// column 13.
struct KeyRule {
  const char* key;
  int compared;  // leading characters of columns 2-12 that must match
  ValueType type;
  Key id;
  const char* shown = nullptr;  // the key as users write it, where longer than compared
};

// In the order in which keys are compared. Where 11 characters are compared the
// key must be followed by blanks up to column 12.
constexpr KeyRule k_first_pass_keys[] = {
    {"GENCOST    ", 11, ValueType::yes_no, Key::gencost},
    {"COUNTS     ", 11, ValueType::yes_no, Key::counts},
    {"ASCII", 5, ValueType::yes_no, Key::ascii},
    {"VALIDA", 6, ValueType::yes_no, Key::valida, "VALIDATE"},
    {"ANALYS", 6, ValueType::yes_no, Key::analys, "ANALYSIS"},
    {"TWOWAY", 6, ValueType::yes_no, Key::twoway},
    {"NORAXL", 6, ValueType::integer16, Key::noraxl},
    {"ZARNAUXDBF ", 11, ValueType::text80, Key::zarnauxdbf},
    {"DBFANODE   ", 11, ValueType::text11, Key::dbf_anode},
    {"DBFBNODE   ", 11, ValueType::text11, Key::dbf_bnode},
    {"DBFSEQ     ", 11, ValueType::text11, Key::dbf_seq},
    {"DBFCC      ", 11, ValueType::text11, Key::dbf_cc},
    {"DBFSL      ", 11, ValueType::text11, Key::dbf_sl},
    {"DBFGL      ", 11, ValueType::text11, Key::dbf_gl},
    {"DBFZON     ", 11, ValueType::text11, Key::dbf_zon},
    {"DBFONEWAY  ", 11, ValueType::text11, Key::dbf_oneway},
    {"STATCSV    ", 11, ValueType::yes_no, Key::statcsv},
    {"LINKCSV    ", 11, ValueType::yes_no, Key::linkcsv},
    {"HTMLREPORT ", 11, ValueType::yes_no, Key::htmlreport},
    {"FITCSV     ", 11, ValueType::yes_no, Key::fitcsv},
    {"GEHPCT     ", 11, ValueType::integer32, Key::gehpct},
    {"LINKGEO    ", 11, ValueType::yes_no, Key::linkgeo},
    {"PERIODCSV  ", 11, ValueType::yes_no, Key::periodcsv},
};

// The second pass compares columns 2-4 only.
constexpr KeyRule k_second_pass_keys[] = {
    {"GLS", 3, ValueType::integer32, Key::gls},
    {"GLT", 3, ValueType::title, Key::glt},
};

// Whether columns 2-12 of a record (`key`, 11 characters) give `rule`'s key.
bool key_matches(std::string_view key, const KeyRule& rule) {
  const auto compared = static_cast<std::size_t>(rule.compared);
  return key.substr(0, compared) == std::string_view(rule.key).substr(0, compared);
}

// The first-pass rule of columns 2-12, the first in the table's order; null
// when none matches.
const KeyRule* first_pass_rule(std::string_view key) {
  // The first match wins, so the table's order decides between overlapping prefixes.
  for (const KeyRule& rule : k_first_pass_keys)
    if (key_matches(key, rule)) return &rule;
  return nullptr;
}

const KeyRule* second_pass_rule(std::string_view key) {
  for (const KeyRule& rule : k_second_pass_keys)
    if (key_matches(key, rule)) return &rule;
  return nullptr;
}

// Yes is Y or y in column 1 of the current record, the value record; any other character, blank
// included, is no.
bool yes(const TextFile& profile) {
  char c = profile.text(1, 1)[0];
  return c == 'Y' || c == 'y';
}

// An old export is deleted first, then the file is created anew.
void create_empty_link_export(const std::filesystem::path& dir) {
  TextOutput file;
  file.create(dir / k_link_export_file_name, k_link_export_file_name);
  file.close();
}

// Shows `shown` when set (VALIDA gives VALIDATE), else the table key with its padding cut
// ("GENCOST    " gives GENCOST).
std::string key_name(const KeyRule& rule) {
  if (rule.shown != nullptr) return rule.shown;
  std::string key(rule.key);
  while (!key.empty() && key.back() == ' ') key.pop_back();
  return key;
}

// Error texts use the stored key, trimmed but not widened: VALIDA gives "the value record of
// VALIDA".
std::string value_description(const KeyRule& rule) {
  std::string key(rule.key);
  while (!key.empty() && key.back() == ' ') key.pop_back();
  return "the value record of " + key;
}

// The first pass; `export_dir` is where an ASCII entry creates the empty link
// export, or null to write nothing.
void read_first_pass(TextFile& profile, RunSettings& settings, const std::filesystem::path* export_dir) {
  // Rewinding lets the pass start at the first record however far an earlier reader left the file.
  profile.rewind();
  while (profile.next()) {
    // Any record at all marks the profile present, even one with no key.
    settings.profile_present = true;
    std::string key = profile.text(2, 12);
    if (const KeyRule* found = first_pass_rule(key)) {
      const KeyRule& rule = *found;
      // The integer keys call read_free_int with their value's description instead of the
      // expect_next below. NORAXL takes the whole int16 range and GEHPCT 1 to 100.
      if (rule.type == ValueType::integer16) {
        settings.noraxl = static_cast<std::int16_t>(profile.read_free_int(INT16_MIN, INT16_MAX, value_description(rule)));
        continue;
      }
      if (rule.type == ValueType::integer32) {
        // GEHPCT is the only integer32 key of this table, so this branch sets only geh_percent.
        settings.geh_percent = static_cast<std::int32_t>(profile.read_free_int(1, 100, value_description(rule)));
        continue;
      }
      // Moves to the value record. The loop's next then steps past it, so a value record is never
      // examined as a key record.
      profile.expect_next(value_description(rule));
      switch (rule.id) {
        case Key::gencost: settings.gencost = yes(profile); break;
        case Key::counts: settings.counts = yes(profile); break;
        case Key::ascii:
          settings.ascii = yes(profile);
          // The export is created during the read only when a directory was given;
          // read_profile_settings passes none.
          if (settings.ascii && export_dir != nullptr) create_empty_link_export(*export_dir);
          break;
        // VALIDATE and ANALYSIS each set the other to its opposite, so whichever entry comes last
        // in the file decides the mode.
        case Key::valida:
          settings.validation = yes(profile);
          settings.analysis = !settings.validation;
          break;
        case Key::analys:
          settings.analysis = yes(profile);
          settings.validation = !settings.analysis;
          break;
        case Key::twoway: settings.twoway = yes(profile); break;
        case Key::statcsv: settings.stat_csv = yes(profile); break;
        case Key::linkcsv: settings.link_csv = yes(profile); break;
        case Key::htmlreport: settings.html_report = yes(profile); break;
        case Key::fitcsv: settings.fit_csv = yes(profile); break;
        case Key::linkgeo: settings.link_geojson = yes(profile); break;
        case Key::periodcsv: settings.period_csv = yes(profile); break;
        case Key::zarnauxdbf: {
          settings.dbf_table_name = profile.text(1, 80);
          // The table counts as unnamed only for NONE or none padded to 80 columns; any other
          // text, such as None, names a table.
          std::string none_upper = std::string("NONE") + std::string(76, ' ');
          std::string none_lower = std::string("none") + std::string(76, ' ');
          settings.dbf_table_named = settings.dbf_table_name != none_upper && settings.dbf_table_name != none_lower;
          break;
        }
        // Only the eight DBF keys reach here. Their Key order from dbf_anode matches DbfField's
        // order, so DBFSL at offset 4 fills dbf_field_names[4], the sl field.
        default: {
          int field = static_cast<int>(rule.id) - static_cast<int>(Key::dbf_anode);
          settings.dbf_field_names[static_cast<std::size_t>(field)] = profile.text(1, 11);
          break;
        }
      }
    }
  }
}

}  // namespace

void read_profile_first_pass(TextFile& profile, RunSettings& settings, const std::filesystem::path& dir) {
  read_first_pass(profile, settings, &dir);
}

void read_profile_settings(TextFile& profile, RunSettings& settings) { read_first_pass(profile, settings, nullptr); }

// Matching on columns 2-4 alone means GLTITLE also counts as GLT; other records are passed over
// without reading a value.
void read_profile_second_pass(TextFile& profile, RunSettings& settings) {
  profile.rewind();
  while (profile.next()) {
    const KeyRule* rule = second_pass_rule(profile.text(2, 4));
    if (rule == nullptr) continue;
    if (rule->id == Key::gls) {
      settings.gls = static_cast<std::int32_t>(profile.read_free_int(INT32_MIN, INT32_MAX, value_description(*rule)));
    } else {
      profile.expect_next(value_description(*rule));
      // The subtitle is all 80 columns of the value record; glt_given tells a blank title apart
      // from none.
      settings.subtitle = profile.text(1, 80);
      settings.glt_given = true;
    }
  }
}

namespace {

std::string cut_trailing_blanks(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  return text;
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Letters to add, remove, change or swap with a neighbour to turn `a` into `b`.
std::size_t letters_apart(std::string_view a, std::string_view b) {
  // Optimal string alignment distance: d[i][j] is the cost of turning the first i letters of a
  // into the first j of b. A swap of neighbours costs 1, so COUNST to COUNTS is 1 rather than 2.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

// The key a word (in upper case) stands for as the run compares keys, or how
// far it is from one: the rule nearest to it, first in the tables' order.
struct NearestKey {
  const KeyRule* rule = nullptr;
  std::size_t apart = 0;
};

NearestKey nearest_key(const std::string& word) {
  NearestKey best;
  auto consider = [&](const KeyRule& rule) {
    std::string name(rule.key);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    // With the padding cut, compared is the name's own length for the 11-column keys and 3 for GLS
    // and GLT.
    const auto compared = std::min(name.size(), static_cast<std::size_t>(rule.compared));
    // A key compared on its first letters takes any word that begins with them.
    const std::string_view taken =
        static_cast<std::size_t>(rule.compared) < 11 ? std::string_view(word).substr(0, compared) : std::string_view(word);
    // VALIDATION is cut to VALIDA and matches at 0. A word against an 11-column key is compared
    // whole, so GENCOSTS is 1 from GENCOST.
    const std::size_t apart = letters_apart(taken, std::string_view(name).substr(0, compared));
    // Three-letter keys are too near to ordinary words to guess at a misspelling.
    const std::size_t limit = compared <= 3 ? 0 : 2;
    // A limit of 0 means the three-letter keys match only exactly. A tie keeps the earlier rule,
    // first-pass table before second.
    if (apart <= limit && (best.rule == nullptr || apart < best.apart)) best = {&rule, apart};
  };
  for (const KeyRule& rule : k_first_pass_keys) consider(rule);
  for (const KeyRule& rule : k_second_pass_keys) consider(rule);
  return best;
}

// The value of `rule` from the records after the key line, as the run reads
// it; the records taken are passed over.
void read_finding_value(TextFile& profile, const KeyRule& rule, ProfileFinding& finding) {
  // Free numbers skip blank records before their value; other types take the very next record,
  // blank or not.
  const bool free_number = rule.type == ValueType::integer16 || rule.type == ValueType::integer32;
  for (;;) {
    if (!profile.next()) {
      finding.meaning = "no value line follows: the run stops";
      return;
    }
    const std::string& line = profile.record();
    if (free_number && line.find_first_not_of(' ') == std::string::npos) continue;
    finding.value = cut_trailing_blanks(line);
    break;
  }
  switch (rule.type) {
    case ValueType::yes_no: finding.meaning = yes(profile) ? "yes" : "no"; break;
    case ValueType::integer16:
    case ValueType::integer32: {
      // The number shown is the first word of the value, ending at a blank, comma or slash: "  25,
      // design" gives 25.
      const std::size_t start = finding.value.find_first_not_of(' ');
      const std::size_t end = finding.value.find_first_of(" ,/", start);
      finding.meaning = finding.value.substr(start, end == std::string::npos ? std::string::npos : end - start);
      break;
    }
    case ValueType::text11: finding.meaning = cut_trailing_blanks(profile.text(1, 11)); break;
    case ValueType::text80:
    case ValueType::title: finding.meaning = cut_trailing_blanks(profile.text(1, 80)); break;
  }
}

}  // namespace

std::vector<ProfileFinding> profile_findings(TextFile& profile) {
  std::vector<ProfileFinding> findings;
  profile.rewind();
  while (profile.next()) {
    ProfileFinding finding;
    finding.line = profile.line_number();
    // The first-pass table over columns 2-12 is tried before the second-pass table over 2-4, as
    // the two passes would take the line.
    const KeyRule* rule = first_pass_rule(profile.text(2, 12));
    if (rule == nullptr) rule = second_pass_rule(profile.text(2, 4));
    if (rule != nullptr) {
      finding.key = key_name(*rule);
      // read_finding_value advances past the value record, so the next turn starts after it and a
      // value is never reported as a near miss.
      read_finding_value(profile, *rule, finding);
      findings.push_back(std::move(finding));
      continue;
    }
    // A line the run passes over: does its first word look like a key?
    const std::string& line = profile.record();
    // The word starts at the first non-blank, which must be a letter, and runs over letters and
    // digits.
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || !letter(line[start])) continue;
    std::size_t end = start;
    while (end < line.size() && (letter(line[end]) || (line[end] >= '0' && line[end] <= '9'))) ++end;
    const std::string word = line.substr(start, end - start);
    std::string upper_word = word;
    for (char& c : upper_word) c = upper(c);
    const NearestKey nearest = nearest_key(upper_word);
    if (nearest.rule == nullptr) continue;
    std::vector<std::string> reasons;
    // start is 0-based, so start 1 is column 2; any other start, or a tab in column 1, gives this
    // reason.
    if (start != 1 || line[0] == '\t')
      reasons.push_back("it starts in column " + std::to_string(start + 1) + "; a key starts in column 2");
    if (word != upper_word) reasons.push_back("it is in lower case; keys are in upper case");
    if (nearest.apart > 0) reasons.push_back("it is spelt otherwise");
    // With no other reason the word is a key in the right place, so text before column 13 spoils
    // the match: " GENCOST X" gives this reason.
    if (reasons.empty()) reasons.push_back("other text follows it before column 13");
    finding.key = key_name(*nearest.rule);
    finding.written = cut_trailing_blanks(line);
    for (const std::string& reason : reasons) finding.reason += (finding.reason.empty() ? "" : ", ") + reason;
    findings.push_back(std::move(finding));
  }
  // Rewinding again hands the file back at its first record for whichever reader follows.
  profile.rewind();
  return findings;
}

std::string profile_finding_text(const ProfileFinding& finding) {
  // A key found shows its value in quotes and adds the meaning only when it differs. COUNTS with Y
  // reads COUNTS "Y": yes, while GEHPCT with 12 reads GEHPCT "12".
  if (finding.near_miss())
    return "\"" + finding.written + "\" is taken for no key (" + finding.reason + "): probably " + finding.key;
  std::string text = finding.key;
  if (!finding.value.empty()) text += " \"" + finding.value + "\"";
  if (!finding.meaning.empty() && finding.meaning != finding.value) text += ": " + finding.meaning;
  return text;
}

}  // namespace norax
