#pragma once
// Whole files the page sends in pieces. Copying a large body into one request holds the page's thread for as long
// as the copy takes, so a large file comes as a series of chunks into one temporary file beside the target, which
// is renamed over it only when the last chunk is in: until then the old file stays whole.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "lib/atomic_file.hpp"
#include "lib/result.hpp"

namespace korvenast {

class ChunkedWrites {
 public:
  using Clock = std::chrono::steady_clock;
  // A write that gets no chunk for this long belongs to a page that is gone; the next start discards it.
  static constexpr std::chrono::minutes kAbandonedAfter{2};

  // Starts replacing `path` for the page of the window `owner` and answers the write's id; the target is checked
  // as a whole-file write checks it.
  Result<std::string> begin(const std::string& path, std::string owner, Clock::time_point now = Clock::now());
  // Appends the chunk that starts at `offset`; any failure, or a chunk out of order, ends the write.
  Result<void> append(std::string_view id, std::uint64_t offset, std::string_view bytes,
                      Clock::time_point now = Clock::now());
  // Renames the written file over the target.
  Result<void> finish(std::string_view id);
  // Discards the write and its temporary file; an unknown id is no error.
  void abort(std::string_view id);
  // Discards the unfinished writes of the window's page, which is gone and can never finish them.
  void abort_owned_by(std::string_view owner);
  // Discards every unfinished write, for the program's exit.
  void abort_all() { writes_.clear(); }

 private:
  struct Write {
    std::string path;
    std::string owner;
    AtomicFileWriter file;
    std::uint64_t written = 0;
    Clock::time_point touched;
  };

  // The four commands run on the UI thread only, so the table needs no lock.
  std::map<std::string, Write, std::less<>> writes_;
  std::uint64_t next_id_ = 1;
};

}  // namespace korvenast
