/*
 * Verifies a minisign signature in two steps: first the signature over the hash of the data, then
 * a second one that binds the trusted comment to the first. Key and signature arrive as base64 of
 * whole files, whose lines hold base64 again, so decoding happens twice. Sizes, algorithm tags and
 * the key id are checked before any bytes are used at fixed offsets.
 */
#include "lib/update/minisign.hpp"

#include <sodium.h>

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace korvenast {
namespace {

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  // Decoded base64 is shorter than its text, four characters giving three bytes, so the text's
  // length is enough room.
  std::vector<std::uint8_t> out(text.size());
  size_t length = 0;
  // Line ends and blanks are skipped. With no end pointer given, libsodium fails on trailing
  // characters it cannot decode instead of stopping there.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), " \r\n\t", &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

// The lines of a minisign file, without their line ends.
std::vector<std::string> lines_of(const std::vector<std::uint8_t>& file) {
  std::vector<std::string> lines;
  std::string current;
  for (const std::uint8_t c : file) {
    if (c == '\n') {
      if (!current.empty() && current.back() == '\r') current.pop_back();
      lines.push_back(std::move(current));
      // A moved-from string has an unspecified value, so it is cleared before the next line is
      // collected.
      current.clear();
    } else {
      current.push_back(static_cast<char>(c));
    }
  }
  // A last line without a line end still counts, but a final line end adds no empty line.
  if (!current.empty()) lines.push_back(std::move(current));
  return lines;
}

constexpr std::string_view kTrustedPrefix = "trusted comment: ";

}  // namespace

Result<void> verify_minisign(std::string_view public_key, std::string_view signature,
                             std::span<const std::uint8_t> data) {
  // sodium_init returns 1 when the library is already initialised, so only a negative result is a
  // failure.
  if (sodium_init() < 0) return fail("the signature library could not start");

  const auto key_file = base64_decode(public_key);
  const auto sig_file = base64_decode(signature);
  if (!key_file) return fail("the public key is not base64");
  if (!sig_file) return fail("the signature is not base64");

  const auto key_lines = lines_of(*key_file);
  if (key_lines.size() < 2) return fail("the public key is malformed");
  const auto key = base64_decode(key_lines[1]);
  if (!key || key->size() != 2 + 8 + crypto_sign_PUBLICKEYBYTES || std::memcmp(key->data(), "Ed", 2) != 0) {
    return fail("the public key is malformed");
  }

  const auto sig_lines = lines_of(*sig_file);
  // The four lines are an untrusted comment, the signature, the trusted comment and the signature
  // over that comment.
  if (sig_lines.size() < 4 || sig_lines[2].rfind(kTrustedPrefix, 0) != 0) return fail("the signature is malformed");
  const auto sig = base64_decode(sig_lines[1]);
  const auto global = base64_decode(sig_lines[3]);
  if (!sig || sig->size() != 2 + 8 + crypto_sign_BYTES || !global || global->size() != crypto_sign_BYTES) {
    return fail("the signature is malformed");
  }
  // The prehashed form is tagged "ED", while a key keeps the tag "Ed". A signature made directly
  // over the file is refused, since only the hash is verified below.
  if (std::memcmp(sig->data(), "ED", 2) != 0) return fail("the signature is not of a prehashed file");
  // Comparing ids only gives a clearer message for a wrong key; the proof is the verification that
  // follows.
  if (std::memcmp(sig->data() + 2, key->data() + 2, 8) != 0) return fail("the signature was made with another key");

  const std::uint8_t* public_bytes = key->data() + 10;
  // The largest BLAKE2b output, 64 bytes, is what prehashed minisign signatures cover.
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
  crypto_generichash(hash.data(), hash.size(), data.data(), data.size(), nullptr, 0);
  if (crypto_sign_verify_detached(sig->data() + 10, hash.data(), hash.size(), public_bytes) != 0) {
    return fail("the signature does not match the file");
  }
  // The trusted comment is signed together with the signature, so it cannot be swapped.
  std::vector<std::uint8_t> signed_comment(sig->begin() + 10, sig->end());
  // The signed message is the 64 signature bytes followed by the comment without its prefix.
  const std::string comment = sig_lines[2].substr(kTrustedPrefix.size());
  signed_comment.insert(signed_comment.end(), comment.begin(), comment.end());
  if (crypto_sign_verify_detached(global->data(), signed_comment.data(), signed_comment.size(), public_bytes) != 0) {
    return fail("the signature's trusted comment was changed");
  }
  return {};
}

}  // namespace korvenast
