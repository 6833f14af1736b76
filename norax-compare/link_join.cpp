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

// A run's records held in memory in key order, each to be taken once. A
// record keeps its key as two numbers (text keys aside), so a link costs
// about 90 bytes.
class HeldRun {
 public:
  struct Held {
    std::int64_t a = -1, b = -1;  // the key's numbers; -1 where it is text
    std::uint32_t text = k_no_text;  // index of the key's texts
    std::uint32_t occurrence = 0;
    std::uint32_t taken_in_range = 0;  // on a key's first record: records of the key taken
    bool taken = false;
    LinkValues values;
  };

  HeldRun(const RunOutputs& run, bool on_ids) try {
    LinkFile file(run, on_ids);
    Link link;
    while (file.read(link)) {
      Held h;
      h.a = link.a.number;
      h.b = link.b.number;
      if (h.a < 0 || h.b < 0) {
        h.text = static_cast<std::uint32_t>(m_texts.size());
        m_texts.emplace_back(link.a.text, link.b.text);
      }
      h.values = link.values;
      m_links.push_back(h);
    }
    sort();
    for (std::size_t i = 1; i < m_links.size(); ++i)
      if (same_nodes(m_links[i - 1], m_links[i])) m_links[i].occurrence = m_links[i - 1].occurrence + 1;
  } catch (...) {
    rethrow_as_file_error(run.links_file.string() + ": holding the links in memory");
  }

  // The link of a held record, key and values.
  Link link_of(const Held& h) const {
    Link link = key_of(h);
    link.values = h.values;
    return link;
  }

  // The first record of the key not yet taken, taken now; null when none.
  const Held* take(const Link& key) {
    const std::size_t found = first_of(key);
    if (found == m_links.size() || compare(m_links[found], key) != 0) return nullptr;
    Held* first = &m_links[found];
    const std::size_t index = found + first->taken_in_range;
    if (index >= m_links.size() || compare(m_links[index], key) != 0) return nullptr;
    ++first->taken_in_range;
    m_links[index].taken = true;
    return &m_links[index];
  }

  // The records not taken, in key order.
  const Held* next_left() {
    while (m_cursor < m_links.size() && m_links[m_cursor].taken) ++m_cursor;
    return m_cursor < m_links.size() ? &m_links[m_cursor] : nullptr;
  }
  void skip() { m_links[m_cursor].taken = true; }

 private:
  static constexpr std::uint32_t k_no_text = 0xffffffffu;

  Link key_of(const Held& h) const {
    Link link;
    link.a.number = h.a;
    link.b.number = h.b;
    if (h.text != k_no_text) {
      link.a.text = m_texts[h.text].first;
      link.b.text = m_texts[h.text].second;
    }
    link.occurrence = h.occurrence;
    return link;
  }
  bool same_nodes(const Held& l, const Held& r) const {
    if (l.text == k_no_text && r.text == k_no_text) return l.a == r.a && l.b == r.b;
    return compare(l, key_of(r)) == 0;
  }

  // Into key order, records of one key in file order. Keys of numbers only
  // (the usual case) are sorted as small triples and the records moved once.
  void sort() {
    const bool numbers_only = m_texts.empty();
    if (!numbers_only) {
      std::stable_sort(m_links.begin(), m_links.end(),
                       [this](const Held& l, const Held& r) { return compare(l, key_of(r)) < 0; });
      return;
    }
    struct Order {
      std::int64_t a, b;
      std::size_t index;
    };
    std::vector<Order> order(m_links.size());
    bool sorted = true;
    for (std::size_t i = 0; i < m_links.size(); ++i) {
      order[i] = {m_links[i].a, m_links[i].b, i};
      if (i > 0 && (order[i - 1].a > order[i].a || (order[i - 1].a == order[i].a && order[i - 1].b > order[i].b)))
        sorted = false;
    }
    if (sorted) return;
    std::sort(order.begin(), order.end(), [](const Order& l, const Order& r) {
      if (l.a != r.a) return l.a < r.a;
      if (l.b != r.b) return l.b < r.b;
      return l.index < r.index;
    });
    // Record i takes the place of record order[i].index: followed cycle by
    // cycle, each record moves once and no second copy is made.
    constexpr std::size_t k_placed = static_cast<std::size_t>(-1);
    for (std::size_t start = 0; start < order.size(); ++start) {
      if (order[start].index == k_placed || order[start].index == start) continue;
      Held first = m_links[start];
      std::size_t to = start;
      for (;;) {
        const std::size_t from = order[to].index;
        order[to].index = k_placed;
        if (from == start) {
          m_links[to] = first;
          break;
        }
        m_links[to] = m_links[from];
        to = from;
      }
    }
  }

