#include "text/program.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "interruption.hpp"
#include "unit_stream.hpp"

namespace text_layer {

namespace {

void write_stderr_line(std::string_view name, std::string_view message) {
  std::string text(name);
  text += ": ";
  text += message;
  text += "\n";
  write_standard_error(text);
}

}  // namespace

void print_note(TextLayer& io, std::string_view name, std::string_view message) {
  io.flush_console();
  write_stderr_line(name, message);
}

namespace {

// Descriptors 0 to 2 must be taken before the first open: a file opened
// while standard output is closed would get descriptor 1 and receive the
// console's lines. A closed one is given /dev/null; false when even that
// cannot be opened.
bool standard_descriptors_open() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null != fd) {
      if (null >= 0) ::close(null);
      return false;
    }
  }
  return true;
}

// The program's own refusal, then the reports of output lost on the way out.
int refuse(TextLayer& io, std::string_view name, std::string_view message) {
  const std::vector<TextError> lost = io.close_all_reporting();
  write_stderr_line(name, message);
  write_standard_error(io.lost_output_reports(lost));
  return 1;
}

}  // namespace

int run_program(std::string_view name, Dialect dialect, const std::function<void(TextLayer&)>& body) {
  const int failure = rules_of(dialect).failure_status;
  if (!standard_descriptors_open()) return failure;
  // A console piped into a program that has stopped reading (as in
  // "eccpeaks | head") must end the run through the error report, with the
  // files written out, not by the signal.
  std::signal(SIGPIPE, SIG_IGN);
  // A file that reaches the size limit of the run ("ulimit -f") likewise:
  // the write fails with EFBIG and is reported as a full disk is, after the
  // other files have been written out.
  std::signal(SIGXFSZ, SIG_IGN);
  TextLayer io(dialect);
  io.set_program_name(name);
  interruption::install(io);
  struct Restore {
    ~Restore() { interruption::remove(); }
  } restore;
  try {
    body(io);
    return io.stop_program();
  } catch (const TextError& e) {
    return io.fail(e);
  } catch (const ProgramError& e) {
    return refuse(io, name, e.what());
  } catch (const std::bad_alloc&) {
    // Memory ran out: the dialect's report, as for any other failure.
    return io.fail(io.out_of_memory());
  } catch (const std::exception& e) {
    return refuse(io, name, e.what());
  }
}

}  // namespace text_layer
