#include "link_join.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <queue>
#include <thread>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "csv_reader.h"
#include "base/difference_text.h"
#include "base/csv_text.h"
#include "base/text_output.h"
#include "base/run_exit.h"
#include "base/run_files.h"
#include "base/utf8_text.h"
#include "export/csv_outputs.h"

namespace norax::compare {
namespace {

constexpr double k_none = std::numeric_limits<double>::quiet_NaN();

// One end of a link key: a whole number when its text is the canonical
// digits of one, otherwise text.
struct KeyPart {
  std::int64_t number = -1;  // -1: text
  std::string text;

  void assign(std::string_view field) {
    constexpr std::size_t k_max_digits = 18;
    const bool digits = !field.empty() && field.size() <= k_max_digits &&
                        std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
                        (field.size() == 1 || field[0] != '0');
    if (digits) {
      std::from_chars(field.data(), field.data() + field.size(), number);
      text.clear();
    } else {
      number = -1;
      text.assign(field);
    }
  }
  // As the comparison writes it (the row of COMPARE-LINKS.CSV counts the
  // replacements).
  std::string str() const {
    if (number >= 0) return std::to_string(number);
    std::string clean;
    append_clean_utf8(clean, text);
    return clean;
  }
};

int compare_parts(const KeyPart& l, const KeyPart& r) {
  if (l.number >= 0 && r.number >= 0) return l.number < r.number ? -1 : (l.number > r.number ? 1 : 0);
  if (l.number >= 0) return -1;
  if (r.number >= 0) return 1;
  return l.text.compare(r.text) < 0 ? -1 : (l.text == r.text ? 0 : 1);
}

template <typename T>
int three_way(T l, T r) {
  return l < r ? -1 : (l > r ? 1 : 0);
}

// What a run says of a link.
struct LinkValues {
  double volume = k_none, count = k_none, volume_capacity = k_none, speed = k_none;
  std::int64_t a_node = 0, b_node = 0;  // network node numbers, for the map
  // Decimals of the texts, for their differences.
  std::int8_t volume_decimals = 0, vc_decimals = 0, speed_decimals = 0;
  char los = 0;
};

struct Link {
  KeyPart a, b;
  std::int64_t occurrence = 0;
  LinkValues values;
};

// Order of (a, b) only.
int compare_nodes(const Link& l, const Link& r) {
  const int c = compare_parts(l.a, r.a);
  return c != 0 ? c : compare_parts(l.b, r.b);
}
int compare_keys(const Link& l, const Link& r) {
  const int c = compare_nodes(l, r);
  return c != 0 ? c : three_way(l.occurrence, r.occurrence);
}

// The records of one NXLINKS.CSV in file order, as its reader parses them.
class LinkRecords {
 public:
  LinkRecords(const RunOutputs& run, bool on_ids) : m_reader(run.links_file, run.links_file.string()) {
    m_c_a = m_reader.required_column(on_ids ? links_csv::a_id : links_csv::a_node);
    m_c_b = m_reader.required_column(on_ids ? links_csv::b_id : links_csv::b_node);
    m_c_a_node = m_reader.required_column(links_csv::a_node);
    m_c_b_node = m_reader.required_column(links_csv::b_node);
    m_c_volume = m_reader.required_column(links_csv::volume);
    m_c_count = m_reader.required_column(links_csv::count);
    m_c_vc = m_reader.required_column(links_csv::volume_capacity);
    m_c_los = m_reader.required_column(links_csv::los);
    m_c_speed = m_reader.required_column(links_csv::speed);
  }

  const std::string& name() const { return m_reader.name(); }

  // The next record; occurrence is left 0.
  bool read(Link& link) {
    CsvReader& r = m_reader;
    if (!r.next()) return false;
    link.a.assign(r.field(m_c_a));
    link.b.assign(r.field(m_c_b));
    link.occurrence = 0;
    LinkValues& v = link.values;
    v.a_node = r.whole_number(m_c_a_node);
    v.b_node = r.whole_number(m_c_b_node);
    v.volume = r.number(m_c_volume).value_or(k_none);
    v.count = r.number(m_c_count).value_or(k_none);
    v.volume_capacity = r.number(m_c_vc).value_or(k_none);
    v.speed = r.number(m_c_speed).value_or(k_none);
    v.volume_decimals = decimals(r.field(m_c_volume));
    v.vc_decimals = decimals(r.field(m_c_vc));
    v.speed_decimals = decimals(r.field(m_c_speed));
    const std::string_view los = r.field(m_c_los);
    if (los.size() > 1) file_error(r.where() + ": column los: not a level of service: \"" + std::string(los) + "\"");
    v.los = los.empty() ? 0 : los[0];
    return true;
  }

 private:
  static std::int8_t decimals(std::string_view text) {
    return static_cast<std::int8_t>(std::min(decimals_of(text), 127));
  }

