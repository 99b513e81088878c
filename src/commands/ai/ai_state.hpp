#pragma once
// The AI request table: the streaming task of every running request, and the bodies still being sent in pieces,
// by request id.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace korvenast {

class AiStreamTask {
 public:
  virtual ~AiStreamTask() = default;
  virtual void cancel() = 0;
};

struct AiUpload {
  using Clock = std::chrono::steady_clock;
  std::string owner;  // the label of the window whose page sends it
  std::vector<std::uint8_t> body;
  Clock::time_point touched;
};

struct AiState {
  std::mutex mutex;
  std::unordered_map<std::string, std::shared_ptr<AiStreamTask>> requests;
  std::unordered_map<std::string, AiUpload> uploads;
};

}  // namespace korvenast
