#pragma once
// One first-in first-out queue onto the UI thread: command replies and events share it, so their order holds.

#include <functional>

namespace korvenast::platform {

// Runs `work` on the UI thread after everything posted before it. Callable from any thread.
void post_to_ui(std::function<void()> work);

}  // namespace korvenast::platform