  CsvReader m_reader;
  int m_c_a, m_c_b, m_c_a_node, m_c_b_node, m_c_volume, m_c_count, m_c_vc, m_c_los, m_c_speed;
};

// The records of a run's NXLINKS.CSV in file order, read and parsed ahead on
// a thread of their own, a batch at a time and at most a few batches ahead:
// reading the files and writing the joined rows then share the processors,
// and memory stays that of the batches. A fault of the file reaches the
// caller where the record it was found in would have come.
class LinkFile {
 public:
  // The header is read here: a missing file or column fails at once.
  LinkFile(const RunOutputs& run, bool on_ids) : m_records(run, on_ids), m_thread([this] { read_ahead(); }) {}
  ~LinkFile() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
  }
  LinkFile(const LinkFile&) = delete;
  LinkFile& operator=(const LinkFile&) = delete;

  // The next record; occurrence is left 0.
  bool read(Link& link) {
    if (m_at == m_batch.size() && !next_batch()) return false;
    link = std::move(m_batch[m_at++]);
    return true;
  }

 private:
  static constexpr std::size_t k_batch = 4096;
  static constexpr std::size_t k_batches_ahead = 4;

  bool next_batch() {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_batch.empty()) m_free.push_back(std::move(m_batch));
    m_batch.clear();
    m_at = 0;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return !m_ready.empty() || m_done; });
    if (m_ready.empty()) {
      if (m_fault) std::rethrow_exception(m_fault);
      return false;
    }
    m_batch = std::move(m_ready.front());
    m_ready.pop_front();
    m_changed.notify_all();
    return true;
  }

  void read_ahead() {
    try {
      for (;;) {
        std::vector<Link> batch;
        {
          std::unique_lock<std::mutex> lock(m_mutex);
          m_changed.wait(lock, [this] { return m_ready.size() < k_batches_ahead || m_stop; });
          if (m_stop) return;
          if (!m_free.empty()) {
            batch = std::move(m_free.back());
            m_free.pop_back();
          }
        }
        batch.resize(k_batch);
        std::size_t n = 0;
        while (n < k_batch && m_records.read(batch[n])) ++n;
        batch.resize(n);
        std::lock_guard<std::mutex> lock(m_mutex);
        if (n > 0) m_ready.push_back(std::move(batch));
        if (n < k_batch) {
          m_done = true;
          m_changed.notify_all();
          return;
        }
        m_changed.notify_all();
      }
    } catch (...) {
      // Any failure, exhausted memory too, names the file being read.
      std::exception_ptr fault;
      try {
        rethrow_as_file_error(m_records.name() + ": reading the links");
      } catch (...) {
        fault = std::current_exception();
      }
      std::lock_guard<std::mutex> lock(m_mutex);
      m_fault = fault;
      m_done = true;
      m_changed.notify_all();
    }
  }

  LinkRecords m_records;  // used by the reading thread only, once it runs
  std::vector<Link> m_batch;  // the caller's batch
  std::size_t m_at = 0;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<std::vector<Link>> m_ready;
  std::vector<std::vector<Link>> m_free;
  bool m_stop = false, m_done = false;
  std::exception_ptr m_fault;
  std::thread m_thread;  // last: starts once every member above is made
};

struct OutOfOrder {};

// A run's records in key order, read as the file goes; a key below the one
// before it throws OutOfOrder.
class SortedStream {
 public:
  SortedStream(const RunOutputs& run, bool on_ids) : m_file(run, on_ids) { advance(); }
  bool at_end() const { return m_end; }
  const Link& current() const { return m_current; }
  void advance() {
    if (!m_file.read(m_next)) {
      m_end = true;
      return;
    }
    if (m_started) {
      const int order = compare_nodes(m_next, m_current);
      if (order < 0) throw OutOfOrder{};
      m_next.occurrence = order == 0 ? m_current.occurrence + 1 : 0;
    }
    m_started = true;
    std::swap(m_current, m_next);
  }

 private:
  LinkFile m_file;
  Link m_current, m_next;
  bool m_started = false;
  bool m_end = false;
};

// The k largest items by a weight, ties to the earlier item; kept in a heap.
template <typename T>
class LargestK {
 public:
  explicit LargestK(std::size_t k) : m_k(k) {}
  bool wants(double weight) const { return m_k > 0 && (m_heap.size() < m_k || weight > m_heap.top().weight); }
  void add(double weight, std::int64_t order, T item) {
    if (!wants(weight)) return;
    m_heap.push({weight, order, std::move(item)});
    if (m_heap.size() > m_k) m_heap.pop();
  }
  // Largest weight first.
  std::vector<T> take() {
    std::vector<Entry> entries;
    while (!m_heap.empty()) {
      entries.push_back(m_heap.top());
      m_heap.pop();
    }
    std::vector<T> items;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) items.push_back(std::move(it->item));
    return items;
  }

 private:
  struct Entry {
    double weight;
    std::int64_t order;
    T item;
    // The heap's top is the entry that leaves first: the smallest weight,
    // and of equal weights the later item.
    bool operator<(const Entry& other) const {
      if (weight != other.weight) return weight > other.weight;
      return order < other.order;
    }
  };
  std::size_t m_k;
  std::priority_queue<Entry> m_heap;
};

