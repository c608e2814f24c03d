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
        ring_(static_cast<std::size_t>(chunks)) {
    for (auto& c : ring_) c = std::make_unique<Chunk>();
  }

  // The reading thread: sends stretches of the file to convert, takes up the
  // converted lines in file order, hands unusual records to the
  // record-by-record reader. `helpers`: whether other threads convert
  // (otherwise this one does).
  void read(bool helpers) {
    helpers_ = helpers;
    start_run();
    for (;;) {
      send_chunks();
      Chunk& c = chunk(taken_);
      wait_converted(c);
      if (take_lines(c)) {
        if (c.data_ended) {
          // Past the last whole line: the end of the history, or a last
          // line without its line end, for the record-by-record reader.
          if (!read_one() || !restart_at_unit()) return;
          continue;
        }
        release(c);
        ++taken_;
        continue;
      }
      // An unusual record: read at its place, then go on from where the
      // reader stopped, in this chunk or a later one, or afresh.
      if (!read_one() || !resume_after_record()) return;
    }
  }

  PassCounts counts() const { return {sent_, one_by_one_}; }

  // A helper thread: converts the chunks in the order they were sent.
  void convert() {
    for (;;) {
      const std::uint64_t n = next_to_convert_.fetch_add(1, std::memory_order_relaxed);
      std::uint64_t sent;
      while ((sent = sent_count_.load(std::memory_order_acquire)) <= n)
        sent_count_.wait(sent, std::memory_order_acquire);
      if (stop_.load(std::memory_order_acquire)) return;
      Chunk& c = chunk(n);
      convert_chunk(c);
      c.state.store(Chunk::converted, std::memory_order_release);
      c.state.notify_all();
    }
  }

  // Ends the helpers' waiting.
  void finish() {
    stop_.store(true, std::memory_order_release);
    // A count no claim reaches wakes every helper, also one about to wait.
    sent_count_.store(~std::uint64_t{0}, std::memory_order_release);
    sent_count_.notify_all();
  }

 private:
  Chunk& chunk(std::uint64_t n) { return *ring_[static_cast<std::size_t>(n % ring_.size())]; }

  // Reads the chunk's stretch (one byte before it, to see whether a line
  // starts at its first byte, and on to the end of the line that holds its
  // last byte) and converts the lines that start in it.
  void convert_chunk(Chunk& c) {
    c.lines.clear();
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
                                  c.lines);
  }

  // Fills the free chunks with the next stretches of the run.
  void send_chunks() {
    while (sent_ - taken_ < ring_.size()) {
      Chunk& c = chunk(sent_);
      c.begin = run_end_;
      c.end = run_end_ + chunk_bytes_;
      c.first_of_run = sent_ == run_first_;
      run_end_ = c.end;
      c.state.store(Chunk::to_convert, std::memory_order_relaxed);
      ++sent_;
      if (helpers_) {
        sent_count_.store(sent_, std::memory_order_release);
        sent_count_.notify_all();
      } else {
        convert_chunk(c);
        c.state.store(Chunk::converted, std::memory_order_relaxed);
      }
    }
  }

  void wait_converted(Chunk& c) {
    int s;
    while ((s = c.state.load(std::memory_order_acquire)) != Chunk::converted)
      c.state.wait(s, std::memory_order_acquire);
  }

  void release(Chunk& c) {
    wait_converted(c);
    c.state.store(Chunk::free, std::memory_order_relaxed);
  }

  // Takes the regular records of chunk c from the unit's position on; false
  // at an unusual record (the unit then stands at its start) or where the
  // chunk could not be read.
  bool take_lines(Chunk& c) {
    if (c.failed) return false;
    if (line_in_chunk_ == 0 && !c.lines.empty() && c.first_line != unit_offset_) return false;
    std::size_t i = line_in_chunk_;
    bool regular = true;
    for (; i < c.lines.size(); ++i) {
      const LineNumbers& l = c.lines[i];
      const bool object = in_block_ && remaining_ > 0;
      if (!object && !sink_.more()) {
        stopped_ = true;
        regular = false;
        break;
      }
      if (!(object ? regular_detail::object_line(l) : regular_detail::epoch_line(l))) {
        regular = false;
        break;
      }
      // The record is read (the layer's position and state as after
      // read_free) before the sink sees it, as one thread interleaves them.
      const std::uint64_t end = c.text_offset + l.end;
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
        sink_.epoch(block_);
      }
    }
    line_in_chunk_ = regular ? 0 : i;
    return regular;
  }

  // One record by the record-by-record reader; false at the end of the history.
  bool read_one() {
    ++one_by_one_;
    if (in_block_ && remaining_ > 0) {
      read_object_record(io_, record_);
      sink_.record(record_, how_.derive ? how_.derive(record_.elements) : 0.0);
      --remaining_;
      return true;
    }
    if (stopped_ || !sink_.more()) return false;
    if (!read_epoch_record(io_, block_)) return false;
    in_block_ = true;
    remaining_ = block_.n;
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
      release(c);
      ++taken_;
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
    for (; taken_ < sent_; ++taken_) release(chunk(taken_));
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

  // Shared with the helpers.
  std::atomic<std::uint64_t> sent_count_{0};
  std::atomic<std::uint64_t> next_to_convert_{0};
  std::atomic<bool> stop_{false};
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
      pipeline.convert();
    }
  }
  failure.rethrow_if_failed();
  return pipeline.counts();
}

}  // namespace orbit_history
