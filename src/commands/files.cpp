/*
 * Reads, writes and measures files for the page. A whole-file write is one request with the path
 * in a header and the content as the raw body. A large write is a sequence tied together by the id
 * that the begin command answers: begin, chunks in order, then finish or abort, with its progress
 * held by the ChunkedWrites object in the app's state. Failures come back as text.
 */
#include "commands/files.hpp"

#include "lib/app.hpp"
#include "lib/arguments.hpp"
#include "lib/atomic_file.hpp"
#include "lib/managed_state.hpp"
#include "lib/text.hpp"
#include "lib/whole_file.hpp"

namespace korvenast {
namespace {

// The header's visible-ASCII text, percent-decoded into a UTF-8 path.
Result<std::string> decode_path_header(std::string_view value) {
  // The check runs on the encoded text, so a path outside ASCII must arrive percent-encoded: "é"
  // is accepted as %C3%A9 and refused as raw bytes.
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte != '\t' && (byte < 0x20 || byte > 0x7E)) return fail("failed to convert header to a str");
  }
  auto decoded = percent_decode_strict(value);
  if (!decoded) return fail("invalid digit found in string");
  // Valid escapes can still decode to bytes that are not UTF-8, such as %FF, so the text is
  // checked again after decoding.
  if (auto bad = utf8_error_text(*decoded)) return fail(*bad);
  return std::move(*decoded);
}

}  // namespace

Result<Bytes> read_file_bytes(const std::string& path) {
  auto content = read_whole_file_bytes_or_errno(path);
  if (content.error) return fail("Failed to read " + path + ": " + whole_file_error_text(content.error));
  return std::move(content.bytes);
}

Result<void> write_file_bytes(const HeaderMap& headers, const RequestBody& body) {
  const auto header = headers.get("x-path");
  if (!header) return fail("missing x-path header");
  auto path = decode_path_header(*header);
  if (!path) return std::move(path).take_error();
  // get_if gives null when the body holds something other than raw bytes. Header, body and path
  // are all checked before the disk is touched.
  const Bytes* bytes = std::get_if<Bytes>(&body);
  if (!bytes) return fail("expected raw body");
  if (auto refusal = page_path_refusal(*path)) return fail("Failed to write " + *path + ": " + *refusal);
  // The view borrows the body's bytes instead of copying them, so the body must stay alive until
  // the write has returned.
  const std::string_view data(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (auto written = write_file_atomically(*path, data); !written) {
    return fail("Failed to write " + *path + ": " + written.error());
  }
  return {};
}

// The body's format is checked here, the chunk's place in the file by append(). As a chunk out of
// order ends the write, the page can't resend it under the same id and has to begin again.
Result<void> write_file_chunk(ChunkedWrites& writes, const HeaderMap& headers, const RequestBody& body) {
  auto chunk = decode_body_chunk(headers, body, "x-write");
  if (!chunk) return std::move(chunk).take_error();
  return writes.append(chunk->id, chunk->offset, chunk->data);
}

Result<std::uint64_t> get_file_size(const std::string& path) {
  const RegularFileSize file = regular_file_size(path);
  if (file.error) return fail("Failed to stat " + path + ": " + whole_file_error_text(file.error));
  return file.size;
}

// The chunk commands are registered as plain commands, not as jobs: ChunkedWrites has no lock and
// relies on staying on the UI thread. The begin command passes the calling window as the owner, by
// which abort_owned_by() later finds the writes of a page that is gone.
void register_file_commands(CommandTable& table) {
  table.plain("read_file_bytes", [](const CommandCall& call) { return to_reply(read_file_bytes(call.path("path"))); });
  table.plain("write_file_bytes", [](const CommandCall& call) {
    return to_reply(write_file_bytes(call.request().headers, call.request().body));
  });
  table.plain("write_file_begin", [](const CommandCall& call) {
    return to_reply(
        call.app().state().get<ChunkedWrites>().begin(call.arg<std::string>("path"), call.request().window));
  });
  table.plain("write_file_chunk", [](const CommandCall& call) {
    return to_reply(
        write_file_chunk(call.app().state().get<ChunkedWrites>(), call.request().headers, call.request().body));
  });
  table.plain("write_file_finish", [](const CommandCall& call) {
    return to_reply(call.app().state().get<ChunkedWrites>().finish(call.arg<std::string>("write")));
  });
  table.plain("write_file_abort", [](const CommandCall& call) {
    call.app().state().get<ChunkedWrites>().abort(call.arg<std::string>("write"));
    return to_reply(Result<void>());
  });
  table.plain("get_file_size", [](const CommandCall& call) { return to_reply(get_file_size(call.path("path"))); });
}

}  // namespace korvenast
