/*
 * Reads a release manifest from JSON and orders version numbers. A manifest is accepted only with
 * a version that parses, a URL and a signature. The last two come from the entry for this platform
 * when there is a "platforms" object, otherwise from the top level. Failures come back as results,
 * not exceptions: missing or non-string fields read as empty text and are then judged by these
 * checks.
 */
#include "lib/update/release_manifest.hpp"

#include <charconv>
#include <vector>

namespace korvenast {
namespace {

struct Version {
  std::vector<unsigned long> numbers;
  std::string pre_release;
};

std::optional<Version> parse_version(std::string_view text) {
  if (!text.empty() && (text[0] == 'v' || text[0] == 'V')) text.remove_prefix(1);
  Version v;
  // The first "-" or "+" ends the numbers. "v1.2.0-rc.1+5" gives 1, 2, 0 and the pre-release
  // "rc.1"; the part after "+" is dropped and plays no role in comparisons. In "1.2+5-x" the "+"
  // comes first, so there is no pre-release.
  const auto dash = text.find_first_of("-+");
  std::string_view core = text.substr(0, dash);
  if (dash != std::string_view::npos && text[dash] == '-') {
    v.pre_release = std::string(text.substr(dash + 1, text.find('+', dash) - dash - 1));
  }
  while (true) {
    const auto dot = core.find('.');
    const std::string_view part = core.substr(0, dot);
    unsigned long n = 0;
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
    // Each part must be digits throughout and fit an unsigned long, so "1..2", "1.2." and "1.2b"
    // are all refused, as is an empty text.
    if (part.empty() || ec != std::errc() || end != part.data() + part.size()) return std::nullopt;
    v.numbers.push_back(n);
    if (dot == std::string_view::npos) break;
    core.remove_prefix(dot + 1);
  }
  return v;
}

std::string string_field(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::optional<int> compare_versions(std::string_view a, std::string_view b) {
  const auto x = parse_version(a), y = parse_version(b);
  if (!x || !y) return std::nullopt;
  const size_t n = std::max(x->numbers.size(), y->numbers.size());
  for (size_t i = 0; i < n; ++i) {
    // Missing parts count as zero, so "1.2" equals "1.2.0". Parts compare as numbers, which puts
    // 1.10 after 1.9.
    const unsigned long p = i < x->numbers.size() ? x->numbers[i] : 0;
    const unsigned long q = i < y->numbers.size() ? y->numbers[i] : 0;
    if (p != q) return p < q ? -1 : 1;
  }
  if (x->pre_release == y->pre_release) return 0;
  // With equal numbers, a release without a pre-release tag is the newer one: 1.2.0 comes after
  // 1.2.0-rc.1. Two tags compare as text.
  if (x->pre_release.empty()) return 1;
  if (y->pre_release.empty()) return -1;
  return x->pre_release < y->pre_release ? -1 : 1;
}

Result<ReleaseManifest> parse_release_manifest(std::string_view text) {
  // The false turns exceptions off; malformed text yields a discarded value, which the next line
  // catches.
  Json json = Json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return fail("the release manifest is not a JSON object");
  ReleaseManifest m;
  m.version = string_field(json, "version");
  m.notes = string_field(json, "notes");
  m.pub_date = string_field(json, "pub_date");
  // The comparison with "0" serves only to test that the version parses; its order does not
  // matter.
  if (!compare_versions(m.version, "0")) return fail("the release manifest has no valid version");
  const Json* package = &json;
  if (const auto platforms = json.find("platforms"); platforms != json.end() && platforms->is_object()) {
    const auto entry = platforms->find(std::string(kUpdatePlatform));
    if (entry == platforms->end() || !entry->is_object()) {
      return fail("the release has no package for " + std::string(kUpdatePlatform));
    }
    package = &*entry;
  }
  m.url = string_field(*package, "url");
  m.signature = string_field(*package, "signature");
  if (m.url.empty() || m.signature.empty()) return fail("the release manifest names no package and signature");
  // The package pointer refers into this JSON, so it is moved away only after the last field has
  // been copied out.
  m.raw = std::move(json);
  return m;
}

}  // namespace korvenast