// A fixed hash of the key's nodes, so the scatter sample is the same in every
// run of the tool and picks the same links for every run compared. Records of
// one key hash alike and are taken in the order of the rows.
std::uint64_t key_hash(const Link& link) {
  std::uint64_t h = 14695981039346656037ull;
  auto mix = [&h](std::uint64_t word) {
    h ^= word;
    h *= 1099511628211ull;
    h ^= h >> 29;
  };
  for (const KeyPart* part : {&link.a, &link.b}) {
    if (part->number >= 0) {
      mix(static_cast<std::uint64_t>(part->number));
    } else {
      for (char c : part->text) mix(static_cast<unsigned char>(c));
      mix(0xff);
    }
  }
  return h;
}

bool every_run_has_ids(const std::vector<RunOutputs>& runs) {
  for (const RunOutputs& run : runs) {
    if (!run.has_node_map) return false;
    CsvReader header(run.links_file, run.links_file.string());
    if (header.column(links_csv::a_id) < 0 || header.column(links_csv::b_id) < 0) return false;
  }
  return true;
}

LinkChange change_of(const Link& key, const LinkValues* base, const LinkValues* run, double base_value,
                     double value) {
  LinkChange c;
  c.a = key.a.str();
  c.b = key.b.str();
  const LinkValues& nodes = base != nullptr ? *base : *run;
  c.a_node = nodes.a_node;
  c.b_node = nodes.b_node;
  c.base = base_value;
  c.value = value;
  c.change = value - base_value;
  c.base_los = base != nullptr ? base->los : 0;
  c.los = run != nullptr ? run->los : 0;
  return c;
}

// Writes the rows of COMPARE-LINKS.CSV and gathers what the page shows.
class Joiner {
 public:
  Joiner(const std::vector<RunOutputs>& runs, const std::filesystem::path& out_file, bool on_ids)
      : m_runs(runs), m_collect(runs.size()) {
    for (const RunOutputs& run : runs) m_names.push_back(run.name);
    m_join.on_ids = on_ids;
    m_join.runs.resize(runs.size());
    m_out.create_pending(out_file, out_file.string());
    std::string line = on_ids ? "a_id,b_id,in_runs" : "a_node,b_node,in_runs";
    for (const RunOutputs& run : runs)
      for (const char* column : {"volume_", "count_", "volume_capacity_", "los_", "speed_"})
        line += "," + csv_field(column + run.name);
    for (std::size_t r = 1; r < runs.size(); ++r)
      for (const char* column : {"volume_change_", "volume_change_pct_", "volume_capacity_change_", "speed_change_"})
        line += "," + csv_field(column + runs[r].name);
    m_out.line(line);
  }

