/*
 * Looks up headers, turns received bytes into a request body and passes one reply to its sink. The
 * sink pointer in ReplyHandle doubles as the state: it is set until send() takes it, and the
 * destructor replies only if it is still there.
 */
#include "lib/command_request.hpp"

#include <strings.h>

#include "lib/json_text.hpp"

namespace korvenast {

std::optional<std::string_view> HeaderMap::get(std::string_view name) const {
  for (const auto& [key, value] : entries_) {
    if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0) return value;
  }
  return std::nullopt;
}

Result<RequestBody> decode_request_body(Bytes body, bool raw_bytes) {
  if (raw_bytes) return RequestBody(std::move(body));
  if (body.empty()) return RequestBody(Json::object());
  const std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
  // Depth is measured on the text, before parsing builds any values.
  if (!json_depth_within(text, kMaxRequestNesting)) {
    return fail("invalid args: the request body nests deeper than " + std::to_string(kMaxRequestNesting) + " levels");
  }
  Json parsed = Json::parse(text, nullptr, false);
  if (parsed.is_discarded()) return fail("invalid args: the request body is not valid JSON");
  return RequestBody(std::move(parsed));
}

ReplyHandle::~ReplyHandle() {
  if (sink_) sink_->deliver(Error{"internal error: no reply"});
}

void ReplyHandle::send(CommandReply reply) {
  std::unique_ptr<ReplySink> sink;
  {
    std::lock_guard lock(mutex_);
    sink = std::move(sink_);
  }
  // Delivered outside the lock, so a sink may call used() without deadlock; a second send() finds
  // no sink and its reply is dropped.
  if (sink) sink->deliver(std::move(reply));
}

bool ReplyHandle::used() const {
  std::lock_guard lock(mutex_);
  return !sink_;
}

}  // namespace korvenast
