// Runs a real program of the suite in a fresh scratch directory, as a
// researcher would: no arguments, a given standard input, files in the
// current directory.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace suite_test {

struct RunResult {
  int status = -1;  // exit status; 128 + signal when killed
  std::string out;  // whole standard output
  std::string err;  // whole standard error
};

// A fresh directory under the system's temporary directory, removed at the end.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  void write(const std::string& name, std::string_view content) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;
  // Names left in the directory, sorted.
  std::vector<std::string> list() const;
  // Copies a file of tests/fixtures into the directory under `as` (default: same name).
  void copy_fixture(const std::string& fixture, const std::string& as = {}) const;

 private:
  std::filesystem::path path_;
};

// Runs build/bin/<tool> with its working directory at `dir`.
RunResult run_tool(const std::string& tool, const ScratchDir& dir, std::string_view stdin_text = {});

// The same with variables added to the program's environment ("NAME=value").
RunResult run_tool_with_env(const std::string& tool, const ScratchDir& dir,
                            const std::vector<std::string>& environment, std::string_view stdin_text = {});

// The same with command-line arguments after the program's name.
RunResult run_tool_with_args(const std::string& tool, const ScratchDir& dir,
                             const std::vector<std::string>& args, std::string_view stdin_text = {});

// The same with standard output a pipe that nobody reads any more (as when
// the console is piped into a program that has stopped); `out` stays empty.
RunResult run_tool_into_closed_pipe(const std::string& tool, const ScratchDir& dir,
                                    std::string_view stdin_text = {});

// How a run's surroundings differ from a plain console run.
struct RunOptions {
  bool close_stdin = false;              // descriptor 0 closed at the start
  bool close_stdout = false;             // descriptor 1 closed at the start
  long memory_limit = 0;                 // bytes of address space, 0: no limit
  long file_size_limit = 0;              // bytes a file may grow to ("ulimit -f"), 0: no limit
  int signal = 0;                        // a signal sent to the run...
  int signal_after_ms = 0;               // ...this long after its start
  std::vector<std::string> environment;  // "NAME=value" set for the run
  std::vector<std::string> args;         // command-line arguments
};

RunResult run_tool_with(const std::string& tool, const ScratchDir& dir, const RunOptions& options,
                        std::string_view stdin_text = {});

std::string fixture_path(const std::string& name);
std::string read_file(const std::filesystem::path& path);

}  // namespace suite_test
