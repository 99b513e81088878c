#pragma once
// Checks minisign signatures (Ed25519 over the BLAKE2b-512 hash of the data, algorithm "ED").

#include <cstdint>
#include <span>
#include <string_view>

#include "lib/result.hpp"

namespace korvenast {

// `public_key` and `signature` are the base64 text of a minisign public-key file and signature file, as the
// configuration and the update feed carry them. Fails with a reason when the data is not signed by that key.
Result<void> verify_minisign(std::string_view public_key, std::string_view signature,
                             std::span<const std::uint8_t> data);

}  // namespace korvenast
