#pragma once
// Whole-file commands on any path the page names, used as given; large writes come in chunks.

#include <cstdint>
#include <string>

#include "commands/chunked_writes.hpp"
#include "lib/command_request.hpp"
#include "lib/router.hpp"

namespace korvenast {

Result<Bytes> read_file_bytes(const std::string& path);
// The body's bytes become the whole file named by the percent-encoded header "x-path"; written atomically.
Result<void> write_file_bytes(const HeaderMap& headers, const RequestBody& body);
// The body's bytes are the chunk of the write named by the header "x-write" that starts at the header "x-offset".
Result<void> write_file_chunk(ChunkedWrites& writes, const HeaderMap& headers, const RequestBody& body);
Result<std::uint64_t> get_file_size(const std::string& path);

void register_file_commands(CommandTable& table);

}  // namespace korvenast
