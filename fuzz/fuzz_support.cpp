#include "fuzz_support.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>

namespace suite_fuzz {

namespace {

std::atomic<std::size_t> live{0};
std::atomic<std::size_t> peak{0};

// Each block carries its size in a header of max_align_t's alignment.
constexpr std::size_t header = alignof(std::max_align_t);

void* counted_new(std::size_t size) {
  void* p = std::malloc(size + header);
  if (!p) throw std::bad_alloc();
  *static_cast<std::size_t*>(p) = size;
  const std::size_t now = live.fetch_add(size) + size;
  std::size_t seen = peak.load();
  while (now > seen && !peak.compare_exchange_weak(seen, now)) {
  }
  return static_cast<char*>(p) + header;
}

void counted_delete(void* q) noexcept {
  if (!q) return;
  void* p = static_cast<char*>(q) - header;
  live.fetch_sub(*static_cast<std::size_t*>(p));
  std::free(p);
}

bool scratch_ready = false;

void enter_scratch() {
  if (scratch_ready) return;
  // A directory in memory where there is one: every run writes its input
  // to a file, and a disk would make that the cost of the whole run.
  const char* base = std::getenv("TMPDIR");
  std::string root = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (base && *base ? base : "/tmp");
  static std::string templ;
  templ = root + "/suite-fuzz-XXXXXX";
  if (!mkdtemp(templ.data()) || chdir(templ.c_str()) != 0) {
    std::perror("scratch directory");
    std::abort();
  }
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(templ, ec);
  });
  scratch_ready = true;
}

}  // namespace

std::size_t live_bytes() { return live.load(); }
std::size_t peak_bytes() { return peak.load(); }
void reset_peak() { peak.store(live.load()); }

void write_input(const std::string& name, std::string_view content) {
  enter_scratch();
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::perror(name.c_str());
    std::abort();
  }
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n <= 0) {
      std::perror(name.c_str());
      std::abort();
    }
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

void property_failed(std::string_view what) {
  std::fprintf(stderr, "property failed: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

bool is_read_classification(text_layer::ErrorKind kind, text_layer::Dialect dialect) {
  using text_layer::ErrorKind;
  const bool wide = dialect == text_layer::Dialect::wide;
  switch (kind) {
    case ErrorKind::end_in_read:
    case ErrorKind::end_at_start:
    case ErrorKind::end_in_text_line:
    case ErrorKind::integer_overflow:
    case ErrorKind::bad_repeat: return true;
    case ErrorKind::invalid_number:
    case ErrorKind::invalid_integer:
    case ErrorKind::exponent_field: return !wide;
    case ErrorKind::bad_real:
    case ErrorKind::bad_integer:
    case ErrorKind::repeat_overflow: return wide;
    default: return false;
  }
}

void check_read_error(const text_layer::TextLayer& io, const text_layer::TextError& e) {
  require(is_read_classification(e.kind, io.dialect()), "a read error outside the dialect's classifications");
  const std::string report = io.error_report(e);
  require(!report.empty() && report.back() == '\n', "a report that does not end its last line");
  std::size_t lines = 0;
  for (char c : report) lines += c == '\n';
  if (io.dialect() == text_layer::Dialect::compact) {
    require(lines >= 3 && lines <= 5, "a compact report of the wrong number of lines");
    require(report.find("apparent state: unit ") != std::string::npos,
            "a compact report without its state line");
  } else {
    require(lines >= 2 && lines <= 3, "a wide report of the wrong number of lines");
    require(report.find("Run-time error: ") != std::string::npos, "a wide report without its message line");
  }
}

SplitInput split_at_nul(const std::uint8_t* data, std::size_t size) {
  std::string_view all(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = all.find('\0');
  if (cut == std::string_view::npos) return {all, {}};
  return {all.substr(0, cut), all.substr(cut + 1)};
}

}  // namespace suite_fuzz

// The heap as the targets see it: every operator new counted.
void* operator new(std::size_t size) { return suite_fuzz::counted_new(size); }
void* operator new[](std::size_t size) { return suite_fuzz::counted_new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return suite_fuzz::counted_new(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return suite_fuzz::counted_new(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { suite_fuzz::counted_delete(p); }
void operator delete[](void* p) noexcept { suite_fuzz::counted_delete(p); }
void operator delete(void* p, std::size_t) noexcept { suite_fuzz::counted_delete(p); }
void operator delete[](void* p, std::size_t) noexcept { suite_fuzz::counted_delete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { suite_fuzz::counted_delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { suite_fuzz::counted_delete(p); }
