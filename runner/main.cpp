// kiv-run: runs a ROM headless and reports what it printed and how it ended.
#include <cstdio>

#include "options.h"
#include "session.h"

int main(int argc, char** argv) {
  const kivrun::ParsedCommandLine commandLine = kivrun::parseCommandLine(argc, argv);
  switch (commandLine.status) {
    case kivrun::ParsedCommandLine::Status::Help:
      std::fputs(kivrun::usageText().c_str(), stdout);
      return 0;
    case kivrun::ParsedCommandLine::Status::Error:
      std::fprintf(stderr, "kiv-run: %s\n\n%s", commandLine.error.c_str(), kivrun::usageText().c_str());
      return kivrun::kExitUsage;
    case kivrun::ParsedCommandLine::Status::Run:
      break;
  }
  return kivrun::runSession(commandLine.options);
}
