#pragma once
// The AI request table: the streaming task of every running request, by request id.

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace korvenast {

class AiStreamTask {
 public:
  virtual ~AiStreamTask() = default;
  virtual void cancel() = 0;
};

struct AiState {
  std::mutex mutex;
  std::unordered_map<std::string, std::shared_ptr<AiStreamTask>> requests;
};

}  // namespace korvenast
