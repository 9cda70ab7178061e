/* Object encodings, each spelled out once: the fields of the three attribute
 * halfwords of an OAM entry, where the rotation/scaling parameters sit, the width,
 * height and pixel count of every shape and size, and the two words of the object
 * module whose encoding is its own (the allocator's hint and the list ends).
 * Constants and inline functions over values only: no state.
 *
 * The bit names a game uses are the public ones of kiv_hw.h; the fields below are
 * made from them, so that a bit is numbered in one place. The assembly sources see
 * the constants of the first part only. */
#ifndef KIV_HW_OBJ_H
#define KIV_HW_OBJ_H

#include "kiv_hw.h"

/* An OAM entry is four halfwords: attributes 0, 1 and 2, then one rotation/scaling
 * parameter. Group n's pa, pb, pc and pd are the parameters of entries 4n to 4n + 3. */
#define KIV_HW_OAM_ENTRY_SHIFT 3          /* 8 bytes an entry */
#define KIV_HW_OAM_PARAM_OFFSET 6         /* the parameter halfword within its entry */
#define KIV_HW_OAM_GROUP_BYTES 32         /* the four entries that hold one group */

/* The library's record of a group (ObjRotScaleGroup): the four parameters side by
 * side, 8.8 fixed point, in the order OAM holds them. */
#define KIV_HW_GROUP_SHIFT 3              /* 8 bytes a group */
#define KIV_HW_GROUP_PA 0
#define KIV_HW_GROUP_PB 2
#define KIV_HW_GROUP_PC 4
#define KIV_HW_GROUP_PD 6

#ifndef __ASSEMBLER__

#include "kiv.h"

/* Inlined wherever it is used, and never seen by the profiling hooks (the compiler
 * would otherwise instrument each inlined copy). */
#define KIV_HW_OBJ_INLINE inline __attribute__((always_inline, no_instrument_function))

namespace kiv::hw {

/* A field of an attribute halfword, given by its mask (its bits are consecutive). */
struct AttrField {
    u32 mask;

    KIV_HW_OBJ_INLINE constexpr u32 Shift() const { return static_cast<u32>(__builtin_ctz(mask)); }
    KIV_HW_OBJ_INLINE constexpr u32 Mask() const { return mask; }
    /* The other fields of the halfword. */
    KIV_HW_OBJ_INLINE constexpr u32 Others() const { return 0xFFFFu & ~mask; }
    /* The field's value in attribute `attr`. */
    KIV_HW_OBJ_INLINE constexpr u32 Get(u32 attr) const { return (attr & mask) >> Shift(); }
    /* `value` in the field's place, cut to the field's width. */
    KIV_HW_OBJ_INLINE constexpr u32 Put(u32 value) const { return (value << Shift()) & mask; }
    /* Attribute `attr` (a halfword) with the field replaced by `value`, the other
     * fields kept. */
    KIV_HW_OBJ_INLINE constexpr u32 Set(u32 attr, u32 value) const { return (attr & Others()) | Put(value); }
    /* The same on a record's halfword, in place. */
    KIV_HW_OBJ_INLINE void SetIn(u16 &attr, u32 value) const { attr = static_cast<u16>(Set(attr, value)); }
    /* Set for a value that the caller has already checked to fit the field: not
     * cut a second time. */
    KIV_HW_OBJ_INLINE void ReplaceIn(u16 &attr, u32 value) const {
        attr = static_cast<u16>((attr & Others()) | value << Shift());
    }

