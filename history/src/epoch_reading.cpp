#include "history/epoch_reading.hpp"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <iterator>
#include <memory>
#include <vector>

#include "regular_lines.hpp"
#include "threads/team_failure.hpp"

namespace orbit_history {

namespace {

using regular_detail::LineNumbers;

// One stretch of the file on its way through the pipeline: the lines that
// start in [begin, end), read and converted by a helper thread, taken up
// in file order by the reading thread.
struct Chunk {
  // Room for `size` bytes of text, keeping the first `keep`.
  void make_room(std::size_t size, std::size_t keep) {
    if (size <= room) return;
    const std::size_t grown = std::max(size, room + room / 2);
    std::unique_ptr<char[]> larger(new char[grown]);
    if (keep > 0) std::memcpy(larger.get(), text.get(), keep);
    text = std::move(larger);
    room = grown;
  }

  enum State : int { free, to_convert, converted };
  std::uint64_t begin = 0, end = 0;  // file offsets; `begin` of the first chunk of a run is a line start
  bool first_of_run = false;
  // Filled by the helper. `text`: the file from `text_offset` on (not zeroed:
  // only what was read is looked at).
  std::unique_ptr<char[]> text;
  std::size_t room = 0;  // size of `text`
  std::uint64_t text_offset = 0;
  std::uint64_t first_line = 0;    // file offset where its first line starts
  std::vector<LineNumbers> lines;  // whole lines, `end` relative to text
  bool data_ended = false;         // the file ends in or before this chunk
  bool failed = false;             // the system refused the read
  std::atomic<int> state{free};
  // A sink's grouped stores: records the record-by-record reader read among
  // the chunk's lines (before line `before_line`), set by the reading thread.
  struct Extra {
    std::size_t before_line;
    std::int32_t number, epoch;
    int group;
    double derived;
  };
  std::vector<Extra> extras;
  // The object lines of each group in file order: those of group g at
  // group_lines[group_start[g]] to group_lines[group_start[g + 1]].
  std::vector<std::uint32_t> group_start, group_lines;
};

// A group of the sink's rows: the next chunk whose records of the group are
// to be stored, and whether a thread is storing them.
struct alignas(64) GroupCursor {
  std::atomic<std::uint64_t> next{0};
  std::atomic<bool> busy{false};
};

class Pipeline {
 public:
  Pipeline(text_layer::TextLayer& io, EpochBlock& block, ObjectElements& record, EpochSink& sink,
           const EpochReading& how, int chunks)
      : io_(io),
        block_(block),
        record_(record),
        sink_(sink),
        how_(how),
        chunk_bytes_(std::max<std::size_t>(how.chunk_bytes, 16)),
        ring_(static_cast<std::size_t>(chunks)),
        groups_(std::max(sink.groups(), 0)),
        cursors_(static_cast<std::size_t>(groups_)) {
    for (auto& c : ring_) c = std::make_unique<Chunk>();
  }

