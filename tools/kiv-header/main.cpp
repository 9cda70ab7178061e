// kiv-header: sets the title, game code, maker code and version in a built .gba's
// cartridge header and corrects its complement check, for ROMs linked without
// kiv_add_rom. The boot logo is not written: kiv's header object carries it, and a
// ROM without it is refused rather than patched into something that will not boot.
#include <CLI/CLI.hpp>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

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

// The largest image a cartridge can hold.
constexpr std::uint64_t kMaxRomBytes = std::uint64_t{32} << 20;

std::string Reason(int error) {
    switch (error) {
        case ENOENT: return "no such file";
        case EACCES:
        case EPERM: return "permission denied";
        case EROFS: return "read-only file system";
        case EISDIR: return "is a directory";
        default: return std::strerror(error);
    }
}

bool ReadAll(int fd, std::uint8_t *out, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, out + done, size - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, const std::uint8_t *in, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, in + done, size - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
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
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        return app.exit(e);
    } catch (const CLI::ParseError &e) {
        // Usage errors exit with 2, as the other tools' do.
        app.exit(e);
        return 2;
    }

    if ((title && (title->size() > 12 || !Printable(*title))) || (code && (code->size() != 4 || !Printable(*code))) ||
        (maker && (maker->size() != 2 || !Printable(*maker)))) {
        std::cerr << "kiv-header: title takes up to 12, code 4 and maker 2 printable characters\n";
        return 2;
    }

    // Checking only reads: a read-only ROM can be checked.
    const int fd = ::open(rom.c_str(), (check ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        std::cerr << "kiv-header: " << rom << ": cannot open" << (check ? "" : " for writing") << ": " << Reason(errno) << "\n";
        return 1;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        std::cerr << "kiv-header: " << rom << ": not a regular file\n";
        return 1;
    }
    if (static_cast<std::uint64_t>(info.st_size) < kHeaderSize) {
        std::cerr << "kiv-header: " << rom << ": too short for a cartridge header (" << info.st_size << " bytes; the header is "
                  << kHeaderSize << ")\n";
        return 1;
    }
    if (static_cast<std::uint64_t>(info.st_size) > kMaxRomBytes) {
        std::cerr << "kiv-header: " << rom << ": " << info.st_size << " bytes is more than a cartridge holds (32 MB)\n";
        return 1;
    }
    Header h{};
    if (!ReadAll(fd, h.data(), h.size())) {
        std::cerr << "kiv-header: " << rom << ": cannot read the cartridge header: " << Reason(errno) << "\n";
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
    if (!WriteAll(fd, h.data(), h.size())) {
        std::cerr << "kiv-header: " << rom << ": cannot write the header: " << Reason(errno) << "\n";
        return 1;
    }
    return 0;
}
