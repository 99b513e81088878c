#include "lib/command_request.hpp"

#include <strings.h>

namespace korvenast {

std::optional<std::string_view> HeaderMap::get(std::string_view name) const {
  for (const auto& [key, value] : entries_) {
    if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0) return value;
  }
  return std::nullopt;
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
  if (sink) sink->deliver(std::move(reply));
}

bool ReplyHandle::used() const {
  std::lock_guard lock(mutex_);
  return !sink_;
}

}  // namespace korvenast