  // The index of the first record whose key is not below `key`. Where every
  // key is numbers the search starts at the key found last and widens step
  // by doubling step, so a run read in nearly the held order, as runs of
  // related networks are, finds its key in a step or two.
  std::size_t first_of(const Link& key) {
    const std::size_t n = m_links.size();
    if (!m_texts.empty() || key.a.number < 0 || key.b.number < 0) {
      return static_cast<std::size_t>(
          std::lower_bound(m_links.begin(), m_links.end(), key,
                           [this](const Held& h, const Link& k) { return compare(h, k) < 0; }) -
          m_links.begin());
    }
    const std::int64_t a = key.a.number, b = key.b.number;
    auto below = [&](std::size_t i) { return m_links[i].a < a || (m_links[i].a == a && m_links[i].b < b); };
    // The answer lies in [low, high].
    std::size_t low = 0, high = n;
    const std::size_t from = std::min(m_finger, n);
    if (from < n && below(from)) {
      low = from + 1;
      for (std::size_t step = 1; low < n; step *= 2) {
        const std::size_t probe = std::min(n - 1, from + step);
        if (!below(probe)) {
          high = probe;
          break;
        }
        low = probe + 1;
      }
    } else {
      high = from;
      for (std::size_t step = 1; high > 0; step *= 2) {
        const std::size_t probe = step >= from ? 0 : from - step;
        if (below(probe)) {
          low = probe + 1;
          break;
        }
        high = probe;
        if (probe == 0) break;
      }
    }
    while (low < high) {
      const std::size_t middle = low + (high - low) / 2;
      if (below(middle))
        low = middle + 1;
      else
        high = middle;
    }
    m_finger = low;
    return low;
  }

  // Order of (a, b) only.
  int compare(const Held& h, const Link& key) const {
    if (h.text == k_no_text && key.a.number >= 0 && key.b.number >= 0) {
      const int c = three_way(h.a, key.a.number);
      return c != 0 ? c : three_way(h.b, key.b.number);
    }
    return compare_nodes(key_of(h), key);
  }

