#include "lib/gpu.hpp"

#include <gtest/gtest.h>

#include "temp_folder.hpp"

namespace korvenast {
namespace {

using testing::TempFolder;
using testing::write_text;

TEST(GpuRenderNode, OnlyARenderNodeCounts) {
  struct Case {
    std::vector<std::string> nodes;
    bool gpu;
  };
  // A display controller alone (card0) draws nothing: GL then falls back to software.
  for (const Case& c : {Case{{}, false}, Case{{"card0"}, false}, Case{{"card0", "renderD128"}, true}}) {
    TempFolder dri;
    for (const std::string& node : c.nodes) write_text(dri / node, "");
    EXPECT_EQ(has_gpu_render_node(dri.path()), c.gpu) << c.nodes.size() << " nodes";
  }
}

TEST(GpuRenderNode, NoFolderIsNoGpu) {
  TempFolder dir;
  EXPECT_FALSE(has_gpu_render_node(dir / "dri"));
}

}  // namespace
}  // namespace korvenast
