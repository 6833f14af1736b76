// norax-net synth: a synthetic loaded network of a city on a grid, written
// straight to the file record by record, so that it scales to tens of
// millions of links.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "base/number_fields.h"
#include "base/output_set.h"
#include "net_csv.h"
#include "net_network_csv.h"
#include "net_verbs.h"
#include "network_writer.h"

namespace norax::tools {

// Shares of a group and a value column, the ring bounds, lane and speed factors and the screenline
// rows all live in the code below, so this text has to follow any change to them.
const char* const k_synth_help =
    "usage: norax-net synth OUTPUT --links N [--seed S] [--groups G] [--values V] [--aux FILE]\n"
    "\n"
    "Writes a synthetic loaded network of exactly N link entries to OUTPUT; the\n"
    "same N, S, G and V give the same file. The city is a square grid of\n"
    "streets (nodes numbered row by row from 1) whose area types run in rings\n"
    "from the centre (1 CBD, 2 CBD fringe, 3 residential, 4 outlying business,\n"
    "5 rural). Every other street is a local street (FT 61); of the rest every\n"
    "other one is a collector (FT 41), and so on with undivided arterials\n"
    "(FT 31), divided arterials (FT 21) and freeways (FT 11) every 16th street\n"
    "from the first; lanes, lengths, speeds\n"
    "and daily capacities follow the facility and area type. Every street is a\n"
    "two-way pair of entries, A-B then B-A, in ascending order of the smaller\n"
    "node; an odd N ends with a one-way entry. About a third of the freeways\n"
    "and arterials and a tenth of the collectors carry counts; the freeway and\n"
    "arterial crossings of a river (screenline 1) and of a railway\n"
    "(screenline 2) carry screenline numbers. Node numbers are 16 bits wide, so the grid has\n"
    "at most 255 x 255 nodes; a larger N repeats the grid.\n"
    "Volumes are split over G groups (default 1) and V value columns (default\n"
    "1); with more than one group the header weights every group by 1.\n"
    "Several entries share each LINK record.\n"
    "  --aux FILE   also writes the matching auxiliary file: construction codes\n"
    "               on a share of the arterials, group value = city quadrant 1..4\n";

namespace {

namespace nf = network_format;

// synth_verb stops growing the side here, so a single pass gives at most 4 * 255 * 254 = 259080
// entries and every entry beyond that comes from a further pass over the same grid.
constexpr int k_max_side = 255;  // 255 * 255 nodes fit in 16 bits

// A 64-bit mix (splitmix64 finaliser): the random numbers of a link are drawn
// from its position and the seed, so the file does not depend on the order
// in which anything else is computed.
std::uint64_t mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Each uniform() mixes the state once more, so the n-th value depends only on the starting state
// and n; the order in which a caller draws decides which value lands in which attribute.
class Draws {
 public:
  explicit Draws(std::uint64_t state) : m_state(state) {}
  // Uniform in [0, 1).
  double uniform() {
    m_state = mix(m_state);
    // The shift keeps the top 53 bits and the factor is 2^-53, so the result is a multiple of
    // 2^-53 from 0 up to just below 1.
    return static_cast<double>(m_state >> 11) * (1.0 / 9007199254740992.0);
  }

