/*
 * Holds the text helpers to exact bytes: UTF-8 repair, percent decoding, debug quoting and system
 * error texts.
 */
#include "lib/text.hpp"

#include <gtest/gtest.h>

namespace korvenast {
namespace {

TEST(Utf8Lossy, ReplacesEachMaximalInvalidSubpart) {
  struct Case {
    // Some literals are split before a "b" because a hex escape would take that letter as one more
    // digit.
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"\xE2\x82", "\xEF\xBF\xBD"},                              // truncated three-byte sequence: one replacement
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate: three
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_lossy(c.in), c.out) << c.in;
    // The two functions must agree: text is valid exactly when the repair leaves it unchanged.
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out) << c.in;
  }
}

TEST(PercentDecode, KeepsMalformedEscapes) {
  EXPECT_EQ(percent_decode_bytes("a%20b"), "a b");
  // "%zz" has no hex digits and "%4" ends too early, so both stay as written.
  EXPECT_EQ(percent_decode_bytes("%zz%4"), "%zz%4");
  // Each escape gives one byte, and three bytes together form the euro sign.
  EXPECT_EQ(percent_decode_bytes("%E2%82%AC"), "\xE2\x82\xAC");
  EXPECT_EQ(percent_decode_bytes("100%"), "100%");
}

TEST(DebugQuote, EscapesLikeAValuePrintout) {
  EXPECT_EQ(debug_quote("a\"b\\c"), R"("a\"b\\c")");
  EXPECT_EQ(debug_quote("line\nnext\t"), R"("line\nnext\t")");
  // A control character without a short escape is written as its hex number in braces.
  EXPECT_EQ(debug_quote(std::string("\x01", 1)), R"("\u{1}")");
  EXPECT_EQ(debug_quote("\xC3\xA9"), "\"\xC3\xA9\"");
}

TEST(SystemErrorText, IsEnglishWithTheCode) {
  EXPECT_EQ(system_error_text(2), "No such file or directory (os error 2)");
  EXPECT_EQ(system_error_text(21), "Is a directory (os error 21)");
}

}  // namespace
}  // namespace korvenast
