#pragma once
// Text helpers shared by the host: lossy UTF-8, percent-decoding, quoting, system error texts.

#include <optional>
#include <string>
#include <string_view>

namespace korvenast {

// Replaces every ill-formed UTF-8 sequence with U+FFFD (one per maximal invalid subpart).
std::string utf8_lossy(std::string_view bytes);

// True when the bytes are well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

// Why the bytes are not UTF-8, worded as the page sees it: "invalid utf-8 sequence of N bytes from index I" or
// "incomplete utf-8 byte sequence from index I"; none when they are well-formed.
std::optional<std::string> utf8_error_text(std::string_view bytes);

// Decodes "%XX" escapes; a "%" not followed by two hex digits stays as it is.
std::string percent_decode_bytes(std::string_view text);

// Decodes "%XX" escapes; a "%" with two more characters after it must be followed by two hex digits, else none.
// A "%" among the last two characters stays as it is.
std::optional<std::string> percent_decode_strict(std::string_view text);

// Quotes a text with escapes the way error messages show a value: "a\"b\n".
std::string debug_quote(std::string_view text);

// 1 to 64 ASCII letters, digits, "-" or "_": the rule of job ids and application-data keys, which become file names.
bool is_short_file_token(std::string_view text);

// The operating system's English message for an errno, then " (os error N)".
std::string system_error_text(int error_number);

}  // namespace korvenast