 private:
  std::uint64_t m_state;
};

// The enumerators' order is the index into k_kinds, so the two lists must be kept in the same
// order.
enum class Facility { freeway, divided, undivided, collector, local };

struct StreetKind {
  std::uint32_t ft;
  int lanes;                    // per direction, before the area adjustment
  double speed_mph;             // posted speed, before the area adjustment
  double capacity_per_lane;     // vehicles per lane and day
  double count_share;           // share of streets with counts
};

// A count_share of 0 means local streets are never counted, though make_street still takes the
// draw for them.
const StreetKind k_kinds[] = {
    {11, 3, 65.0, 20000.0, 0.35},  // freeway
    {21, 2, 45.0, 9000.0, 0.35},   // divided arterial
    {31, 2, 35.0, 7500.0, 0.30},   // undivided arterial
    {41, 1, 30.0, 6000.0, 0.10},   // collector
    {61, 1, 25.0, 4500.0, 0.0},    // local street
};

// Buffered little-endian output of framed records.
class RecordWriter {
 public:
  // The file is opened through the output set at construction; records collect in m_buffer and
  // reach the file only in flush, which runs once the buffer passes 1 MiB and at close.
  RecordWriter(OutputSet& set, const std::string& path) : m_set(set), m_path(path), m_file(set.create(path, path)) {
    m_buffer.reserve(k_buffer_bytes + 4096);
  }
  // Only a writer that never reached close(), as when a Failure unwinds synth_verb, closes its
  // file here; close() clears m_file so the file is not closed twice.
  ~RecordWriter() {
    if (m_file) std::fclose(m_file);
  }
  // Low byte first whatever the host's byte order: 0x01020304 goes out as 04 03 02 01.
  void put_u32(std::uint32_t value) {
    m_buffer.push_back(static_cast<std::uint8_t>(value));
    m_buffer.push_back(static_cast<std::uint8_t>(value >> 8));
    m_buffer.push_back(static_cast<std::uint8_t>(value >> 16));
    m_buffer.push_back(static_cast<std::uint8_t>(value >> 24));
  }
  void put_bytes(const std::vector<std::uint8_t>& bytes) { m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end()); }
  // A framed record of words: length, the words, length.
  void words_record(const std::vector<std::uint32_t>& words) {
    // The frame holds the length in bytes, not in words: five words give 5 * k_word_bytes at both
    // ends.
    std::uint32_t bytes = static_cast<std::uint32_t>(words.size() * nf::k_word_bytes);
    put_u32(bytes);
    for (std::uint32_t word : words) put_u32(word);
    put_u32(bytes);
    // The size check runs after a whole record is buffered, so the buffer can pass k_buffer_bytes
    // by up to one record before it is written.
    if (m_buffer.size() >= k_buffer_bytes) flush();
  }
  void framed(const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> out;
    // append_framed puts the length frame around data, and the framed copy is then added to the
    // buffer in one step.
    append_framed(out, data, static_cast<std::uint32_t>(data.size()));
    put_bytes(out);
    if (m_buffer.size() >= k_buffer_bytes) flush();
  }
  // Writes what is still buffered before handing the file to the set; a Failure from flush leaves
  // m_file set, so the destructor still closes it.
  void close() {
    flush();
    std::FILE* file = m_file;
    m_file = nullptr;
    m_set.close(file, m_path);
  }

 private:
  static constexpr std::size_t k_buffer_bytes = 1 << 20;
  void flush() {
    // A short write throws with the path; the buffer is cleared only after a full write.
    if (!m_buffer.empty() && std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_file) != m_buffer.size())
      throw Failure{m_path + ": cannot write the file"};
    m_buffer.clear();
  }
  OutputSet& m_set;
  std::string m_path;
  std::FILE* m_file;
  std::vector<std::uint8_t> m_buffer;
};

struct SynthOptions {
  std::string output;
  std::string aux;
  // -1 stands for not given, which parse turns into an error.
  std::int64_t links = -1;
  std::uint64_t seed = 1;
  int groups = 1;
  int values = 1;
};

// Every option after OUTPUT takes exactly one value, so an option at the end with no value fails;
// --links 0 is accepted and gives a file with the header and no LINK record.
SynthOptions parse(const Arguments& args) {
  if (args.empty()) throw Failure{"usage: norax-net synth OUTPUT --links N [options] (see --help)"};
  SynthOptions options;
  options.output = args[0];
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (i + 1 >= args.size()) throw Failure{option + ": a value is missing"};
    const std::string& value = args[++i];
    if (option == "--links") {
      // A negative count is refused here, so the later -1 test only catches a missing --links.
      if (!parse_whole_number(value, options.links) || options.links < 0) throw Failure{"--links: \"" + value + "\" is not a count"};
    } else if (option == "--seed") {
      if (!parse_whole_number(value, options.seed)) throw Failure{"--seed: \"" + value + "\" is not a whole number"};
    } else if (option == "--groups") {
      options.groups = static_cast<int>(option_number(value, option));
    } else if (option == "--values") {
      options.values = static_cast<int>(option_number(value, option));
    } else if (option == "--aux") {
      options.aux = value;
    } else {
      throw Failure{"unknown option " + option};
    }
  }
  if (options.links < 0) throw Failure{"--links N is required"};
  return options;
}

// Attributes of one street (both directions), drawn once per street.
struct Street {
  std::uint32_t ft, lanes, area_type, distance, ff_time, capacity, screenline, construction_code, quadrant;
  bool counted;
  // Index 0 is the A-B direction and 1 the B-A direction, as emit reads them.
  double volume[2];       // per direction
  double count_factor[2];
  std::int16_t congested[2];
};

