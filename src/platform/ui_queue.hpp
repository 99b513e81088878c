#pragma once
// One first-in first-out queue onto the UI thread: command replies and events share it, so their order holds.

#include <functional>

namespace korvenast::platform {

// Runs `work` on the UI thread after everything posted before it. Callable from any thread.
void post_to_ui(std::function<void()> work);

// Runs `work` at once when called on the UI thread with nothing queued before it (a reply ready while its request
// is handled goes out without waiting for another loop turn); else as post_to_ui.
void run_on_ui(std::function<void()> work);

}  // namespace korvenast::platform
