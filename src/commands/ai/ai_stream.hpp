#pragma once
// The streamed AI request: ai_message starts one streaming task per request, ai_cancel stops it. The task emits
// "ai-data:<id>" per data line, then "ai-done:<id>", or one "ai-err:<id>" {status, body}.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "commands/ai/ai_state.hpp"
#include "commands/ai/http_client.hpp"
#include "lib/app.hpp"
#include "lib/result.hpp"

namespace korvenast {

// Picks the stored key (no gateway address) or gateway token, starts the streaming task and registers it.
Result<void> ai_message(App& app, AiState& state, const std::string& request_id, const Json& payload,
                        const std::optional<std::string>& gateway_url);

// Removes the request's entry (and any body still being sent) and stops its task; no event of it follows. An
// unknown id is no error.
void ai_cancel(AiState& state, const std::string& request_id);

// Starts the streaming task for a built request and puts its handle under the id (replacing, not stopping, an
// earlier task of the same id).
void start_ai_stream(App& app, AiState& state, const std::string& request_id, HttpRequest request);

// The headers every Messages API request carries besides its credential.
std::vector<HttpHeader> messages_api_headers();

// A large request's arguments come in pieces: copying a body of tens of megabytes into one request holds the
// page's thread for as long as the copy takes. The pieces are kept by request id until ai_message_uploaded takes
// them. A body that gets no piece for this long belongs to a page that is gone or gave up; the next start drops it.
inline constexpr std::chrono::minutes kAiUploadAbandonedAfter{2};

// Starts the request's body afresh for the page of the window `owner`.
void ai_upload_begin(AiState& state, const std::string& request_id, std::string owner,
                     AiUpload::Clock::time_point now = AiUpload::Clock::now());
// Appends the piece that starts at `offset`; a piece out of order drops the body.
Result<void> ai_upload_append(AiState& state, const std::string& request_id, std::uint64_t offset,
                              std::string_view bytes, AiUpload::Clock::time_point now = AiUpload::Clock::now());
// Takes the whole body out of the table.
Result<Bytes> ai_upload_take(AiState& state, const std::string& request_id);
// Drops the unfinished bodies of the window's page, which is gone.
void ai_uploads_drop_owned_by(AiState& state, std::string_view owner);

// An address with every trailing "/" removed, followed by an endpoint path.
std::string endpoint_url(const std::string& base, std::string_view path);

}  // namespace korvenast
