#include "commands/files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "temp_folder.hpp"

namespace korvenast {
namespace {

using testing::folder_names;
using testing::read_text;
using testing::TempFolder;
using testing::write_text;
namespace fs = std::filesystem;

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

TEST(ReadFileBytes, ReadsWholeFilesAndNamesFailures) {
  TempFolder dir;
  write_text(dir / "a.pdf", std::string("%PDF\0bin", 8));
  auto read = read_file_bytes((dir / "a.pdf").string());
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(*read, bytes_of(std::string("%PDF\0bin", 8)));

  fs::create_symlink(dir / "gone.pdf", dir / "dangling.pdf");
  ASSERT_EQ(::mkfifo((dir / "pipe.pdf").c_str(), 0600), 0);
  const struct {
    std::string path;
    const char* system_text;
  } cases[] = {
      {(dir / "missing.pdf").string(), "No such file or directory (os error 2)"},
      {dir.path().string(), "Is a directory (os error 21)"},
      {(dir / "a.pdf" / "x").string(), "Not a directory (os error 20)"},
      {(dir / "dangling.pdf").string(), "No such file or directory (os error 2)"},
      // Endless or never-ending sources answer at once instead of filling memory or waiting forever.
      {"/dev/zero", "not a regular file"},
      {"/dev/urandom", "not a regular file"},
      {(dir / "pipe.pdf").string(), "not a regular file"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_file_bytes(c.path).error(), "Failed to read " + c.path + ": " + c.system_text);
  }
}

TEST(GetFileSize, FollowsLinksAndNamesFailures) {
  TempFolder dir;
  write_text(dir / "a.pdf", "12345");
  fs::create_symlink(dir / "a.pdf", dir / "link.pdf");
  EXPECT_EQ(get_file_size((dir / "a.pdf").string()).value(), 5u);
  EXPECT_EQ(get_file_size((dir / "link.pdf").string()).value(), 5u);
  const std::string missing = (dir / "missing.pdf").string();
  EXPECT_EQ(get_file_size(missing).error(), "Failed to stat " + missing + ": No such file or directory (os error 2)");
  EXPECT_EQ(get_file_size("/dev/zero").error(), "Failed to stat /dev/zero: not a regular file");
}

class WriteFileBytes : public ::testing::Test {
 protected:
  // Sends `body` with the header "x-path" set to `header` (none when nullptr).
  Result<void> write(const char* header, RequestBody body = Bytes{'o', 'k'}) {
    HeaderMap headers;
    headers.add("Content-Type", "application/octet-stream");
    if (header) headers.add("X-Path", header);
    return write_file_bytes(headers, body);
  }
  TempFolder dir;
};

TEST_F(WriteFileBytes, DecodesThePathHeader) {
  const std::string base = dir.path().string();
  const struct {
    std::string header;
    std::string file;  // the name the write must create
  } cases[] = {
      {base + "/a%2Bb.pdf", "a+b.pdf"},
      {base + "%2Fa+b (2).pdf", "a+b (2).pdf"},
      {base + "/%C3%A9t%C3%A9.pdf", "\xC3\xA9t\xC3\xA9.pdf"},
      {base + "/100%", "100%"},
      {base + "/100%4", "100%4"},
      {base + "/tab\tname", "tab\tname"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(write(c.header.c_str()).ok()) << c.header;
    EXPECT_EQ(read_text(dir / c.file), "ok") << c.header;
  }
}

TEST_F(WriteFileBytes, RefusesBadRequestsAndWritesNothing) {
  const std::string base = dir.path().string();
  const struct {
    const char* header;
    RequestBody body;
    std::string error;
  } cases[] = {
      {nullptr, Bytes{'x'}, "missing x-path header"},
      {nullptr, Json::object(), "missing x-path header"},
      {"/tmp/\x01.pdf", Bytes{'x'}, "failed to convert header to a str"},
      {"/tmp/\xC3\xA9.pdf", Bytes{'x'}, "failed to convert header to a str"},
      {"/tmp/%zz.pdf", Bytes{'x'}, "invalid digit found in string"},
      {"/tmp/%4g.pdf", Bytes{'x'}, "invalid digit found in string"},
      {"%FF", Bytes{'x'}, "invalid utf-8 sequence of 1 bytes from index 0"},
      {"ab%E2%28%A1", Bytes{'x'}, "invalid utf-8 sequence of 1 bytes from index 2"},
      {"ab%E2%82", Bytes{'x'}, "incomplete utf-8 byte sequence from index 2"},
      {"", Bytes{'x'}, "Failed to write : the path is not absolute"},
      {"a.pdf", Bytes{'x'}, "Failed to write a.pdf: the path is not absolute"},
      {"..%2Fa.pdf", Bytes{'x'}, "Failed to write ../a.pdf: the path is not absolute"},
  };
  for (const auto& c : cases) {
    const auto written = write(c.header, c.body);
    ASSERT_FALSE(written.ok()) << c.error;
    EXPECT_EQ(written.error(), c.error);
  }
  const std::string target = base + "/a.pdf";
  EXPECT_EQ(write(target.c_str(), Json::object()).error(), "expected raw body");
  const std::string nested = base + "/missing/a.pdf";
  EXPECT_EQ(write(nested.c_str()).error(), "Failed to write " + nested + ": No such file or directory (os error 2)");
  const std::string zero = base + "/a%00b";
  EXPECT_EQ(write(zero.c_str()).error(),
            "Failed to write " + base + "/a" + std::string(1, '\0') + "b: the text holds a NUL character");
  EXPECT_TRUE(folder_names(dir.path()).empty());
}

TEST_F(WriteFileBytes, LeavesDevicesAndPipesInPlace) {
  const fs::path pipe = dir / "pipe.pdf";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  fs::create_symlink(pipe, dir / "link.pdf");
  for (const fs::path& target : {pipe, dir / "link.pdf"}) {
    EXPECT_EQ(write(target.c_str()).error(), "Failed to write " + target.string() + ": not a regular file");
  }
  EXPECT_TRUE(fs::is_fifo(pipe));
  EXPECT_EQ(folder_names(dir.path()), (std::vector<std::string>{"link.pdf", "pipe.pdf"}));
}

TEST_F(WriteFileBytes, ReplacesAnExistingFileWhole) {
  write_text(dir / "a.pdf", "a much longer old content");
  const std::string target = (dir / "a.pdf").string();
  ASSERT_TRUE(write(target.c_str(), bytes_of("new")).ok());
  EXPECT_EQ(read_text(dir / "a.pdf"), "new");
  EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{"a.pdf"});
}

}  // namespace
}  // namespace korvenast
