#pragma once
// First start after the predecessor product: its data folder and its two secrets are copied once.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "lib/result.hpp"

namespace korvenast {

// The keyring operations the migration uses; `system_keyring()` is the real one.
struct SecretAccess {
  std::function<Result<std::optional<std::string>>(const std::string& service, const std::string& account)> lookup;
  std::function<Result<void>(const std::string& service, const std::string& account, const std::string& secret)> store;
};
SecretAccess system_keyring();

// Copies the tree: real folders are recursed into; everything else (links followed) must be a regular file. Stops
// at the first error (its system error text); what was copied stays.
Result<void> copy_dir_recursive(const std::filesystem::path& from, const std::filesystem::path& to);

// Runs only while the program's data folder does not exist and the predecessor's does. A failed copy writes one
// line to standard error and skips the secrets; nothing here can stop the start.
void migrate_legacy_app_data(const std::optional<std::filesystem::path>& app_data_dir, const SecretAccess& secrets);

}  // namespace korvenast
