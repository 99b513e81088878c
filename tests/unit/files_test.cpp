/*
 * Checks the commands that read, measure and write files, with their exact error texts.
 * WriteFileBytes sends a whole body with the target path percent-encoded in a header. ChunkedWrite
 * covers the long form: begin() returns an id, chunks follow with that id and their byte offset,
 * and finish() puts the result in place. Until then the data sits in a temporary file beside the
 * target, so the tests list the folder to see that a write that failed, was dropped or belonged to
 * a lost page leaves nothing behind.
 */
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
  // The length is given because the text has a NUL inside; without it the string would end after 4
  // bytes.
  write_text(dir / "a.pdf", std::string("%PDF\0bin", 8));
  auto read = read_file_bytes((dir / "a.pdf").string());
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(*read, bytes_of(std::string("%PDF\0bin", 8)));

  fs::create_symlink(dir / "gone.pdf", dir / "dangling.pdf");
  // Opening a pipe for reading waits until someone opens it for writing, so the type must be
  // checked without such a wait.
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
  // The size of the target, not of the link itself.
  EXPECT_EQ(get_file_size((dir / "link.pdf").string()).value(), 5u);
  const std::string missing = (dir / "missing.pdf").string();
  EXPECT_EQ(get_file_size(missing).error(), "Failed to stat " + missing + ": No such file or directory (os error 2)");
  // A device has no meaningful length, so it is an error and not 0.
  EXPECT_EQ(get_file_size("/dev/zero").error(), "Failed to stat /dev/zero: not a regular file");
}

class WriteFileBytes : public ::testing::Test {
 protected:
  // Sends `body` with the header "x-path" set to `header` (none when nullptr).
  Result<void> write(const char* header, RequestBody body = Bytes{'o', 'k'}) {
    HeaderMap headers;
    headers.add("Content-Type", "application/octet-stream");
    // No header and an empty header are different cases: the first is "missing", the second an
    // empty path.
    if (header) headers.add("X-Path", header);
    return write_file_bytes(headers, body);
  }
  TempFolder dir;
};

TEST_F(WriteFileBytes, DecodesThePathHeader) {
  const std::string base = dir.path().string();
  // A + stays a plus and doesn't become a space, and even the separating slash may be encoded. A %
  // without two characters after it, as in 100% or 100%4, is kept as text. A tab is allowed,
  // unlike other control characters.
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
  // The header is checked before the body, so a JSON body without a header still reports the
  // header. Raw control or non-ASCII bytes are refused, and so is a % followed by two characters
  // that aren't both hex digits. UTF-8 positions count decoded bytes: ab%E2%28%A1 becomes a, b,
  // E2, 28, A1, and E2 at index 2 can't be followed by 28. In ab%E2%82 the character merely stops
  // too early, hence "incomplete". Path errors show the decoded path.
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
  // With a good path the body is the fault that is left.
  EXPECT_EQ(write(target.c_str(), Json::object()).error(), "expected raw body");
  const std::string nested = base + "/missing/a.pdf";
  EXPECT_EQ(write(nested.c_str()).error(), "Failed to write " + nested + ": No such file or directory (os error 2)");
  // %00 decodes to a NUL, which the system would take as the end of the name.
  const std::string zero = base + "/a%00b";
  EXPECT_EQ(write(zero.c_str()).error(),
            "Failed to write " + base + "/a" + std::string(1, '\0') + "b: the text holds a NUL character");
  EXPECT_TRUE(folder_names(dir.path()).empty());
}

TEST_F(WriteFileBytes, LeavesDevicesAndPipesInPlace) {
  const fs::path pipe = dir / "pipe.pdf";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  fs::create_symlink(pipe, dir / "link.pdf");
  // Replacing by rename would put a plain file where the pipe was. The link leads to the same
  // refusal, and the error names the path as it was given.
  for (const fs::path& target : {pipe, dir / "link.pdf"}) {
    EXPECT_EQ(write(target.c_str()).error(), "Failed to write " + target.string() + ": not a regular file");
  }
  EXPECT_TRUE(fs::is_fifo(pipe));
  EXPECT_EQ(folder_names(dir.path()), (std::vector<std::string>{"link.pdf", "pipe.pdf"}));
}

TEST_F(WriteFileBytes, ReplacesAnExistingFileWhole) {
  // Longer than the new content, so leftover bytes would show.
  write_text(dir / "a.pdf", "a much longer old content");
  const std::string target = (dir / "a.pdf").string();
  ASSERT_TRUE(write(target.c_str(), bytes_of("new")).ok());
  EXPECT_EQ(read_text(dir / "a.pdf"), "new");
  EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{"a.pdf"});
}

class ChunkedWrite : public ::testing::Test {
 protected:
  // Sends `bytes` as the chunk at `offset` of write `id` through the command's header decoding.
  Result<void> chunk(const std::string& id, const char* offset, std::string_view bytes) {
    // Goes through write_file_chunk rather than append(), so that the header checks are covered
    // too.
    HeaderMap headers;
    headers.add("X-Write", id);
    // nullptr leaves the header out; an empty string sends it empty.
    if (offset) headers.add("X-Offset", offset);
    return write_file_chunk(writes, headers, bytes_of(bytes));
  }
  std::string target() const { return (dir / "set.pdf").string(); }
  ChunkedWrites writes;
  TempFolder dir;
};

