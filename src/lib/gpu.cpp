/*
 * Searches a folder for a "renderD" entry that this user can read and write; a folder that cannot
 * be opened yields no entries and so false.
 */
#include "lib/gpu.hpp"

#include <unistd.h>

#include <system_error>

namespace korvenast {

bool has_gpu_render_node(const std::filesystem::path& dri) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dri, error)) {
    if (entry.path().filename().string().starts_with("renderD") && ::access(entry.path().c_str(), R_OK | W_OK) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace korvenast
