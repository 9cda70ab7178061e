// Text on backgrounds: characters are blocks of font map entries copied into the
// hardware map, as they are or through the tile system.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "kivTileInternal.h"

#define KIV_SOURCE "src/kivBgText"

static_assert(sizeof(BgTextInfo) == 20);
static_assert(KIV_SUBSYSTEM_BGTEXT_REQUIREDMEMORY == 4 * sizeof(BgTextInfo));

#define GetTextInfo(BgNo) (__kiv_pBgTextInfo[BgNo])
#define KIV_BGTEXT_NOT_CREATED "A bg text system for the specified background number has not been created yet."

extern "C" {

const char KIVBGTEXT_C[] = "KIV Library 2.5 Background-Text Module";

BgTextInfo *__kiv_pBgTextInfo = nullptr;
u32 __kiv_BgTextCache = 0;

}  // extern "C"

namespace {

constexpr u32 kLineFeed = 0x0A;
constexpr u32 kSpace = 0x20;

KIV_INLINE const HamMapSet &MapSet(u32 bgNo) { return *ham_bg[bgNo].mi; }

// Byte offset of hardware entry (x, y). A 64-wide map is two screen blocks side by
// side, so its entries are found the way the map drawers find them; narrower maps
// are plain rows of 32 entries (a 64-high map's blocks lie one below the other).
KIV_INLINE u32 EntryOffset(u32 width, u32 x, u32 y) {
    if (width == 64) return KIV_SETMAPTILE_LUT_X[x & 63] + KIV_SETMAPTILE_LUT_Y[64 + (y & 63)];
    return (y * 32 + x) * 2;
}

KIV_INLINE u16 *EntryAt(u32 width, u32 x, u32 y) {
    return reinterpret_cast<u16 *>(__kiv_BgTextCache + EntryOffset(width, x, y));
}

// The plain writer's body, shared with printing, which inlines it instead of a
// traced call per character and keeps the record's fields in registers.
struct PlainWriter {
    u32 base;  // the hardware map
    const u16 *map;
    const u16 *lut;
    u32 w, h, width;

    KIV_MEMBER_INLINE PlainWriter(const BgTextInfo &info, u32 mapWidth)
        : base(__kiv_BgTextCache), map(info.pMap), lut(info.pCharLUT), w(info.CharW), h(info.CharH), width(mapWidth) {}

    KIV_MEMBER_INLINE void Char(u32 x, u32 y, u32 code) const {
        const u16 *glyph = map + lut[code];
        if (w == 1 && h == 1) {
            *reinterpret_cast<volatile u16 *>(base + EntryOffset(width, x, y)) = *glyph;
            return;
        }
        for (u32 i = 0; i < h; ++i)
            for (u32 j = 0; j < w; ++j)
                *reinterpret_cast<volatile u16 *>(base + EntryOffset(width, x + j, y + i)) = *glyph++;
    }
};

}  // namespace