  std::vector<Held> m_links;
  std::vector<std::pair<std::string, std::string>> m_texts;
  std::size_t m_cursor = 0;
  std::size_t m_finger = 0;  // where the last search ended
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

struct NotInStep {};

// Every file holding the same keys in the same order, as runs of one network
// do: the files are read side by side and nothing is held. The rows are those
// of the held join, in the same order.
LinkJoin join_in_step(const std::vector<RunOutputs>& runs, const std::filesystem::path& out_file, bool on_ids) {
  const std::size_t n = runs.size();
  std::vector<std::unique_ptr<LinkFile>> files;
  for (const RunOutputs& run : runs) files.push_back(std::make_unique<LinkFile>(run, on_ids));
  Joiner joiner(runs, out_file, on_ids);
  std::vector<Link> links(n);
  std::vector<const LinkValues*> present(n);
  for (;;) {
    std::size_t ended = 0;
    for (std::size_t r = 0; r < n; ++r) {
      if (!files[r]->read(links[r])) ++ended;
      present[r] = &links[r].values;
    }
    if (ended == n) break;
    if (ended != 0) throw NotInStep{};
    for (std::size_t r = 1; r < n; ++r)
      if (compare_nodes(links[r], links[0]) != 0) throw NotInStep{};
    joiner.row(links[0], present);
  }
  return joiner.finish();
}

// A file out of order: every run but the last is held in memory in key
// order, and the last is read in its own order, each record meeting the
// held records of its key; the held records no record met follow in key
// order.
LinkJoin join_held(const std::vector<RunOutputs>& runs, const std::filesystem::path& out_file, bool on_ids) {
  const std::size_t n = runs.size();
  std::vector<HeldRun> held;
  held.reserve(n - 1);
  for (std::size_t r = 0; r + 1 < n; ++r) held.emplace_back(runs[r], on_ids);
  Joiner joiner(runs, out_file, on_ids);
  std::vector<const LinkValues*> present(n);

  // The streamed run numbers a key's records as they come, which is the
  // order the held run's records of that key are taken in.
  LinkFile last(runs[n - 1], on_ids);
  Link link;
  while (last.read(link)) {
    for (std::size_t r = 0; r + 1 < n; ++r) {
      const HeldRun::Held* match = held[r].take(link);
      present[r] = match != nullptr ? &match->values : nullptr;
      if (match != nullptr) link.occurrence = match->occurrence;
    }
    present[n - 1] = &link.values;
    joiner.row(link, present);
  }

  present[n - 1] = nullptr;
  for (;;) {
    std::optional<Link> first;
    for (HeldRun& h : held)
      if (const HeldRun::Held* next = h.next_left(); next != nullptr) {
        Link candidate = h.link_of(*next);
        if (!first || compare_keys(candidate, *first) < 0) first = std::move(candidate);
      }
    if (!first) break;
    std::vector<Link> links(n - 1);
    for (std::size_t r = 0; r + 1 < n; ++r) {
      const HeldRun::Held* next = held[r].next_left();
      present[r] = nullptr;
      if (next == nullptr) continue;
      links[r] = held[r].link_of(*next);
      if (compare_keys(links[r], *first) == 0) present[r] = &links[r].values;
    }
    joiner.row(*first, present);
    for (std::size_t r = 0; r + 1 < n; ++r)
      if (present[r] != nullptr) held[r].skip();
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

enum class JoinWay { merged, in_step, indexed };

// One reading of every run's keys, side by side: every file in key order is
// merged; files holding the same keys in the same order are read side by
// side; anything else is joined through an index.
JoinWay choose_way(const std::vector<RunOutputs>& runs, bool on_ids) {
  const std::size_t n = runs.size();
  std::vector<std::unique_ptr<KeyRecords>> files;
  for (const RunOutputs& run : runs) files.push_back(std::make_unique<KeyRecords>(run, on_ids));
  std::vector<Link> current(n), before(n);
  std::vector<bool> open(n, true);
  bool sorted = true, in_step = true, first = true;
  for (;;) {
    std::size_t ended = 0;
    for (std::size_t r = 0; r < n; ++r) {
      if (!open[r]) {
        ++ended;
        continue;
      }
      std::swap(current[r], before[r]);
      if (!files[r]->read(current[r])) {
        open[r] = false;
        ++ended;
        continue;
      }
      if (!first && sorted && compare_nodes(current[r], before[r]) < 0) sorted = false;
    }
    if (ended == n) break;
    if (ended != 0) in_step = false;
    if (in_step)
      for (std::size_t r = 1; r < n; ++r)
        if (compare_nodes(current[r], current[0]) != 0) in_step = false;
    if (!sorted && !in_step) break;
    first = false;
  }
  if (sorted) return JoinWay::merged;
  return in_step ? JoinWay::in_step : JoinWay::indexed;
}

// A hash of the key's nodes for the index: numbers and texts apart, every
// bit of each mixed in.
std::uint64_t index_hash(const Link& link) {
  auto mix = [](std::uint64_t h, std::uint64_t word) {
    h ^= word + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h ^= h >> 31;
    h *= 0x7fb5d329728ea185ull;
    h ^= h >> 27;
    h *= 0x81dadef4bc2dd44dull;
    h ^= h >> 33;
    return h;
  };
  std::uint64_t h = 0x243f6a8885a308d3ull;
  for (const KeyPart* part : {&link.a, &link.b}) {
    if (part->number >= 0) {
      h = mix(h, static_cast<std::uint64_t>(part->number));
    } else {
      h = mix(h, 0xffffffffffffffffull);
      std::uint64_t word = 0;
      std::size_t bytes = 0;
      for (char c : part->text) {
        word = word << 8 | static_cast<unsigned char>(c);
        if (++bytes % 8 == 0) h = mix(h, word), word = 0;
      }
      h = mix(h, word);
      h = mix(h, part->text.size());
    }
  }
  return h;
}

// The index of a run: a hash of each record's key and the record's place in
// the file, 12 bytes a record, in (hash, place) order.
#pragma pack(push, 4)
struct IndexEntry {
  std::uint64_t hash;
  std::uint32_t ordinal;
};
#pragma pack(pop)
static_assert(sizeof(IndexEntry) == 12);

std::vector<IndexEntry> index_of(const RunOutputs& run, bool on_ids) {
  std::vector<IndexEntry> index;
  try {
    KeyRecords file(run, on_ids);
    Link link;
    while (file.read(link)) {
      if (index.size() >= 0x7fffffffu) file_error(run.links_file.string() + ": more links than can be compared");
      index.push_back({index_hash(link), static_cast<std::uint32_t>(index.size())});
    }
    std::sort(index.begin(), index.end(), [](const IndexEntry& l, const IndexEntry& r) {
      return l.hash != r.hash ? l.hash < r.hash : l.ordinal < r.ordinal;
    });
  } catch (...) {
    rethrow_as_file_error(run.links_file.string() + ": indexing the links");
  }
  return index;
}

// Where each record of a held run goes: the place in the last run's file of
// the record it meets (the k-th record of a key meets the k-th of the same
// key), or k_left and its occurrence of the key.
constexpr std::uint32_t k_left = 0x80000000u;

std::vector<std::uint32_t> places_of(const std::vector<IndexEntry>& held, const std::vector<IndexEntry>& last) {
  std::vector<std::uint32_t> place(held.size());
  std::size_t h = 0, l = 0;
  while (h < held.size()) {
    const std::uint64_t hash = held[h].hash;
    while (l < last.size() && last[l].hash < hash) ++l;
    std::uint32_t k = 0;
    for (; h < held.size() && held[h].hash == hash; ++h, ++k) {
      if (l < last.size() && last[l].hash == hash) {
        place[held[h].ordinal] = last[l].ordinal;
        ++l;
      } else {
        place[held[h].ordinal] = k_left | k;
      }
    }
  }
  return place;
}

// A held record set down at the place of the record it meets, in a file of
// fixed slots beside the output: the last run is then read in its own order
// and meets the slots in the same order. Keys as text go to a second file.
struct Slot {
  std::int64_t a = -1, b = -1;  // the key's numbers; -1 where it is text
  std::uint64_t text_at = 0;    // the key's texts: a then b
  std::uint32_t a_size = 0, b_size = 0;
  std::uint8_t present = 0;
  LinkValues values;
};

class ScratchFile {
 public:
  explicit ScratchFile(std::filesystem::path path) : m_path(std::move(path)) {
    m_fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (m_fd < 0) file_error(m_path.string() + ": cannot create: " + std::strerror(errno));
  }
  ~ScratchFile() {
    ::close(m_fd);
    std::error_code ignored;
    std::filesystem::remove(m_path, ignored);
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  void write_at(std::uint64_t at, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
      const ssize_t done = ::pwrite(m_fd, p, size, static_cast<off_t>(at));
      if (done <= 0) {
        if (done < 0 && errno == EINTR) continue;
        file_error(m_path.string() + ": cannot write: " + std::strerror(errno));
      }
      p += done, at += static_cast<std::uint64_t>(done), size -= static_cast<std::size_t>(done);
    }
  }
  void read_at(std::uint64_t at, void* data, std::size_t size) const {
    char* p = static_cast<char*>(data);
    while (size > 0) {
      const ssize_t done = ::pread(m_fd, p, size, static_cast<off_t>(at));
      if (done <= 0) {
        if (done < 0 && errno == EINTR) continue;
        file_error(m_path.string() + ": cannot read back");
      }
      p += done, at += static_cast<std::uint64_t>(done), size -= static_cast<std::size_t>(done);
    }
  }
  void resize(std::uint64_t size) {
    if (::ftruncate(m_fd, static_cast<off_t>(size)) != 0 || (size > 0 && ::posix_fallocate(m_fd, 0, static_cast<off_t>(size)) != 0))
      file_error(m_path.string() + ": cannot size: " + std::strerror(errno));
  }

 private:
  std::filesystem::path m_path;
  int m_fd = -1;
};

// A held run's slots and the records of it that meet no record of the last
// run (held in memory, in key order).
struct HeldSlots {
  std::unique_ptr<ScratchFile> slots, texts;
  std::vector<Link> left;
  std::size_t cursor = 0;
};

HeldSlots set_down(const RunOutputs& run, bool on_ids, const std::vector<std::uint32_t>& place,
                   std::uint64_t last_links, const std::filesystem::path& stem) {
  HeldSlots held;
  try {
    held.slots = std::make_unique<ScratchFile>(stem.string() + ".slots" + k_partial_suffix);
    held.texts = std::make_unique<ScratchFile>(stem.string() + ".texts" + k_partial_suffix);
    held.slots->resize(last_links * sizeof(Slot));
    std::uint64_t text_end = 0;
    LinkFile file(run, on_ids);
    Link link;
    for (std::size_t ordinal = 0; file.read(link); ++ordinal) {
      const std::uint32_t to = place.at(ordinal);
      if ((to & k_left) != 0) {
        link.occurrence = to & ~k_left;
        held.left.push_back(std::move(link));
        continue;
      }
      Slot slot;
      slot.present = 1;
      slot.a = link.a.number;
      slot.b = link.b.number;
      slot.values = link.values;
      if (slot.a < 0 || slot.b < 0) {
        slot.text_at = text_end;
        slot.a_size = static_cast<std::uint32_t>(link.a.text.size());
        slot.b_size = static_cast<std::uint32_t>(link.b.text.size());
        held.texts->write_at(text_end, link.a.text.data(), link.a.text.size());
        text_end += link.a.text.size();
        held.texts->write_at(text_end, link.b.text.data(), link.b.text.size());
        text_end += link.b.text.size();
      }
      held.slots->write_at(static_cast<std::uint64_t>(to) * sizeof(Slot), &slot, sizeof slot);
    }
    std::stable_sort(held.left.begin(), held.left.end(),
                     [](const Link& l, const Link& r) { return compare_nodes(l, r) < 0; });
  } catch (...) {
    rethrow_as_file_error(run.links_file.string() + ": holding the links no link meets");
  }
  return held;
}

bool same_key(const Slot& slot, const HeldSlots& held, const Link& link) {
  if (slot.a != link.a.number || slot.b != link.b.number) return false;
  if (slot.a >= 0 && slot.b >= 0) return true;
  if (slot.a_size != link.a.text.size() || slot.b_size != link.b.text.size()) return false;
  std::string text(slot.a_size + slot.b_size, '\0');
  held.texts->read_at(slot.text_at, text.data(), text.size());
  return std::string_view(text).substr(0, slot.a_size) == link.a.text &&
         std::string_view(text).substr(slot.a_size) == link.b.text;
}

struct KeysCollide {};

// Runs in no common order, joined in the held join's order with memory of
// an index, not of the records: each run but the last is indexed by a hash
// of its keys, its records are set down in a scratch file at the places of
// the last run's records they meet, and the last run is then read in its own
// order beside those slots; the records that meet none follow in key order.
// A hash shared by two keys is found where the keys of a meeting differ, and
// throws KeysCollide.
LinkJoin join_indexed(const std::vector<RunOutputs>& runs, const std::filesystem::path& out_file, bool on_ids) {
  const std::size_t n = runs.size();
  std::vector<HeldSlots> held;
  std::uint64_t last_links = 0;
  std::vector<std::vector<std::uint32_t>> places;
  {
    const std::vector<IndexEntry> last = index_of(runs[n - 1], on_ids);
    last_links = last.size();
    for (std::size_t r = 0; r + 1 < n; ++r) places.push_back(places_of(index_of(runs[r], on_ids), last));
  }
  for (std::size_t r = 0; r + 1 < n; ++r) {
    held.push_back(set_down(runs[r], on_ids, places[r], last_links, out_file.string() + "." + std::to_string(r)));
    places[r] = {};
  }
  Joiner joiner(runs, out_file, on_ids);
  std::vector<const LinkValues*> present(n);

  constexpr std::size_t k_block = 4096;
  std::vector<std::vector<Slot>> blocks(n - 1, std::vector<Slot>(k_block));
  LinkFile last(runs[n - 1], on_ids);
  Link link;
  for (std::uint64_t i = 0; last.read(link); ++i) {
    const std::size_t at = static_cast<std::size_t>(i % k_block);
    if (at == 0) {
      const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(k_block, last_links - i));
      for (std::size_t r = 0; r + 1 < n; ++r)
        held[r].slots->read_at(i * sizeof(Slot), blocks[r].data(), count * sizeof(Slot));
    }
    for (std::size_t r = 0; r + 1 < n; ++r) {
      const Slot& slot = blocks[r][at];
      present[r] = nullptr;
      if (slot.present == 0) continue;
      if (!same_key(slot, held[r], link)) throw KeysCollide{};
      present[r] = &slot.values;
    }
    present[n - 1] = &link.values;
    joiner.row(link, present);
  }

  present[n - 1] = nullptr;
  for (;;) {
    const Link* first = nullptr;
    for (HeldSlots& h : held)
      if (h.cursor < h.left.size() && (first == nullptr || compare_keys(h.left[h.cursor], *first) < 0))
        first = &h.left[h.cursor];
    if (first == nullptr) break;
    const Link key = *first;
    for (std::size_t r = 0; r + 1 < n; ++r) {
      HeldSlots& h = held[r];
      present[r] = h.cursor < h.left.size() && compare_keys(h.left[h.cursor], key) == 0 ? &h.left[h.cursor].values
                                                                                         : nullptr;
    }
    joiner.row(key, present);
    for (std::size_t r = 0; r + 1 < n; ++r)
      if (present[r] != nullptr) ++held[r].cursor;
  }
  return joiner.finish();
}

}  // namespace

LinkJoin join_links(const std::vector<RunOutputs>& runs, const std::filesystem::path& out_file) {
  const bool on_ids = every_run_has_ids(runs);
  const JoinWay way = choose_way(runs, on_ids);
  if (way == JoinWay::merged) return merge_sorted(runs, out_file, on_ids);
  LinkJoin join;
  if (way == JoinWay::in_step) {
    join = join_in_step(runs, out_file, on_ids);
  } else {
    try {
      join = join_indexed(runs, out_file, on_ids);
    } catch (const KeysCollide&) {
      // Two keys of one hash: the records are held in memory instead.
      join = join_held(runs, out_file, on_ids);
    }
  }
  join.in_file_order = true;
  return join;
}

}  // namespace norax::compare
