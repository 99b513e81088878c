#pragma once
// The two secrets of the assistant in the system keyring, and the plain commands that manage them.

#include <string>
#include <string_view>

#include "lib/result.hpp"

namespace korvenast {

// One keyring entry of service "Korvenast"; made anew at each use, it holds no copy of the secret.
class CredentialEntry {
 public:
  explicit CredentialEntry(std::string account) : account_(std::move(account)) {}

  // The stored text; fails with "No matching entry found in secure storage" or the keyring's text.
  Result<std::string> read() const;
  // Creates the entry or replaces its value; a value over the store's limit fails before anything is written.
  Result<void> store(const std::string& value) const;
  // Deleting an entry that does not exist fails with "No matching entry found in secure storage".
  Result<void> remove() const;

 private:
  std::string account_;
};

CredentialEntry api_key_entry();
CredentialEntry gateway_token_entry();

Result<void> ai_set_key(const std::string& key);
Result<void> ai_delete_key();
bool ai_key_status();
Result<void> gateway_logout();
bool gateway_status();

// Whether the text holds a byte below 0x20 or 0x7F: a secret sent as a header value may not.
bool has_control_character(std::string_view text);

// The text without Unicode white space at either end.
std::string trim_unicode_whitespace(const std::string& text);

}  // namespace korvenast