  // One link: `present` holds each run's values, null where the run lacks it.
  void row(const Link& key, const std::vector<const LinkValues*>& present) {
    const std::size_t n = m_runs.size();
    const std::int64_t order = m_join.links++;
    std::string& line = m_line;
    line.clear();
    key_text(line, key.a);
    line += ',';
    key_text(line, key.b);
    line += ',';
    // The names joined first, then quoted as one field where they must be.
    m_in_runs.clear();
    for (std::size_t r = 0; r < n; ++r)
      if (present[r] != nullptr) {
        if (!m_in_runs.empty()) m_in_runs += ';';
        m_in_runs += m_names[r];
      }
    append_csv_field(line, m_in_runs);
    for (std::size_t r = 0; r < n; ++r) {
      const LinkValues* p = present[r];
      if (p == nullptr) {
        line += ",,,,,";
        continue;
      }
      ++m_join.runs[r].links;
      line += ',';
      append_csv_number(line, p->volume);
      line += ',';
      append_csv_number(line, p->count);
      line += ',';
      append_csv_number(line, p->volume_capacity);
      line += ',';
      if (p->los != 0) line += p->los;
      line += ',';
      append_csv_number(line, p->speed);
    }
    const LinkValues* base = present[0];
    for (std::size_t r = 1; r < n; ++r) {
      const LinkValues* p = present[r];
      RunLinkSummary& s = m_join.runs[r];
      if (base == nullptr || p == nullptr) {
        line += ",,,,";
        if (p != nullptr) {
          ++s.added;
          if (s.added_links.size() < k_listed_added_removed)
            s.added_links.push_back(change_of(key, nullptr, p, k_none, p->volume));
        } else if (base != nullptr) {
          ++s.removed;
          if (s.removed_links.size() < k_listed_added_removed)
            s.removed_links.push_back(change_of(key, base, nullptr, base->volume, k_none));
        }
        continue;
      }
      const double volume_change = p->volume - base->volume;
      const double vc_change = p->volume_capacity - base->volume_capacity;
      line += ',';
      append_difference(line, volume_change, std::max(p->volume_decimals, base->volume_decimals));
      line += ',';
      if (base->volume != 0.0) append_csv_number(line, volume_change / base->volume * 100.0);
      line += ',';
      append_difference(line, vc_change, std::max(p->vc_decimals, base->vc_decimals));
      line += ',';
      append_difference(line, p->speed - base->speed, std::max(p->speed_decimals, base->speed_decimals));
      ++s.shared;
      Collectors& c = m_collect[r];
      const double size = std::isnan(volume_change) ? -1.0 : std::fabs(volume_change);
      if (c.volume.wants(size)) c.volume.add(size, order, change_of(key, base, p, base->volume, p->volume));
      if (c.map.wants(size)) c.map.add(size, order, change_of(key, base, p, base->volume, p->volume));
      const double vc_size = std::isnan(vc_change) ? -1.0 : std::fabs(vc_change);
      if (c.vc.wants(vc_size))
        c.vc.add(vc_size, order, change_of(key, base, p, base->volume_capacity, p->volume_capacity));
      // The sample keeps the links of smallest hash: the same links in every run.
      const double pick = -static_cast<double>(key_hash(key) >> 11);
      if (c.scatter.wants(pick)) c.scatter.add(pick, order, ScatterPoint{base->volume, p->volume});
    }
    m_out.line(line);
  }

  LinkJoin finish() {
    m_out.close();
    for (std::size_t r = 1; r < m_runs.size(); ++r) {
      m_join.runs[r].largest_volume_change = m_collect[r].volume.take();
      m_join.runs[r].largest_vc_change = m_collect[r].vc.take();
      m_join.runs[r].scatter = m_collect[r].scatter.take();
      m_join.runs[r].map_changes = m_collect[r].map.take();
    }
    return std::move(m_join);
  }

 private:
  struct Collectors {
    LargestK<LinkChange> volume{k_largest_changes};
    LargestK<LinkChange> vc{k_largest_changes};
    LargestK<ScatterPoint> scatter{k_scatter_points};
    LargestK<LinkChange> map{k_map_links};
  };
  static void key_text(std::string& line, const KeyPart& part) {
    if (part.number >= 0) {
      char buffer[24];
      const char* end = std::to_chars(buffer, buffer + sizeof buffer, part.number).ptr;
      line.append(buffer, static_cast<std::size_t>(end - buffer));
    } else {
      append_csv_field(line, outside_text(part.text));
    }
  }

  const std::vector<RunOutputs>& m_runs;
  std::vector<std::string> m_names;
  std::string m_in_runs;  // the in_runs field being formed
  std::vector<Collectors> m_collect;
  LinkJoin m_join;
  TextOutput m_out;
  std::string m_line;
};

// Every file in key order: one merge, nothing held.
LinkJoin merge_sorted(const std::vector<RunOutputs>& runs, const std::filesystem::path& out_file, bool on_ids) {
  const std::size_t n = runs.size();
  std::vector<std::unique_ptr<SortedStream>> streams;
  for (const RunOutputs& run : runs) streams.push_back(std::make_unique<SortedStream>(run, on_ids));
  Joiner joiner(runs, out_file, on_ids);
  std::vector<const LinkValues*> present(n);
  for (;;) {
    const Link* first = nullptr;
    for (const auto& s : streams)
      if (!s->at_end() && (first == nullptr || compare_keys(s->current(), *first) < 0)) first = &s->current();
    if (first == nullptr) break;
    for (std::size_t r = 0; r < n; ++r)
      present[r] = !streams[r]->at_end() && compare_keys(streams[r]->current(), *first) == 0
                       ? &streams[r]->current().values
                       : nullptr;
    joiner.row(*first, present);
    for (std::size_t r = 0; r < n; ++r)
      if (present[r] != nullptr) streams[r]->advance();
  }
  return joiner.finish();
}

// A run's keys in file order, nothing else parsed: the first look that
// decides how the runs are joined.
class KeyRecords {
 public:
  KeyRecords(const RunOutputs& run, bool on_ids) : m_reader(run.links_file, run.links_file.string()) {
    m_c_a = m_reader.required_column(on_ids ? links_csv::a_id : links_csv::a_node);
    m_c_b = m_reader.required_column(on_ids ? links_csv::b_id : links_csv::b_node);
  }
  bool read(Link& link) {
    if (!m_reader.next()) return false;
    link.a.assign(m_reader.field(m_c_a));
    link.b.assign(m_reader.field(m_c_b));
    return true;
  }

