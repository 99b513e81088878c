#pragma once
// The system keyring (Secret Service): one secret per {service, account}. No file fallback, ever.

#include <optional>
#include <string>

#include "lib/result.hpp"

namespace korvenast::platform {

// Failures read "Couldn't access platform secure storage: " (no keyring reachable) or
// "Platform secure storage failure: " (the keyring refused), then the keyring's own message.

// The stored secret, none when there is no entry; a secret that is not UTF-8 text is a failure.
Result<std::optional<std::string>> secret_lookup(const std::string& service, const std::string& account);

// Creates the entry or replaces its secret, in the default (persistent) collection.
Result<void> secret_store(const std::string& service, const std::string& account, const std::string& secret);

// True when an entry was removed, false when there was none.
Result<bool> secret_delete(const std::string& service, const std::string& account);

}  // namespace korvenast::platform