    /* One-bit fields. */
    KIV_HW_OBJ_INLINE constexpr bool IsSet(u32 attr) const { return (attr & mask) != 0; }
    KIV_HW_OBJ_INLINE constexpr u32 Bit(bool on) const { return on ? mask : 0; }
    KIV_HW_OBJ_INLINE void SetBitIn(u16 &attr, bool on) const { attr = static_cast<u16>((attr & Others()) | Bit(on)); }
};

namespace attr0 {
inline constexpr AttrField kY{KIV_ATTR0_Y_MASK};              /* 0-255, wraps at the bottom */
inline constexpr AttrField kRotScale{KIV_ATTR0_ROTSCALE};
/* One bit, two meanings: with rotation/scaling the double-size area, without it
 * "not drawn". */
inline constexpr AttrField kDblSize{KIV_ATTR0_DBLSIZE};
inline constexpr AttrField kDisable{KIV_ATTR0_DISABLE};
inline constexpr AttrField kMode{KIV_ATTR0_MODE_MASK};        /* normal, semi-transparent, window */
inline constexpr AttrField kMosaic{KIV_ATTR0_MOSAIC};
inline constexpr AttrField kColours256{KIV_ATTR0_256_COLOURS};
inline constexpr AttrField kShape{3u << KIV_ATTR0_SHAPE_SHIFT};  /* square, wide, tall; 3 is none */
}  // namespace attr0

namespace attr1 {
inline constexpr AttrField kX{KIV_ATTR1_X_MASK};              /* 0-511, wraps at the right */
/* Bits 9-13: the parameter group with rotation/scaling; without it, bits 12 and 13
 * are the flips. */
inline constexpr AttrField kGroup{KIV_ATTR1_ROTSCALE_MASK};
inline constexpr AttrField kHFlip{KIV_ATTR1_HFLIP};
inline constexpr AttrField kVFlip{KIV_ATTR1_VFLIP};
inline constexpr AttrField kSize{3u << KIV_ATTR1_SIZE_SHIFT};
}  // namespace attr1

namespace attr2 {
inline constexpr AttrField kTile{KIV_ATTR2_TILE_MASK};        /* 32-byte tiles of object video RAM */
inline constexpr AttrField kPriority{KIV_ATTR2_PRIORITY_MASK};
inline constexpr AttrField kPalette{KIV_ATTR2_PALETTE_MASK};  /* 16-colour bank */
}  // namespace attr2

static_assert(attr0::kY.Mask() == 0x00FF && attr0::kShape.Shift() == 14 && attr0::kMode.Shift() == 10);
static_assert(attr1::kX.Mask() == 0x01FF && attr1::kGroup.Shift() == 9 && attr1::kSize.Mask() == 0xC000);
static_assert(attr2::kTile.Mask() == 0x03FF && attr2::kPriority.Shift() == 10 && attr2::kPalette.Shift() == 12);

/* Attributes 0 and 1 as the one word they make in a record and in OAM (attribute 1
 * in the upper half): position changes with one read and one write. */
KIV_HW_OBJ_INLINE constexpr u32 SetPosition(u32 attr01, u32 x, u32 y) {
    return (attr01 & ~(attr0::kY.Mask() | attr1::kX.Mask() << 16)) | attr0::kY.Put(y) | attr1::kX.Put(x) << 16;
}

/* ---------------------------------------------------------- shapes and sizes
 * Width and height in pixels of each shape (attribute 0) and size (attribute 1),
 * and the pixel count, packed in one word an entry: width in bits 0-7, height in
 * bits 8-15, pixels in bits 16-31, so that the create reads its tile count with one
 * load and one shift. Shape 3 is no shape and measures 0, for which no run of tiles
 * can be found. */
namespace shape_size {
inline constexpr u32 kHeightShift = 8;
inline constexpr u32 kPixelsShift = 16;
constexpr u32 Entry(u32 width, u32 height) { return width | height << kHeightShift | width * height << kPixelsShift; }
}  // namespace shape_size

inline constexpr u32 kShapeSize[4][4] = {
    {shape_size::Entry(8, 8), shape_size::Entry(16, 16), shape_size::Entry(32, 32), shape_size::Entry(64, 64)},
    {shape_size::Entry(16, 8), shape_size::Entry(32, 8), shape_size::Entry(32, 16), shape_size::Entry(64, 32)},
    {shape_size::Entry(8, 16), shape_size::Entry(8, 32), shape_size::Entry(16, 32), shape_size::Entry(32, 64)},
    {0, 0, 0, 0},
};

KIV_HW_OBJ_INLINE constexpr u32 ObjWidth(u32 shape, u32 size) { return kShapeSize[shape][size] & 0xFF; }
KIV_HW_OBJ_INLINE constexpr u32 ObjHeight(u32 shape, u32 size) {
    return (kShapeSize[shape][size] >> shape_size::kHeightShift) & 0xFF;
}
KIV_HW_OBJ_INLINE constexpr u32 ObjPixels(u32 shape, u32 size) {
    return kShapeSize[shape][size] >> shape_size::kPixelsShift;
}
/* 32-byte tiles of graphics: 64 pixels a tile in 16 colours, 32 in 256 colours. */
KIV_HW_OBJ_INLINE constexpr u32 ObjTiles(u32 shape, u32 size, bool colours256) {
    return kShapeSize[shape][size] >> (shape_size::kPixelsShift + (colours256 ? 5 : 6));
}
/* Halfwords of graphics: four pixels a halfword in 16 colours, two in 256 colours. */
KIV_HW_OBJ_INLINE constexpr u32 ObjHalfwords(u32 shape, u32 size, bool colours256) {
    return kShapeSize[shape][size] >> (shape_size::kPixelsShift + (colours256 ? 1 : 2));
}

static_assert(ObjWidth(1, 3) == 64 && ObjHeight(1, 3) == 32 && ObjPixels(0, 3) == 4096 && ObjPixels(3, 0) == 0);
static_assert(ObjTiles(0, 0, false) == 1 && ObjTiles(0, 3, true) == 128 && ObjHalfwords(2, 0, false) == 32);

/* ------------------------------------------------ the object module's words */

/* The allocator's hint, __kiv_ObjAllocPrevMatch, is a public word whose encoding
 * games and tools read: the allocation map's bytes from the named tile's entry to
 * the map's end, 2048 - 2 * tile. Its start value 2048 names tile 0, and so does the
 * end of object video RAM, where a search wraps around to: the encode and the
 * decode both take the map's bytes modulo its size. */
inline constexpr u32 kAllocMapBytes = KIV_OBJ_VRAM_TILES * 2;

/* `tile` 0 to KIV_OBJ_VRAM_TILES; the last stands for tile 0. */
KIV_HW_OBJ_INLINE constexpr u32 EncodeAllocHint(u32 tile) {
    return kAllocMapBytes - ((2 * tile) & (kAllocMapBytes - 1));
}
/* The tile, 0 to KIV_OBJ_VRAM_TILES - 1, of any hint value. */
KIV_HW_OBJ_INLINE constexpr u32 DecodeAllocHint(u32 hint) {
    return ((kAllocMapBytes - (hint & (kAllocMapBytes - 1))) & (kAllocMapBytes - 1)) / 2;
}

static_assert(EncodeAllocHint(0) == 2048 && EncodeAllocHint(500) == 2048 - 2 * 500 && EncodeAllocHint(1024) == 2048);
static_assert(DecodeAllocHint(2048) == 0 && DecodeAllocHint(0) == 0 && DecodeAllocHint(EncodeAllocHint(1023)) == 1023);

/* The list ends, __kiv_ObjFirst and __kiv_ObjLast, are public 32-bit words of which
 * only the low byte is defined: the handle, or KIV_OBJ_NONE. What a game or a
 * debugger leaves above it must not turn the end of the list into a handle, so
 * every read takes the low byte. */
KIV_HW_OBJ_INLINE constexpr u32 ListEnd(u32 word) { return word & 0xFF; }

}  // namespace kiv::hw

#endif /* __ASSEMBLER__ */

#endif
