#pragma once
// The application handle that command bodies receive: configuration, folders, managed state, events.

#include <string_view>

#include "lib/command_request.hpp"

namespace korvenast {

struct AppContext;
struct AppPaths;
class ManagedState;

class App {
 public:
  virtual ~App() = default;
  virtual const AppContext& context() const = 0;
  virtual const AppPaths& paths() const = 0;
  virtual ManagedState& state() = 0;
  // Emits an event to the page of every window; callable from any thread, delivered in order.
  virtual void emit(std::string_view event, Json payload) = 0;
};

}  // namespace korvenast
