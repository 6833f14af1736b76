#include "input/profile.h"

#include <string_view>

#include "base/text_output.h"

namespace norax {
namespace {

enum class ValueType { yes_no, text11, text80, title, integer16, integer32 };

enum class Key {
  gencost, counts, ascii, valida, analys, twoway, noraxl, zarnauxdbf,
  dbf_anode, dbf_bnode, dbf_seq, dbf_cc, dbf_sl, dbf_gl, dbf_zon, dbf_oneway,
  statcsv, linkcsv, htmlreport,
  fitcsv, gehpct, linkgeo,
};

struct KeyRule {
  const char* key;
  int compared;  // leading characters of columns 2-12 that must match
  ValueType type;
  Key id;
};

// In the order in which keys are compared. Where 11 characters are compared the
// key must be followed by blanks up to column 12.
constexpr KeyRule k_first_pass_keys[] = {
    {"GENCOST    ", 11, ValueType::yes_no, Key::gencost},
    {"COUNTS     ", 11, ValueType::yes_no, Key::counts},
    {"ASCII", 5, ValueType::yes_no, Key::ascii},
    {"VALIDA", 6, ValueType::yes_no, Key::valida},
    {"ANALYS", 6, ValueType::yes_no, Key::analys},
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
};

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

std::string value_description(const KeyRule& rule) {
  std::string key(rule.key);
  while (!key.empty() && key.back() == ' ') key.pop_back();
  return "the value record of " + key;
}

}  // namespace

void read_profile_first_pass(TextFile& profile, RunSettings& settings, const std::filesystem::path& dir) {
  profile.rewind();
  while (profile.next()) {
    settings.profile_present = true;
    std::string key = profile.text(2, 12);
    for (const KeyRule& rule : k_first_pass_keys) {
      if (std::string_view(key).substr(0, static_cast<std::size_t>(rule.compared)) !=
          std::string_view(rule.key).substr(0, static_cast<std::size_t>(rule.compared)))
        continue;
      if (rule.type == ValueType::integer16) {
        settings.noraxl = static_cast<std::int16_t>(profile.read_free_int(INT16_MIN, INT16_MAX, value_description(rule)));
        break;
      }
      if (rule.type == ValueType::integer32) {
        settings.geh_percent = static_cast<std::int32_t>(profile.read_free_int(1, 100, value_description(rule)));
        break;
      }
      profile.expect_next(value_description(rule));
      switch (rule.id) {
        case Key::gencost: settings.gencost = yes(profile); break;
        case Key::counts: settings.counts = yes(profile); break;
        case Key::ascii:
          settings.ascii = yes(profile);
          if (settings.ascii) create_empty_link_export(dir);
          break;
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
        case Key::zarnauxdbf: {
          settings.dbf_table_name = profile.text(1, 80);
          std::string none_upper = std::string("NONE") + std::string(76, ' ');
          std::string none_lower = std::string("none") + std::string(76, ' ');
          settings.dbf_table_named = settings.dbf_table_name != none_upper && settings.dbf_table_name != none_lower;
          break;
        }
        default: {
          int field = static_cast<int>(rule.id) - static_cast<int>(Key::dbf_anode);
          settings.dbf_field_names[static_cast<std::size_t>(field)] = profile.text(1, 11);
          break;
        }
      }
      break;
    }
  }
}

void read_profile_second_pass(TextFile& profile, RunSettings& settings) {
  profile.rewind();
  while (profile.next()) {
    std::string key = profile.text(2, 4);
    if (key == "GLS") {
      settings.gls = static_cast<std::int32_t>(profile.read_free_int(INT32_MIN, INT32_MAX, "the value record of GLS"));
    } else if (key == "GLT") {
      profile.expect_next("the value record of GLT");
      settings.subtitle = profile.text(1, 80);
      settings.glt_given = true;
    }
  }
}

}  // namespace norax
