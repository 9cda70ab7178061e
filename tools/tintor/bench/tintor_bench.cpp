// How long one conversion of a 1 x 4096 bitmap takes: inside the process
// (read, decode, convert, write the palette) and as a whole program run,
// next to a run that only starts, prints the usage and ends, which is the
// floor that loading the program and its shared libraries sets.
// Prints the figures; judges nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "bmp_writer.hpp"
#include "process.hpp"
#include "tintor.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Stats {
    double min, median;
};

Stats summarise(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return {samples.front(), samples[samples.size() / 2]};
}

}  // namespace

int main() {
    using namespace tintor::test;
    ScratchDirectory dir;
    Picture picture(1, 4096);
    for (int y = 0; y < picture.height; ++y)
        picture.at(0, y) = {static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(y >> 4), static_cast<std::uint8_t>(y * 7)};
    writeFile((dir / "tall.bmp").string(), encodeBmp(picture, {}));
    if (::chdir(dir.path().c_str()) != 0) return 1;

    std::FILE* quiet = std::fopen("/dev/null", "w");
    const std::vector<std::string> args = {"tall.bmp"};
    std::vector<double> inProcess;
    for (int i = 0; i < 300; ++i) {
        const auto start = Clock::now();
        const int code = tintor::run(args, quiet);
        inProcess.push_back(milliseconds(Clock::now() - start));
        if (code != 0) return 1;
    }
    std::fclose(quiet);

    // Alternate the two kinds of run so that load on the machine hits both alike.
    std::vector<double> wholeProgram;
    std::vector<double> startOnly;
    for (int i = 0; i < 50; ++i) {
        auto start = Clock::now();
        const ProcessResult converted = runProgram(TINTOR_PROGRAM, args, {dir.path(), {}});
        wholeProgram.push_back(milliseconds(Clock::now() - start));
        start = Clock::now();
        const ProcessResult usage = runProgram(TINTOR_PROGRAM, {}, {dir.path(), {}});
        startOnly.push_back(milliseconds(Clock::now() - start));
        if (converted.exitCode != 0 || usage.exitCode != 1) return 1;
    }

    const auto report = [](const char* what, const std::vector<double>& samples) {
        const Stats s = summarise(samples);
        std::printf("%-44s min %7.3f ms   median %7.3f ms   (%zu runs)\n", what, s.min, s.median, samples.size());
    };
    report("1 x 4096 bitmap to .pal, in process", inProcess);
    report("1 x 4096 bitmap to .pal, whole program run", wholeProgram);
    report("program start and usage only", startOnly);
    return 0;
}
