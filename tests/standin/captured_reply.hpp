#pragma once
// A reply sink that hands the command's one reply to the promise a test waits on.

#include <future>

#include "lib/command_request.hpp"

namespace korvenast::testing {

class CapturedReply final : public ReplySink {
 public:
  explicit CapturedReply(std::promise<CommandReply>& out) : out_(out) {}
  void deliver(CommandReply reply) override { out_.set_value(std::move(reply)); }

 private:
  std::promise<CommandReply>& out_;
};

}  // namespace korvenast::testing