  // The reading thread: sends stretches of the file to convert, takes up the
  // converted lines in file order, hands unusual records to the
  // record-by-record reader. `helpers`: whether other threads convert
  // (otherwise this one does).
  void read(bool helpers) {
    helpers_ = helpers;
    // The records go to the sink's groups, stored on any thread, only with
    // helpers; on one thread the sink takes them one by one.
    grouped_ = helpers && groups_ > 0;
    std::exception_ptr failure;
    try {
      read_records();
    } catch (...) {
      failure = std::current_exception();
    }
    // Every chunk sent is handed on, and the pass ends (also at an error)
    // when every record taken is stored, as one thread would have stored
    // them before it went on.
    try {
      while (taken_ < sent_) release_taken();
      if (grouped_) drain_stores();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
    if (failure) std::rethrow_exception(failure);
  }

  PassCounts counts() const { return {sent_, one_by_one_}; }

  // A helper thread: stores records of the sink's groups and converts the
  // chunks sent, whichever there is, until the pass ends.
  void help(unsigned thread) {
    for (;;) {
      const std::uint32_t w = work_.load(std::memory_order_acquire);
      if (stop_.load(std::memory_order_acquire)) return;
      if (store_some(thread) || convert_some()) continue;
      work_.wait(w, std::memory_order_acquire);
    }
  }

  // Ends the helpers' work.
  void finish() {
    stop_.store(true, std::memory_order_release);
    announce_work();
  }

 private:
  Chunk& chunk(std::uint64_t n) { return *ring_[static_cast<std::size_t>(n % ring_.size())]; }

  // The reading thread's loop over the chunks, to the end of the history.
  void read_records() {
    start_run();
    for (;;) {
      send_chunks();
      Chunk& c = chunk(taken_);
      wait_converted(c);
      if (take_lines(c)) {
        if (c.data_ended) {
          // Past the last whole line: the end of the history, or a last
          // line without its line end, for the record-by-record reader.
          attach(&c, c.lines.size());
          if (!read_one() || !restart_at_unit()) return;
          continue;
        }
        release_taken();
        continue;
      }
      // An unusual record: read at its place, then go on from where the
      // reader stopped, in this chunk or a later one, or afresh.
      attach(&c, line_in_chunk_);
      if (!read_one() || !resume_after_record()) return;
    }
  }

  void announce_work() {
    work_.fetch_add(1, std::memory_order_release);
    work_.notify_all();
  }

  // Converts the first chunk sent that no thread has taken on; false when
  // there is none.
  bool convert_some() {
    std::uint64_t n = next_to_convert_.load(std::memory_order_relaxed);
    for (;;) {
      if (n >= sent_count_.load(std::memory_order_acquire)) return false;
      if (next_to_convert_.compare_exchange_weak(n, n + 1, std::memory_order_acq_rel)) break;
    }
    Chunk& c = chunk(n);
    try {
      convert_chunk(c);
    } catch (...) {
      // No memory for the chunk's numbers: its records are left to the
      // record-by-record reader, whose report is then the one written.
      c.lines.clear();
      c.failed = true;
    }
    c.state.store(Chunk::converted, std::memory_order_release);
    c.state.notify_all();
    return true;
  }

  // Stores the records of the chunks handed on for one group that no other
  // thread is storing, from its cursor on; false when there was none.
  bool store_some(unsigned start) {
    bool stored = false;
    if (store_failed_.load(std::memory_order_acquire)) return false;
    for (int k = 0; k < groups_; ++k) {
      const int g = static_cast<int>((start + static_cast<unsigned>(k)) % static_cast<unsigned>(groups_));
      GroupCursor& cursor = cursors_[static_cast<std::size_t>(g)];
      while (!store_failed_.load(std::memory_order_acquire) &&
             cursor.next.load(std::memory_order_acquire) < published_.load(std::memory_order_acquire) &&
             !cursor.busy.exchange(true, std::memory_order_acquire)) {
        std::uint64_t n = cursor.next.load(std::memory_order_relaxed);
        try {
          for (; n < published_.load(std::memory_order_acquire); ++n) {
            store_chunk(chunk(n), g);
            cursor.next.store(n + 1, std::memory_order_release);
          }
        } catch (...) {
          // The sink could not store (no memory): the reading thread ends
          // the pass with this error when it next waits for the stores.
          if (!store_failed_.exchange(true, std::memory_order_acq_rel)) {
            store_failure_ = std::current_exception();
            store_failure_set_.store(true, std::memory_order_release);
          }
        }
        cursor.busy.store(false, std::memory_order_release);
        stored = true;
        // A chunk handed on meanwhile is taken up by the loop's test again.
      }
      if (stored) break;
    }
    if (stored) {
      stored_.fetch_add(1, std::memory_order_release);
      stored_.notify_all();
    }
    return stored;
  }

  // The records of group g in chunk c, in file order: its lines taken as
  // records and the records read among them one by one.
  void store_chunk(const Chunk& c, int g) {
    const std::vector<Chunk::Extra>& extras = c.extras;
    std::size_t x = 0;
    if (!c.group_start.empty()) {
      const auto gi = static_cast<std::size_t>(g);
      for (std::uint32_t k = c.group_start[gi]; k < c.group_start[gi + 1]; ++k) {
        const std::uint32_t i = c.group_lines[k];
        for (; x < extras.size() && extras[x].before_line <= i; ++x) store_extra(extras[x], g);
        const LineNumbers& l = c.lines[i];
        if (l.epoch >= 0) sink_.store(g, l.int0, l.epoch, l.derived);
      }
    }
    for (; x < extras.size(); ++x) store_extra(extras[x], g);
  }

  void store_extra(const Chunk::Extra& e, int g) {
    if (e.group == g) sink_.store(g, e.number, e.epoch, e.derived);
  }

  void throw_store_failure() {
    if (store_failure_set_.load(std::memory_order_acquire)) std::rethrow_exception(store_failure_);
  }

  // The oldest chunk some group has still to store.
  std::uint64_t stored_through() const {
    std::uint64_t low = published_.load(std::memory_order_acquire);
    for (const GroupCursor& c : cursors_) low = std::min(low, c.next.load(std::memory_order_acquire));
    return low;
  }

  // Stores, or waits for, the records handed on until every group has
  // stored them all (the reading thread, before it stores a record itself
  // and at the end of the pass).
  void drain_stores() {
    for (;;) {
      const std::uint32_t s = stored_.load(std::memory_order_acquire);
      throw_store_failure();
      if (stored_through() == published_.load(std::memory_order_relaxed)) return;
      if (store_some(0)) continue;
      stored_.wait(s, std::memory_order_acquire);
    }
  }

  // Where the records read one by one go: among the lines of chunk c
  // (before line `line`), or straight to the sink when c is null.
  void attach(Chunk* c, std::size_t line) {
    attach_ = c;
    attach_line_ = line;
  }

  // Reads the chunk's stretch (one byte before it, to see whether a line
  // starts at its first byte, and on to the end of the line that holds its
  // last byte) and converts the lines that start in it.
  void convert_chunk(Chunk& c) {
    c.lines.clear();
    c.group_start.clear();
    c.group_lines.clear();
    c.data_ended = false;
    c.failed = false;
    c.text_offset = c.first_of_run ? c.begin : c.begin - 1;
    const std::size_t want = static_cast<std::size_t>(c.end - c.text_offset);
    c.make_room(want, 0);
    long got = io_.read_at(history_unit, c.text_offset, c.text.get(), want);
    if (got < 0) {
      c.failed = true;
      return;
    }
    std::size_t have = static_cast<std::size_t>(got);
    if (have < want) c.data_ended = true;
    // The first line that starts in the stretch.
    std::size_t first = 0;
    if (!c.first_of_run) {
      const void* nl = std::memchr(c.text.get(), '\n', have);
      first = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - c.text.get()) + 1 : have;
    }
    const std::size_t stretch_end = want;  // relative offset of c.end
    c.first_line = c.text_offset + first;
    if (first >= stretch_end || first >= have) return;
    // The end of the line that holds the stretch's last byte.
    std::size_t scan = stretch_end - 1;
    std::size_t line_end = 0;
    for (;;) {
      if (scan < have) {
        const void* nl = std::memchr(c.text.get() + scan, '\n', have - scan);
        if (nl) {
          line_end = static_cast<std::size_t>(static_cast<const char*>(nl) - c.text.get()) + 1;
          break;
        }
        scan = have;
      }
      if (c.data_ended) break;
      const std::size_t more = std::max<std::size_t>(chunk_bytes_ / 4, 256);
      c.make_room(have + more, have);
      got = io_.read_at(history_unit, c.text_offset + have, c.text.get() + have, more);
      if (got < 0) {
        c.failed = true;
        return;
      }
      if (static_cast<std::size_t>(got) < more) c.data_ended = true;
      have += static_cast<std::size_t>(got);
    }
    if (line_end == 0) {
      // No line end after the stretch's last byte: its lines end with the
      // last line end of the data.
      const char* text = c.text.get();
      std::size_t e = have;
      while (e > first && text[e - 1] != '\n') --e;
      line_end = e;
    }
    if (line_end <= first) return;
    regular_detail::convert_lines(std::string_view(c.text.get(), have), first, line_end, how_.derive,
                                  how_.derive_term, c.lines);
    if (groups_ > 0) sort_by_group(c);
  }

