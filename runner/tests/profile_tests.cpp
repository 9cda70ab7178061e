// Host tests of the profiler's parts that need no ROM: the ELF symbol reader, the
// report and the plot.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "options.h"
#include "profile.h"

namespace kivrun {
namespace {

// A small ARM ELF file: a null section, .symtab and .strtab, and these symbols.
struct ElfSymbol {
  // The name and the number fields go into the file as given; makeElf() checks nothing, so a test
  // can also describe odd symbols.
  const char* name;
  uint32_t value;
  uint32_t size;
  uint8_t type;  // 1 object, 2 function
};

// Writes the value lowest byte first, as the file's header declares: 0x08000101 becomes 01 01 00
// 08. The vector is not grown, so all four bytes must already lie inside it.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Lays the file out as a 52-byte header, the symbol table, the names, and three 40-byte section
// headers at the very end. For kSymbols the table takes 80 bytes from 52, the names 42 bytes from
// 132, and the section headers start at 176, which makes 296 bytes.
// DamagedFilesAreRefusedWithoutReadingPastThem counts back from the end to find header fields, so
// the section headers must stay last.
std::vector<uint8_t> makeElf(const std::vector<ElfSymbol>& symbols) {
  // Offset 0 of an ELF string table is the empty name, so the first real name starts at 1.
  std::string names(1, '\0');
  std::vector<uint32_t> nameAt;
  for (const ElfSymbol& s : symbols) {
    nameAt.push_back(static_cast<uint32_t>(names.size()));
    names += s.name;
    names += '\0';
  }
  // One entry more than the symbols: entry 0 of an ELF symbol table is reserved and stays all
  // zero.
  const size_t symtab = 52, symtabSize = 16 * (symbols.size() + 1);
  const size_t strtab = symtab + symtabSize;
  // Rounds up to a multiple of 4 so that the section headers are word-aligned: 174 becomes 176.
  const size_t sections = (strtab + names.size() + 3) & ~size_t{3};
  std::vector<uint8_t> b(sections + 3 * 40, 0);
  // The literal is split after \x7f because the E of ELF would otherwise be read as another hex
  // digit. The three ones stand for 32-bit, little-endian and version 1.
  std::memcpy(b.data(), "\x7f" "ELF\x01\x01\x01", 7);
  put16(b, 16, 2);   // executable
  put16(b, 18, 40);  // ARM
  // The header gives the place of the section headers, then the size of one and their number; a
  // reader needs all three to reach the symbols.
  put32(b, 32, static_cast<uint32_t>(sections));
  put16(b, 46, 40);
  put16(b, 48, 3);
  for (size_t i = 0; i < symbols.size(); ++i) {
    const size_t at = symtab + 16 * (i + 1);
    put32(b, at, nameAt[i]);
    put32(b, at + 4, symbols[i].value);
    put32(b, at + 8, symbols[i].size);
    // The binding is in the high four bits and the type in the low four: a function gives 0x12, an
    // object 0x11.
    b[at + 12] = static_cast<uint8_t>(0x10 | symbols[i].type);  // global
    // A section index other than 0 marks the symbol as defined.
    put16(b, at + 14, 1);
  }
  std::memcpy(b.data() + strtab, names.data(), names.size());
  // Section 0 is the null section, so the symbol table is section 1 and the names are section 2.
  const size_t sym = sections + 40, str = sections + 80;
  put32(b, sym + 4, 2);  // SHT_SYMTAB
  put32(b, sym + 16, static_cast<uint32_t>(symtab));
  put32(b, sym + 20, static_cast<uint32_t>(symtabSize));
  put32(b, sym + 24, 2);  // its names: section 2
  put32(b, sym + 36, 16);
  put32(b, str + 4, 3);  // SHT_STRTAB
  put32(b, str + 16, static_cast<uint32_t>(strtab));
  put32(b, str + 20, static_cast<uint32_t>(names.size()));
  return b;
}

const std::vector<ElfSymbol> kSymbols{
    {"thumbFunction", 0x08000101, 0x20, 2},   // Thumb: bit 0 set in the symbol
    {"_Z4spinj", 0x03000040, 8, 2},           // C++, demangled
    {"handWritten", 0x03000000, 0, 2},        // no size: up to the next function
    {"table", 0x08000200, 0x100, 1},          // data, not a function
};

// Turns a miss into an empty string, so that hits and misses can both go through EXPECT_STREQ,
// which would treat a null pointer differently.
const char* nameAt(const SymbolTable& table, uint32_t address) {
  const SymbolTable::Symbol* symbol = table.find(address);
  return symbol ? symbol->name.c_str() : "";
}

TEST(SymbolTable, FindsFunctionsByAddress) {
  SymbolTable table;
  ASSERT_TRUE(table.loadBytes(makeElf(kSymbols)));
  // Four symbols go in, but the data object is not kept.
  EXPECT_EQ(table.size(), 3u);
  EXPECT_STREQ(nameAt(table, 0x08000100), "thumbFunction");
  // The Thumb bit is dropped, so the function covers 0x08000100 up to, but not including,
  // 0x08000120; 0x0800011E is its last halfword.
  EXPECT_STREQ(nameAt(table, 0x0800011E), "thumbFunction");
  EXPECT_STREQ(nameAt(table, 0x08000120), "");
  EXPECT_STREQ(nameAt(table, 0x080000FE), "");
  EXPECT_STREQ(nameAt(table, 0x03000000), "handWritten");
  // Without a size the function reaches to the next one at 0x03000040, so 0x0300003C is its last
  // ARM word.
  EXPECT_STREQ(nameAt(table, 0x0300003C), "handWritten");
  EXPECT_STREQ(nameAt(table, 0x03000040), "spin(unsigned int)");
  EXPECT_STREQ(nameAt(table, 0x03000048), "");
  EXPECT_STREQ(nameAt(table, 0x08000200), "");  // data
}

TEST(SymbolTable, DamagedFilesAreRefusedWithoutReadingPastThem) {
  const std::vector<uint8_t> whole = makeElf(kSymbols);
  SymbolTable table;
  // Every cut of the file: read no further than its end (bounds-checked in this build).
  for (size_t length = 0; length < whole.size(); ++length) {
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
    // The result is ignored on purpose: what counts is that no access goes past the end. Each cut
    // is a vector of exactly that length, so such an access is caught.
    table.loadBytes(cut);
  }
  // Offsets and sizes that point outside the file.
  for (size_t field : {size_t{32}, whole.size() - 80 + 16, whole.size() - 80 + 20, whole.size() - 40 + 16,
                       whole.size() - 40 + 20, whole.size() - 80 + 24}) {
    std::vector<uint8_t> damaged = whole;
    // So close to 2^32 that a sum in 32 bits wraps round: 0xFFFFFFF0 plus the table's 80 bytes
    // gives 0x40, which would look as if it lay inside the file.
    put32(damaged, field, 0xFFFFFFF0);
    EXPECT_FALSE(table.loadBytes(damaged)) << "field at " << field;
    // The table is reused from case to case, so a refused load must not leave symbols from an
    // earlier one.
    EXPECT_TRUE(table.empty());
  }
  std::vector<uint8_t> notArm = whole;
  put16(notArm, 18, 3);
  EXPECT_FALSE(table.loadBytes(notArm));
  EXPECT_FALSE(table.loadBytes({'n', 'o', 't', ' ', 'E', 'L', 'F'}));
}

TEST(Profiler, ReportListsFunctionsAddressesBiosAndHaltedBySamples) {
  SymbolTable table;
  ASSERT_TRUE(table.loadBytes(makeElf(kSymbols)));
  Profiler profiler;
  // The first frame gets 5 + 3 + 1 + 1 = 10 busy samples, and the second 10 halted ones.
  for (int i = 0; i < 5; ++i) profiler.record({0x08000104, true, false});
  for (int i = 0; i < 3; ++i) profiler.record({0x03000044, false, false});
  profiler.record({0x08000300, true, false});   // no symbol
  profiler.record({0x00000180, false, false});  // BIOS
  profiler.endFrame();
  // The address lies in the BIOS too, but the halted flag decides: these samples get an entry of
  // their own and do not add to "(BIOS)".
  for (int i = 0; i < 10; ++i) profiler.record({0x00000190, false, true});
  profiler.endFrame();

  const std::vector<ProfileEntry> entries = profiler.entries(table);
  ASSERT_EQ(entries.size(), 5u);
  // rfind() with position 0 finds a match at the start alone, so this is a starts-with test.
  EXPECT_EQ(entries[0].where.rfind("(halted", 0), 0u);
  EXPECT_EQ(entries[0].samples, 10u);
  EXPECT_EQ(entries[1].where, "thumbFunction");
  EXPECT_EQ(entries[2].where, "spin(unsigned int)");
  EXPECT_EQ(entries[3].where, "(BIOS)");  // ties by name
  EXPECT_EQ(entries[4].where, "0x08000300 (Thumb, ROM)");

  const std::string text = profiler.report("game.elf", table);
  // Cycles are samples times the interval: 20 x 61 = 1220. The shares below follow from it, such
  // as 5 samples for thumbFunction: 305 cycles, 25 %.
  EXPECT_NE(text.find("2 frames completed, 1220 cycles, one sample every 61 cycles (20 samples)"), std::string::npos) << text;
  EXPECT_NE(text.find("  50.00 %          610  (halted"), std::string::npos) << text;
  EXPECT_NE(text.find("  25.00 %          305  thumbFunction\n"), std::string::npos) << text;
  EXPECT_NE(text.find("most 610 in frame 1\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("no symbols"), std::string::npos);

  // The same samples without symbols: they are now listed by address, with the instruction set and
  // memory region.
  const std::string bare = profiler.report("game.gba", SymbolTable{});
  EXPECT_NE(bare.find("no symbols"), std::string::npos);
  EXPECT_NE(bare.find("0x08000104 (Thumb, ROM)"), std::string::npos);
  EXPECT_NE(bare.find("0x03000044 (ARM, internal RAM)"), std::string::npos);
  // Halted samples do not count as busy, so the second frame has 0, not 610.
  EXPECT_EQ(profiler.busyCyclesPerFrame(), (std::vector<uint64_t>{610, 0}));
}

TEST(Plot, BarsShowEachFramesBusyCyclesAgainstTheFrameAndTheVerticalBlank) {
  // 720 columns for 3 frames: each frame 240 columns wide.
  const RgbImage image = plotFrames({0, kCyclesPerFrame / 2, kCyclesPerFrame});
  // The 720 columns have a margin of 16 on either side.
  ASSERT_EQ(image.width, 752);
  ASSERT_EQ(image.height, 292);
  const int left = 16, top = 24, bottom = 264;  // plot area: rows top..bottom-1
  auto colour = [&](int x, int y) {
    const uint8_t* p = image.at(x, y);
    return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
  };
  const uint32_t background = colour(left + 100, bottom - 1);  // frame 1: nothing
  const uint32_t bar = colour(left + 340, bottom - 1);
  const uint32_t full = colour(left + 600, bottom - 1);
  EXPECT_NE(bar, background);
  EXPECT_NE(full, bar);  // a frame that never waited stands out
  // Rows bottom - 1 to bottom - 120 make up the 120 rows of the bar, so this is its top row.
  EXPECT_EQ(colour(left + 340, bottom - 120), bar);    // half the frame: 120 of 240 rows
  EXPECT_EQ(colour(left + 340, bottom - 122), background);
  EXPECT_EQ(colour(left + 600, top + 1), full);
  // The vertical blank's line crosses the empty frame at 83,776 cycles' height.
  const int vblankRow = bottom - static_cast<int>((uint64_t{kCyclesPerVBlank} * 240 + kCyclesPerFrame / 2) / kCyclesPerFrame);
  // The blank is 68 of the console's 228 lines, so the line stands 240 x 68 / 228 = 71.6, rounded
  // 72, rows up. The column is rounded down to a multiple of 8, here 96, so the probe does not
  // rely on the line filling every column.
  EXPECT_NE(colour(left + 100 - 100 % 8, vblankRow), background);
  EXPECT_EQ(colour(left + 100 - 100 % 8, vblankRow + 1), background);
}

TEST(ProfileOption, NamesThePrefix) {
  const char* given[] = {"kiv-run", "game.elf", "--profile", "out/game"};
  const ParsedCommandLine line = parseCommandLine(4, given);
  ASSERT_EQ(line.status, ParsedCommandLine::Status::Run) << line.error;
  EXPECT_EQ(line.options.profilePrefix, "out/game");
  const char* empty[] = {"kiv-run", "game.elf", "--profile="};
  // An empty prefix has to be an error, because an empty profilePrefix is what a command line
  // without the option gives.
  EXPECT_EQ(parseCommandLine(3, empty).status, ParsedCommandLine::Status::Error);
  const char* none[] = {"kiv-run", "game.elf"};
  EXPECT_EQ(parseCommandLine(2, none).options.profilePrefix, "");
}

}  // namespace
}  // namespace kivrun
