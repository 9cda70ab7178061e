// The console's background encodings, each written once: where screen and
// character blocks lie in video RAM, where entry (x, y) of a text map lies, what a
// text map entry holds, the size of a hardware map by size code, and the control,
// offset and rotation/scaling registers of a background by its number.
//
// No state. The numbers are plain preprocessor constants, so that assembly (.S)
// can include this header as well; the helpers below them are C++.
#ifndef KIV_HW_BG_H
#define KIV_HW_BG_H

#include "kiv_hw.h"

#define KIV_HW_SCREEN_BLOCK_BYTES 0x800  /* a screen block: 32 x 32 text map entries */
#define KIV_HW_CHAR_BLOCK_BYTES 0x4000   /* a character block: 8 screen blocks */
#define KIV_HW_MAP_ENTRY_TILE_MASK 0x03FF
#define KIV_HW_MAP_ENTRY_PALETTE_SHIFT 12
#define KIV_HW_BGCNT_STRIDE 2            /* BGnCNT */
#define KIV_HW_BGOFS_STRIDE 4            /* BGnHOFS and BGnVOFS, in pairs */
#define KIV_HW_BGAFFINE_STRIDE 0x10      /* PA PB PC PD X Y of background 2, then 3 */
#define KIV_HW_AFFINE_ONE 0x0100         /* 1.0 in the matrix' 8.8 fixed point */

#ifndef __ASSEMBLER__

#include <stddef.h>

#include "reg.h"

