#include "spectral/record_spill.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "text/text_error.hpp"

namespace spectral {

namespace {

// Writes or reads all of [data, data + size) at `offset`; false with errno set.
bool write_all(int fd, const char* data, std::size_t size, std::uint64_t offset) {
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, data, size, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
    offset += static_cast<std::uint64_t>(n);
  }
  return true;
}

bool read_all(int fd, char* data, std::size_t size, std::uint64_t offset) {
  while (size > 0) {
    const ssize_t n = ::pread(fd, data, size, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;  // the file is shorter than what was written to it
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
    offset += static_cast<std::uint64_t>(n);
  }
  return true;
}

}  // namespace

RecordSpill::RecordSpill(int buckets, int values, std::size_t buffer_bytes)
    : values_(values), record_bytes_(8 + 8 * static_cast<std::size_t>(values)) {
  const char* tmp = std::getenv("TMPDIR");
  directory_ = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  std::string pattern = directory_ + "/suite-spill-XXXXXX";
  fd_ = ::mkstemp(pattern.data());
  if (fd_ < 0) fail("cannot make a temporary file in", errno);
  ::unlink(pattern.c_str());  // nameless from now on: freed when the program ends
  buffer_bytes_ = std::max<std::size_t>(buffer_bytes / record_bytes_, 1) * record_bytes_;
  buckets_.resize(static_cast<std::size_t>(std::max(buckets, 1)));
}

RecordSpill::~RecordSpill() {
  if (fd_ >= 0) ::close(fd_);
}

void RecordSpill::fail(const char* what, int error) const {
  throw text_layer::ProgramError(std::string(what) + " " + directory_ + ": " + std::strerror(error));
}

void RecordSpill::add(int bucket, std::int32_t epoch, std::int32_t row, const double* v) {
  Bucket& b = buckets_[static_cast<std::size_t>(bucket)];
  if (!b.buffer) b.buffer = std::make_unique_for_overwrite<double[]>(buffer_bytes_ / 8);
  char* at = reinterpret_cast<char*>(b.buffer.get()) + b.used;
  std::memcpy(at, &epoch, 4);
  std::memcpy(at + 4, &row, 4);
  std::memcpy(at + 8, v, 8 * static_cast<std::size_t>(values_));
  b.used += record_bytes_;
  if (b.used == buffer_bytes_) write_out(b);
}

void RecordSpill::write_out(Bucket& b) {
  if (b.used == 0) return;
  const std::uint64_t at = file_end_.fetch_add(b.used, std::memory_order_relaxed);
  if (!write_all(fd_, reinterpret_cast<const char*>(b.buffer.get()), b.used, at))
    fail("cannot write the temporary file in", errno);
  b.segments.push_back({at, static_cast<std::uint32_t>(b.used)});
  b.used = 0;
}

void RecordSpill::finish() {
  for (Bucket& b : buckets_) {
    write_out(b);
    b.buffer.reset();
  }
}

RecordSpill::Cursor::Cursor(const RecordSpill& spill, int bucket)
    : spill_(&spill),
      bucket_(bucket),
      buffer_(std::make_unique_for_overwrite<double[]>(spill.buffer_bytes_ / 8)) {
  load();
}

void RecordSpill::Cursor::load() {
  at_ = have_ = 0;
  const auto& segments = spill_->buckets_[static_cast<std::size_t>(bucket_)].segments;
  if (segment_ >= segments.size()) {
    buffer_.reset();  // read to the end: the buffer is not needed any more
    return;
  }
  const Segment& s = segments[segment_++];
  if (!read_all(spill_->fd_, reinterpret_cast<char*>(buffer_.get()), s.bytes, s.offset))
    spill_->fail("cannot read the temporary file in", errno);
  have_ = s.bytes;
}

std::int32_t RecordSpill::Cursor::epoch() const {
  std::int32_t e;
  std::memcpy(&e, reinterpret_cast<const char*>(buffer_.get()) + at_, 4);
  return e;
}

std::int32_t RecordSpill::Cursor::row() const {
  std::int32_t r;
  std::memcpy(&r, reinterpret_cast<const char*>(buffer_.get()) + at_ + 4, 4);
  return r;
}

const double* RecordSpill::Cursor::record_values() const { return buffer_.get() + at_ / 8 + 1; }

void RecordSpill::Cursor::next() {
  at_ += spill_->record_bytes_;
  if (at_ >= have_) load();
}

}  // namespace spectral
