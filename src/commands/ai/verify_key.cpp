/*
 * Tests the stored API key by sending the provider a tiny message and judging the answer by its
 * status alone. The key travels as the request's credential, so http_send drops it if a redirect
 * leads to another origin.
 */
#include "commands/ai/verify_key.hpp"

#include "commands/ai/ai_stream.hpp"
#include "commands/ai/credentials.hpp"
#include "commands/ai/endpoints.hpp"
#include "commands/ai/http_client.hpp"

namespace korvenast {

Result<bool> ai_verify_key(const std::optional<std::string>& model) {
  auto key = api_key_entry().read();
  if (!key) return fail("No API key saved");

  HttpRequest request;
  request.url = provider_messages_url();
  request.headers = messages_api_headers();
  request.credential = HttpHeader{"x-api-key", std::move(*key)};
  request.body = Json{{"max_tokens", 1},
                      {"messages", Json::array({{{"content", "ping"}, {"role", "user"}}})},
                      {"model", model.value_or("claude-haiku-4-5-20251001")}}
                     .dump();
  // Only the status counts: reading stops before the body.
  const HttpOutcome outcome = http_send(request, [](const HttpHead&, std::string_view) { return false; });
  // Stopping at the body leaves the head in place and is no failure, so a missing head means that
  // no final response arrived.
  if (!outcome.head) return fail("Network error: " + outcome.failure.value_or("no response"));
  if (outcome.head->status == 200) return true;
  if (outcome.head->status == 401) return fail("Invalid API key");
  return fail("API returned " + std::to_string(outcome.head->status));
}

}  // namespace korvenast