namespace kiv::hw {

// ------------------------------------------------------------ video RAM

KIV_HW_INLINE constexpr u32 ScreenBlock(u32 n) { return KIV_MEM_VRAM + KIV_HW_SCREEN_BLOCK_BYTES * n; }
KIV_HW_INLINE constexpr u32 CharBlock(u32 n) { return KIV_MEM_VRAM + KIV_HW_CHAR_BLOCK_BYTES * n; }
constexpr u32 kBlocksPerCharBlock = KIV_HW_CHAR_BLOCK_BYTES / KIV_HW_SCREEN_BLOCK_BYTES;

// Hardware map size in tiles, by rotation (0: text, 1: rotation) * 4 + size code.
struct MapSize {
    u16 Width;
    u16 Height;
};
inline constexpr MapSize kMapSizes[8] = {{32, 32}, {64, 32}, {32, 64}, {64, 64}, {16, 16}, {32, 32}, {64, 64}, {128, 128}};

// --------------------------------------------------------- text map entries

// An entry: tile number in bits 0-9, flips in 10-11, palette in 12-15.
constexpr u32 kMapEntryTileMask = KIV_HW_MAP_ENTRY_TILE_MASK;
KIV_HW_INLINE constexpr u32 MapEntryPalette(u32 palNo) { return palNo << KIV_HW_MAP_ENTRY_PALETTE_SHIFT; }

// A text map is built of screen blocks of 32 x 32 entries, 2 bytes each, row by
// row (64 bytes a row). A map 64 wide puts two blocks side by side, so column 32 on
// lies one block further on; a map 64 high puts them one below the other, so row
// 32 on lies past the top blocks: one block further on a 32-wide map, two on a
// 64-wide one. The row shift carries that: 6 or 7 for those. In ARM code these two
// or three register operations cost less than a table read from ROM.
KIV_HW_INLINE constexpr u32 MapRowShift(u32 width) { return width == 64 ? 7 : 6; }
// The byte offset of column x (0..63) in its row, and of row y (0..63).
KIV_HW_INLINE constexpr u32 MapColumnOffset(u32 x) { return ((x & 31) << 1) | ((x & 32) << 6); }
KIV_HW_INLINE constexpr u32 MapRowOffset(u32 y, u32 rowShift) { return ((y & 31) << 6) | ((y & 32) << rowShift); }
KIV_HW_INLINE constexpr u32 MapEntryOffset(u32 width, u32 x, u32 y) {
    return MapColumnOffset(x) + MapRowOffset(y, MapRowShift(width));
}

// Background text addresses a map one block wide as plain rows of 32 entries,
// whatever x and y, and a 64-wide map as the console lays it out (columns and rows
// taken modulo 64). Within the map both agree with MapEntryOffset.
template <bool Wide>
KIV_HW_INLINE constexpr u32 TextColumnOffset(u32 x) {
    return Wide ? MapColumnOffset(x) : x * 2;
}
template <bool Wide>
KIV_HW_INLINE constexpr u32 TextRowOffset(u32 y) {
    return Wide ? MapRowOffset(y, MapRowShift(64)) : y * 64;
}
KIV_HW_INLINE constexpr u32 TextEntryOffset(u32 width, u32 x, u32 y) {
    return width == 64 ? TextColumnOffset<true>(x) + TextRowOffset<true>(y)
                       : TextColumnOffset<false>(x) + TextRowOffset<false>(y);
}

static_assert(MapEntryOffset(32, 5, 3) == 3 * 64 + 5 * 2);
static_assert(MapEntryOffset(64, 33, 1) == 0x800 + 64 + 2);    // the right block
static_assert(MapEntryOffset(32, 1, 33) == 0x800 + 64 + 2);    // the lower block
static_assert(MapEntryOffset(64, 33, 33) == 3 * 0x800 + 64 + 2);  // the lower right one
static_assert(TextEntryOffset(64, 97, 97) == MapEntryOffset(64, 33, 33));
static_assert(TextEntryOffset(32, 33, 2) == 3 * 64 + 2);

// ------------------------------------------------------------ registers

KIV_HW_INLINE volatile u16 &BgControl(u32 bgNo) {
    return Reg<u16>(KIV_MEM_IO + KIV_OFS_BG0CNT + KIV_HW_BGCNT_STRIDE * bgNo);
}
// Write-only: the program cannot read back what it wrote.
KIV_HW_INLINE volatile u16 &BgHOffset(u32 bgNo) {
    return Reg<u16>(KIV_MEM_IO + KIV_OFS_BG0HOFS + KIV_HW_BGOFS_STRIDE * bgNo);
}
KIV_HW_INLINE volatile u16 &BgVOffset(u32 bgNo) {
    return Reg<u16>(KIV_MEM_IO + KIV_OFS_BG0VOFS + KIV_HW_BGOFS_STRIDE * bgNo);
}

// The rotation/scaling group of background 2 or 3, write-only: the matrix in 8.8
// fixed point, the reference point in 20.8.
struct BgAffine {
    s16 PA, PB, PC, PD;
    s32 X, Y;
};
static_assert(sizeof(BgAffine) == KIV_HW_BGAFFINE_STRIDE && offsetof(BgAffine, X) == KIV_OFS_BG2X - KIV_OFS_BG2PA &&
              offsetof(BgAffine, Y) == KIV_OFS_BG2Y - KIV_OFS_BG2PA && KIV_OFS_BG3PA - KIV_OFS_BG2PA == KIV_HW_BGAFFINE_STRIDE);

KIV_HW_INLINE volatile BgAffine &BgAffineRegs(u32 bgNo) {
    return Reg<BgAffine>(KIV_MEM_IO + KIV_OFS_BG2PA + KIV_HW_BGAFFINE_STRIDE * (bgNo - 2));
}

// Unscaled and unrotated: the identity matrix, in halfword writes (the registers
// take no byte writes).
KIV_HW_INLINE void SetAffineIdentity(u32 bgNo) {
    volatile BgAffine &a = BgAffineRegs(bgNo);
    a.PA = KIV_HW_AFFINE_ONE;
    a.PB = 0;
    a.PC = 0;
    a.PD = KIV_HW_AFFINE_ONE;
}

// Shows a background from pixel (x, y): its offsets, and for a rotation background
// (2 or 3, `affine`) its reference point too. The order does not show on screen:
// the console reads the offsets anew at each line, and copies the reference point
// into the line's counters when it is written and at each vertical blank; in
// either mode the hardware uses only one of the two groups (the offsets on a text
// background, the reference point on a rotation one). A write made while lines are
// drawn shows from the next line on, in any order. So the writer goes in address
// order: reference point, then offsets.
KIV_HW_INLINE void WriteBgPosition(u32 bgNo, s32 x, s32 y, bool affine) {
    if (affine) {
        volatile BgAffine &a = BgAffineRegs(bgNo);
        a.X = x << 8;
        a.Y = y << 8;
    }
    BgHOffset(bgNo) = static_cast<u16>(x);
    BgVOffset(bgNo) = static_cast<u16>(y);
}

}  // namespace kiv::hw

#endif  // !__ASSEMBLER__

#endif
