#include "commands/files.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "lib/atomic_file.hpp"
#include "lib/text.hpp"
#include "lib/whole_file.hpp"

namespace korvenast {
namespace {

// The header's visible-ASCII text, percent-decoded into a UTF-8 path.
Result<std::string> decode_path_header(std::string_view value) {
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte != '\t' && (byte < 0x20 || byte > 0x7E)) return fail("failed to convert header to a str");
  }
  auto decoded = percent_decode_strict(value);
  if (!decoded) return fail("invalid digit found in string");
  if (auto bad = utf8_error_text(*decoded)) return fail(*bad);
  return std::move(*decoded);
}

// The system calls take a path up to its first zero byte, which would name another file.
bool has_zero_byte(std::string_view path) { return path.find('\0') != std::string_view::npos; }

}  // namespace

Result<Bytes> read_file_bytes(const std::string& path) {
  if (has_zero_byte(path)) return fail("Failed to read " + path + ": " + system_error_text(EINVAL));
  WholeFileRead content = read_whole_file_or_errno(path);
  if (content.error) return fail("Failed to read " + path + ": " + system_error_text(content.error));
  return Bytes(content.bytes.begin(), content.bytes.end());
}

Result<void> write_file_bytes(const HeaderMap& headers, const RequestBody& body) {
  const auto header = headers.get("x-path");
  if (!header) return fail("missing x-path header");
  auto path = decode_path_header(*header);
  if (!path) return std::move(path).take_error();
  const Bytes* bytes = std::get_if<Bytes>(&body);
  if (!bytes) return fail("expected raw body");
  if (has_zero_byte(*path)) return fail("Failed to write " + *path + ": " + system_error_text(EINVAL));
  const std::string_view data(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (auto written = write_file_atomically(*path, data); !written) {
    return fail("Failed to write " + *path + ": " + written.error());
  }
  return {};
}

Result<std::uint64_t> get_file_size(const std::string& path) {
  if (has_zero_byte(path)) return fail("Failed to stat " + path + ": " + system_error_text(EINVAL));
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return fail("Failed to stat " + path + ": " + system_error_text(errno));
  return static_cast<std::uint64_t>(info.st_size);
}

void register_file_commands(CommandTable& table) {
  table.plain("read_file_bytes",
              [](const CommandCall& call) { return to_reply(read_file_bytes(call.arg<std::string>("path"))); });
  table.plain("write_file_bytes", [](const CommandCall& call) {
    return to_reply(write_file_bytes(call.request().headers, call.request().body));
  });
  table.plain("get_file_size",
              [](const CommandCall& call) { return to_reply(get_file_size(call.arg<std::string>("path"))); });
}

}  // namespace korvenast
