/*
 * Keeps the assistant's two secrets in the system keyring, one account name each under a shared
 * service name. The plain commands build a CredentialEntry for each use, and it passes lookups,
 * writes and deletions to the platform store, turning "nothing there" into an error. A new API key
 * is trimmed and checked for control characters first, and the entry checks its length before
 * writing.
 */
#include "commands/ai/credentials.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/secret_store.hpp"

namespace korvenast {
namespace {

constexpr const char* service = "Korvenast";
constexpr const char* no_entry = "No matching entry found in secure storage";
// The credential form's limit: 2,560 bytes of UTF-16, checked the same way on every platform.
constexpr std::size_t max_utf16_units = 1280;

// Decodes the code point that starts at i (the text is valid UTF-8) and returns its length in bytes.
std::size_t decode_at(const std::string& s, std::size_t i, char32_t& cp) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  if (b(i) < 0x80) {
    cp = b(i);
    return 1;
  }
  const std::size_t n = b(i) >= 0xF0 ? 4 : b(i) >= 0xE0 ? 3 : 2;
  // The shift leaves the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
  // four. For C2 A0 that is 0x02, then 0x02 << 6 | 0x20 = 0xA0, the no-break space.
  cp = b(i) & (0x7F >> n);
  for (std::size_t k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (b(i + k) & 0x3F);
  return n;
}

bool is_unicode_whitespace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::size_t utf16_units(const std::string& text) {
  std::size_t units = 0;
  char32_t cp;
  for (std::size_t i = 0; i < text.size();) {
    i += decode_at(text, i, cp);
    // Code points above 0xFFFF take a surrogate pair. So 1280 plain letters just fit the limit,
    // while 641 emoji of one such code point each make 1282 units and do not.
    units += cp > 0xFFFF ? 2 : 1;
  }
  return units;
}

}  // namespace

bool has_control_character(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass, so UTF-8 text is accepted; a tab is not.
    return byte < 0x20 || byte == 0x7F;
  });
}

std::string trim_unicode_whitespace(const std::string& text) {
  std::size_t begin = 0, end = text.size();
  char32_t cp;
  while (begin < end) {
    const std::size_t n = decode_at(text, begin, cp);
    if (!is_unicode_whitespace(cp)) break;
    begin += n;
  }
  while (end > begin) {
    // Steps back over continuation bytes (10xxxxxx) to the lead byte, so that a multi-byte space
    // is decoded whole. Text of white space alone ends with begin equal to end and gives an empty
    // string.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    decode_at(text, start, cp);
    if (!is_unicode_whitespace(cp)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

Result<std::string> CredentialEntry::read() const {
  auto value = platform::secret_lookup(service, account_);
  if (!value) return std::move(value).take_error();
  // The lookup has worked but found nothing, which is kept apart from an error of the keyring
  // itself.
  if (!value->has_value()) return fail(no_entry);
  return std::move(**value);
}

Result<void> CredentialEntry::store(const std::string& value) const {
  if (utf16_units(value) > max_utf16_units) {
    return fail("Attribute 'password encoded as UTF-16' is longer than platform limit of 2560 chars");
  }
  return platform::secret_store(service, account_, value);
}

Result<void> CredentialEntry::remove() const {
  auto removed = platform::secret_delete(service, account_);
  if (!removed) return std::move(removed).take_error();
  if (!*removed) return fail(no_entry);
  return {};
}

CredentialEntry api_key_entry() { return CredentialEntry("anthropic_api_key"); }
CredentialEntry gateway_token_entry() { return CredentialEntry("gateway_token"); }

Result<void> ai_set_key(const std::string& key) {
  // Trimmed before the checks, so a line break pasted at the end is dropped, while one inside the
  // key is refused.
  const std::string trimmed = trim_unicode_whitespace(key);
  if (trimmed.empty()) return fail("Key is empty");
  // It becomes a request header, where a line break or other control character cannot go.
  if (has_control_character(trimmed)) return fail("The key holds a line break or another control character");
  return api_key_entry().store(trimmed);
}

Result<void> ai_delete_key() { return api_key_entry().remove(); }

// False also when the keyring cannot be read, not just when no key is stored.
bool ai_key_status() { return api_key_entry().read().ok(); }

Result<void> gateway_logout() { return gateway_token_entry().remove(); }

bool gateway_status() { return gateway_token_entry().read().ok(); }

}  // namespace korvenast