  // The object lines of the chunk by the sink's group (a counting sort,
  // keeping file order within a group).
  void sort_by_group(Chunk& c) {
    c.group_start.assign(static_cast<std::size_t>(groups_) + 1, 0);
    for (LineNumbers& l : c.lines) {
      if (!regular_detail::object_line(l)) {
        l.group = -1;
        continue;
      }
      l.group = sink_.group_of(l.int0);
      ++c.group_start[static_cast<std::size_t>(l.group) + 1];
    }
    for (std::size_t g = 1; g < c.group_start.size(); ++g) c.group_start[g] += c.group_start[g - 1];
    c.group_lines.resize(c.group_start.back());
    std::vector<std::uint32_t> at(c.group_start.begin(), c.group_start.end() - 1);
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      const int g = c.lines[i].group;
      if (g >= 0) c.group_lines[at[static_cast<std::size_t>(g)]++] = static_cast<std::uint32_t>(i);
    }
  }

  // Fills the free chunks with the next stretches of the run.
  void send_chunks() {
    bool any = false;
    while (sent_ - taken_ < ring_.size()) {
      // With grouped stores a chunk's room is free once every group has
      // stored its records; the chunks in flight are taken up meanwhile.
      if (grouped_ && sent_ >= stored_through() + ring_.size()) {
        if (sent_ > taken_) break;
        wait_for_room();
        continue;
      }
      Chunk& c = chunk(sent_);
      c.begin = run_end_;
      c.end = run_end_ + chunk_bytes_;
      c.first_of_run = sent_ == run_first_;
      c.extras.clear();
      run_end_ = c.end;
      c.state.store(Chunk::to_convert, std::memory_order_relaxed);
      ++sent_;
      if (helpers_) {
        sent_count_.store(sent_, std::memory_order_release);
        any = true;
      } else {
        convert_chunk(c);
        c.state.store(Chunk::converted, std::memory_order_relaxed);
      }
    }
    if (any) announce_work();
  }

