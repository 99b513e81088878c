// These tests write to the keyring: they run only through tests/run_with_keyring_ai.sh (a fresh keyring), or with
// KORVENAST_TEST_KEYRING=none and no reachable bus for the cases without any keyring.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const char* mode = std::getenv("KORVENAST_TEST_KEYRING");
  if (!mode) {
    std::fprintf(stderr, "run these tests through tests/run_with_keyring_ai.sh: they write to the keyring\n");
    return 1;
  }
  const std::string filter = GTEST_FLAG_GET(filter);
  const bool without_keyring = std::string(mode) == "none";
  const std::string exclude = filter.find('-') == std::string::npos ? "-NoKeyring.*" : ":NoKeyring.*";
  GTEST_FLAG_SET(filter, without_keyring ? "NoKeyring.*" : filter + exclude);
  return RUN_ALL_TESTS();
}