extern "C" {

void kiv_BgTextInit(void *pBuffer) {
    KIV_CHECK(pBuffer != NULL, "pBuffer must not be NULL. It must point to a buffer of KIV_SUBSYSTEM_BGTEXT_REQUIREDMEMORY allocated bytes.");
    KeepString(KIVBGTEXT_C);
    __kiv_pBgTextInfo = static_cast<BgTextInfo *>(pBuffer);
    kiv_DmaSet16(pBuffer, 0, KIV_SUBSYSTEM_BGTEXT_REQUIREDMEMORY / 2);
}

void kiv_BgTextQuit(void) { __kiv_pBgTextInfo = nullptr; }

void kiv_BgTextCreate(u32 BgNo, u8 CharW, u8 CharH, const u16 *pMap, const char *pCharSet, u16 *pCharLUT, u32 Flags) {
    KIV_CHECK(CharW > 0, "CharW must not be zero. It must hold the width in tiles of one character.");
    KIV_CHECK(CharH > 0, "CharH must not be zero. It must hold the height in tiles of one character.");
    KIV_CHECK(pMap != NULL, "pMap must not be NULL. It must point to the map the text should using.");
    KIV_CHECK(pCharLUT != NULL, "pCharLUT must not be NULL. It must point to a buffer of at least 256 halfwords.");
    // Both are read as halfwords: from an odd address the console returns the
    // halfword rotated, and every character would show the wrong tiles.
    KIV_CHECK(ADDR_HALFWORDALIGNED(pMap), "pMap must be halfword-aligned: the console reads a halfword at an odd address rotated. Declare the font map as u16 or add ATTR_ALIGNED(2).");
    KIV_CHECK(ADDR_HALFWORDALIGNED(pCharLUT), "pCharLUT must be halfword-aligned: the console reads a halfword at an odd address rotated. Declare the table as u16 or add ATTR_ALIGNED(2).");
    KIV_CHECK(ham_bg[BgNo].ti != NULL, "Before you can create a text-system, you have to initialize a tileset for this background.");
    BgTextInfo &info = GetTextInfo(BgNo);
    info.CharW = CharW;
    info.CharH = CharH;
    info.pPrintChar = (Flags & BGTEXT_FLAGS_DTR) ? __kiv_BgTextPrintCharDTR : __kiv_BgTextPrintChar;
    info.pMap = pMap;
    info.pCharLUT = pCharLUT;
    info.Flags = Flags | BGTEXT_FLAGS_CREATED;
    if (Flags & BGTEXT_FLAGS_MAKELUT) {
        const u32 n = strlen(pCharSet);
        kiv_DmaSet16(pCharLUT, 0, 256);
        for (u32 k = 0; k < n; ++k)
            pCharLUT[static_cast<u8>(pCharSet[k])] = static_cast<u16>(k * CharW * CharH);
    }
    if (Flags & BGTEXT_FLAGS_DTR) {
        KIV_CHECK(ham_bg[BgNo].mi != NULL, "You must initialize an empty mapset first.\nSee ham docs for ham_InitMapEmptySet.");
        const HamMapSet &set = MapSet(BgNo);
        __kiv_BgTextCache = MEM_VRAM + 0x800u * set.ScreenBase;
        const u16 *space = &pMap[pCharLUT[kSpace]];
        for (u32 y = 0; y < set.Height; ++y)
            for (u32 x = 0; x < set.Width; ++x) kiv_TileSetMapTile(BgNo, EntryAt(set.Width, x, y), space, MAP_UPDATE_DRAW);
    }
}

void kiv_BgTextDelete(u32 BgNo) {
    KIV_CHECK((GetTextInfo(BgNo).Flags&BGTEXT_FLAGS_CREATED) != 0, KIV_BGTEXT_NOT_CREATED);
    GetTextInfo(BgNo) = BgTextInfo{};
}

void kiv_BgTextPrint(u32 BgNo, u32 X, u32 Y, u32, const char *pText) {
    KIV_CHECK((GetTextInfo(BgNo).Flags&BGTEXT_FLAGS_CREATED) != 0, KIV_BGTEXT_NOT_CREATED);
    const BgTextInfo &info = GetTextInfo(BgNo);
    __kiv_BgTextCache = MEM_VRAM + 0x800u * MapSet(BgNo).ScreenBase;
    const PBgTextPrintChar print = info.pPrintChar;
    const u8 *p = reinterpret_cast<const u8 *>(pText);
    const u32 width = MapSet(BgNo).Width;
    const u32 charW = info.CharW, charH = info.CharH;
    if (print == __kiv_BgTextPrintChar && charW == 1 && charH == 1) {
        // The common case, one tile a character, without a call per character.
        const u16 *map = info.pMap;
        const u16 *lut = info.pCharLUT;
        const bool wide = width == 64;
        u32 y = Y;
        u32 row = __kiv_BgTextCache + (wide ? KIV_SETMAPTILE_LUT_Y[64 + (y & 63)] : y * 64);
        for (u32 x = X, code; (code = *p) != 0; ++p) {
            if (code == kLineFeed) {
                x = X;
                ++y;
                row = __kiv_BgTextCache + (wide ? KIV_SETMAPTILE_LUT_Y[64 + (y & 63)] : y * 64);
                continue;
            }
            *reinterpret_cast<volatile u16 *>(row + (wide ? KIV_SETMAPTILE_LUT_X[x & 63] : x * 2)) = map[lut[code]];
            ++x;
        }
        return;
    }
    const PlainWriter writer(info, width);
    const bool plain = print == __kiv_BgTextPrintChar;
    u32 x = X;
    u32 y = Y;
    for (; *p != 0; ++p) {
        if (*p == kLineFeed) {
            x = X;
            y += charH;
            continue;
        }
        if (plain)
            writer.Char(x, y, *p);
        else
            print(BgNo, x, y, *p);
        x += charW;
    }
}

void kiv_BgTextPrintF(u32 BgNo, u32 X, u32 Y, u32 Unused, const char *pFormat, ...) {
    // Bounded: longer text is cut to the buffer, never written past it.
    char text[KIV_BGTEXT_PRINTF_BUFFER];
    va_list args;
    va_start(args, pFormat);
    vsnprintf(text, sizeof text, pFormat, args);
    va_end(args);
    kiv_BgTextPrint(BgNo, X, Y, Unused, text);
}

void kiv_BgTextClear(u32 BgNo, u32 Char) {
    const HamMapSet &set = MapSet(BgNo);
    kiv_DmaSet16(reinterpret_cast<void *>(MEM_VRAM + 0x800u * set.ScreenBase), GetTextInfo(BgNo).pCharLUT[Char & 0xFF],
                 static_cast<u32>(set.Width) * set.Height);
}

void __kiv_BgTextPrintChar(u32 BgNo, u32 X, u32 Y, u32 Code) {
    const PlainWriter writer(GetTextInfo(BgNo), MapSet(BgNo).Width);
    writer.Char(X, Y, Code);
}

void __kiv_BgTextPrintCharDTR(u32 BgNo, u32 X, u32 Y, u32 Code) {
    const BgTextInfo &info = GetTextInfo(BgNo);
    const u32 width = MapSet(BgNo).Width;
    const u16 *glyph = info.pMap + info.pCharLUT[Code];
    for (u32 i = 0; i < info.CharH; ++i)
        for (u32 j = 0; j < info.CharW; ++j)
            kiv_TileSetMapTile(BgNo, EntryAt(width, X + j, Y + i), glyph++, MAP_UPDATE_DRAW | MAP_UPDATE_RELEASE);
}

}  // extern "C"
