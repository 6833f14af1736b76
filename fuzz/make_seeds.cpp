// Writes the seed corpora of the fuzz targets, each a small valid input made by
// the program's own writers (or, for the text files, in their record layout):
//   fuzz_seeds <folder>   writes <folder>/<target>/seed-N
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "dbf_writer.h"
#include "export/link_export.h"
#include "network_writer.h"
#include "base/text_output.h"

using namespace norax;
using tools::DbfColumnSpec;
using tools::DbfTableBuilder;
using tools::HeaderSpec;
using tools::LinkSpec;
using tools::NetworkFileBuilder;

namespace {


void write_seed(const std::filesystem::path& folder, const std::string& target, int number, const std::string& bytes) {
  std::filesystem::create_directories(folder / target);
  std::ofstream file(folder / target / ("seed-" + std::to_string(number)), std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string as_string(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

LinkSpec make_link(std::uint32_t a, std::uint32_t b, const HeaderSpec& header) {
  LinkSpec link;
  link.a_node = a;
  link.b_node = b;
  link.ff_time = 120;
  link.capacity = 1800;
  link.alt_time = 130;
  link.count = 900;
  link.two_way = a < b;
  link.distance = 150;
  link.type4 = 2;
  link.screenline = 3;
  link.type8 = 1;
  link.area_type = 4;
  link.congested_times.assign(static_cast<std::size_t>(header.groups), 140);
  link.volumes.assign(static_cast<std::size_t>(header.groups * header.values), 250);
  return link;
}

void network_seeds(const std::filesystem::path& folder) {
  {
    HeaderSpec header;
    header.text = "FUZZ SEED NETWORK";
    NetworkFileBuilder file(header);
    file.links({make_link(1, 2, header), make_link(2, 1, header)}).link(make_link(2, 3, header));
    write_seed(folder, "network_fuzz", 1, as_string(file.bytes()));
  }
  {
    HeaderSpec header;
    header.groups = 2;
    header.values = 3;
    header.packing_flag = 0;  // narrow node numbers
    header.node_range = 40000;
    NetworkFileBuilder file(header);
    file.link(make_link(7, 8, header)).tagged(network_format::k_tag_node, {1, 2, 3}).link(make_link(8, 7, header));
    write_seed(folder, "network_fuzz", 2, as_string(file.bytes()));
  }
  {
    // One LINK record per entry, past the reader's 256 KiB block, so that a
    // record lies across two blocks.
    HeaderSpec header;
    NetworkFileBuilder file(header);
    for (std::uint32_t k = 1; k <= 7000; ++k) file.link(make_link(k, k + 1, header));
    write_seed(folder, "network_fuzz", 3, as_string(file.bytes()));
  }
}

void auxiliary_seeds(const std::filesystem::path& folder) {
  write_seed(folder, "auxiliary_fuzz", 1,
             std::string(1, '\0') + as_string(tools::aux_file_bytes({tools::encode_aux_record(1, 2, 5, 3),
                                                                     tools::encode_aux_record(2, 1, 0, 7)})));
  write_seed(folder, "auxiliary_fuzz", 2,
             std::string(1, '\1') + as_string(tools::aux_file_bytes({tools::encode_aux_record(40000, 2, 12, 1, 0xAB),
                                                                     tools::encode_aux_record(2, 40000, 0, 0)})));
  // Records longer than the reader uses (it takes their first bytes), past the
  // 256 KiB block.
  std::vector<std::vector<std::uint8_t>> records;
  for (std::uint32_t k = 1; k <= 6000; ++k) {
    records.push_back(tools::encode_aux_record(k, k + 1, k % 12, k % 5));
    records.back().resize(40, 0);
  }
  write_seed(folder, "auxiliary_fuzz", 3, std::string(1, '\1') + as_string(tools::aux_file_bytes(records)));
}

void dbf_seeds(const std::filesystem::path& folder) {
  const std::vector<DbfColumnSpec> columns = {{"ANODE", 'N', 5, 0}, {"BNODE", 'N', 5, 0}, {"SEQ", 'N', 3, 0},
                                              {"CODE", 'N', 2, 0},  {"SL", 'N', 3, 0},    {"GROUP", 'N', 3, 0},
                                              {"ZONE", 'N', 4, 0},  {"ONEWAY", 'C', 1, 0}};
  DbfTableBuilder table(columns);
  table.row({"1", "2", "1", "3", "4", "5", "100", " "})
      .row({"2", "3", "2", "0", "0", "0", "0", "F"})
      .row({"2", "1", "-3", "7", "0", "1", "0", "R"})
      .deleted_row({"0", "9", "1", "1", "1", "1", "1", " "});
  write_seed(folder, "dbf_header_fuzz", 1, as_string(table.bytes()));
  write_seed(folder, "dbf_table_fuzz", 1, as_string(table.bytes()));
  DbfTableBuilder odd({{"ANODE", 'N', 6, 0}, {"BNODE", 'N', 6, 0}, {"SEQ", 'N', 2, 0}, {"NAME", 'C', 10, 0}});
  odd.row({"12", "13", "1", "MAIN"}).after_terminator("\x0D").without_end_byte();
  write_seed(folder, "dbf_header_fuzz", 2, as_string(odd.bytes()));
  write_seed(folder, "dbf_table_fuzz", 2, as_string(odd.bytes()));
}

void profile_seeds(const std::filesystem::path& folder) {
  write_seed(folder, "profile_fuzz", 1,
             " GENCOST\r\nYES\r\n COUNTS\r\nY\r\n ASCII\r\nYES\r\n TWOWAY\r\nYES\r\n ANALYS\r\nYES\r\n"
             " NORAXL\r\n     3\r\n GLS\r\n  12, 4\r\n GLT\r\nSUBTITLE OF THE RUN\r\n GEHPCT\r\n15\r\n");
  write_seed(folder, "profile_fuzz", 2,
             " ZARNAUXDBF\nLINKS.DBF\n DBFANODE\nANODE\n DBFBNODE\nBNODE\n DBFSEQ\nSEQ\n DBFCC\nCODE\n"
             " DBFSL\nSL\n DBFGL\nGROUP\n DBFZON\nNONE\n DBFONEWAY\nONEWAY\n STATCSV\nYES\n VALIDA\nNO\n");
}

void control_seeds(const std::filesystem::path& folder) {
  write_seed(folder, "control_file_fuzz", 1, " FILEI\r\nIN \r\n FILEO\r\nY07\r\n");
  write_seed(folder, "control_file_fuzz", 2, " FILEO\n");
}

void labels_seeds(const std::filesystem::path& folder) {
  const std::string validation =
      "      FT  1  1    FREEWAY  Freeways and expressways\r\n"
      "      FT  2  2    ARTERIAL Principal arterials\r\n"
      "      AT  1  1    CBD      Central business district\r\n"
      "      AT  2  2    URBAN    Urban\r\n\x1a";
  const std::string analysis =
      "      FT  1  0  1 FREEWAY  Freeways\r\n"
      "      FT 12  0  3 RAMP     Ramps\r\n"
      "      AT  3  0  2 RURAL    Rural\r\n";
  write_seed(folder, "labels_fuzz", 1, std::string(1, '\0') + validation);
  write_seed(folder, "labels_fuzz", 2, std::string(1, '\1') + analysis);
  write_seed(folder, "labels_fuzz", 3,
             std::string(1, '\0') + validation + "#SCREEN#\n 1 River crossing\r\n07 Railway line\r\n");
}

void node_coordinates_seeds(const std::filesystem::path& folder) {
  write_seed(folder, "node_coordinates_fuzz", 1, "node,x,y\r\n1,-93.4,44.99\r\n2,-93.38,44.99\r\n");
  write_seed(folder, "node_coordinates_fuzz", 2, "\xEF\xBB\xBFY,name,X,Node\n45,\"Main, north\",-93,7\n\n2.5e6,x,4e5,3\n");
}

void node_map_seeds(const std::filesystem::path& folder) {
  write_seed(folder, "node_map_fuzz", 1, "node,id\r\n1,100001\r\n2,\"Main St, north\"\r\n3,\"say \"\"hi\"\"\"\r\n");
  write_seed(folder, "node_map_fuzz", 2, "\xEF\xBB\xBFnode,id\n40000,A-7\n\n7,B\n");
}

void rates_seeds(const std::filesystem::path& folder) {
  std::string text;
  for (int line = 1; line <= 75; ++line) {
    for (int k = 1; k <= 9; ++k) {
      std::string number = line % 3 == 0 ? std::to_string(line * k) : std::to_string(line) + "." + std::to_string(k);
      text += std::string(6 - number.size(), ' ') + number + " ";
    }
    text += "\r\n";
  }
  write_seed(folder, "rates_fuzz", 1, text);
}

void two_way_seeds(const std::filesystem::path& folder) {
  const std::filesystem::path scratch = folder / "two_way.tmp";
  struct Layout {
    int values;
    bool counts;
  };
  int number = 0;
  for (Layout layout : {Layout{1, false}, Layout{3, true}, Layout{11, false}}) {
    {
      TextOutput file;
      file.create(scratch, "VAVUZI.ASC");
      std::vector<float> columns(static_cast<std::size_t>(layout.values), 12.5f);
      const std::int32_t nodes[][2] = {{1, 2}, {2, 1}, {2, 3}, {4, 4}};
      for (const auto& pair : nodes) {
        LinkExportRecord record{pair[0], pair[1], 1, 2, 2, 0, 150, 120, 140, 37.5f, 1800, 900, columns.data(),
                                layout.values};
        write_link_export(file, record, layout.counts);
      }
      file.close();
    }
    std::ifstream in(scratch, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto head = static_cast<char>((layout.values - 1) | (layout.counts ? 0x80 : 0));
    write_seed(folder, "two_way_fuzz", ++number, std::string(1, head) + bytes);
  }
  std::filesystem::remove(scratch);
}

// The first byte picks the options (1 trim blanks, 2 bare quotes, 4 quotes
// held to one line, 8 a CR alone ends a line, 16 records of at most 64 bytes).
void csv_records_seeds(const std::filesystem::path& folder) {
  write_seed(folder, "csv_records_fuzz", 1,
             std::string(1, '\0') + "\xEF\xBB\xBF" "a,b\r\n\"x, y\",\"say \"\"hi\"\"\"\r\n\r\n\"two\nlines\",\n");
  write_seed(folder, "csv_records_fuzz", 2, std::string(1, '\x0B') + " a , \"b \" ,12\" wide\r\r,\r\"c\nd\"\re");
  write_seed(folder, "csv_records_fuzz", 3, std::string(1, '\x16') + "node,id\n1,\"a\nb\"\n2,\"c\"d\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: fuzz_seeds <corpus folder>\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  network_seeds(folder);
  auxiliary_seeds(folder);
  dbf_seeds(folder);
  profile_seeds(folder);
  control_seeds(folder);
  labels_seeds(folder);
  rates_seeds(folder);
  two_way_seeds(folder);
  node_coordinates_seeds(folder);
  node_map_seeds(folder);
  csv_records_seeds(folder);
  return 0;
}
