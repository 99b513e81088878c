#pragma once
// One instance per user: a second launch hands its arguments to the running instance and ends with code 0
// before a display is opened.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/plugin.hpp"

namespace korvenast::platform {

// Runs on the UI thread of the running instance, once per hand-over.
using SecondInstanceCallback =
    std::function<void(Application& app, const std::vector<std::string>& args, const std::string& cwd)>;

std::unique_ptr<Plugin> make_single_instance_plugin(SecondInstanceCallback on_second_instance);

// Stops receiving hand-overs and gives the guard up, so that the next launch becomes the running instance
// (before a restart, and at exit). Calling it again does nothing.
void release_single_instance_guard();

}  // namespace korvenast::platform