 private:
  CsvReader m_reader;
  int m_c_a, m_c_b;
};

// Whether every run's file is in key order, read side by side up to the
// first record out of order: such files are merged, any others joined in
// the last run's file order. Files of a network in its own order are found
// out within a few records.
bool all_in_key_order(const std::vector<RunOutputs>& runs, bool on_ids) {
  const std::size_t n = runs.size();
  std::vector<std::unique_ptr<KeyRecords>> files;
  for (const RunOutputs& run : runs) files.push_back(std::make_unique<KeyRecords>(run, on_ids));
  std::vector<Link> current(n), before(n);
  std::vector<bool> open(n, true), first(n, true);
  for (std::size_t ended = 0; ended < n;) {
    for (std::size_t r = 0; r < n; ++r) {
      if (!open[r]) continue;
      std::swap(current[r], before[r]);
      if (!files[r]->read(current[r])) {
        open[r] = false;
        ++ended;
        continue;
      }
      if (!first[r] && compare_nodes(current[r], before[r]) < 0) return false;
      first[r] = false;
    }
  }
  return true;
}

// A scratch file of the join, beside the output: made as NAME.partial and
// unlinked at once, so it never outlives the comparison, whatever ends it.
// Anything already at the name (a link planted there) is an error, never
// followed or overwritten.
class ScratchFile {
 public:
  explicit ScratchFile(const std::filesystem::path& path) : m_name(path.string()) {
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_fd < 0) file_error(m_name + ": cannot create: " + std::strerror(errno));
    ::unlink(path.c_str());
  }
  ~ScratchFile() { ::close(m_fd); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  void write_at(std::uint64_t at, const char* p, std::size_t size) {
    while (size > 0) {
      const ssize_t done = ::pwrite(m_fd, p, size, static_cast<off_t>(at));
      if (done <= 0) {
        if (done < 0 && errno == EINTR) continue;
        file_error(m_name + ": cannot write: " + std::strerror(done < 0 ? errno : ENOSPC));
      }
      p += done, at += static_cast<std::uint64_t>(done), size -= static_cast<std::size_t>(done);
    }
  }
  // Reads up to `size` bytes; fewer only at the end of the file.
  std::size_t read_at(std::uint64_t at, char* p, std::size_t size) const {
    std::size_t got = 0;
    while (got < size) {
      const ssize_t done = ::pread(m_fd, p + got, size - got, static_cast<off_t>(at + got));
      if (done == 0) break;
      if (done < 0) {
        if (errno == EINTR) continue;
        file_error(m_name + ": cannot read back: " + std::strerror(errno));
      }
      got += static_cast<std::size_t>(done);
    }
    return got;
  }

 private:
  std::string m_name;
  int m_fd = -1;
};

// Links set down in a scratch file one after another, and read back in the
// same order: each a fixed head (the key's numbers, the occurrence or place,
// the sizes of the key's texts), the values when the file keeps them, and
// the texts. Written and read in blocks.
struct LinkHead {
  std::int64_t a = -1, b = -1, occurrence = 0;
  std::uint32_t a_size = 0, b_size = 0;
};

class LinkWriter {
 public:
  LinkWriter(ScratchFile& file, std::uint64_t at, bool values) : m_file(file), m_at(at), m_values(values) {}
  void write(const Link& link) {
    const LinkHead head{link.a.number, link.b.number, link.occurrence, static_cast<std::uint32_t>(link.a.text.size()),
                        static_cast<std::uint32_t>(link.b.text.size())};
    append(&head, sizeof head);
    if (m_values) append(&link.values, sizeof link.values);
    append(link.a.text.data(), link.a.text.size());
    append(link.b.text.data(), link.b.text.size());
    if (m_buffer.size() >= k_block) flush();
  }
  // Where the links written end.
  std::uint64_t flush() {
    m_file.write_at(m_at, m_buffer.data(), m_buffer.size());
    m_at += m_buffer.size();
    m_buffer.clear();
    return m_at;
  }

 private:
  static constexpr std::size_t k_block = std::size_t{1} << 16;
  void append(const void* data, std::size_t size) { m_buffer.append(static_cast<const char*>(data), size); }

  ScratchFile& m_file;
  std::uint64_t m_at;
  bool m_values;
  std::string m_buffer;
};

class LinkReader {
 public:
  LinkReader(const ScratchFile& file, std::uint64_t begin, std::uint64_t end, bool values, std::size_t block)
      : m_file(&file), m_at(begin), m_end(end), m_values(values), m_block(block) {}
  bool read(Link& link) {
    LinkHead head;
    if (!take(&head, sizeof head)) return false;
    link.a.number = head.a;
    link.b.number = head.b;
    link.occurrence = head.occurrence;
    if (m_values) take(&link.values, sizeof link.values);
    link.a.text.resize(head.a_size);
    link.b.text.resize(head.b_size);
    take(link.a.text.data(), head.a_size);
    take(link.b.text.data(), head.b_size);
    return true;
  }

