// The link exports VAVUZI.ASC and VAVUZI2.ASC: the loaded network's links as
// fixed-column text for other tools.
//
// VAVUZI.ASC, one record per link entry, in network order:
//
//   columns  width  field
//    1-6      6     A node
//    7-12     6     B node
//   13-15     3     FT, as read under the run's coding
//   16-18     3     AT
//   19-21     3     lanes, as stored in the entry
//   22-24     3     group value from the auxiliary data (0 without)
//   25-29     5     distance, hundredths of a mile
//   30-34     5     free-flow time, hundredths of a minute
//   35-39     5     congested time of the last group, hundredths of a minute
//   40-46     7     total volume, rounded
//   47-53     7     capacity
//   54-60     7     count, only with the COUNTS switch on
//   then      7     each  only when V is above 1: the V column volumes, rounded
//
// A line holds twelve seven-column fields. A record with more (V above 10, or
// above 9 with counts) goes on to continuation lines, each holding the
// remaining values in seven-column fields from column 1, twelve to a line.
// Rounded volumes go to the nearest whole number, ties away from zero.
//
// VAVUZI2.ASC, one record per two-way road and per one-way link:
//
//   columns  width  field
//    1-6      6     A node
//    7-12     6     B node
//   13-39    27     columns 13-39 of the link's VAVUZI.ASC record, as they stand
//   40-46     7     volume
//   47-53     7     capacity
//   54-60     7     volume of the reverse link (0 without one)
//   61-67     7     capacity of the reverse link (0 without one)
//   68-74     7     two-way volume: the sum of both
//   75-81     7     two-way capacity: the sum of both
//   82-84     3     lanes of the reverse link (0 without one)
//   85-87     3     two-way lanes: the sum of both
//   88 on     7     each  only when V is above 1: the column volumes of both
//                   links added column by column, all on the one line
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "export/output_files.h"
#include "base/text_output.h"
#include "eval/evaluated_link.h"

namespace norax {

// Bytes of VAVUZI.ASC the two-way merge reads at a time; a line longer than
// this is refused.
inline constexpr std::size_t k_export_read_block_bytes = std::size_t{1} << 20;

// The two-way merge holds up to this many bytes of records in memory, and
// splits a larger export into parts of about this size (see below).
inline constexpr std::size_t k_two_way_part_bytes = std::size_t{16} << 20;
// The most parts, and the memory their blocks share while the records are
// split and while the parts' lines are merged back.
inline constexpr std::uint64_t k_most_two_way_parts = 4096;
inline constexpr std::size_t k_two_way_gather_bytes = std::size_t{8} << 20;

// Writes the VAVUZI.ASC line(s) of one link entry; the count field only when
// `counts` is on.
void write_link_export(TextOutput& file, const LinkExportRecord& record, bool counts);

// The records of VAVUZI.ASC as the two-way merge reads them back, gathered
// while the link pass writes the file, so that the merge need not read it
// again. A record is taken from the numbers its lines show, in the layout the
// merge reads; while every field the merge reads shows its number (no
// asterisks), the records are those a reading of the file would give, and
// VAVUZI2.ASC is made from them byte for byte as from the file. Otherwise, or
// when the gathering fails (a working file that cannot be written), the
// records are dropped and the merge reads VAVUZI.ASC, which reports the field
// where it stands. Memory stays flat as in the merge below.
class TwoWayRecords {
 public:
  // `most_records`: no fewer than the records to come (the network file's
  // size over the size of a link entry), so that the parts are planned for all
  // of them.
  TwoWayRecords(const std::filesystem::path& dir, int values, std::uint64_t most_records,
                std::size_t part_bytes = k_two_way_part_bytes);
  ~TwoWayRecords();
  TwoWayRecords(const TwoWayRecords&) = delete;
  TwoWayRecords& operator=(const TwoWayRecords&) = delete;

  // False once a record's field could not be read back, or the gathering failed.
  bool complete() const;

  // The merge's records and parts (link_export.cpp), which the reading of
  // VAVUZI.ASC fills too.
  struct Parts;

 private:
  friend class LinkExportWriter;
  friend void write_gathered_two_way_export(const std::filesystem::path&, int, bool, TwoWayRecords*);
  std::unique_ptr<Parts> m_parts;
};

// VAVUZI.ASC as the link pass runs: created anew by `create`, one record per
// entry the pass hands over, closed by `close`. With `two_way` the records
// also go to the two-way merge.
class LinkExportWriter : public LinkExportObserver {
 public:
  explicit LinkExportWriter(bool counts, TwoWayRecords* two_way = nullptr) : m_counts(counts), m_two_way(two_way) {}
  void create(const std::filesystem::path& dir);
  void add(const LinkExportRecord& record) override;
  void close() { m_file.close(); }

 private:
  TextOutput m_file;
  bool m_counts;
  TwoWayRecords* m_two_way;
};

// Reads VAVUZI.ASC in `dir` and writes VAVUZI2.ASC there (an old one is
// replaced). `values` is V of the network and `counts` the COUNTS switch the
// export was written under; together they give the record layout. A link's
// reverse link is the first record in file order with the two nodes exchanged;
// a link from a node to itself is its own reverse link. A pair is written once,
// from the record whose A node is below its B node. A field that cannot be read
// ends the run with a file-layer error naming VAVUZI.ASC and the line.
//
// Each line of VAVUZI.ASC is read once. The records are merged in memory when
// they take no more than `part_bytes` (a few tens of bytes a record); a larger
// export is split by node pair into parts of about that size in a working
// file beside it (base/scratch_file.h), each part merged in turn and the
// parts' lines merged back into file order, so that memory stays flat at any
// size.
void write_two_way_export(const std::filesystem::path& dir, int values, bool counts,
                          std::size_t part_bytes = k_two_way_part_bytes);
// The same from the records the link pass gathered, when they are complete;
// else (or without them) from VAVUZI.ASC as above.
void write_gathered_two_way_export(const std::filesystem::path& dir, int values, bool counts,
                                   TwoWayRecords* gathered);

}  // namespace norax
