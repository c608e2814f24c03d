// The epochs of the history read in one call, the numbers of its regular
// lines converted across threads: the same records, in the same order, with
// the same errors, line numbers and report as read_epoch_record (with end
// detection) followed by n calls of read_object_record, epoch after epoch.
#pragma once

#include <cstddef>
#include <cstdint>

#include "history/history.hpp"

namespace orbit_history {

// What a pass over the epochs hands on, in file order, on the calling thread
// (but for the grouped stores below).
class EpochSink {
 public:
  virtual ~EpochSink() = default;
  virtual void epoch(const EpochBlock& block) = 0;
  // `derived`: EpochReading::derive of the record's elements (0 without it).
  virtual void record(const ObjectElements& record, double derived) = 0;
  // Asked before each epoch record is read (perhaps more than once for the
  // same record): false ends the pass there, with the history's read
  // position at that record.
  virtual bool more() { return true; }

  // A sink may have the object records stored on the converting threads:
  // its rows split into groups(), each record given to store() with its
  // epoch (0-based) and derived value instead of to record(). The records
  // of one group come in file order, from one thread at a time; those of
  // different groups on different threads at once. group_of() is asked on
  // any thread. Every record before the pass's end (or its error) is stored
  // when read_epochs returns. A pass without helper threads still calls
  // record(). 0 groups (the default): every record goes to record().
  virtual int groups() const { return 0; }
  virtual int group_of(std::int32_t /*number*/) const { return 0; }
  virtual void store(int /*group*/, std::int32_t /*number*/, std::int32_t /*epoch*/, double /*derived*/) {}
};

struct EpochReading {
  int threads = 1;  // threads converting numbers; 1: none in parallel
  // Text one thread converts at a time, three such chunks per thread in
  // flight: memory is about six times this per thread (each chunk's text
  // and about as much again for its numbers).
  std::size_t chunk_bytes = std::size_t{256} << 10;
  // A shorter rest of the history is read on the calling thread alone:
  // threads would not pay, and their stacks need memory a small run may
  // not have.
  std::uint64_t min_parallel_bytes = std::uint64_t{128} << 10;
  // A value of each object record computed on the converting threads (the
  // series value of the line search), or nullptr.
  double (*derive)(const ElementSet&) = nullptr;
  // When derive(el) is the factor of derive_term(el) times the sine of its
  // angle: the converting threads take the sines of a chunk's records
  // together with the lanes' sine (the same bits as the library's).
  SineTerm (*derive_term)(const ElementSet&) = nullptr;
};

// What a pass did, for tests and benchmarks.
struct PassCounts {
  std::uint64_t chunks = 0;      // stretches of the file sent to convert
  std::uint64_t one_by_one = 0;  // records (or ends) read by the record-by-record reader
};

// Reads from the read position (after skip_history_header) to the end of
// the history. `block` and `record` are the variables of the reads: a null
// value in the file keeps what they held, as with the record-by-record
// reader. Regular lines (one whole record per line, plain numbers
// separated by blanks) are converted in parallel; every other record is
// read by read_epoch_record / read_object_record at its place, so that an
// error is reported by them, exactly where they would report it.
PassCounts read_epochs(text_layer::TextLayer& io, EpochBlock& block, ObjectElements& record, EpochSink& sink,
                       const EpochReading& how);

}  // namespace orbit_history
