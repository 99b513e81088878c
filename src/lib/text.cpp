/*
 * Validates, repairs, decodes and quotes byte strings for the host. The UTF-8 functions share one
 * scanner that returns a positive length for a good sequence and a negative one for a bad one, so
 * each caller steps by its absolute value and always moves forward. The two percent decoders
 * differ only in what they do with a bad escape: one gives up, the other keeps the text.
 */
#include "lib/text.hpp"

#include <cstdio>
#include <cstring>

namespace korvenast {
namespace {

// Length of the well-formed sequence starting at i, or the length of its maximal invalid subpart (negated).
// `truncated` is set when the text ends inside a sequence that was well-formed so far.
int utf8_sequence(std::string_view s, std::size_t i, bool* truncated = nullptr) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) return 1;
  int need;
  // Bounds for the second byte alone; later bytes take 80 to BF. E0 and F0 raise the lower bound
  // to refuse overlong forms, ED lowers the upper one to refuse surrogates, and F4 lowers it to
  // stop at U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  // C0 and C1 could only begin overlong forms of ASCII, so they fall through to the invalid case.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return -1;
  }
  for (int k = 1; k <= need; ++k) {
    if (i + k >= s.size()) {
      if (truncated) *truncated = true;
      return -k;
    }
    const unsigned char b = byte(i + k);
    const unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
    // The offending byte is not counted, so it is read again as a possible start. For E2 82 41, k
    // is 2 at the 41: the result is -2, and the next scan begins at "A".
    if (b < l || b > h) return -k;
  }
  return need + 1;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const int n = utf8_sequence(bytes, i);
    if (n > 0) {
      out.append(bytes.substr(i, n));
      i += n;
    } else {
      out.append("\xEF\xBF\xBD");
      i += -n;
    }
  }
  return out;
}

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const int n = utf8_sequence(bytes, i);
    if (n < 0) return false;
    i += n;
  }
  return true;
}

std::optional<std::string> utf8_error_text(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    bool truncated = false;
    const int n = utf8_sequence(bytes, i, &truncated);
    if (n > 0) {
      i += n;
    } else if (truncated) {
      // E2 82 at the very end is incomplete, since a third byte could still finish it. In "a", FF,
      // "b" the FF can start nothing, which gives an invalid sequence of 1 byte from index 1.
      return "incomplete utf-8 byte sequence from index " + std::to_string(i);
    } else {
      return "invalid utf-8 sequence of " + std::to_string(-n) + " bytes from index " + std::to_string(i);
    }
  }
  return std::nullopt;
}

std::optional<std::string> percent_decode_strict(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Two more characters must follow the "%": "%41" becomes "A", "%4" is copied unchanged and
    // "%zz" fails the whole text.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::string percent_decode_bytes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
      // When either digit is bad, only the "%" is copied and the scan goes on with the next
      // character, so an escape that starts right after it is still decoded: "%%41" gives "%A".
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::string debug_quote(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const int n = utf8_sequence(text, i);
    if (n < 0) {  // not text: show the bytes' replacement as the value would print
      out.append("\xEF\xBF\xBD");
      i += -n;
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (n == 1) {
      switch (c) {
        case '"':
          out.append("\\\"");
          break;
        case '\\':
          out.append("\\\\");
          break;
        case '\n':
          out.append("\\n");
          break;
        case '\r':
          out.append("\\r");
          break;
        case '\t':
          out.append("\\t");
          break;
        case '\0':
          out.append("\\0");
          break;
        default:
          if (c < 0x20 || c == 0x7F) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "\\u{%x}", c);
            out.append(buf);
          } else {
            out.push_back(static_cast<char>(c));
          }
      }
    } else {
      out.append(text.substr(i, n));
    }
    i += n;
  }
  out.push_back('"');
  return out;
}

bool is_short_file_token(std::string_view text) {
  if (text.empty() || text.size() > 64) return false;
  for (const char c : text) {
    // With neither dot nor slash allowed, a token cannot be ".." or lead into another folder.
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::string system_error_text(int error_number) {
  // strerrordesc_np gives the untranslated message, or null for an unknown number. Error 2 reads
  // "No such file or directory (os error 2)".
  const char* description = strerrordesc_np(error_number);
  std::string text = description ? description : "Unknown error";
  return text + " (os error " + std::to_string(error_number) + ")";
}

}  // namespace korvenast