  void wait_for_room() {
    const std::uint32_t s = stored_.load(std::memory_order_acquire);
    throw_store_failure();
    if (sent_ < stored_through() + ring_.size() || store_some(0)) return;
    stored_.wait(s, std::memory_order_acquire);
  }

  // The reading thread converts chunks itself while the one it needs is
  // not ready (on two cores, half the conversions).
  void wait_converted(Chunk& c) {
    int s;
    while ((s = c.state.load(std::memory_order_acquire)) != Chunk::converted) {
      if (helpers_ && convert_some()) continue;
      c.state.wait(s, std::memory_order_acquire);
    }
  }

  // Hands on chunk taken_ (its records to the groups' stores) and moves on.
  void release_taken() {
    Chunk& c = chunk(taken_);
    wait_converted(c);
    if (attach_ == &c) attach_ = nullptr;
    c.state.store(Chunk::free, std::memory_order_relaxed);
    ++taken_;
    if (grouped_) {
      published_.store(taken_, std::memory_order_release);
      announce_work();
    }
  }

  // Takes the regular records of chunk c from the unit's position on; false
  // at an unusual record (the unit then stands at its start) or where the
  // chunk could not be read.
  bool take_lines(Chunk& c) {
    if (c.failed) return false;
    if (line_in_chunk_ == 0 && !c.lines.empty() && c.first_line != unit_offset_) return false;
    std::size_t i = line_in_chunk_;
    bool regular = true;
    // Grouped stores: the object records are only marked with their epoch
    // here (the groups store them), and the layer takes them in one step
    // before anything else looks at it.
    long pending_lines = 0;
    std::uint64_t pending_end = unit_offset_;
    const LineNumbers* last_object = nullptr;
    auto take_pending = [&] {
      if (pending_lines == 0) return;
      io_.take_input(history_unit, pending_end - unit_offset_, pending_lines, regular_detail::max_values);
      unit_offset_ = pending_end;
      pending_lines = 0;
    };
    for (; i < c.lines.size(); ++i) {
      LineNumbers& l = c.lines[i];
      const bool object = in_block_ && remaining_ > 0;
      if (!object) {
        take_pending();
        if (!sink_.more()) {
          stopped_ = true;
          regular = false;
          break;
        }
      }
      if (!(object ? regular_detail::object_line(l) : regular_detail::epoch_line(l))) {
        regular = false;
        break;
      }
      const std::uint64_t end = c.text_offset + l.end;
      if (object && grouped_) {
        l.epoch = epochs_ - 1;
        --remaining_;
        last_object = &l;
        ++pending_lines;
        pending_end = end;
        continue;
      }
      // The record is read (the layer's position and state as after
      // read_free) before the sink sees it, as one thread interleaves them.
      io_.take_input(history_unit, end - unit_offset_, 1, object ? regular_detail::max_values : 2);
      unit_offset_ = end;
      if (object) {
        record_.number = l.int0;
        record_.elements = regular_detail::elements_of(l);
        --remaining_;
        sink_.record(record_, l.derived);
      } else {
        block_.t = l.value[0];
        block_.n = l.int1;
        in_block_ = true;
        remaining_ = block_.n;
        ++epochs_;
        sink_.epoch(block_);
      }
    }
    take_pending();
    // The record variable as the reads leave it (a null value in a later
    // record keeps what it holds).
    if (last_object) {
      record_.number = last_object->int0;
      record_.elements = regular_detail::elements_of(*last_object);
    }
    line_in_chunk_ = regular ? 0 : i;
    return regular;
  }

