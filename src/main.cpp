/*
 * Records the launch arguments before run takes over with them.
 */
#include "lib/launch_args.hpp"
#include "lib/run.hpp"

int main(int argc, char** argv) {
  korvenast::set_launch_args(argc, argv);
  korvenast::run(argc, argv);
}
