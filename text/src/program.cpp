#include "text/program.hpp"

#include <csignal>
#include <exception>
#include <string>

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

int run_program(std::string_view name, Dialect dialect, const std::function<void(TextLayer&)>& body) {
  // A console piped into a program that has stopped reading (as in
  // "eccpeaks | head") must end the run through the error report, with the
  // files written out, not by the signal.
  std::signal(SIGPIPE, SIG_IGN);
  TextLayer io(dialect);
  io.set_program_name(name);
  try {
    body(io);
    return io.stop_program();
  } catch (const TextError& e) {
    return io.fail(e);
  } catch (const ProgramError& e) {
    io.close_all_quietly();
    write_stderr_line(name, e.what());
    return 1;
  } catch (const std::exception& e) {
    io.close_all_quietly();
    write_stderr_line(name, e.what());
    return 1;
  }
}

}  // namespace text_layer
