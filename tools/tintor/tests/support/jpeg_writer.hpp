// JPEG files of the tests' own pictures, in the forms the format allows:
// one scan or several, with or without restart markers.
#pragma once

#include <cstdint>
#include <vector>

#include "bmp_writer.hpp"

namespace tintor::test {

struct JpegOptions {
    int quality = 90;
    bool progressive = false;  // several scans, each refining the last
    int restartInterval = 0;   // a restart marker after every this many blocks of pixels; 0 for none
};

std::vector<std::uint8_t> encodeJpeg(const Picture& picture, const JpegOptions& options = {});

}  // namespace tintor::test
