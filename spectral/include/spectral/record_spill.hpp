// The records of a history set aside in a temporary binary file, grouped by
// buckets of rows, for a run whose tables do not fit in its memory budget:
// one pass over the text fills it, then each batch of rows reads back only
// the records of its buckets. Within a bucket the records come back in the
// order they were added (file order); that is all the tables need, since
// the records of one row all go to one bucket.
//
// The file is made in $TMPDIR (else /tmp) and unlinked as soon as it is
// open: it has no name while the run uses it, and the system frees it when
// the program ends, normally, through an error or interrupted.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace spectral {

class RecordSpill {
 public:
  // `buckets` groups of records of `values` doubles each, `buffer_bytes` of
  // buffer per bucket (at least one record). Throws
  // text_layer::ProgramError when no temporary file can be made.
  RecordSpill(int buckets, int values, std::size_t buffer_bytes);
  ~RecordSpill();
  RecordSpill(const RecordSpill&) = delete;
  RecordSpill& operator=(const RecordSpill&) = delete;

  int buckets() const { return static_cast<int>(buckets_.size()); }
  int values() const { return values_; }
  std::size_t record_bytes() const { return record_bytes_; }

  // Adds one record to a bucket; writes the bucket's buffer out when full.
  // Records of different buckets may be added on different threads at once.
  void add(int bucket, std::int32_t epoch, std::int32_t row, const double* values);
  // Writes out what the buffers hold and frees them; no add after it.
  void finish();

  std::uint64_t file_bytes() const { return file_end_.load(std::memory_order_relaxed); }

  // The records of one bucket, read back in the order they were added, one
  // stretch of the file (as written from its buffer) at a time.
  class Cursor {
   public:
    Cursor(const RecordSpill& spill, int bucket);
    bool done() const { return at_ >= have_; }
    std::int32_t epoch() const;
    std::int32_t row() const;
    const double* record_values() const;  // values() doubles, aligned
    void next();

   private:
    void load();
    const RecordSpill* spill_;
    int bucket_;
    std::size_t segment_ = 0;  // next stretch to read
    std::unique_ptr<double[]> buffer_;
    std::size_t at_ = 0, have_ = 0;  // bytes
  };

 private:
  struct Segment {
    std::uint64_t offset;
    std::uint32_t bytes;
  };
  struct Bucket {
    std::unique_ptr<double[]> buffer;  // doubles, for the alignment of the values
    std::size_t used = 0;              // bytes
    std::vector<Segment> segments;
  };
  void write_out(Bucket& b);
  [[noreturn]] void fail(const char* what, int error) const;

  int fd_ = -1;
  std::string directory_;
  int values_;
  std::size_t record_bytes_;
  std::size_t buffer_bytes_;                // a whole number of records
  std::atomic<std::uint64_t> file_end_{0};  // where the next stretch goes
  std::vector<Bucket> buckets_;
};

}  // namespace spectral