// A segment's values come only from the seed, its row, column and direction, so it gets the same
// street on every pass and whatever the loop order; first_pass only switches screenlines on.
Street make_street(int side, int row, int column, bool horizontal, std::uint64_t seed, bool first_pass) {
  Street street{};
  // Row in the high half, column shifted one place and the direction in the lowest bit, so no two
  // segments of a grid of at most 255 share a key.
  Draws draws(mix(seed ^ mix(static_cast<std::uint64_t>(row) << 32 | static_cast<std::uint64_t>(column) << 1 |
                             (horizontal ? 1u : 0u))));
  int line = horizontal ? row : column;  // the street this segment belongs to
  Facility facility = line % 2 == 1   ? Facility::local
                      : line % 4 == 2  ? Facility::collector
                      : line % 8 == 4  ? Facility::undivided
                      : line % 16 == 8 ? Facility::divided
                                       : Facility::freeway;
  const StreetKind& kind = k_kinds[static_cast<int>(facility)];
  double half = side / 2.0;
  double mid_row = row + (horizontal ? 0.0 : 0.5);
  double mid_column = column + (horizontal ? 0.5 : 0.0);
  // The Chebyshev distance of the segment's midpoint from the centre as a share of half the side,
  // so the rings are squares: on a 255 grid (half 127.5) a midpoint 20 rows out gives 0.157, area
  // type 2, and the edge gives 1.0, area type 5.
  double ring = std::max(std::fabs(mid_row - half), std::fabs(mid_column - half)) / std::max(half, 1.0);
  int at = ring < 0.1 ? 1 : ring < 0.25 ? 2 : ring < 0.5 ? 3 : ring < 0.75 ? 4 : 5;
  const double block_miles[] = {0.10, 0.15, 0.25, 0.35, 0.75};
  const double speed_factor[] = {0.8, 0.9, 1.0, 1.0, 1.15};
  // A freeway has 4 lanes in area type 1 and 2 in area type 5; a collector has 2 and 1, since a
  // single lane is never taken away.
  int lanes = kind.lanes + (at <= 2 && facility != Facility::local ? 1 : 0) - (at == 5 && kind.lanes > 1 ? 1 : 0);
  // Block length times 0.8 to 1.2: area type 3 with a draw of 0.5 gives 0.25 miles, stored as 25
  // hundredths.
  double miles = block_miles[at - 1] * (0.8 + 0.4 * draws.uniform());
  // A rural freeway would reach 65 * 1.15 = 74.75 mph and is held at 70.
  double speed = std::min(70.0, kind.speed_mph * speed_factor[at - 1]);
  // 0.25 miles at 35 mph take 0.43 minutes, stored as 43 hundredths.
  double ff_minutes = miles / speed * 60.0;
  double capacity = kind.capacity_per_lane * lanes;

  street.ft = kind.ft;
  street.lanes = static_cast<std::uint32_t>(lanes);
  street.area_type = static_cast<std::uint32_t>(at);
  street.distance = static_cast<std::uint32_t>(std::lround(miles * 100.0));
  street.ff_time = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(ff_minutes * 100.0)));
  street.capacity = static_cast<std::uint32_t>(std::lround(capacity));
  // This draw is taken for every street, local ones included, so each kind has the same draws
  // before it and only the construction draw differs.
  street.counted = draws.uniform() < kind.count_share;
  // Midpoints below half the side in rows give 1 or 2 and those at or past it 3 or 4; a column at
  // or past half adds 1.
  street.quadrant = 1 + (mid_row >= half ? 2u : 0u) + (mid_column >= half ? 1u : 0u);
  // Screenlines on the first copy of the grid only: the river between rows
  // side/3 and side/3 + 1, the railway between columns 2 side/3 and the next.
  bool major = facility == Facility::freeway || facility == Facility::divided || facility == Facility::undivided;
  // A vertical segment from row side/3 runs across the river, row 85 on a 255 grid; only freeways
  // and arterials get screenline 1.
  if (first_pass && major && !horizontal && row == side / 3) street.screenline = 1;
  // Likewise horizontal segments leaving column 2 * side / 3, column 170 on a 255 grid, get
  // screenline 2.
  if (first_pass && major && horizontal && column == 2 * side / 3) street.screenline = 2;
  if (facility == Facility::divided || facility == Facility::undivided) {
    // Only arterials take this draw, so their volume draws come one later in their sequence. About
    // 8% get a code: a draw of 0.04 gives 1 + 4.5, cut to 5, and codes run 1 to 9.
    double draw = draws.uniform();
    if (draw < 0.08) street.construction_code = 1 + static_cast<std::uint32_t>(draw / 0.08 * 9.0);
  }
  for (int d = 0; d < 2; ++d) {
    // Loads fall off from the centre; the two directions differ a little.
    double ratio = (0.25 + 0.75 * (1.0 - ring)) * (0.7 + 0.6 * draws.uniform());
    street.volume[d] = capacity * ratio;
    street.count_factor[d] = 0.85 + 0.3 * draws.uniform();
    // Congested time grows with the fourth power of the volume ratio: ratio 1 gives 1.15 times
    // free flow, ratio 0.5 under 1.01 times.
    double congested = ff_minutes * (1.0 + 0.15 * std::pow(ratio, 4.0));
    // Held to 32767 hundredths so the int16 cast cannot wrap.
    street.congested[d] = static_cast<std::int16_t>(std::min(32767L, std::lround(congested * 100.0)));
  }
  return street;
}

}  // namespace

