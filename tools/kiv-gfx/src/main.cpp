/*
 * Hands the arguments after the program's name to kivgfx::run, whose result is the exit code.
 */
#include <iostream>
#include <string>
#include <vector>

#include "kiv_gfx.hpp"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return kivgfx::run(args, std::cout, std::cerr);
}
