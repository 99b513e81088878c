#pragma once
// Whether this machine offers a GPU to draw with.

#include <filesystem>

namespace korvenast {

// True when the folder holds a DRM render node this user may open. Without one, GL is a software rasteriser.
bool has_gpu_render_node(const std::filesystem::path& dri = "/dev/dri");

}  // namespace korvenast
