/*
 * Passes the arguments after the program name to run and returns its exit code.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "tintor.hpp"

int main(int argc, char** argv) {
    const std::vector<std::string> inputs(argv + 1, argv + argc);
    return tintor::run(inputs, stdout);
}