  // One record by the record-by-record reader; false at the end of the history.
  bool read_one() {
    ++one_by_one_;
    if (in_block_ && remaining_ > 0) {
      read_object_record(io_, record_);
      const double derived = how_.derive ? how_.derive(record_.elements) : 0.0;
      --remaining_;
      if (!grouped_) {
        sink_.record(record_, derived);
      } else if (attach_) {
        attach_->extras.push_back(
            {attach_line_, record_.number, epochs_ - 1, sink_.group_of(record_.number), derived});
      } else {
        // Stored here, after every record before it.
        drain_stores();
        sink_.store(sink_.group_of(record_.number), record_.number, epochs_ - 1, derived);
      }
      return true;
    }
    if (stopped_ || !sink_.more()) return false;
    if (!read_epoch_record(io_, block_)) return false;
    in_block_ = true;
    remaining_ = block_.n;
    ++epochs_;
    sink_.epoch(block_);
    return true;
  }

  // After a record read by the record-by-record reader: the line of the
  // chunks sent that starts where it stopped, or a fresh run from there;
  // false at the end of the history.
  bool resume_after_record() {
    unit_offset_ = io_.input_window(history_unit, 0).offset;
    while (taken_ < sent_) {
      Chunk& c = chunk(taken_);
      wait_converted(c);
      if (c.failed) break;
      if (!c.lines.empty() && unit_offset_ < c.text_offset + c.lines.back().end) {
        const auto at = static_cast<std::size_t>(unit_offset_ - c.text_offset);
        const auto it = std::lower_bound(c.lines.begin(), c.lines.end(), at,
                                         [](const LineNumbers& l, std::size_t o) { return l.end <= o; });
        const std::uint64_t start = it == c.lines.begin() ? c.first_line : c.text_offset + std::prev(it)->end;
        if (start != unit_offset_) break;  // inside a line, or before the converted lines
        line_in_chunk_ = static_cast<std::size_t>(it - c.lines.begin());
        return true;
      }
      if (c.data_ended) break;
      release_taken();
      line_in_chunk_ = 0;
    }
    return restart_at_unit();
  }

  void start_run() {
    unit_offset_ = io_.input_window(history_unit, 0).offset;
    run_end_ = unit_offset_;
    run_first_ = sent_;
    line_in_chunk_ = 0;
  }

