// The assertion screen's font: 5 pixels high, proportional, printable ASCII.
//
// The glyphs are drawn below as sheets, one sheet row per pixel row: '#' is a set
// pixel, '.' a clear one, and a space column separates one glyph from the next.
// The table is built from them at compile time; a sheet whose rows disagree, or
// whose glyph count does not match its characters, does not compile.
#include <stddef.h>

#include "kiv.h"

// The record layout the screen reads: width, a reserved byte, 5 rows of 8 bytes,
// two reserved bytes.
static_assert(sizeof(AssertCharInfo) == 44);
static_assert(offsetof(AssertCharInfo, Rows) == 2);

namespace {

struct Sheet {
    const char *chars;
    const char *rows[KIV_ASSERT_GLYPH_HEIGHT];
};

constexpr Sheet kSheets[] = {
    {"ABCDEFGHIJKLM",
     {".#. ##. .## ##. ### ### .## #.# ### ..# #.# #.. #...#",
      "#.# #.# #.. #.# #.. #.. #.. #.# .#. ..# #.# #.. ##.##",
      "### ##. #.. #.# ##. ##. #.# ### .#. ..# ##. #.. #.#.#",
      "#.# #.# #.. #.# #.. #.. #.# #.# .#. #.# #.# #.. #...#",
      "#.# ##. .## ##. ### #.. .## #.# ### .#. #.# ### #...#"}},
    {"NOPQRSTUVWXYZ",
     {"#..# .##. ##. .##. ##. .## ### #.# #.# #...# #.# #.# ###",
      "##.# #..# #.# #..# #.# #.. .#. #.# #.# #...# #.# #.# ..#",
      "#.## #..# ##. #..# ##. .#. .#. #.# #.# #.#.# .#. .#. .#.",
      "#..# #..# #.. #.#. #.# ..# .#. #.# .#. ##.## #.# .#. #..",
      "#..# .##. #.. .#.# #.# ##. .#. ### .#. #...# #.# .#. ###"}},
    {"abcdefghijklm",
     {"... #.. ... ..# ... .## ... #.. # .# #.. #. .....",
      "##. ##. .## .## .## .#. .## ##. . .. #.# #. ##.#.",
      ".## #.# #.. #.# ### ### #.# #.# # .# ##. #. #.#.#",
      "#.# #.# #.. #.# #.. .#. .## #.# # .# #.# #. #.#.#",
      "### ##. .## .## .## .#. ##. #.# # #. #.# .# #.#.#"}},
    {"nopqrstuvwxyz",
     {"... ... ... ... ... ... .#. ... ... ..... ... ... ...",
      "##. .#. ##. .## #.# .## ### #.# #.# #...# #.# #.# ###",
      "#.# #.# #.# #.# ##. ##. .#. #.# #.# #.#.# .#. #.# .#.",
      "#.# #.# ##. .## #.. ..# .#. #.# .#. #.#.# .#. .## #..",
      "#.# .#. #.. ..# #.. ##. ..# .## .#. .#.#. #.# ##. ###"}},
    {"0123456789",
     {"### .#. ### ### #.# ### ### ### ### ###",
      "#.# ##. ..# ..# #.# #.. #.. ..# #.# #.#",
      "#.# .#. ### .## ### ### ### ..# ### ###",
      "#.# .#. #.. ..# ..# ..# #.# .#. #.# ..#",
      "### ### ### ### ..# ### ### .#. ### ###"}},
    {" !\"#$%&'()*+,-./",
     {".. # #.# .#.#. .## #.# .#.. # .# #. ... ... .. ... . ..#",
      ".. # #.# ##### ##. ..# #.#. # #. .# #.# .#. .. ... . ..#",
      ".. # ... .#.#. .#. .#. .#.. . #. .# .#. ### .. ### . .#.",
      ".. . ... ##### .## #.. #.#. . #. .# #.# .#. .# ... . #..",
      ".. # ... .#.#. ##. #.# .#.# . .# #. ... ... #. ... # #.."}},
    {":;<=>?@[\\]^_`{|}~",
     {". .. ..# ... #.. ##. .##. ## #.. ## .#. ... #. .## # ##. ....",
      "# .# .#. ### .#. ..# #..# #. #.. .# #.# ... .# .#. # .#. .#.#",
      ". .. #.. ... ..# .#. #.## #. .#. .# ... ... .. ##. # .## #.#.",
      "# .# .#. ### .#. ... #... #. ..# .# ... ... .. .#. # .#. ....",
      ". #. ..# ... #.. .#. .##. ## ..# ## ... ### .. .## # ##. ...."}},
};

// Codes without a glyph of their own above the printable range: a solid block, so
// that a stray byte in a report shows. Control codes stay empty.
constexpr const char *kUnknown = "###";

// Reached only while building the table at compile time, where it stops the build.
void SheetIsMalformed() {}

constexpr u32 Length(const char *text) {
    u32 n = 0;
    while (text[n] != 0) ++n;
    return n;
}

struct Table {
    AssertCharInfo glyphs[256];
};

constexpr void SetGlyph(AssertCharInfo &glyph, const char *const *rows, u32 column, u32 width) {
    if (width == 0 || width > KIV_ASSERT_GLYPH_MAX_WIDTH) SheetIsMalformed();
    glyph.Width = static_cast<u8>(width);
    for (u32 y = 0; y < KIV_ASSERT_GLYPH_HEIGHT; ++y)
        for (u32 x = 0; x < KIV_ASSERT_GLYPH_MAX_WIDTH; ++x) {
            char pixel = ' ';
            if (x < width) {
                const char art = rows[y][column + x];
                if (art == '#') pixel = '#';
                else if (art != '.') SheetIsMalformed();
            }
            glyph.Rows[y][x] = pixel;
        }
}

consteval Table Build() {
    Table table{};
    for (u32 code = 0; code < 256; ++code) {
        AssertCharInfo &glyph = table.glyphs[code];
        for (auto &row : glyph.Rows)
            for (char &pixel : row) pixel = ' ';
        if (code >= 0x7F) {
            const char *block[KIV_ASSERT_GLYPH_HEIGHT] = {kUnknown, kUnknown, kUnknown, kUnknown, kUnknown};
            SetGlyph(glyph, block, 0, Length(kUnknown));
        }
    }
    for (const Sheet &sheet : kSheets) {
        const u32 length = Length(sheet.rows[0]);
        for (const char *row : sheet.rows)
            if (Length(row) != length) SheetIsMalformed();
        u32 column = 0;
        for (u32 i = 0; sheet.chars[i] != 0; ++i) {
            if (column >= length) SheetIsMalformed();
            u32 width = 0;
            while (column + width < length && sheet.rows[0][column + width] != ' ') ++width;
            // The separator column is blank in every row.
            for (const char *row : sheet.rows)
                if ((column + width < length && row[column + width] != ' ') ||
                    (width > 0 && row[column + width - 1] == ' '))
                    SheetIsMalformed();
            SetGlyph(table.glyphs[static_cast<u8>(sheet.chars[i])], sheet.rows, column, width);
            column += width + 1;
        }
        if (column != length + 1) SheetIsMalformed();
    }
    return table;
}

constexpr Table kTable = Build();

}  // namespace

extern "C" {

const AssertCharInfo __kiv_AssertCharInfos[256] = {
#define KIV_G(n) kTable.glyphs[n]
#define KIV_G8(n) KIV_G(n), KIV_G(n + 1), KIV_G(n + 2), KIV_G(n + 3), KIV_G(n + 4), KIV_G(n + 5), KIV_G(n + 6), KIV_G(n + 7)
#define KIV_G64(n) KIV_G8(n), KIV_G8(n + 8), KIV_G8(n + 16), KIV_G8(n + 24), KIV_G8(n + 32), KIV_G8(n + 40), KIV_G8(n + 48), KIV_G8(n + 56)
    KIV_G64(0), KIV_G64(64), KIV_G64(128), KIV_G64(192)
#undef KIV_G64
#undef KIV_G8
#undef KIV_G
};

}  // extern "C"
