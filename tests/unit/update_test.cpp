/*
 * Covers the two steps of an update: reading and comparing release manifests, and checking a
 * package against its signature. The signature tests call the minisign and base64 programs, sign a
 * small file in a temporary folder and hand the encoded key and signature files to
 * verify_minisign. The manifest tests need no files and compare fixed texts with the expected
 * fields, errors or order.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "lib/update/minisign.hpp"
#include "lib/update/release_manifest.hpp"

namespace korvenast {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  // A file that cannot be opened gives an empty string.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string base64_of_file(const fs::path& p) {
  // -w0 turns off line wrapping, so the result is one line without a newline at its end.
  const std::string cmd = "base64 -w0 '" + p.string() + "'";
  std::string out;
  FILE* pipe = popen(cmd.c_str(), "r");
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  pclose(pipe);
  return out;
}

// Keys and signatures made by the minisign program itself, so the check is held against another implementation.
class Minisign : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("korvenast-minisign-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    // -W makes keys without a password, so no prompt holds up the test. Pair b serves as the wrong
    // signer. A failed ASSERT in SetUp keeps the test body from running.
    ASSERT_EQ(run("minisign -G -W -p a.pub -s a.key && minisign -G -W -p b.pub -s b.key"), 0);
    std::ofstream(dir_ / "package.zip", std::ios::binary) << "PK\x03\x04 release 1.0.7";
    // Writes package.zip.minisig beside the package. The text after -t becomes the trusted
    // comment, which the test changes later.
    ASSERT_EQ(run("minisign -S -s a.key -m package.zip -t 'korvenast 1.0.7'"), 0);
    data_ = read(dir_ / "package.zip");
  }
  void TearDown() override { fs::remove_all(dir_); }
  int run(const std::string& command) {
    // The braces make the redirection cover the whole command list, and && skips it when the
    // folder cannot be entered.
    return std::system(("cd '" + dir_.string() + "' && { " + command + "; } >/dev/null 2>&1").c_str());
  }
  Result<void> verify(const std::string& key, const std::string& sig, const std::string& data) {
    // The span only borrows the bytes of data, which lives until the call returns.
    return verify_minisign(key, sig, std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
  }

  fs::path dir_;
  std::string data_;
};

TEST_F(Minisign, AcceptsTheSignersFileOnly) {
  const std::string key = base64_of_file(dir_ / "a.pub");
  const std::string sig = base64_of_file(dir_ / "package.zip.minisig");
  // The whole key file is encoded, its comment line included. Base64 turns 3 bytes into 4
  // characters, so 152 characters hold at most 114 bytes.
  EXPECT_EQ(key.size(), 152u);
  ASSERT_TRUE(verify(key, sig, data_).ok()) << verify(key, sig, data_).error();

  std::string tampered = data_;
  // Flips the lowest bit of the last byte, turning the final "7" into "6" at the same length.
  tampered.back() ^= 1;
  EXPECT_EQ(verify(key, sig, tampered).error(), "the signature does not match the file");
  EXPECT_EQ(verify(base64_of_file(dir_ / "b.pub"), sig, data_).error(), "the signature was made with another key");
  EXPECT_EQ(verify(key, "not base64!", data_).error(), "the signature is not base64");

  // A changed trusted comment breaks the global signature.
  std::string sig_text = read(dir_ / "package.zip.minisig");
  // 15 is the length of "korvenast 1.0.7", and the new text is just as long, so nothing else in
  // the file moves.
  sig_text.replace(sig_text.find("korvenast 1.0.7"), 15, "korvenast 9.9.9");
  std::ofstream(dir_ / "changed.minisig") << sig_text;
  EXPECT_EQ(verify(key, base64_of_file(dir_ / "changed.minisig"), data_).error(),
            "the signature's trusted comment was changed");
}

TEST(ReleaseManifest, ReadsTopLevelOrPlatformPackages) {
  auto flat = parse_release_manifest(R"({"version":"1.0.7","notes":"Fixes","pub_date":"2026-12-01T00:00:00Z",
                                        "url":"https://u/p.zip","signature":"c2ln"})");
  ASSERT_TRUE(flat.ok()) << flat.error();
  EXPECT_EQ(flat->url, "https://u/p.zip");
  EXPECT_EQ(flat->notes, "Fixes");

  // The package is picked by its platform key, not by position: the Windows entry comes first and
  // is passed over. Notes that are left out read as empty text.
  auto per_platform = parse_release_manifest(
      R"({"version":"v1.1.0","platforms":{"windows-x86_64":{"url":"w","signature":"s"},
          "linux-x86_64":{"url":"https://u/linux.zip","signature":"bGludXg="}}})");
  ASSERT_TRUE(per_platform.ok());
  EXPECT_EQ(per_platform->url, "https://u/linux.zip");
  EXPECT_EQ(per_platform->notes, "");

  // Broken JSON and JSON of another kind share one message. A platform list without this platform
  // is told apart from a manifest that lacks a signature.
  struct Case {
    const char* text;
    const char* error;
  } bad[] = {
      {"[]", "the release manifest is not a JSON object"},
      {"{", "the release manifest is not a JSON object"},
      {R"({"version":"soon","url":"u","signature":"s"})", "the release manifest has no valid version"},
      {R"({"version":"1.2.0","platforms":{"windows-x86_64":{"url":"w","signature":"s"}}})",
       "the release has no package for linux-x86_64"},
      {R"({"version":"1.2.0","url":"u"})", "the release manifest names no package and signature"},
  };
  for (const auto& c : bad) EXPECT_EQ(parse_release_manifest(c.text).error(), c.error) << c.text;
}

TEST(ReleaseManifest, ComparesVersions) {
  // The order is 1 when a is newer, -1 when it is older and 0 when both are equal. Parts compare
  // as numbers, so 10 comes after 9 and 2 before 10. A leading v is skipped, a missing part counts
  // as zero, and a pre-release comes before its release.
  struct Case {
    const char *a, *b;
    int order;
  } cases[] = {
      {"1.0.6", "1.0.6", 0},
      {"1.0.10", "1.0.9", 1},
      {"v1.0.7", "1.0.6", 1},
      {"1.0", "1.0.0", 0},
      {"2.0.0", "10.0.0", -1},
      {"1.1.0-beta.1", "1.1.0", -1},
      {"1.1.0-beta.2", "1.1.0-beta.1", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(compare_versions(c.a, c.b), c.order) << c.a << " vs " << c.b;
  // A version that cannot be read gives a result that tests as false instead of an order.
  EXPECT_FALSE(compare_versions("1.x", "1.0"));
  EXPECT_FALSE(compare_versions("", "1.0"));
}

}  // namespace
}  // namespace korvenast
