// Writes the seed corpora of the fuzz targets, each a small valid input made by
// the program's own writers (or, for the text files, in their record layout):
//   fuzz_seeds <folder>   writes <folder>/<target>/seed-N
#include <cstdint>
#include <filesystem>
#include <initializer_list>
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


// Creates folder/target and any missing parent folders, then writes the bytes unchanged to seed-N,
// replacing an earlier seed of the same number. Binary mode keeps CR, LF, NUL and 0x1A bytes
// exactly as the seeds spell them.
void write_seed(const std::filesystem::path& folder, const std::string& target, int number, const std::string& bytes) {
  std::filesystem::create_directories(folder / target);
  std::ofstream file(folder / target / ("seed-" + std::to_string(number)), std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Copies the builders' byte vectors into a std::string. The range constructor takes every byte, so
// zero bytes inside a table stay in the seed.
std::string as_string(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Builds a link with fixed figures. two_way is set only when a < b, so (1,2) is two-way and (2,1)
// is not. Congested times get one entry per group and volumes get groups × values entries, both
// taken from the header passed in. A header with groups 2 and values 3 gives 2 times and 6
// volumes, so each link must be made with the same header its builder gets.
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

// Writes three network_fuzz seeds: a default header with three links, a header with two groups and
// three values plus a tagged node record, and 7000 links.
void network_seeds(const std::filesystem::path& folder) {
  {
    HeaderSpec header;
    header.text = "FUZZ SEED NETWORK";
    NetworkFileBuilder file(header);
    // links() takes a list and link() takes one more link. Both return the builder, so the links
    // go in the order 1→2, 2→1, 2→3.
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
    // The node-tagged record stands between two link records, so the reader meets a record that is
    // not a link in the middle of the links.
    file.link(make_link(7, 8, header)).tagged(network_format::k_tag_node, {1, 2, 3}).link(make_link(8, 7, header));
    write_seed(folder, "network_fuzz", 2, as_string(file.bytes()));
  }
  {
    // One LINK record per entry, past the reader's 256 KiB block, so that a
    // record lies across two blocks.
    HeaderSpec header;
    NetworkFileBuilder file(header);
    // k from 1 to 7000 gives links (1,2) through (7000,7001). Each has a < b, so every one of them
    // is two-way.
    for (std::uint32_t k = 1; k <= 7000; ++k) file.link(make_link(k, k + 1, header));
    write_seed(folder, "network_fuzz", 3, as_string(file.bytes()));
  }
}

// Each auxiliary seed is one leading byte, 0 here and 1 in the next two seeds, followed by the
// bytes of aux_file_bytes.
void auxiliary_seeds(const std::filesystem::path& folder) {
  write_seed(folder, "auxiliary_fuzz", 1,
             std::string(1, '\0') + as_string(tools::aux_file_bytes({tools::encode_aux_record(1, 2, 5, 3),
                                                                     tools::encode_aux_record(2, 1, 0, 7)})));
  // Node 40000 stands in both records, and the first record passes a fifth value.
  write_seed(folder, "auxiliary_fuzz", 2,
             std::string(1, '\1') + as_string(tools::aux_file_bytes({tools::encode_aux_record(40000, 2, 12, 1, 0xAB),
                                                                     tools::encode_aux_record(2, 40000, 0, 0)})));
  // Records longer than the reader uses (it takes their first bytes), past the
  // 256 KiB block.
  std::vector<std::vector<std::uint8_t>> records;
  // The last two values cycle through k % 12 (0 to 11) and k % 5 (0 to 4), so every combination of
  // small values recurs across the 6000 records.
  for (std::uint32_t k = 1; k <= 6000; ++k) {
    records.push_back(tools::encode_aux_record(k, k + 1, k % 12, k % 5));
    // resize pads each record with zero bytes to 40 bytes, and would cut any record longer than
    // that.
    records.back().resize(40, 0);
  }
  write_seed(folder, "auxiliary_fuzz", 3, std::string(1, '\1') + as_string(tools::aux_file_bytes(records)));
}

void dbf_seeds(const std::filesystem::path& folder) {
  // The eight columns carry the same names, in the same order, that dbf_table_fuzz puts into
  // settings.dbf_field_names. As in dBASE, 'N' marks a numeric column and 'C' a character column.
  const std::vector<DbfColumnSpec> columns = {{"ANODE", 'N', 5, 0}, {"BNODE", 'N', 5, 0}, {"SEQ", 'N', 3, 0},
                                              {"CODE", 'N', 2, 0},  {"SL", 'N', 3, 0},    {"GROUP", 'N', 3, 0},
                                              {"ZONE", 'N', 4, 0},  {"ONEWAY", 'C', 1, 0}};
  DbfTableBuilder table(columns);
  // The rows cover a reverse link 2→1 beside 1→2, a negative SEQ of -3, zero codes and the ONEWAY
  // letters blank, F and R. The deleted row has an A node of 0.
  table.row({"1", "2", "1", "3", "4", "5", "100", " "})
      .row({"2", "3", "2", "0", "0", "0", "0", "F"})
      .row({"2", "1", "-3", "7", "0", "1", "0", "R"})
      .deleted_row({"0", "9", "1", "1", "1", "1", "1", " "});
  // Both the header target and the table target start from the same bytes.
  write_seed(folder, "dbf_header_fuzz", 1, as_string(table.bytes()));
  write_seed(folder, "dbf_table_fuzz", 1, as_string(table.bytes()));
  // This second table shares only ANODE, BNODE and SEQ with the profile's names, uses different
  // widths and adds a NAME character column.
  DbfTableBuilder odd({{"ANODE", 'N', 6, 0}, {"BNODE", 'N', 6, 0}, {"SEQ", 'N', 2, 0}, {"NAME", 'C', 10, 0}});
  odd.row({"12", "13", "1", "MAIN"}).after_terminator("\x0D").without_end_byte();
  write_seed(folder, "dbf_header_fuzz", 2, as_string(odd.bytes()));
  write_seed(folder, "dbf_table_fuzz", 2, as_string(odd.bytes()));
}

// Each profile line holding a keyword starts with a blank, and its value follows on the next line.
// The first seed ends its lines with CRLF and the second with LF only; the second names the DBF
// table and its columns, with ZONE given as NONE.
void profile_seeds(const std::filesystem::path& folder) {
  write_seed(folder, "profile_fuzz", 1,
             " GENCOST\r\nYES\r\n COUNTS\r\nY\r\n ASCII\r\nYES\r\n TWOWAY\r\nYES\r\n ANALYS\r\nYES\r\n"
             " NORAXL\r\n     3\r\n GLS\r\n  12, 4\r\n GLT\r\nSUBTITLE OF THE RUN\r\n GEHPCT\r\n15\r\n");
  write_seed(folder, "profile_fuzz", 2,
             " ZARNAUXDBF\nLINKS.DBF\n DBFANODE\nANODE\n DBFBNODE\nBNODE\n DBFSEQ\nSEQ\n DBFCC\nCODE\n"
             " DBFSL\nSL\n DBFGL\nGROUP\n DBFZON\nNONE\n DBFONEWAY\nONEWAY\n STATCSV\nYES\n VALIDA\nNO\n");
}

void control_seeds(const std::filesystem::path& folder) {
  // The first seed gives FILEI and FILEO, each with a value line after it. The second ends right
  // after the FILEO keyword, with no value line.
  write_seed(folder, "control_file_fuzz", 1, " FILEI\r\nIN \r\n FILEO\r\nY07\r\n");
  write_seed(folder, "control_file_fuzz", 2, " FILEO\n");
}

void labels_seeds(const std::filesystem::path& folder) {
  // Validation lines carry two numbers after FT or AT, while analysis lines carry three. The
  // validation text ends with a 0x1A byte after its last CRLF.
  const std::string validation =
      "      FT  1  1    FREEWAY  Freeways and expressways\r\n"
      "      FT  2  2    ARTERIAL Principal arterials\r\n"
      "      AT  1  1    CBD      Central business district\r\n"
      "      AT  2  2    URBAN    Urban\r\n\x1a";
  const std::string analysis =
      "      FT  1  0  1 FREEWAY  Freeways\r\n"
      "      FT 12  0  3 RAMP     Ramps\r\n"
      "      AT  3  0  2 RURAL    Rural\r\n";
  // labels_fuzz sets analysis from bit 0 of the leading byte, so 0 picks a validation run and 1 an
  // analysis run.
  write_seed(folder, "labels_fuzz", 1, std::string(1, '\0') + validation);
  write_seed(folder, "labels_fuzz", 2, std::string(1, '\1') + analysis);
  // The "#SCREEN#\n" line makes labels_fuzz write the remaining lines to NXSCREEN.SYN. Those lines
  // begin with the numbers " 1" and "07".
  write_seed(folder, "labels_fuzz", 3,
             std::string(1, '\0') + validation + "#SCREEN#\n 1 River crossing\r\n07 Railway line\r\n");
}

void node_coordinates_seeds(const std::filesystem::path& folder) {
  // The second seed opens with the UTF-8 byte order mark and lists its columns in a different
  // order and case. It also has a quoted comma, a blank line and exponent numbers.
  write_seed(folder, "node_coordinates_fuzz", 1, "node,x,y\r\n1,-93.4,44.99\r\n2,-93.38,44.99\r\n");
  write_seed(folder, "node_coordinates_fuzz", 2, "\xEF\xBB\xBFY,name,X,Node\n45,\"Main, north\",-93,7\n\n2.5e6,x,4e5,3\n");
}

void node_map_seeds(const std::filesystem::path& folder) {
  // The seeds cover a quoted comma, doubled quotes inside a quoted field, a byte order mark, node
  // 40000 and a blank line.
  write_seed(folder, "node_map_fuzz", 1, "node,id\r\n1,100001\r\n2,\"Main St, north\"\r\n3,\"say \"\"hi\"\"\"\r\n");
  write_seed(folder, "node_map_fuzz", 2, "\xEF\xBB\xBFnode,id\n40000,A-7\n\n7,B\n");
}

void link_names_seeds(const std::filesystem::path& folder) {
  // Row 1's link_id holds two ids joined by ';', and row 2 leaves its last fields empty. The
  // second seed reorders the columns and leaves a name empty.
  write_seed(folder, "link_names_fuzz", 1,
             "a,b,link_id,name,station,geography\r\n1,2,L12;L21,\"Main St, north\",S-7,North\r\n2,3,,Elm,,\r\n");
  write_seed(folder, "link_names_fuzz", 2, "\xEF\xBB\xBFname,b,a\nOak,5,4\n\n,7,6\n");
}

void beside_tables_seeds(const std::filesystem::path& folder) {
  // The five files are joined by "\n@@\n" in the order beside_tables_fuzz writes them: period map,
  // speeds, inventory, functional systems, link names.
  write_seed(folder, "beside_tables_fuzz", 1, "period,group,hours\r\nAM,1,3\r\nDaily,,\r\n\n@@\na,b,period,speed_mph,epochs,matched_share\r\n1,2,,55.5,96,1\r\n1,2,AM,40,12,0.8\r\n2,3,Daily,30,,\r\n\n@@\nf_system,geography,urban_rural,daily_vmt,lane_miles\r\n1,North,urban,19000,4\r\n7,,,5000,\r\n\n@@\n* map\nFT 1 1\nFT 2 3\nURBAN 1 3\nRURAL 2\n\n@@\na,b,link_id,name,station,geography\r\n1,2,L1;L2,Main St,S7,North\r\n");
  // This seed gives a group of 9, outside the 1..4 range the target checks. It also has the speeds
  // 1e308 and -0, an f_system of 1.5 and an FT line with 255.
  write_seed(folder, "beside_tables_fuzz", 2, "period,group\nAM,9\n\n@@\na,b,speed_mph\n1,2,1e308\n1,2,-0\n\n@@\nf_system,geography,urban_rural,daily_vmt\n1.5,\"A, B\",URBAN,1e300\n\n@@\nFT 255 7\nURBAN\n\n@@\na,b\n1,2\n");
}

void rates_seeds(const std::filesystem::path& folder) {
  std::string text;
  for (int line = 1; line <= 75; ++line) {
    for (int k = 1; k <= 9; ++k) {
      std::string number = line % 3 == 0 ? std::to_string(line * k) : std::to_string(line) + "." + std::to_string(k);
      // No number is longer than four characters, so 6 - number.size() is at least 2 and the
      // size_t subtraction cannot wrap.
      text += std::string(6 - number.size(), ' ') + number + " ";
    }
    text += "\r\n";
  }
  write_seed(folder, "rates_fuzz", 1, text);
}

void two_way_seeds(const std::filesystem::path& folder) {
  // A temporary path inside the corpus folder, removed once all three seeds are written.
  const std::filesystem::path scratch = folder / "two_way.tmp";
  struct Layout {
    int values;
    bool counts;
  };
  int number = 0;
  // Writes three layouts, numbered as seeds 1 to 3 by ++number.
  for (Layout layout : {Layout{1, false}, Layout{3, true}, Layout{11, false}}) {
    {
      TextOutput file;
      file.create(scratch, "VAVUZI.ASC");
      std::vector<float> columns(static_cast<std::size_t>(layout.values), 12.5f);
      // The four pairs include a reversed pair (2,1) and a loop from node 4 to itself.
      const std::int32_t nodes[][2] = {{1, 2}, {2, 1}, {2, 3}, {4, 4}};
      for (const auto& pair : nodes) {
        // columns.data() points into the vector for this layout, which lives until the block ends.
        // layout.values gives its length.
        LinkExportRecord record{pair[0], pair[1], 1, 2, 2, 0, 150, 120, 140, 37.5f, 1800, 900, columns.data(),
                                layout.values};
        write_link_export(file, record, layout.counts);
      }
      file.close();
    }
    std::ifstream in(scratch, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The head byte holds values-1 in its low bits and sets 0x80 when counts are written. The
    // layouts give 0x00 for {1,false}, 0x82 for {3,true} and 0x0A for {11,false}.
    const auto head = static_cast<char>((layout.values - 1) | (layout.counts ? 0x80 : 0));
    write_seed(folder, "two_way_fuzz", ++number, std::string(1, head) + bytes);
  }
  std::filesystem::remove(scratch);
}

// The first byte picks the options (1 trim blanks, 2 bare quotes, 4 quotes
// held to one line, 8 a CR alone ends a line, 16 records of at most 64 bytes).
void csv_records_seeds(const std::filesystem::path& folder) {
  // The escape is split off from the text because 'a' is a hex digit, and "\xBFa" would otherwise
  // read as one escape. Byte 0 turns off every option except quoted_line_ends, which
  // csv_records_fuzz sets when bit 4 is clear.
  write_seed(folder, "csv_records_fuzz", 1,
             std::string(1, '\0') + "\xEF\xBB\xBF" "a,b\r\n\"x, y\",\"say \"\"hi\"\"\"\r\n\r\n\"two\nlines\",\n");
  // 0x0B is 1+2+8: trimmed blanks, bare quotes and a lone CR ending a line, with quotes still
  // allowed to span lines.
  write_seed(folder, "csv_records_fuzz", 2, std::string(1, '\x0B') + " a , \"b \" ,12\" wide\r\r,\r\"c\nd\"\re");
  // 0x16 is 2+4+16: bare quotes, quotes held to one line and records capped at 64 bytes.
  write_seed(folder, "csv_records_fuzz", 3, std::string(1, '\x16') + "node,id\n1,\"a\nb\"\n2,\"c\"d\n");
}


// NXTARGET.SYN: the README's example, and numbers at the edges of a double
// (each file stops at its first error, so each edge has a file of its own).
void fit_targets_seeds(const std::filesystem::path& folder) {
  write_seed(folder, "fit_targets_fuzz", 1,
             "* agency targets: the columns are 1-3, 5-14, 15-24, 25-34\n"
             "RNG          0    100.0\nRNG       5000     45.0\nRNG      10000     35.0\nRNG      30000     25.0\n"
             "VCB         11      0.95      1.05\nVCB          0      0.90      1.10\n"
             "MDD       1000     50.0\nMDD      25000     25.0\nMDD     100000     15.0\nGEH                85.0\n");
  // CRLF line ends with exponents at the edges of a double in a single file.
  write_seed(folder, "fit_targets_fuzz", 2,
             "VCB          0       0.5      1E16\r\nVCB         99    1e-300     1e308\r\nMDD 1000000000      0.0\r\n");
  write_seed(folder, "fit_targets_fuzz", 3, "RNG      1E300    100.0\n");
  write_seed(folder, "fit_targets_fuzz", 4, "MDD          0    1E300\n");
  write_seed(folder, "fit_targets_fuzz", 5, "GEH              -1e308\n");
  std::string many;
  // Writes 300 RNG lines and 300 MDD lines with bounds 0, 1000, up to 299000, whose second value
  // alternates between 40.0 and 20.0. A bound is at most six characters long, so the padding 10 -
  // size is never below 4.
  for (int k = 0; k < 300; ++k) {
    const std::string bound = std::to_string(1000 * k);
    many += "RNG " + std::string(10 - bound.size(), ' ') + bound + "      " + (k % 2 == 0 ? "40.0" : "20.0") + "\n";
    many += "MDD " + std::string(10 - bound.size(), ' ') + bound + "      " + (k % 2 == 0 ? "40.0" : "20.0") + "\n";
  }
  write_seed(folder, "fit_targets_fuzz", 6, many);
}

// The files of an input that holds several, cut where norax::fuzz's
// k_file_separator stands.
std::string files(std::initializer_list<std::string> texts) {
  std::string joined;
  // The separator must stay equal to fuzz::k_file_separator, where files_of cuts. It goes before
  // every text except when joined is still empty, so files({"", "b"}) gives "b".
  for (const std::string& text : texts) joined += (joined.empty() ? "" : "\n@@\n") + text;
  return joined;
}

// norax-net build: the first byte picks the options (1 --clamp, 2
// --capacity-per-lane, 4 --renumber, 8 --keep-order, 16 two groups and
// three value columns, 32 --ft-map, 64 14-bit node numbers).
void net_build_seeds(const std::filesystem::path& folder) {
  // "\x20" is 32, --ft-map. The second file is a table of its own, with a header line and one row.
  write_seed(folder, "net_build_fuzz", 1,
             "\x20" + files({"link_id,from_node_id,to_node_id,directed,facility_type,area_type,lanes,length,"
                             "free_speed,capacity,count,screenline\n"
                             "1,1,2,true,freeway,1,3,5280,100,1800,24000,2\n"
                             "2,2,3,false,arterial,2,2,2640.5,50,\"1,200\",,0\n"
                             "\"3\",3,1,TRUE, arterial ,3,1,1000,40,900,7000,\n",
                             "dataset_name,short_length,long_length,speed\nx,ft,feet,kmh\n"}));
  // Thousands separators left unquoted, as spreadsheets export them; short
  // and long rows; ids that are not numbers.
  write_seed(folder, "net_build_fuzz", 2,
             "\x05" + files({"from_node_id,to_node_id,capacity,count\n1,2,2,40,000,12000\n2,1\n"
                             "A7,B 9,1800,100\n0012,12.0,900,50\n"}));
  // Numbers at the edges of a double and past every field.
  write_seed(folder, "net_build_fuzz", 3,
             "\x01" + files({"from_node_id,to_node_id,capacity,length,ff_time,count,volume_g1_v1\n"
                             "1,2,1e300,-1e308,1E16,1e308,1E16\n2,3,1E16,1e-300,-0,-1e-300,1e300\n"}));
  // 0x18 is --keep-order plus two groups and three values. This matches the header's
  // congested_time_g1 and g2 columns and its volume columns g1_v1 through g2_v3.
  write_seed(folder, "net_build_fuzz", 4,
             "\x18" + files({"record,from_node_id,to_node_id,congested_time_g1,congested_time_g2,"
                             "volume_g1_v1,volume_g1_v2,volume_g1_v3,volume_g2_v1,volume_g2_v2,volume_g2_v3\n"
                             "1,1,2,1.5,2,100,200,300,400,500,600\n1,2,1,1.5,2,1,2,3,4,5,6\n"
                             "2,2,3,327.67,0,2147483647,0,0,0,0,0\n"}));
}

// norax-net build --counts, --volumes, --speeds by link and --speeds by tmc
// (first byte 0 to 3), with periods and classes mapped (8) and a wide table
// (16), against a small link table of link_ids 1 to 4 on nodes 1 to 4.
void net_joins_seeds(const std::filesystem::path& folder) {
  // The low two bits pick the join, 0 for counts and 1 for volumes.
  write_seed(folder, "net_joins_fuzz", 1, std::string(1, '\0') + "link_id,count\n1,500\n2,\"1,200\"\n");
  write_seed(folder, "net_joins_fuzz", 2, std::string(1, '\0') + "from_node_id,to_node_id,count\n2,3,400\n3,2,1e300\n");
  write_seed(folder, "net_joins_fuzz", 3,
             std::string(1, '\1') + "from_node_id,to_node_id,volume,travel_time\n1,2,1200,1.5\n2,3,800.4,3\n");
  write_seed(folder, "net_joins_fuzz", 4, std::string(1, '\1') + "link_id,volume,travel_time\n1,1E16,0.5\n2,5,1e300\n");
  // 0x0A is 8+2, speeds by link with periods and classes mapped, and 0x0B below is 8+3, speeds by
  // tmc mapped.
  write_seed(folder, "net_joins_fuzz", 5,
             std::string(1, '\x0A') + "link_id,period,speed,epochs\n1,AM,31.5,96\n1,PM,1e-300,\n4,,60,4\n");
  write_seed(folder, "net_joins_fuzz", 6,
             std::string(1, '\x0B') + "tmc,period,speed,epochs\nT1,AM,50,96\nT2,AM,1e300,90\nT3,Daily,,\n");
  // 0x08 gives counts mapped and 0x09 below gives volumes mapped. 0x18 gives counts mapped from a
  // wide table whose periods are columns.
  write_seed(folder, "net_joins_fuzz", 11,
             std::string(1, '\x08') + "station,link_id,period,class,count\nS,1,Daily,all,900\nS,1,AM,auto,\"1,200\"\n"
                                       "S,2,AM,auto,\nT,3,PM,truck,1e300\n");
  write_seed(folder, "net_joins_fuzz", 12,
             std::string(1, '\x09') + "link_id,time_period,class,volume,travel_time\n1,AM,auto,1200,1.5\n"
                                       "1,PM,truck,5,2\n2,Daily,all,9,\n");
  write_seed(folder, "net_joins_fuzz", 13,
             std::string(1, '\x18') + "measurement_id,link_id,AM,PM\nM1,1,100,\nM1,2,100,5\n");
}

// Node coordinates: the first byte picks the kind (0 GMNS node table, 1 TNTP
// node file, 2 GeoJSON points; 16 --renumber).
void net_nodes_seeds(const std::filesystem::path& folder) {
  // 0, 1 and 2 pick a GMNS node table, a TNTP node file and GeoJSON points. The last seed's 0x10
  // adds --renumber to a node table whose ids are not numbers.
  write_seed(folder, "net_nodes_fuzz", 1,
             std::string(1, '\0') + "node_id,x_coord,y_coord\n1,-93.4,44.9\n2,1e308,-1e308\n3,-1e308,1e308\n4,,\n");
  write_seed(folder, "net_nodes_fuzz", 2,
             std::string(1, '\1') + "Node\tX\tY\t;\n1\t-96.77\t43.61\t;\n2\t1e308\t-1e308\t;\n0003\t-1e308\t1e300\t;\n");
  write_seed(folder, "net_nodes_fuzz", 3,
             std::string(1, '\2') +
                 "{\"type\":\"FeatureCollection\",\"features\":[\n"
                 "{\"type\":\"Feature\",\"properties\":{\"id\":1},\"geometry\":{\"type\":\"Point\","
                 "\"coordinates\":[-93.4,44.9]}},\n"
                 "{\"type\":\"Feature\",\"properties\":{\"id\":\"B7\"},\"geometry\":{\"type\":\"Point\","
                 "\"coordinates\":[1e308,-1e308]}}\n]}\n");
  write_seed(folder, "net_nodes_fuzz", 4,
             std::string(1, '\x10') + "node,x,y\n\"Main St, north\",1,2\nA-7,3,4\n12.0,5,6\n");
}

// norax-net tntp: NET.TNTP, FLOW.TNTP, node file, count table; the first
// byte picks the options (1 --clamp, 2 --renumber, 4 --length-unit km, 8
// --capacity-factor 0.1).
void net_tntp_seeds(const std::filesystem::path& folder) {
  const std::string metadata =
      "<NUMBER OF ZONES> 2\n<NUMBER OF NODES> 3\n<FIRST THRU NODE> 1\n<NUMBER OF LINKS> 3\n<END OF METADATA>\n\n\n"
      "~ \tinit_node\tterm_node\tcapacity\tlength\tfree_flow_time\tb\tpower\tspeed\ttoll\tlink_type\t;\n";
  const std::string links =
      "\t1\t2\t25900.2\t6\t6\t0.15\t4\t0\t0\t1\t;\n\t2\t3\t4958.2\t4\t4\t0.15\t4\t0\t0\t1\t;\n"
      "\t3\t1\t4958.2\t4\t4\t0.15\t4\t0\t0\t2\t;\n";
  const std::string flows = "From \tTo \tVolume \tCost \n1\t2\t4494.6\t6.0008\n2\t3\t8119.1\t4.0086\n3\t1\t10\t4\n";
  const std::string nodes = "Node\tX\tY\t;\n1\t-96.77\t43.61\t;\n2\t-96.71\t43.60\t;\n3\t-96.75\t43.55\t;\n";
  // Seed 1 sets no options and gives two files. Seed 2 sets --renumber and adds the node file and
  // a count table.
  write_seed(folder, "net_tntp_fuzz", 1, std::string(1, '\0') + files({metadata + links, flows}));
  write_seed(folder, "net_tntp_fuzz", 2,
             std::string(1, '\2') + files({metadata + links, flows, nodes, "from_node_id,to_node_id,count\n1,2,4400\n"}));
  // Numbers at the edges, clamped.
  write_seed(folder, "net_tntp_fuzz", 3,
             std::string(1, '\x05') +
                 files({metadata + "\t1\t2\t1e300\t1e308\t1E16\t0.15\t4\t0\t0\t1e300\t;\n"
                                   "\t2\t3\t-0\t1e-300\t0.5\t0.15\t4\t0\t0\t1\t;\n\t3\t1\t1\t1\t1\t0\t0\t0\t0\t1\t;\n",
                        "From To Volume Cost\n1 2 1E16 1e300\n2 3 -1e308 -1e308\n3 1 1 1\n",
                        "Node X Y ;\n1 1e308 -1e308 ;\n2 -1e308 1e308 ;\n3 0 0 ;\n",
                        "link_id,count\n1,1e300\n2,1E16\n"}));
}

// norax-compare's CSV reader: the first byte's bits pick the columns read as
// numbers.
void compare_csv_seeds(const std::filesystem::path& folder) {
  // The separate literal keeps 'a' from joining the \xFE escape. 0xFE leaves bit 0 clear, so
  // compare_csv_fuzz reads column 0 as text and columns 1 to 3 as numbers.
  write_seed(folder, "compare_csv_fuzz", 1,
             "\xFE" "a_node,b_node,volume,value\n1,2,1e300,-1e308\n2,1,1E16,\"1,000\"\n3,4,,0.5\n");
  // Byte 0 reads every column as text, and the file carries a byte order mark, a quoted newline
  // and doubled quotes.
  write_seed(folder, "compare_csv_fuzz", 2,
             std::string(1, '\0') + "\xEF\xBB\xBF" "name,label,value\r\n\"a,b\",\"two\nlines\",\"say \"\"hi\"\"\"\r\n\r\n");
}

// The NXLINKS.CSV of two runs (first byte odd: both runs have
// NXNODEMAP.CSV), as the program writes them.
void compare_links_seeds(const std::filesystem::path& folder) {
  // Both runs share this header, which holds the node pair and ids the join matches on.
  const std::string header = "a_node,b_node,a_id,b_id,volume,count,volume_capacity,los,speed\n";
  // A leading byte of 0 means neither run has NXNODEMAP.CSV, so the join cannot use the original
  // ids.
  write_seed(folder, "compare_links_fuzz", 1,
             std::string(1, '\0') + files({header + "1,2,A,B,1200,1100,0.67,B,55.5\n2,1,B,A,800,,0.44,A,60\n"
                                                    "2,3,B,C,1E16,0,1e300,F,0\n",
                                           header + "1,2,A,B,1250,1100,0.69,B,54\n2,3,B,C,700,0,0.4,A,41.25\n"
                                                    "3,4,C,D,1e308,,,,\n"}));
  // Rows in opposite orders, and keys given twice.
  write_seed(folder, "compare_links_fuzz", 2,
             std::string(1, '\1') + files({header + "3,4,C,D,1,1,1,A,1\n1,2,A,B,2,2,2,B,2\n1,2,A,B,3,3,3,C,3\n",
                                           header + "1,2,A,B,4,4,4,D,4\n3,4,C,D,5,5,5,E,5\n1,2,A,B,-1e308,6,6,F,6\n"}));
}

}  // namespace

// Takes exactly one argument, the corpus folder, and otherwise prints the usage line and returns
// 2. write_seed creates the folder when it is missing. Seeds of the same target and number are
// overwritten on each run, while seed files of other numbers stay where they are.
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
  link_names_seeds(folder);
  csv_records_seeds(folder);
  fit_targets_seeds(folder);
  beside_tables_seeds(folder);
  net_build_seeds(folder);
  net_joins_seeds(folder);
  net_nodes_seeds(folder);
  net_tntp_seeds(folder);
  compare_csv_seeds(folder);
  compare_links_seeds(folder);
  return 0;
}