 private:
  bool take(void* data, std::size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
      if (m_next == m_buffer.size()) {
        if (m_at == m_end) return false;
        m_buffer.resize(static_cast<std::size_t>(std::min<std::uint64_t>(m_block, m_end - m_at)));
        m_buffer.resize(m_file->read_at(m_at, m_buffer.data(), m_buffer.size()));
        if (m_buffer.empty()) return false;
        m_at += m_buffer.size();
        m_next = 0;
      }
      const std::size_t n = std::min(size, m_buffer.size() - m_next);
      std::memcpy(p, m_buffer.data() + m_next, n);
      p += n, size -= n, m_next += n;
    }
    return true;
  }

  const ScratchFile* m_file;
  std::uint64_t m_at, m_end;
  bool m_values;
  std::size_t m_block;
  std::string m_buffer;
  std::size_t m_next = 0;
};

// The orders links are sorted in on disk: by key (nodes, then occurrence, so
// records of one key stay in file order when the occurrence is the place in
// the file), or by the place alone.
enum class SortOrder { key, place };

int compare_in(SortOrder order, const Link& l, const Link& r) {
  return order == SortOrder::key ? compare_keys(l, r) : three_way(l.occurrence, r.occurrence);
}

// Links sorted through a scratch file: gathered in memory up to
// `block_bytes`, each block sorted and set down as a sorted run, and the runs
// merged as they are read back. Memory is the block and a buffer for each
// run, whatever the number of links.
class LinkSorter {
 public:
  LinkSorter(const std::filesystem::path& path, SortOrder order, bool values, std::size_t block_bytes)
      : m_file(path), m_order(order), m_values(values), m_block_bytes(std::max<std::size_t>(block_bytes, 1)) {}

  void add(Link&& link) {
    // The block is taken whole once, so that growing it leaves no holes.
    if (m_block.capacity() == 0) m_block.reserve(m_block_bytes / (sizeof(Link) + sizeof(Order)) + 1);
    m_bytes += sizeof(Link) + sizeof(Order) + link.a.text.size() + link.b.text.size();
    m_block.push_back(std::move(link));
    if (m_bytes >= m_block_bytes) spill();
  }
  // Every link added: the rest of the block set down.
  void finish() {
    if (!m_block.empty()) spill();
    m_block = std::vector<Link>();  // the memory given back
    m_sort = std::vector<Order>();
  }

  // The links in order; a sorter may be merged more than once.
  class Merge {
   public:
    Merge(const LinkSorter& sorter) : m_order(sorter.m_order) {
      const std::size_t buffer = std::clamp<std::size_t>(sorter.m_block_bytes / 4 / std::max<std::size_t>(sorter.m_runs.size(), 1),
                                                         std::size_t{1} << 12, std::size_t{1} << 16);
      for (const auto& [begin, end] : sorter.m_runs) m_readers.emplace_back(sorter.m_file, begin, end, sorter.m_values, buffer);
      m_current.resize(m_readers.size());
      for (std::size_t i = 0; i < m_readers.size(); ++i)
        if (m_readers[i].read(m_current[i])) m_heap.push_back(i);
      std::make_heap(m_heap.begin(), m_heap.end(), later());
    }
    bool at_end() const { return m_heap.empty(); }
    // The first link not yet taken; only when not at the end.
    const Link& current() const { return m_current[m_heap.front()]; }
    void advance() {
      std::pop_heap(m_heap.begin(), m_heap.end(), later());
      const std::size_t run = m_heap.back();
      if (m_readers[run].read(m_current[run]))
        std::push_heap(m_heap.begin(), m_heap.end(), later());
      else
        m_heap.pop_back();
    }

   private:
    // The heap's front is the run whose link comes first; of equal links, the
    // earlier run (blocks were filled in the order of the links added).
    struct Later {
      const Merge* merge;
      bool operator()(std::size_t l, std::size_t r) const {
        const int c = compare_in(merge->m_order, merge->m_current[l], merge->m_current[r]);
        return c != 0 ? c > 0 : l > r;
      }
    };
    Later later() const { return Later{this}; }
    SortOrder m_order;
    std::vector<LinkReader> m_readers;
    std::vector<Link> m_current;
    std::vector<std::size_t> m_heap;
  };

 private:
  // Sorted as small entries of numbers, the links then written in that order;
  // keys with texts are compared whole.
  struct Order {
    std::int64_t a, b, occurrence;
    std::size_t index;
  };

