#pragma once

#include <cstdio>
#include <span>
#include <string>

namespace tintor {

// The whole program: converts each named picture into its palette file,
// reporting on `console`, and returns the process exit code.
int run(std::span<const std::string> inputs, std::FILE* console);

}  // namespace tintor
