// A benchmark's generated input files: a fresh directory under the system's
// temporary directory, filled once and removed at the end, and a scope that
// works inside it (the programs open their files by name).
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace suite_bench {

class GeneratedInput {
 public:
  // `make(dir)` writes the files and returns their size in bytes.
  template <class Make>
  GeneratedInput(const char* prefix, Make make) {
    std::string templ = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (!mkdtemp(templ.data())) std::abort();
    dir_ = templ;
    bytes_ = make(dir_);
  }
  ~GeneratedInput() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  GeneratedInput(const GeneratedInput&) = delete;
  GeneratedInput& operator=(const GeneratedInput&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  std::uintmax_t bytes() const { return bytes_; }

 private:
  std::filesystem::path dir_;
  std::uintmax_t bytes_ = 0;
};

// The working directory is `dir` for the scope's life.
class InDirectory {
 public:
  explicit InDirectory(const std::filesystem::path& dir) : back_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~InDirectory() { std::filesystem::current_path(back_); }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  std::filesystem::path back_;
};

}  // namespace suite_bench