TEST_F(ChunkedWrite, ReplacesTheTargetOnlyWhenFinished) {
  write_text(dir / "set.pdf", "old");
  // The second argument names the page that owns the write; abort_owned_by uses it.
  const std::string id = writes.begin(target(), "main").value();
  ASSERT_TRUE(chunk(id, "0", "%PDF-").ok());
  // The first chunk held 5 bytes, so the next must start at 5.
  ASSERT_TRUE(chunk(id, "5", "1.7").ok());
  EXPECT_EQ(read_text(dir / "set.pdf"), "old");
  EXPECT_EQ(folder_names(dir.path()).size(), 2u);  // the target and the temporary file beside it

  ASSERT_TRUE(writes.finish(id).ok());
  EXPECT_EQ(read_text(dir / "set.pdf"), "%PDF-1.7");
  EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{"set.pdf"});
  // Finishing uses up the id.
  EXPECT_EQ(writes.finish(id).error(), "no write " + id + " is open");
}

TEST_F(ChunkedWrite, EndsTheWriteOnAChunkOutOfOrderAndKeepsTheOldFile) {
  write_text(dir / "set.pdf", "old");
  const std::string id = writes.begin(target(), "main").value();
  ASSERT_TRUE(chunk(id, "0", "abc").ok());
  // 3 bytes have arrived, so a chunk at 2 would overlap them.
  EXPECT_EQ(chunk(id, "2", "def").error(), "Failed to write " + target() + ": chunk at byte 2 where byte 3 was next");
  // 3 would have been the right offset, but the mismatch already ended the write.
  EXPECT_EQ(chunk(id, "3", "def").error(), "no write " + id + " is open");
  EXPECT_EQ(read_text(dir / "set.pdf"), "old");
  EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{"set.pdf"});
}

TEST_F(ChunkedWrite, RefusesBadChunksAndTargets) {
  const std::string id = writes.begin(target(), "main").value();
  // The offset must be plain decimal digits: empty text, trailing letters and a sign are refused.
  const struct {
    const char* offset;
    std::string error;
  } chunks[] = {
      {nullptr, "missing x-offset header"},
      {"", "invalid x-offset header"},
      {"12a", "invalid x-offset header"},
      {"-1", "invalid x-offset header"},
  };
  for (const auto& c : chunks) EXPECT_EQ(chunk(id, c.offset, "x").error(), c.error);
  HeaderMap headers;
  headers.add("X-Offset", "0");
  EXPECT_EQ(write_file_chunk(writes, headers, Bytes{'x'}).error(), "missing x-write header");
  // The same headers now lack nothing, so the JSON body is what gets refused.
  headers.add("X-Write", id);
  EXPECT_EQ(write_file_chunk(writes, headers, Json::object()).error(), "expected raw body");
  EXPECT_EQ(chunk("99", "0", "x").error(), "no write 99 is open");

  ASSERT_EQ(::mkfifo((dir / "pipe.pdf").c_str(), 0600), 0);
  const struct {
    std::string path;
    std::string reason;
  } targets[] = {
      {"a.pdf", "the path is not absolute"},
      {(dir / "pipe.pdf").string(), "not a regular file"},
      {(dir / "missing" / "a.pdf").string(), "No such file or directory (os error 2)"},
  };
  // A bad target is refused at begin(), before any data is sent.
  for (const auto& c : targets) {
    EXPECT_EQ(writes.begin(c.path, "main").error(), "Failed to write " + c.path + ": " + c.reason);
  }
  writes.abort(id);
  // The refused targets left no temporary file, and abort() removed the one of the open write
  // without creating set.pdf.
  EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{"pipe.pdf"});
}

TEST_F(ChunkedWrite, DiscardsAbandonedWritesWhenTheNextStartsAndAllAtExit) {
  // Times are passed in, so the test can skip past kAbandonedAfter without waiting.
  const auto start = ChunkedWrites::Clock::now();
  const std::string idle = writes.begin(target(), "main", start).value();
  const std::string busy = writes.begin((dir / "other.pdf").string(), "main", start).value();
  // This chunk renews the write: its idle time now counts from here and not from its start.
  ASSERT_TRUE(writes.append(busy, 0, "x", start + ChunkedWrites::kAbandonedAfter).ok());

  // One second past the limit for the idle write, but just one second after the last chunk of the
  // busy one. Starting a write is what triggers the clearing.
  ASSERT_TRUE(
      writes
          .begin((dir / "third.pdf").string(), "main", start + ChunkedWrites::kAbandonedAfter + std::chrono::seconds(1))
          .ok());
  EXPECT_EQ(writes.append(idle, 0, "x").error(), "no write " + idle + " is open");
  EXPECT_TRUE(writes.finish(busy).ok());
  // The third write is still open here, so its temporary file must go as well.
  writes.abort_all();
  EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{"other.pdf"});
}

TEST_F(ChunkedWrite, DiscardsTheWritesOfAPageThatIsGone) {
  write_text(dir / "set.pdf", "old");
  // Two owners, each with data already received, so the test can tell whose write is dropped.
  const std::string lost = writes.begin(target(), "doc-1").value();
  const std::string kept = writes.begin((dir / "other.pdf").string(), "main").value();
  ASSERT_TRUE(chunk(lost, "0", "%PDF-").ok());
  ASSERT_TRUE(chunk(kept, "0", "%PDF-").ok());
  // Matches by owner: the write of "main" stays open and can still be finished.
  writes.abort_owned_by("doc-1");
  EXPECT_EQ(chunk(lost, "5", "1.7").error(), "no write " + lost + " is open");
  ASSERT_TRUE(writes.finish(kept).ok());
  // Dropping a write must not touch the file it was going to replace.
  EXPECT_EQ(read_text(dir / "set.pdf"), "old");
  EXPECT_EQ(folder_names(dir.path()), (std::vector<std::string>{"other.pdf", "set.pdf"}));
}

}  // namespace
}  // namespace korvenast
