// The plain reference for the speed of reading a history: the file mapped
// into memory and every number of every line converted with fast_float, h =
// e sin(node + argper) formed for every object line, on `threads` threads
// over equal stretches of the file cut at line ends. It checks nothing and
// keeps nothing but a sum: what a reader that also checks the records, keeps
// their order and stores every value is measured against.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <omp.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fast_float/fast_float.h>

namespace suite_bench {

struct BareParse {
  double sum_h = 0;  // the sum of h over all object lines
  long objects = 0;  // lines of seven numbers
  long epochs = 0;   // lines of two numbers
};

// Lines of [b, e), which starts at a line start; returns their sums.
inline BareParse bare_parse_lines(const char* b, const char* e) {
  constexpr double deg = 0.017453292519943295;
  BareParse r;
  const char* p = b;
  while (p < e) {
    double v[7];
    int count = 0;
    for (;;) {
      while (p < e && (*p == ' ' || *p == '\t')) ++p;
      if (p == e || *p == '\n' || *p == '\r' || count == 7) break;
      const auto res = fast_float::from_chars(p, e, v[count]);
      if (res.ec != std::errc()) break;
      p = res.ptr;
      ++count;
    }
    if (count == 7) {
      r.sum_h += v[2] * std::sin((v[4] + v[5]) * deg);
      ++r.objects;
    } else if (count == 2) {
      ++r.epochs;
    }
    const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(e - p));
    p = nl ? static_cast<const char*>(nl) + 1 : e;
  }
  return r;
}

// The whole file `path` on `threads` threads.
inline BareParse bare_parse(const char* path, int threads) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    std::perror(path);
    std::exit(1);
  }
  const auto size = static_cast<std::size_t>(st.st_size);
  BareParse total;
  if (size == 0) {
    ::close(fd);
    return total;
  }
  void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (map == MAP_FAILED) {
    std::perror(path);
    std::exit(1);
  }
  const char* const text = static_cast<const char*>(map);
  // The start of the line that holds byte `at` or follows it.
  auto line_start = [&](std::size_t at) {
    if (at == 0 || at >= size) return at >= size ? size : std::size_t{0};
    const void* nl = std::memchr(text + at - 1, '\n', size - at + 1);
    return nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - text) + 1 : size;
  };
  double sum_h = 0;
  long objects = 0, epochs = 0;
#pragma omp parallel num_threads(threads) reduction(+ : sum_h, objects, epochs)
  {
    const auto t = static_cast<std::size_t>(omp_get_thread_num());
    const auto n = static_cast<std::size_t>(omp_get_num_threads());
    const std::size_t b = line_start(size / n * t), e = line_start(t + 1 == n ? size : size / n * (t + 1));
    const BareParse r = bare_parse_lines(text + b, text + e);
    sum_h += r.sum_h;
    objects += r.objects;
    epochs += r.epochs;
  }
  ::munmap(map, size);
  ::close(fd);
  total.sum_h = sum_h;
  total.objects = objects;
  total.epochs = epochs;
  return total;
}

}  // namespace suite_bench
