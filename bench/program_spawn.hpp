// Running a program from a benchmark: the bench's own environment less the
// settings each run chooses for itself, plus the run's own; the program
// started without a shell, its console into a file or /dev/null, and its
// exit status.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace suite_bench {

// This process's environment less every entry whose name `dropped(name)`
// accepts, then `settings` ("NAME=value").
template <class Dropped>
std::vector<std::string> environment_with(Dropped dropped, const std::vector<std::string>& settings) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string_view entry(*e);
    if (!dropped(entry.substr(0, entry.find('=')))) env.emplace_back(entry);
  }
  env.insert(env.end(), settings.begin(), settings.end());
  return env;
}

// Starts the program at `path` with `argv` and `env`, its standard output
// into the file `console` (/dev/null when empty), and waits for it. Returns
// its exit status, or -1 when it did not start or did not exit.
inline int spawn_and_wait(const std::string& path, std::vector<std::string> argv, std::vector<std::string> env,
                          const std::string& console = {}) {
  std::vector<char*> args, envp;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (console.empty())
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  else
    posix_spawn_file_actions_addopen(&actions, 1, console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  int status = 0;
  const bool ok = posix_spawn(&pid, path.c_str(), &actions, nullptr, args.data(), envp.data()) == 0 &&
                  waitpid(pid, &status, 0) == pid;
  posix_spawn_file_actions_destroy(&actions);
  return ok && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace suite_bench
