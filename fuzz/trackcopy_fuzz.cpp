// trackcopy's whole run on any console answer (the input up to its first
// byte 0) and any orbit history (the rest). Properties: every error is one
// of the compact dialect's read classifications or the refusal of an answer
// outside 0 to 9999; the object's file holds the header line and then only
// whole 114-column records; memory stays within a bound of the input's size.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "extract/track_copy.hpp"
#include "fuzz_support.hpp"
#include "text/text_layer.hpp"

using namespace text_layer;

namespace {

std::string read_back(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The dialogue goes to standard output: keep it off the fuzzer's console.
  const int null = ::open("/dev/null", O_WRONLY);
  if (null >= 0) ::dup2(null, STDOUT_FILENO);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto [answer, history] = suite_fuzz::split_at_nul(data, size);
  suite_fuzz::write_input("answer.txt", answer);
  suite_fuzz::write_input("orbitas.sal", history);
  for (const auto& entry : std::filesystem::directory_iterator("."))
    if (entry.path().filename().string().rfind("trk", 0) == 0) std::filesystem::remove(entry.path());
  const int in = ::open("answer.txt", O_RDONLY);
  ::dup2(in, STDIN_FILENO);
  ::close(in);

  const std::size_t before = suite_fuzz::live_bytes();
  suite_fuzz::reset_peak();
  {
    TextLayer io(Dialect::compact);
    try {
      extract::copy_track(io);
    } catch (const TextError& e) {
      suite_fuzz::check_read_error(io, e);
    } catch (const ProgramError& e) {
      suite_fuzz::require(std::string_view(e.what()).find("0 to 9999") != std::string_view::npos,
                          "a refusal other than that of the object number");
    }
  }
  suite_fuzz::require(suite_fuzz::peak_bytes() - before <= (std::size_t{3} << 20) + 16 * size,
                      "memory beyond the bound of the input's size");
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("trk", 0) != 0) continue;
    const std::string copy = read_back(name);
    suite_fuzz::require(copy.size() >= 172 && copy[171] == '\n', "an object file without its header line");
    suite_fuzz::require((copy.size() - 172) % 115 == 0, "an object file with a record that is not whole");
  }
  return 0;
}