// Never holds the network in memory: parses, sizes the grid, writes the header, then streams LINK
// records and aux records entry by entry, and commits the outputs only after both files are
// closed.
int synth_verb(const Arguments& args) {
  SynthOptions options = parse(args);
  HeaderSpec header;
  header.groups = static_cast<std::int16_t>(options.groups);
  header.values = static_cast<std::int16_t>(options.values);
  check_header_limits(header);
  const int groups = options.groups;
  const int values = options.values;

  // The smallest side whose grid holds N entries: side * (side - 1) segments run each way, two
  // entries each; N = 100 gives side 6 (120 entries, where side 5 gives 80).
  int side = 2;
  while (side < k_max_side && 4LL * side * (side - 1) < options.links) ++side;
  header.text = "SYNTHETIC CITY, " + std::to_string(options.links) + " LINKS, SEED " + std::to_string(options.seed);
  // Cut to the header's text field, so a long N or seed only loses the end of the text.
  header.text.resize(std::min<std::size_t>(header.text.size(), nf::k_text_chars));
  // The highest node number, even when N stops before the grid's last nodes are used.
  header.node_range = side * side;
  if (groups > 1) {
    // Every group weighs 30000 / 30000 = 1, so the groups add up.
    header.weighting_flag = 1;
    // Every slot of group_values gets 30000, but only the groups in use get a text.
    for (auto& value : header.group_values) value = 30000;
    for (int g = 0; g < groups; ++g) header.group_value_texts[static_cast<std::size_t>(g)] = "   30000";
  }

  // Shares of the volume by group (periods of the day) and value column
  // (vehicle classes), fixed for the whole network.
  std::vector<double> group_share(static_cast<std::size_t>(groups));
  std::vector<double> value_share(static_cast<std::size_t>(values));
  // A draw sequence of its own from the seed alone, so the shares are the same on every link and
  // leave the per-street draws untouched.
  Draws share_draws(mix(options.seed));
  double group_total = 0, value_total = 0;
  // Group weights of 0.5 to 1.5 before they are scaled to sum to 1.
  for (double& share : group_share) group_total += share = 0.5 + share_draws.uniform();
  // The first value column weighs 4 and the others 0 to 1: V = 2 with a draw of 0.5 gives shares 4
  // / 4.5 = 0.89 and 0.11.
  for (std::size_t v = 0; v < value_share.size(); ++v) value_total += value_share[v] = v == 0 ? 4.0 : share_draws.uniform();
  for (double& share : group_share) share /= group_total;
  for (double& share : value_share) share /= value_total;

  // The network and its auxiliary file are one set: both, or neither.
  OutputSet outputs(inputs_read());
  // Both paths go to check before either writer opens its file.
  outputs.check(options.output, options.output);
  if (!options.aux.empty()) outputs.check(options.aux, options.aux);
  set_stage("writing " + options.output);
  RecordWriter network(outputs, options.output);
  // The header is the first framed record; LINK records follow.
  network.framed(encode_header(header));
  std::unique_ptr<RecordWriter> aux;
  if (!options.aux.empty()) aux = std::make_unique<RecordWriter>(outputs, options.aux);

  const std::size_t entry_words = static_cast<std::size_t>(nf::entry_words(groups, values));
  // One word of a LINK record is its tag, so the rest holds whole entries; every entry has the
  // same size for given G and V.
  const std::size_t entries_per_record = (k_max_record_words - 1) / entry_words;
  std::vector<std::uint32_t> record{nf::k_tag_link};
  record.reserve(k_max_record_words + 1);
  // Writes the pending entries as one record of word count, tag and entries, then restarts with
  // the tag alone; a record with no entries is skipped, so the last flush after an exact fill
  // writes nothing.
  auto flush = [&] {
    if (record.size() > 1) {
      // The count covers the tag and the entries.
      std::vector<std::uint32_t> words{static_cast<std::uint32_t>(record.size())};
      words.insert(words.end(), record.begin(), record.end());
      network.words_record(words);
    }
    record.assign(1, nf::k_tag_link);
  };
  // Packs one entry: five words for the nodes, times, capacity, count, two-way bit, distance,
  // lanes, screenline, FT and area type, then per group its congested time and V volumes. The
  // flush test below needs exactly entry_words words here.
  auto emit = [&](std::uint32_t a, std::uint32_t b, const Street& street, int direction, bool two_way) {
    double volume = street.volume[direction];
    // Volume times the street's factor of 0.85 to 1.15, held to 0x7FFFF so it stays between
    // ff_time's 12 bits and the two-way bit 31.
    std::uint32_t count = street.counted
                              ? std::min<std::uint32_t>(0x7FFFFu, static_cast<std::uint32_t>(
                                                                      std::lround(volume * street.count_factor[direction])))
                              : 0;
    record.push_back(a | b << 16);
    // Capacity is held to 0xFFFFF so it fits the 20 bits above ff_time.
    record.push_back(street.ff_time | std::min<std::uint32_t>(street.capacity, 0xFFFFFu) << 12);
    record.push_back(street.ff_time | count << 12 | (two_way ? 1u : 0u) << 31);
    record.push_back(street.distance | street.lanes << 12 | street.screenline << 16 | street.ft << 24);
    record.push_back(1u | street.area_type << 24);
    for (int g = 0; g < groups; ++g) {
      // Going through uint16 keeps the int16 bit pattern in the low 16 bits without sign
      // extension.
      record.push_back(static_cast<std::uint16_t>(street.congested[direction]));
      // Each cell is the direction's volume times its group and value shares, rounded on its own,
      // so an entry's cells can sum to slightly more or less than the volume.
      for (int v = 0; v < values; ++v)
        record.push_back(static_cast<std::uint32_t>(
            std::lround(volume * group_share[static_cast<std::size_t>(g)] * value_share[static_cast<std::size_t>(v)])));
    }
    if (record.size() - 1 == entries_per_record * entry_words) flush();
    // One aux record per entry in the network's entry order; both directions carry the street's
    // code and quadrant.
    if (aux) aux->framed(encode_aux_record(a, b, street.construction_code, street.quadrant));
  };

  long long written = 0;
  // Each pass walks the same grid and only the first sets screenlines; every loop stops once N
  // entries are written.
  for (int pass = 0; written < options.links; ++pass) {
    for (int row = 0; row < side && written < options.links; ++row)
      for (int column = 0; column < side && written < options.links; ++column) {
        std::uint32_t a = static_cast<std::uint32_t>(row * side + column + 1);
        for (bool horizontal : {true, false}) {
          if (written >= options.links) break;
          // No segment leaves the last column rightward or the last row downward.
          if (horizontal ? column + 1 >= side : row + 1 >= side) continue;
          // With side 6, node 8 (row 1, column 1) links to 9 on its right and 14 below.
          std::uint32_t b = horizontal ? a + 1 : a + static_cast<std::uint32_t>(side);
          Street street = make_street(side, row, column, horizontal, options.seed, pass == 0);
          // Both directions are written only while two entries remain; otherwise the last one is
          // A-B alone with its two-way bit clear, so N = 5 gives two pairs and one single entry.
          bool pair = written + 2 <= options.links;
          emit(a, b, street, 0, pair);
          ++written;
          if (pair) {
            emit(b, a, street, 1, true);
            ++written;
          }
        }
      }
  }
  // Writes the partly filled last record before the file is closed.
  flush();
  network.close();
  if (aux) aux->close();
  // Reached only when every write succeeded; a Failure before this point leaves commit uncalled.
  outputs.commit();
  return 0;
}

}  // namespace norax::tools
