#pragma once
namespace korvenast {
// Assembles, builds and runs the application; the process ends inside it.
[[noreturn]] void run(int argc, char** argv);
}  // namespace korvenast
