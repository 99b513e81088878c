#include "lib/run.hpp"

int main(int argc, char** argv) { korvenast::run(argc, argv); }
