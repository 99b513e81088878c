/*
 * Binds the assistant's command names to the functions that do the work: a handler reads its
 * arguments from the call, runs the operation and turns the result into a reply. Requests and
 * uploads share the app's one AiState. A small request goes straight to send_message; a large one
 * is begun, filled piece by piece and then taken, decoded and passed to the same send_message, so
 * both start a stream in the same way.
 */
#include "commands/ai/ai_commands.hpp"

#include "commands/ai/ai_state.hpp"
#include "commands/ai/ai_stream.hpp"
#include "commands/ai/credentials.hpp"
#include "commands/ai/gateway.hpp"
#include "commands/ai/verify_key.hpp"
#include "lib/app.hpp"
#include "lib/arguments.hpp"
#include "lib/managed_state.hpp"

namespace korvenast {
namespace {

// Replies as soon as the stream is started or a credential is found missing; the answer itself
// comes later as events that carry the request id. Without a gatewayUrl the stored API key is
// used.
CommandReply send_message(const CommandCall& call) {
  auto request_id = call.arg<std::string>("requestId");
  auto payload = call.arg<Json>("payload");
  auto gateway_url = call.arg<std::optional<std::string>>("gatewayUrl");
  App& app = call.app();
  return to_reply(ai_message(app, app.state().get<AiState>(), request_id, payload, gateway_url));
}

// A piece that cannot be decoded is refused before the table is touched, so the bytes already
// gathered stay as they were.
Result<void> upload_chunk(AiState& state, const HeaderMap& headers, const RequestBody& body) {
  auto chunk = decode_body_chunk(headers, body, "x-request");
  if (!chunk) return std::move(chunk).take_error();
  return ai_upload_append(state, chunk->id, chunk->offset, chunk->data);
}

}  // namespace

void register_ai_commands(CommandTable& table) {
  table.plain("ai_set_key", [](const CommandCall& call) { return to_reply(ai_set_key(call.arg<std::string>("key"))); });
  table.plain("ai_delete_key", [](const CommandCall&) { return to_reply(ai_delete_key()); });
  table.plain("gateway_logout", [](const CommandCall&) { return to_reply(gateway_logout()); });
  table.plain("gateway_status", [](const CommandCall&) { return reply_value(gateway_status()); });
  table.plain("ai_cancel", [](const CommandCall& call) {
    ai_cancel(call.app().state().get<AiState>(), call.arg<std::string>("requestId"));
    return reply_value(nullptr);
  });
  // The keyring answers over D-Bus, and the window asks at start-up: the UI thread must not wait for it.
  table.task("ai_key_status", [](const CommandCall&) { return reply_value(ai_key_status()); });
  table.task("ai_message", send_message);
  // A large request's arguments come first in pieces; they are decoded here, off the UI thread, as ai_message's.
  table.plain("ai_upload_begin", [](const CommandCall& call) {
    // The window's label is kept as the owner, so that the body can be dropped when that window's
    // page goes away.
    ai_upload_begin(call.app().state().get<AiState>(), call.arg<std::string>("requestId"), call.request().window);
    return reply_value(nullptr);
  });
  table.plain("ai_upload_chunk", [](const CommandCall& call) {
    return to_reply(upload_chunk(call.app().state().get<AiState>(), call.request().headers, call.request().body));
  });
  table.task("ai_message_uploaded", [](const CommandCall& call) {
    // Taking removes the body from the table. If the decoding below then fails, the page has to
    // begin the upload again.
    auto body = ai_upload_take(call.app().state().get<AiState>(), call.arg<std::string>("requestId"));
    if (!body) return to_reply(Result<void>(std::move(body).take_error()));
    auto args = decode_request_body(std::move(*body), false);
    if (!args) return to_reply(Result<void>(std::move(args).take_error()));
    // The stored body holds the full arguments of ai_message, requestId included. The id of this
    // outer call only finds the body; the events are named by the one inside it.
    CommandRequest assembled;
    assembled.name = "ai_message";
    assembled.body = std::move(*args);
    assembled.window = call.request().window;
    assembled.app = &call.app();
    // The handler waits for send_message, so the local request lives as long as the call that is
    // built on it.
    return send_message(CommandCall(assembled));
  });
  table.task("ai_verify_key", [](const CommandCall& call) {
    return to_reply(ai_verify_key(call.arg<std::optional<std::string>>("model")));
  });
  table.task("gateway_login", [](const CommandCall& call) {
    auto url = call.arg<std::string>("url");
    auto username = call.arg<std::string>("username");
    auto password = call.arg<std::string>("password");
    auto device_name = call.arg<std::string>("deviceName");
    return to_reply(gateway_login(url, username, password, device_name));
  });
  table.task("gateway_me", [](const CommandCall& call) { return to_reply(gateway_me(call.arg<std::string>("url"))); });
}

}  // namespace korvenast
