/*
 * Loads the C library, binds functions by name into typed pointers, and checks the error texts for
 * a missing function and a missing library.
 */
#include "lib/shared_library.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace korvenast {
namespace {

TEST(SharedLibrary, BindsFunctionsAndNamesWhatIsMissing) {
  auto libc = SharedLibrary::open("libc.so.6");
  ASSERT_TRUE(libc.ok()) << libc.error();
  decltype(&std::strlen) length = nullptr;
  ASSERT_TRUE(libc->bind(length, "strlen").check().ok());
  EXPECT_EQ(length("kerb"), 4u);

  // Starts non-null to show that a failed bind clears the pointer. The successful bind chained
  // after it must not hide the earlier failure from check().
  decltype(&std::strlen) absent = &std::strlen;
  libc->bind(absent, "no_such_function").bind(length, "strlen");
  EXPECT_EQ(absent, nullptr);
  EXPECT_EQ(libc->check().error(), "the library libc.so.6 has no function no_such_function");

  const auto missing = SharedLibrary::open("libno-such-library.so.1");
  ASSERT_FALSE(missing.ok());
  EXPECT_TRUE(missing.error().starts_with("the library libno-such-library.so.1 could not be loaded: "))
      << missing.error();
}

}  // namespace
}  // namespace korvenast
