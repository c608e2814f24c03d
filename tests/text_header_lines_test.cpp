// Header lines read whole (read_text_line) in each dialect, and free-form
// reading after them.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "free_read_support.hpp"

namespace text_layer {
namespace {

using namespace free_read_support;
using suite_test::ScratchDir;

// ---- header lines -----------------------------------------------------------------

std::string digits_of_columns(std::size_t n) {
  std::string s;
  for (std::size_t c = 1; c <= n; ++c) s += static_cast<char>('0' + c % 10);
  return s;
}

struct HeaderCase {
  const char* name;
  std::string line;  // with its line end
  std::string compact;
  std::string wide;
};

void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

class HeaderLine : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderLine, TextOfEachDialectAndNextLine) {
  const HeaderCase& c = GetParam();
  for (Dialect d : {Dialect::compact, Dialect::wide}) {
    SCOPED_TRACE(dialect_name(d));
    Input in(d, c.line + "5 6\n");
    const std::string text = in.io.read_text_line(1);
    EXPECT_EQ(text, d == Dialect::compact ? c.compact : c.wide);
    EXPECT_EQ(text.size(), 50u);
    std::int32_t a = 0, b = 0;
    in.io.read_free(1, {a, b});
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 6);
  }
}

const std::string tens = "1234567890";
const std::string from27 = "78901234567890123456789012345678901234567890123456";  // columns 27 to 76

INSTANTIATE_TEST_SUITE_P(
    Lengths, HeaderLine,
    ::testing::Values(
        HeaderCase{"Empty", "\n", std::string(50, ' '), std::string(50, ' ')},
        HeaderCase{"TenCharacters", tens + "\n", std::string(50, ' '), tens + std::string(40, ' ')},
        HeaderCase{"SixtyCharacters", digits_of_columns(60) + "\n",
                   "7890123456789012345678901234567890" + std::string(16, ' '),
                   tens + tens + tens + tens + tens},
        HeaderCase{"NinetyCharacters", digits_of_columns(90) + "\n", from27, from27},
        HeaderCase{"SeventySixCharacters", digits_of_columns(76) + "\n", from27, from27},
        HeaderCase{"FiftyCharacters", digits_of_columns(50) + "\n",
                   "789012345678901234567890" + std::string(26, ' '), digits_of_columns(50)},
        HeaderCase{"CrLf", digits_of_columns(30) + "\r\n", "7890" + std::string(46, ' '),
                   digits_of_columns(30) + std::string(20, ' ')},
        HeaderCase{"LoneCarriageReturnIsText", "ab\rcd\n", std::string(50, ' '),
                   "ab\rcd" + std::string(45, ' ')},
        HeaderCase{"ValuesAreNotRead", "  1.5  2.5  3,,/ x\n", std::string(50, ' '),
                   "  1.5  2.5  3,,/ x" + std::string(32, ' ')},
        HeaderCase{"LongLine", std::string(5000, 'x') + "\n", std::string(50, 'x'), std::string(50, 'x')},
        HeaderCase{"LineLongerThanTheReadBuffer", std::string(3 << 20, 'y') + "\r\n", std::string(50, 'y'),
                   std::string(50, 'y')}),
    case_name);

TEST(ReadTextLine, LastLineWithoutLineEndThenReadStart) {
  Input in(Dialect::compact, "only line");
  in.io.read_text_line(1);
  EXPECT_EQ(report_of(in.io, [&] { in.io.read_text_line(1); }),
            replace_at("read start: end of file\n"
                       "apparent state: unit 1 named @\n"
                       "last format: (A76)\n"
                       "lately reading sequential formatted external IO\n",
                       in.path));
}

TEST(ReadTextLine, FreeReadAfterLastHeaderLineWithoutLineEnd) {
  Input in(Dialect::compact, "first\nsecond");
  in.io.read_text_line(1);
  in.io.read_text_line(1);
  double t = 0;
  EXPECT_FALSE(in.io.read_free(1, {t}, true));
  EXPECT_EQ(first_line(report_of(in.io, [&] { in.io.read_free(1, {t}); })), "read start: end of file");
}

TEST(ReadTextLine, EndOfFile) {
  Input in(Dialect::compact, "one\n");
  in.io.read_text_line(1);
  EXPECT_EQ(report_of(in.io, [&] { in.io.read_text_line(1); }),
            replace_at("fmt: end of file\n"
                       "apparent state: unit 1 named @\n"
                       "last format: (A76)\n"
                       "lately reading sequential formatted external IO\n",
                       in.path));
}

TEST(ReadTextLine, FreeReadContinuesAfterHeaders) {
  Input in(Dialect::compact, "h1 1 2 3\r\nh2\n0.0 2\n");
  in.io.read_text_line(1);
  in.io.read_text_line(1);
  double t = keep;
  std::int32_t n = 0;
  ASSERT_TRUE(in.io.read_free(1, {t, n}, true));
  EXPECT_EQ(t, 0.0);
  EXPECT_EQ(n, 2);
}

}  // namespace
}  // namespace text_layer
