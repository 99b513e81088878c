/*
 * Keeps files open while their contents arrive in pieces over separate calls. begin hands out an
 * id, append takes chunks strictly in order, and finish commits the file or abort drops it. The
 * map of open writes is the shared state, and an id stops working once its write is finished,
 * failed or dropped.
 */
#include "commands/chunked_writes.hpp"

#include "lib/arguments.hpp"

namespace korvenast {
namespace {

std::string failed_write(const std::string& path, const std::string& reason) {
  return "Failed to write " + path + ": " + reason;
}

}  // namespace

Result<std::string> ChunkedWrites::begin(const std::string& path, std::string owner, Clock::time_point now) {
  // Stale writes are cleared only here, so an idle one stays open until the next begin. Each
  // successful append restarts its time.
  std::erase_if(writes_, [&](const auto& entry) { return now - entry.second.touched > kAbandonedAfter; });
  if (auto refusal = page_path_refusal(path)) return fail(failed_write(path, *refusal));
  auto file = AtomicFileWriter::begin(path);
  if (!file) return fail(failed_write(path, file.error()));
  std::string id = std::to_string(next_id_++);
  writes_.emplace(id, Write{path, std::move(owner), std::move(*file), 0, now});
  return id;
}

Result<void> ChunkedWrites::append(std::string_view id, std::uint64_t offset, std::string_view bytes,
                                   Clock::time_point now) {
  const auto it = writes_.find(id);
  if (it == writes_.end()) return fail("no write " + std::string(id) + " is open");
  Write& write = it->second;
  // After chunks of 100 and 50 bytes only offset 150 is accepted; a repeated or skipped chunk ends
  // the whole write.
  Result<void> appended = offset == write.written ? write.file.write(bytes)
                                                  : fail("chunk at byte " + std::to_string(offset) + " where byte " +
                                                         std::to_string(write.written) + " was next");
  if (!appended) {
    // The message is built before the erase, because `write` refers into the entry being erased.
    Error error = fail(failed_write(write.path, appended.error()));
    writes_.erase(it);
    return error;
  }
  write.written += bytes.size();
  write.touched = now;
  return {};
}

Result<void> ChunkedWrites::finish(std::string_view id) {
  const auto it = writes_.find(id);
  if (it == writes_.end()) return fail("no write " + std::string(id) + " is open");
  // Taken out of the map first, so the id is gone whether or not the commit succeeds, and finish
  // cannot be retried.
  auto node = writes_.extract(it);
  Write& write = node.mapped();
  if (auto committed = write.file.commit(); !committed) return fail(failed_write(write.path, committed.error()));
  return {};
}

void ChunkedWrites::abort(std::string_view id) {
  // An unknown id is ignored, so aborting after a finish or a failed append does no harm.
  if (const auto it = writes_.find(id); it != writes_.end()) writes_.erase(it);
}

void ChunkedWrites::abort_owned_by(std::string_view owner) {
  std::erase_if(writes_, [&](const auto& entry) { return entry.second.owner == owner; });
}

}  // namespace korvenast
