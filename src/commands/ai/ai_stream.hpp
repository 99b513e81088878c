#pragma once
// The streamed AI request: ai_message starts one streaming task per request, ai_cancel stops it. The task emits
// "ai-data:<id>" per data line, then "ai-done:<id>", or one "ai-err:<id>" {status, body}.

#include <optional>
#include <string>

#include "commands/ai/ai_state.hpp"
#include "commands/ai/http_client.hpp"
#include "lib/app.hpp"
#include "lib/result.hpp"

namespace korvenast {

// Picks the stored key (no gateway address) or gateway token, starts the streaming task and registers it.
Result<void> ai_message(App& app, AiState& state, const std::string& request_id, const Json& payload,
                        const std::optional<std::string>& gateway_url);

// Removes the request's entry and stops its task; no event of it follows. An unknown id is no error.
void ai_cancel(AiState& state, const std::string& request_id);

// Starts the streaming task for a built request and puts its handle under the id (replacing, not stopping, an
// earlier task of the same id).
void start_ai_stream(App& app, AiState& state, const std::string& request_id, HttpRequest request);

// The headers every Messages API request carries besides its credential.
std::vector<HttpHeader> messages_api_headers();

// An address with every trailing "/" removed, followed by an endpoint path.
std::string endpoint_url(const std::string& base, std::string_view path);

}  // namespace korvenast
