#pragma once
// ai_verify_key: a one-token request with the stored key; true, or the reason the provider refused it.

#include <optional>
#include <string>

#include "lib/result.hpp"

namespace korvenast {

// Model none: the built-in verification model.
Result<bool> ai_verify_key(const std::optional<std::string>& model);

}  // namespace korvenast
