#include "program_runner.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace suite_test {

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

static void write_file(const fs::path& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

ScratchDir::ScratchDir() {
  std::string templ = (fs::temp_directory_path() / "suite-test-XXXXXX").string();
  if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void ScratchDir::write(const std::string& name, std::string_view content) const {
  write_file(path_ / name, content);
}

std::string ScratchDir::read(const std::string& name) const { return read_file(path_ / name); }

bool ScratchDir::exists(const std::string& name) const { return fs::exists(path_ / name); }

std::vector<std::string> ScratchDir::list() const {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(path_)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string fixture_path(const std::string& name) { return std::string(SUITE_FIXTURE_DIR) + "/" + name; }

void ScratchDir::copy_fixture(const std::string& fixture, const std::string& as) const {
  fs::copy_file(fixture_path(fixture), path_ / (as.empty() ? fs::path(fixture).filename().string() : as),
                fs::copy_options::overwrite_existing);
}

namespace {

RunResult run(const std::string& tool, const ScratchDir& dir, std::string_view stdin_text, bool closed_pipe,
              const std::vector<std::string>& environment = {}, const std::vector<std::string>& args = {},
              const RunOptions& options = {}) {
  // Standard streams go through files kept outside the working directory,
  // so that the directory holds only what the program left there.
  ScratchDir io;
  write_file(io.path() / "stdin", stdin_text);
  const std::string exe = std::string(SUITE_BIN_DIR) + "/" + tool;
  const std::string in = (io.path() / "stdin").string();
  const std::string out = (io.path() / "stdout").string();
  const std::string err = (io.path() / "stderr").string();
  const std::string cwd = dir.path().string();

  int pipe_ends[2] = {-1, -1};
  if (closed_pipe) {
    if (pipe(pipe_ends) != 0) throw std::runtime_error("pipe failed");
    close(pipe_ends[0]);
  }
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int fi = open(in.c_str(), O_RDONLY);
    int fo = closed_pipe ? pipe_ends[1] : open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int fe = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fi < 0 || fo < 0 || fe < 0 || chdir(cwd.c_str()) != 0) _exit(126);
    dup2(fi, 0);
    dup2(fo, 1);
    dup2(fe, 2);
    for (const std::string& v : environment) {
      const std::size_t eq = v.find('=');
      setenv(v.substr(0, eq).c_str(), v.substr(eq + 1).c_str(), 1);
    }
    std::vector<char*> argv{const_cast<char*>(tool.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (options.close_stdin) close(0);
    if (options.close_stdout) close(1);
    if (options.memory_limit > 0) {
      const struct rlimit limit = {static_cast<rlim_t>(options.memory_limit),
                                   static_cast<rlim_t>(options.memory_limit)};
      setrlimit(RLIMIT_AS, &limit);
    }
    if (options.file_size_limit > 0) {
      const struct rlimit limit = {static_cast<rlim_t>(options.file_size_limit),
                                   static_cast<rlim_t>(options.file_size_limit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  if (closed_pipe) close(pipe_ends[1]);
  if (options.signal != 0) {
    usleep(static_cast<useconds_t>(options.signal_after_ms) * 1000);
    kill(pid, options.signal);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  RunResult r;
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  if (!closed_pipe) r.out = read_file(out);
  r.err = read_file(err);
  return r;
}

}  // namespace

RunResult run_tool(const std::string& tool, const ScratchDir& dir, std::string_view stdin_text) {
  return run(tool, dir, stdin_text, false);
}

RunResult run_tool_with_env(const std::string& tool, const ScratchDir& dir,
                            const std::vector<std::string>& environment, std::string_view stdin_text) {
  return run(tool, dir, stdin_text, false, environment);
}

RunResult run_tool_with_args(const std::string& tool, const ScratchDir& dir,
                             const std::vector<std::string>& args, std::string_view stdin_text) {
  return run(tool, dir, stdin_text, false, {}, args);
}

RunResult run_tool_into_closed_pipe(const std::string& tool, const ScratchDir& dir,
                                    std::string_view stdin_text) {
  return run(tool, dir, stdin_text, true);
}

RunResult run_tool_with(const std::string& tool, const ScratchDir& dir, const RunOptions& options,
                        std::string_view stdin_text) {
  return run(tool, dir, stdin_text, false, options.environment, options.args, options);
}

}  // namespace suite_test