  // Drops every chunk sent, reads a chunk's worth of records one by one and
  // starts a run where they end; false at the end of the history. Records
  // the chunks cannot give (the layer still holds the data of a file that
  // shrank or was rewritten under it, a record past the chunks sent) thus
  // cost at most one run of chunks per chunk of the file, not one run each.
  bool restart_at_unit() {
    while (taken_ < sent_) release_taken();
    attach(nullptr, 0);
    const std::uint64_t from = io_.input_window(history_unit, 0).offset;
    while (io_.input_window(history_unit, 0).offset - from < chunk_bytes_)
      if (!read_one()) return false;
    start_run();
    return true;
  }

  text_layer::TextLayer& io_;
  EpochBlock& block_;
  ObjectElements& record_;
  EpochSink& sink_;
  const EpochReading& how_;
  const std::size_t chunk_bytes_;
  std::vector<std::unique_ptr<Chunk>> ring_;
  bool helpers_ = false;

  // The reading thread's own.
  std::uint64_t sent_ = 0, taken_ = 0;  // chunks sent to convert, chunks taken up
  std::uint64_t run_first_ = 0;         // first chunk of the current run
  std::uint64_t run_end_ = 0;           // file offset after the last chunk sent
  std::uint64_t unit_offset_ = 0;       // the text layer's read position
  std::size_t line_in_chunk_ = 0;       // the unit's line within chunk taken_
  bool in_block_ = false;               // an epoch record has been read
  bool stopped_ = false;                // the sink wanted no more epochs
  std::int32_t remaining_ = 0;          // object records still due in the block
  std::uint64_t one_by_one_ = 0;        // records read by the record-by-record reader
  std::int32_t epochs_ = 0;             // epoch records handed to the sink
  bool grouped_ = false;                // records stored by the sink's groups
  Chunk* attach_ = nullptr;             // where records read one by one go (grouped)
  std::size_t attach_line_ = 0;

  // Shared with the helpers.
  const int groups_;                  // the sink's groups, 0: none
  std::vector<GroupCursor> cursors_;  // per group
  std::atomic<std::uint64_t> sent_count_{0};
  std::atomic<std::uint64_t> next_to_convert_{0};
  std::atomic<std::uint64_t> published_{0};  // chunks handed on to the groups' stores
  std::atomic<std::uint32_t> work_{0};       // changes when there is new work, and at the end
  std::atomic<std::uint32_t> stored_{0};     // changes when a group has stored records
  std::atomic<bool> stop_{false};
  std::atomic<bool> store_failed_{false}, store_failure_set_{false};
  std::exception_ptr store_failure_;  // the first store that failed, once store_failure_set_
};

}  // namespace

PassCounts read_epochs(text_layer::TextLayer& io, EpochBlock& block, ObjectElements& record, EpochSink& sink,
                       const EpochReading& how) {
  // A short rest of the history is read on this thread alone: threads would
  // not pay, and need memory (their stacks) a small run may not have.
  const std::uint64_t size = io.input_size(history_unit);
  const std::uint64_t at = io.input_window(history_unit, 0).offset;
  const std::uint64_t rest = size > at ? size - at : 0;
  const int threads = rest < how.min_parallel_bytes ? 1 : std::max(how.threads, 1);
  // Chunks in flight: a few per helper, so that one the system holds back
  // delays the others little.
  Pipeline pipeline(io, block, record, sink, how, 3 * threads);
  if (threads == 1) {
    pipeline.read(false);
    return pipeline.counts();
  }
  threads::TeamFailure failure;
#pragma omp parallel num_threads(threads)
  {
    if (omp_get_thread_num() == 0) {
      failure.guard([&] { pipeline.read(omp_get_num_threads() > 1); });
      pipeline.finish();
    } else {
      pipeline.help(static_cast<unsigned>(omp_get_thread_num()));
    }
  }
  failure.rethrow_if_failed();
  return pipeline.counts();
}

}  // namespace orbit_history