  void spill() {
    std::vector<Order>& order = m_sort;
    order.resize(m_block.size());
    bool texts = false;
    for (std::size_t i = 0; i < m_block.size(); ++i) {
      const Link& l = m_block[i];
      order[i] = {l.a.number, l.b.number, l.occurrence, i};
      texts = texts || l.a.number < 0 || l.b.number < 0;
    }
    if (m_order == SortOrder::place) {
      std::sort(order.begin(), order.end(), [](const Order& l, const Order& r) {
        return l.occurrence != r.occurrence ? l.occurrence < r.occurrence : l.index < r.index;
      });
    } else if (!texts) {
      std::sort(order.begin(), order.end(), [](const Order& l, const Order& r) {
        if (l.a != r.a) return l.a < r.a;
        if (l.b != r.b) return l.b < r.b;
        if (l.occurrence != r.occurrence) return l.occurrence < r.occurrence;
        return l.index < r.index;
      });
    } else {
      std::sort(order.begin(), order.end(), [this](const Order& l, const Order& r) {
        const int c = compare_keys(m_block[l.index], m_block[r.index]);
        return c != 0 ? c < 0 : l.index < r.index;
      });
    }
    LinkWriter writer(m_file, m_end, m_values);
    for (const Order& o : order) writer.write(m_block[o.index]);
    const std::uint64_t end = writer.flush();
    m_runs.emplace_back(m_end, end);
    m_end = end;
    m_block.clear();
    m_bytes = 0;
  }

  ScratchFile m_file;
  SortOrder m_order;
  bool m_values;
  std::size_t m_block_bytes;
  std::vector<Link> m_block;
  std::vector<Order> m_sort;  // the block's order, kept for the next block
  std::size_t m_bytes = 0;
  std::uint64_t m_end = 0;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> m_runs;
};

// A run's records from the place where the runs stopped going in step: the
// record read there, if any, then the rest of its file.
class RestOfRun {
 public:
  RestOfRun(LinkFile& file, Link* first) : m_file(file), m_first(first) {}
  bool read(Link& link) {
    if (m_first != nullptr) {
      link = std::move(*m_first);
      m_first = nullptr;
      return true;
    }
    return m_file.read(link);
  }

 private:
  LinkFile& m_file;
  Link* m_first;
};

// A run but the last made ready for the rest of the last run: its records
// that meet a record of it sorted by the place of that record, and those
// that meet none in key order, each with its occurrence of the key.
struct HeldRun {
  std::unique_ptr<LinkSorter> placed;
  std::unique_ptr<ScratchFile> left_file;
  std::uint64_t left_end = 0;
};

