// The open modes: a missing file created empty, reading from the start,
// reopening, appending after a last line without line end.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "free_read_support.hpp"

namespace text_layer {
namespace {

using namespace free_read_support;
using suite_test::ScratchDir;

// ---- open modes -------------------------------------------------------------------------

TEST(OpenDefault, CreatesAMissingFileEmpty) {
  ScratchDir dir;
  const std::string path = (dir.path() / "orbitas.sal").string();
  TextLayer io(Dialect::compact);
  io.open_default(1, path);
  ASSERT_TRUE(dir.exists("orbitas.sal"));
  EXPECT_EQ(dir.read("orbitas.sal"), "");
  EXPECT_EQ(report_of(io, [&] { io.read_text_line(1); }),
            "fmt: end of file\n"
            "apparent state: unit 1 named " +
                path +
                "\n"
                "last format: (A76)\n"
                "lately reading sequential formatted external IO\n");
}

TEST(OpenDefault, ReadsAnExistingFileFromItsStart) {
  ScratchDir dir;
  dir.write("orbitas.sal", "3 4\n");
  TextLayer io(Dialect::compact);
  io.open_default(1, (dir.path() / "orbitas.sal").string());
  std::int32_t a = 0, b = 0;
  io.read_free(1, {a, b});
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 4);
  EXPECT_EQ(dir.read("orbitas.sal"), "3 4\n");
}

TEST(OpenExisting, ReopenStartsOver) {
  ScratchDir dir;
  dir.write("in.txt", "1\n2\n");
  const std::string path = (dir.path() / "in.txt").string();
  TextLayer io(Dialect::compact);
  std::int32_t a = 0;
  for (int pass = 0; pass < 2; ++pass) {
    io.open_existing(1, path);
    io.read_free(1, {a});
    EXPECT_EQ(a, 1);
    io.close_unit(1);
  }
}

TEST(OpenAppend, ContinuesALastLineWithoutLineEnd) {
  ScratchDir dir;
  dir.write("out.txt", "first line\nlast without end");
  const std::string path = (dir.path() / "out.txt").string();
  TextLayer io(Dialect::compact);
  io.open_append(2, path);
  io.write_free(2, {"more"});
  io.close_unit(2);
  EXPECT_EQ(dir.read("out.txt"), "first line\nlast without end more\n");
}

TEST(OpenAppend, SecondRunFollowsTheFirst) {
  ScratchDir dir;
  const std::string path = (dir.path() / "out.txt").string();
  for (int run = 1; run <= 2; ++run) {
    TextLayer io(Dialect::compact);
    io.open_append(2, path);
    io.write_free(2, {"run", run});
    EXPECT_EQ(io.stop_program(), 0);
  }
  EXPECT_EQ(dir.read("out.txt"), " run 1\n run 2\n");
}

}  // namespace
}  // namespace text_layer
