// kiv-header: sets the title, game code, maker code and version in a built .gba's
// cartridge header and corrects its complement check, for ROMs linked without
// kiv_add_rom. The boot logo is not written: kiv's header object carries it, and a
// ROM without it is refused rather than patched into something that will not boot.
#include <CLI/CLI.hpp>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

namespace {

constexpr std::size_t kHeaderSize = 192;
constexpr std::size_t kTitle = 0xA0, kCode = 0xAC, kMaker = 0xB0, kVersion = 0xBC, kComplement = 0xBD;

using Header = std::array<std::uint8_t, kHeaderSize>;

// The BIOS compares the logo byte for byte; its CRC-16 (init 0xFFFF, reflected
// polynomial 0xA001) over 0x04..0x9F identifies it without a copy here.
bool HasBootLogo(const Header &h) {
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0x04; i < 0xA0; ++i) {
        crc ^= h[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc == 0xCF56;
}

std::uint8_t Complement(const Header &h) {
    unsigned sum = 0;
    for (std::size_t i = kTitle; i < kComplement; ++i) sum += h[i];
    return static_cast<std::uint8_t>(-(sum + 0x19));
}

// Uppercase letters, digits, space and a little punctuation: what the field may hold.
bool Printable(const std::string &text) {
    for (char c : text)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

void Put(Header &h, std::size_t at, std::size_t width, const std::string &text) {
    for (std::size_t i = 0; i < width; ++i) h[at + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0;
}

}  // namespace

int main(int argc, char **argv) {
    CLI::App app{"Sets the cartridge header fields of a .gba and corrects its complement check."};
    std::string rom;
    std::optional<std::string> title, code, maker;
    std::optional<unsigned> version;
    bool check = false;
    app.add_option("ROM", rom, "the .gba image, changed in place")->required();
    app.add_option("--title", title, "game title, up to 12 characters");
    app.add_option("--code", code, "game code, 4 characters");
    app.add_option("--maker", maker, "maker code, 2 characters");
    app.add_option("--version", version, "software version, 0 to 255")->check(CLI::Range(0u, 255u));
    app.add_flag("--check", check, "change nothing: exit 1 unless the logo and complement are right");
    CLI11_PARSE(app, argc, argv);

    if ((title && (title->size() > 12 || !Printable(*title))) || (code && (code->size() != 4 || !Printable(*code))) ||
        (maker && (maker->size() != 2 || !Printable(*maker)))) {
        std::cerr << "kiv-header: title takes up to 12, code 4 and maker 2 printable characters\n";
        return 2;
    }

    std::fstream file(rom, std::ios::in | std::ios::out | std::ios::binary);
    Header h{};
    if (!file || !file.read(reinterpret_cast<char *>(h.data()), h.size())) {
        std::cerr << "kiv-header: " << rom << ": cannot read a 192-byte cartridge header\n";
        return 1;
    }
    if (!HasBootLogo(h)) {
        std::cerr << "kiv-header: " << rom << ": no boot logo; link kiv's header object (rom_header.S) first\n";
        return 1;
    }
    if (check) {
        if (h[kComplement] != Complement(h)) {
            std::cerr << "kiv-header: " << rom << ": complement is wrong\n";
            return 1;
        }
        return 0;
    }
    if (title) Put(h, kTitle, 12, *title);
    if (code) Put(h, kCode, 4, *code);
    if (maker) Put(h, kMaker, 2, *maker);
    if (version) h[kVersion] = static_cast<std::uint8_t>(*version);
    h[kComplement] = Complement(h);
    file.seekp(0);
    if (!file.write(reinterpret_cast<const char *>(h.data()), h.size()) || !file.flush()) {
        std::cerr << "kiv-header: " << rom << ": cannot write the header\n";
        return 1;
    }
    return 0;
}
