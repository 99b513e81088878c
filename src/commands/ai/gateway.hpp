#pragma once
// Signing in at an AI gateway and asking it who the stored token belongs to.

#include <string>

#include "lib/command_request.hpp"
#include "lib/result.hpp"

namespace korvenast {

// {user, canonicalUrl}; stores the gateway's token in the keyring.
Result<Json> gateway_login(const std::string& url, const std::string& username, const std::string& password,
                           const std::string& device_name);

// The signed-in user (any JSON value, null when the gateway names none).
Result<Json> gateway_me(const std::string& url);

}  // namespace korvenast
