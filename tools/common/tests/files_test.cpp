// Reading inputs and replacing outputs: only regular files of a sane size are
// read, nothing blocks, and a replaced file keeps its mode.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "kivtools/file_replace.hpp"
#include "kivtools/read_file.hpp"

namespace kivtools {
namespace {

namespace fs = std::filesystem;

// A fresh directory for one test, made by the constructor and removed with all its contents by the
// destructor, so no test sees files another one left behind.
struct Scratch {
    Scratch() {
        // mkdtemp replaces the six X's in place, so the template has to be a writable string and
        // not a literal.
        std::string templ = (fs::temp_directory_path() / "kivtools-test-XXXXXX").string();
        path = ::mkdtemp(templ.data());
    }
    ~Scratch() {
        // The overload taking an error_code doesn't report failure by throwing; an exception
        // leaving a destructor would end the whole test program.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    std::string operator/(const std::string& name) const { return (path / name).string(); }
    fs::path path;
};

// The temporary stream is closed at the end of the statement, so the file is complete on disk when
// this returns.
void write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(ReadInputFile, RefusesWhatIsNotASmallRegularFile) {
    Scratch dir;
    write(dir / "small", "12345");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");

    struct Case {
        std::string path;
        std::string why;
    };
    const Case cases[] = {
        {dir / "missing", "no such file"},
        {dir / "folder", "is a directory"},
        {dir / "fifo", "not a regular file"},  // would block a plain open until someone writes
        {"/dev/zero", "not a regular file"},   // would never end
        {dir / "small", "too large (5 bytes; at most 4)"},
    };
    for (const Case& c : cases) {
        std::string why;
        // The time is checked after the call returns: a slow refusal fails the test, while an open
        // that really blocked would hang it.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(readInputFile(c.path, 4, why).has_value()) << c.path;
        EXPECT_EQ(why, c.why) << c.path;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.path;
    }
    std::string why;
    // The same five-byte file passes with a limit of 5, so the limit is inclusive.
    const auto bytes = readInputFile(dir / "small", 5, why);
    ASSERT_TRUE(bytes.has_value()) << why;
    EXPECT_EQ(bytes->size(), 5u);
}

TEST(ReplaceFileContents, KeepsTheModeOfTheFileItReplaces) {
    Scratch dir;
    write(dir / "out", "old");
    // 0600 is stricter than the 0644 a new file gets under the common umask of 022, so a
    // replacement made with default permissions would show.
    ASSERT_EQ(::chmod((dir / "out").c_str(), 0600), 0);
    const std::uint8_t bytes[] = {1, 2, 3};
    ASSERT_TRUE(replaceFileContents(dir / "out", bytes));
    EXPECT_EQ(fs::file_size(dir / "out"), 3u);
    EXPECT_EQ(fs::status(dir / "out").permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST(ReplaceFileContents, ReplacesASymbolicLinkNeverItsTarget) {
    Scratch dir;
    write(dir / "target", "precious");
    fs::create_symlink(dir / "target", dir / "link");
    const std::uint8_t bytes[] = {'n', 'e', 'w'};
    ASSERT_TRUE(replaceFileContents(dir / "link", bytes));
    // Had the bytes been written through the link, the target would now hold "new".
    std::ifstream target(dir / "target");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(target), {}), "precious");
    EXPECT_FALSE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(fs::file_size(dir / "link"), 3u);
}

TEST(ReplaceFileContents, SaysWhyItFailed) {
    Scratch dir;
    fs::create_directory(dir / "folder");
    const std::uint8_t bytes[] = {1};
    std::string why;
    EXPECT_FALSE(replaceFileContents(dir / "folder", bytes, ".t-", &why));
    EXPECT_EQ(why, "is a directory");
    EXPECT_FALSE(replaceFileContents(dir / "no/such/dir/file", bytes, ".t-", &why));
    EXPECT_EQ(why, "no such file");
    // The one entry is "folder" itself, so neither failure left a temporary file in the directory.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
}

TEST(SameFile, KnowsALinkFromAnotherFile) {
    Scratch dir;
    write(dir / "a", "x");
    write(dir / "b", "x");
    fs::create_symlink(dir / "a", dir / "link");
    EXPECT_TRUE(sameFile(dir / "a", dir / "link"));
    // A different spelling of the same path, which comparing strings would get wrong.
    EXPECT_TRUE(sameFile(dir / "a", dir.path.string() + "/./a"));
    // Both files hold "x", so equal contents alone must not count as the same file.
    EXPECT_FALSE(sameFile(dir / "a", dir / "b"));
    EXPECT_FALSE(sameFile(dir / "a", dir / "missing"));
}

}  // namespace
}  // namespace kivtools