// The runs joined in the last run's file order. Files that hold the same
// keys in the same order, as runs of one network do, are read side by side
// and nothing is held. From the first record where they differ (or where a
// file ends first) the rest is joined through sorted runs on disk in the
// output folder (NAME.partial, unlinked at once): the rest of the last run is
// set down as it comes and its keys sorted with their places; each other
// run's rest is sorted by key and meets those keys, the k-th record of a key
// the k-th of the last run (the records before, met in step, hold as many of
// each key in every run); the records that meet one are sorted again by the
// place they meet, so that the last run's records are read back in their
// order beside them; the records that meet none follow in key order. Memory
// is a few blocks of `block_bytes`, whatever the number of links; the rows
// are the same wherever the runs stop going in step.
LinkJoin join_in_file_order(const std::vector<RunOutputs>& runs, const std::filesystem::path& out_file, bool on_ids,
                            std::size_t block_bytes) {
  const std::size_t n = runs.size();
  std::vector<std::unique_ptr<LinkFile>> files;
  for (const RunOutputs& run : runs) files.push_back(std::make_unique<LinkFile>(run, on_ids));
  Joiner joiner(runs, out_file, on_ids);
  std::vector<Link> links(n);
  std::vector<bool> read(n);
  std::vector<const LinkValues*> present(n);
  for (;;) {
    std::size_t ended = 0;
    for (std::size_t r = 0; r < n; ++r) {
      read[r] = files[r]->read(links[r]);
      if (!read[r]) ++ended;
      present[r] = &links[r].values;
    }
    if (ended == n) return joiner.finish();
    bool in_step = ended == 0;
    for (std::size_t r = 1; r < n && in_step; ++r) in_step = compare_nodes(links[r], links[0]) == 0;
    if (!in_step) break;
    joiner.row(links[0], present);
  }

  auto scratch = [&out_file](const std::string& what) {
    return std::filesystem::path(out_file.string() + "." + what + k_partial_suffix);
  };
  std::vector<HeldRun> held(n - 1);
  const std::string& last_name = runs[n - 1].links_file.string();
  ScratchFile last_records(scratch("last"));
  std::uint64_t last_end = 0;
  {
    LinkSorter last_keys(scratch("keys"), SortOrder::key, false, block_bytes);
    try {
      RestOfRun rest(*files[n - 1], read[n - 1] ? &links[n - 1] : nullptr);
      LinkWriter writer(last_records, 0, true);
      Link link;
      for (std::int64_t place = 0; rest.read(link); ++place) {
        writer.write(link);
        link.occurrence = place;
        last_keys.add(std::move(link));
        link = Link{};
      }
      last_end = writer.flush();
      last_keys.finish();
      files[n - 1].reset();
    } catch (...) {
      rethrow_as_file_error(last_name + ": sorting the links");
    }
    for (std::size_t r = 0; r + 1 < n; ++r) {
      try {
        LinkSorter by_key(scratch(std::to_string(r) + ".sorted"), SortOrder::key, true, block_bytes);
        RestOfRun rest(*files[r], read[r] ? &links[r] : nullptr);
        Link link;
        for (std::int64_t ordinal = 0; rest.read(link); ++ordinal) {
          link.occurrence = ordinal;
          by_key.add(std::move(link));
          link = Link{};
        }
        by_key.finish();
        files[r].reset();
        HeldRun& h = held[r];
        h.placed = std::make_unique<LinkSorter>(scratch(std::to_string(r) + ".placed"), SortOrder::place, true, block_bytes);
        h.left_file = std::make_unique<ScratchFile>(scratch(std::to_string(r) + ".left"));
        LinkWriter left(*h.left_file, 0, true);
        LinkSorter::Merge keys(last_keys), records(by_key);
        KeyPart previous_a, previous_b;
        std::int64_t occurrence = 0;
        for (bool first = true; !records.at_end(); records.advance(), first = false) {
          Link record = records.current();
          occurrence = !first && compare_parts(record.a, previous_a) == 0 && compare_parts(record.b, previous_b) == 0
                           ? occurrence + 1
                           : 0;
          previous_a = record.a;
          previous_b = record.b;
          while (!keys.at_end() && compare_nodes(keys.current(), record) < 0) keys.advance();
          if (!keys.at_end() && compare_nodes(keys.current(), record) == 0) {
            record.occurrence = keys.current().occurrence;  // the place it meets
            keys.advance();
            h.placed->add(std::move(record));
          } else {
            record.occurrence = occurrence;
            left.write(record);
          }
        }
        h.placed->finish();
        h.left_end = left.flush();
      } catch (...) {
        rethrow_as_file_error(runs[r].links_file.string() + ": sorting the links");
      }
    }
  }

  {
    std::vector<std::unique_ptr<LinkSorter::Merge>> placed;
    for (const HeldRun& h : held) placed.push_back(std::make_unique<LinkSorter::Merge>(*h.placed));
    LinkReader last(last_records, 0, last_end, true, std::size_t{1} << 16);
    Link link;
    for (std::int64_t place = 0; last.read(link); ++place) {
      for (std::size_t r = 0; r + 1 < n; ++r) {
        LinkSorter::Merge& m = *placed[r];
        if (!m.at_end() && m.current().occurrence < place) m.advance();  // met the record before
        present[r] = !m.at_end() && m.current().occurrence == place ? &m.current().values : nullptr;
      }
      present[n - 1] = &link.values;
      joiner.row(link, present);
    }
  }

  present[n - 1] = nullptr;
  std::vector<LinkReader> left;
  std::vector<Link> next(n - 1);
  std::vector<bool> has(n - 1);
  for (std::size_t r = 0; r + 1 < n; ++r) {
    left.emplace_back(*held[r].left_file, 0, held[r].left_end, true, std::size_t{1} << 16);
    has[r] = left[r].read(next[r]);
  }
  for (;;) {
    const Link* first = nullptr;
    for (std::size_t r = 0; r + 1 < n; ++r)
      if (has[r] && (first == nullptr || compare_keys(next[r], *first) < 0)) first = &next[r];
    if (first == nullptr) break;
    const Link key = *first;
    for (std::size_t r = 0; r + 1 < n; ++r)
      present[r] = has[r] && compare_keys(next[r], key) == 0 ? &next[r].values : nullptr;
    joiner.row(key, present);
    for (std::size_t r = 0; r + 1 < n; ++r)
      if (present[r] != nullptr) has[r] = left[r].read(next[r]);
  }
  return joiner.finish();
}

}  // namespace

LinkJoin join_links(const std::vector<RunOutputs>& runs, const std::filesystem::path& out_file,
                    std::size_t block_bytes) {
  const bool on_ids = every_run_has_ids(runs);
  if (all_in_key_order(runs, on_ids)) return merge_sorted(runs, out_file, on_ids);
  LinkJoin join = join_in_file_order(runs, out_file, on_ids, block_bytes);
  join.in_file_order = true;
  return join;
}

}  // namespace norax::compare
