// The kiv-gfx command line: options in, files out, messages and an exit code.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kivgfx {

// Exit codes: 0 done, 1 the picture cannot be converted or the output cannot
// be written, 2 the command line is wrong.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kivgfx
