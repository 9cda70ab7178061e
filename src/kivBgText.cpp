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

using kiv::hw::TextColumnOffset;
using kiv::hw::TextEntryOffset;
using kiv::hw::TextRowOffset;

KIV_INLINE const HamMapSet &MapSet(u32 bgNo) { return *ham_bg[bgNo].mi; }

// Each writer finds the hardware map from its own background's map set: the
// address that printing leaves in __kiv_BgTextCache names the map printed on last,
// which need not be the writer's.
KIV_INLINE u32 HardwareMap(const HamMapSet &set) { return kiv::hw::ScreenBlock(set.ScreenBase); }

KIV_INLINE u16 *EntryAt(u32 base, u32 width, u32 x, u32 y) {
    return reinterpret_cast<u16 *>(base + TextEntryOffset(width, x, y));
}

// The plain writer's body, shared with printing, which inlines it instead of a
// traced call per character and keeps the record's fields in registers.
struct PlainWriter {
    u32 base;  // the hardware map
    const u16 *map;
    const u16 *lut;
    u32 w, h, width;

    KIV_MEMBER_INLINE PlainWriter(const BgTextInfo &info, const HamMapSet &set)
        : base(HardwareMap(set)), map(info.pMap), lut(info.pCharLUT), w(info.CharW), h(info.CharH), width(set.Width) {}

    KIV_MEMBER_INLINE void Char(u32 x, u32 y, u32 code) const {
        const u16 *glyph = map + lut[code];
        if (w == 1 && h == 1) {
            *reinterpret_cast<volatile u16 *>(base + TextEntryOffset(width, x, y)) = *glyph;
            return;
        }
        for (u32 i = 0; i < h; ++i)
            for (u32 j = 0; j < w; ++j)
                *reinterpret_cast<volatile u16 *>(base + TextEntryOffset(width, x + j, y + i)) = *glyph++;
    }
};

// Code that runs from internal work RAM as ARM code: formatting and the text's
// tile placement go through every character.
#define KIV_BGTEXT_IWRAM(name) KIV_NOTRACE __attribute__((target("arm"), section(".iwram.kivBgText." name), noinline))

constexpr u32 kTextMax = KIV_BGTEXT_PRINTF_BUFFER - 1;

// Formats the common conversions itself: %d %i %u %x %X %c %s and %%, with the
// flags '-' and '0', a width and 'l' (long is int here). Anything else (precision,
// other flags or sizes, a '*' width, other conversions, a null string) returns
// false at once and the caller formats it all with the C library, so the text is
// always what vsnprintf makes of it. Like vsnprintf into the buffer, it writes at
// most 127 characters and the zero, and reads the whole format and every argument.
KIV_BGTEXT_IWRAM("format") bool FormatText(char *pText, const char *pFormat, va_list args) {
    char *out = pText;
    char *const end = pText + kTextMax;
    const u8 *f = reinterpret_cast<const u8 *>(pFormat);
    for (u32 c; (c = *f++) != 0;) {
        if (c != '%') {
            if (out != end) *out++ = static_cast<char>(c);
            continue;
        }
        c = *f++;
        if (c == '%') {
            if (out != end) *out++ = '%';
            continue;
        }
        bool left = false, zero = false;
        for (;; c = *f++) {
            if (c == '-')
                left = true;
            else if (c == '0')
                zero = true;
            else
                break;
        }
        u32 width = 0;
        for (; c - '0' < 10; c = *f++) {
            width = width * 10 + (c - '0');
            if (width > kTextMax) return false;  // rare: the C library pads it
        }
        const bool isLong = c == 'l';
        if (isLong) c = *f++;
        char digits[12];
        const char *body;
        u32 length;
        u32 sign = 0;
        switch (c) {
        case 'd':
        case 'i':
        case 'u': {
            u32 value = isLong ? static_cast<u32>(va_arg(args, unsigned long)) : va_arg(args, unsigned);
            if (c != 'u' && static_cast<s32>(value) < 0) {
                sign = '-';
                value = 0 - value;
            }
            char *q = digits + sizeof digits;
            do {
                const u32 next = value / 10;  // a multiplication in ARM code
                *--q = static_cast<char>('0' + value - next * 10);
                value = next;
            } while (value != 0);
            body = q;
            length = static_cast<u32>(digits + sizeof digits - q);
            break;
        }
        case 'x':
        case 'X': {
            u32 value = isLong ? static_cast<u32>(va_arg(args, unsigned long)) : va_arg(args, unsigned);
            const u32 letters = (c == 'x' ? 'a' : 'A') - 10;
            char *q = digits + sizeof digits;
            do {
                const u32 digit = value & 15;
                *--q = static_cast<char>(digit + (digit < 10 ? '0' : letters));
                value >>= 4;
            } while (value != 0);
            body = q;
            length = static_cast<u32>(digits + sizeof digits - q);
            break;
        }
        case 'c':
            if (zero || isLong) return false;
            digits[0] = static_cast<char>(va_arg(args, int));
            body = digits;
            length = 1;
            break;
        case 's':
            if (zero || isLong) return false;
            body = va_arg(args, const char *);
            if (body == nullptr) return false;
            length = strlen(body);
            break;
        default:
            return false;
        }
        u32 pad = width > length + (sign != 0) ? width - length - (sign != 0) : 0;
        if (!left && !zero)
            for (; pad != 0; --pad)
                if (out != end) *out++ = ' ';
        if (sign != 0 && out != end) *out++ = static_cast<char>(sign);
        if (!left)
            for (; pad != 0; --pad)
                if (out != end) *out++ = '0';
        for (u32 i = 0; i < length; ++i)
            if (out != end) *out++ = body[i];
        for (; pad != 0; --pad)
            if (out != end) *out++ = ' ';
    }
    *out = 0;
    return true;
}

#ifdef KIV_RELEASE
// Text on a tile reloading background, without a call per character or per
// entry: each entry is placed inline, as the tile map drawers place theirs.
template <bool Wide>
KIV_INLINE void PlaceText(u32 bgNo, u32 base, u32 X, u32 Y, const u8 *p) {
    const BgTextInfo &info = GetTextInfo(bgNo);
    kiv::tile::Placer placer(kiv::tile::Entry(bgNo));
    const u16 *const map = info.pMap;
    const u16 *const lut = info.pCharLUT;
    const u32 w = info.CharW, h = info.CharH;
    constexpr u32 kMode = MAP_UPDATE_DRAW | MAP_UPDATE_RELEASE;
    u32 x = X, y = Y;
    if (w == 1 && h == 1) {  // one tile a character: the common case, in one loop
        u32 row = base + TextRowOffset<Wide>(y);
        for (u32 code; (code = *p++) != 0;) {
            if (code == kLineFeed) {
                x = X;
                row = base + TextRowOffset<Wide>(++y);
                continue;
            }
            placer.Place(reinterpret_cast<volatile u16 *>(row + TextColumnOffset<Wide>(x++)), map[lut[code]], kMode,
                         "kiv_BgTextPrint");
        }
        return;
    }
    for (u32 code; (code = *p++) != 0;) {
        if (code == kLineFeed) {
            x = X;
            y += h;
            continue;
        }
        const u16 *glyph = map + lut[code];
        for (u32 i = 0; i < h; ++i) {
            const u32 row = base + TextRowOffset<Wide>(y + i);
            for (u32 j = 0; j < w; ++j)
                placer.Place(reinterpret_cast<volatile u16 *>(row + TextColumnOffset<Wide>(x + j)), *glyph++, kMode,
                             "kiv_BgTextPrint");
        }
        x += w;
    }
}

KIV_BGTEXT_IWRAM("tiles") void PrintTiles(u32 bgNo, u32 X, u32 Y, const u8 *p) {
    const HamMapSet &set = MapSet(bgNo);
    if (set.Width == 64)
        PlaceText<true>(bgNo, HardwareMap(set), X, Y, p);
    else
        PlaceText<false>(bgNo, HardwareMap(set), X, Y, p);
}
#endif

}  // namespace

extern "C" {

void kiv_BgTextInit(void *pBuffer) {
    KIV_CHECK(pBuffer != NULL, "pBuffer must not be NULL. It must point to a buffer of KIV_SUBSYSTEM_BGTEXT_REQUIREDMEMORY allocated bytes.");
    KeepString(KIVBGTEXT_C);
    __kiv_pBgTextInfo = static_cast<BgTextInfo *>(pBuffer);
    kiv_DmaSet16(pBuffer, 0, KIV_SUBSYSTEM_BGTEXT_REQUIREDMEMORY / 2);
}

void kiv_BgTextQuit(void) { KIV_BGTEXT_STARTED(); __kiv_pBgTextInfo = nullptr; }

void kiv_BgTextCreate(u32 BgNo, u8 CharW, u8 CharH, const u16 *pMap, const char *pCharSet, u16 *pCharLUT, u32 Flags) {
    KIV_BGTEXT_STARTED();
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
        const u32 base = HardwareMap(set);
        __kiv_BgTextCache = base;
        const u16 *space = &pMap[pCharLUT[kSpace]];
        for (u32 y = 0; y < set.Height; ++y)
            for (u32 x = 0; x < set.Width; ++x) kiv_TileSetMapTile(BgNo, EntryAt(base, set.Width, x, y), space, MAP_UPDATE_DRAW);
    }
}

void kiv_BgTextDelete(u32 BgNo) {
    KIV_BGTEXT_STARTED();
    KIV_CHECK((GetTextInfo(BgNo).Flags&BGTEXT_FLAGS_CREATED) != 0, KIV_BGTEXT_NOT_CREATED);
    GetTextInfo(BgNo) = BgTextInfo{};
}

void kiv_BgTextPrint(u32 BgNo, u32 X, u32 Y, u32, const char *pText) {
    KIV_BGTEXT_STARTED();
    KIV_CHECK((GetTextInfo(BgNo).Flags&BGTEXT_FLAGS_CREATED) != 0, KIV_BGTEXT_NOT_CREATED);
    const BgTextInfo &info = GetTextInfo(BgNo);
    const HamMapSet &set = MapSet(BgNo);
    const u32 base = HardwareMap(set);
    __kiv_BgTextCache = base;
    const PBgTextPrintChar print = info.pPrintChar;
    const u8 *p = reinterpret_cast<const u8 *>(pText);
    const u32 width = set.Width;
    const u32 charW = info.CharW, charH = info.CharH;
    if (print == __kiv_BgTextPrintChar && charW == 1 && charH == 1) {
        // The common case, one tile a character, without a call per character.
        const u16 *map = info.pMap;
        const u16 *lut = info.pCharLUT;
        const bool wide = width == 64;
        u32 y = Y;
        u32 row = base + (wide ? TextRowOffset<true>(y) : TextRowOffset<false>(y));
        for (u32 x = X, code; (code = *p) != 0; ++p) {
            if (code == kLineFeed) {
                x = X;
                ++y;
                row = base + (wide ? TextRowOffset<true>(y) : TextRowOffset<false>(y));
                continue;
            }
            *reinterpret_cast<volatile u16 *>(row + (wide ? TextColumnOffset<true>(x) : TextColumnOffset<false>(x))) = map[lut[code]];
            ++x;
        }
        return;
    }
    if (print == __kiv_BgTextPrintCharDTR) {
#ifdef KIV_RELEASE
        PrintTiles(BgNo, X, Y, p);
#else
        // Each entry through the public placement, with its checks and its frame
        // on the call stack.
        const u16 *map = info.pMap;
        const u16 *lut = info.pCharLUT;
        for (u32 x = X, y = Y; *p != 0; ++p) {
            if (*p == kLineFeed) {
                x = X;
                y += charH;
                continue;
            }
            const u16 *glyph = map + lut[*p];
            for (u32 i = 0; i < charH; ++i)
                for (u32 j = 0; j < charW; ++j)
                    kiv_TileSetMapTile(BgNo, EntryAt(base, width, x + j, y + i), glyph++, MAP_UPDATE_DRAW | MAP_UPDATE_RELEASE);
            x += charW;
        }
#endif
        return;
    }
    const PlainWriter writer(info, set);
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
    KIV_BGTEXT_STARTED();
    // Bounded: longer text is cut to the buffer, never written past it. The common
    // conversions are formatted here; the C library takes every other format whole.
    char text[KIV_BGTEXT_PRINTF_BUFFER];
    va_list args, again;
    va_start(args, pFormat);
    va_copy(again, args);
    if (!FormatText(text, pFormat, args)) vsnprintf(text, sizeof text, pFormat, again);
    va_end(again);
    va_end(args);
    kiv_BgTextPrint(BgNo, X, Y, Unused, text);
}

void kiv_BgTextClear(u32 BgNo, u32 Char) {
    KIV_BGTEXT_STARTED();
    const HamMapSet &set = MapSet(BgNo);
    kiv_DmaSet16(reinterpret_cast<void *>(HardwareMap(set)), GetTextInfo(BgNo).pCharLUT[Char & 0xFF],
                 static_cast<u32>(set.Width) * set.Height);
}

void __kiv_BgTextPrintChar(u32 BgNo, u32 X, u32 Y, u32 Code) {
    const PlainWriter writer(GetTextInfo(BgNo), MapSet(BgNo));
    writer.Char(X, Y, Code);
}

void __kiv_BgTextPrintCharDTR(u32 BgNo, u32 X, u32 Y, u32 Code) {
    const BgTextInfo &info = GetTextInfo(BgNo);
    const HamMapSet &set = MapSet(BgNo);
    const u32 base = HardwareMap(set);
    const u32 width = set.Width;
    const u16 *glyph = info.pMap + info.pCharLUT[Code];
    for (u32 i = 0; i < info.CharH; ++i)
        for (u32 j = 0; j < info.CharW; ++j)
            kiv_TileSetMapTile(BgNo, EntryAt(base, width, X + j, Y + i), glyph++, MAP_UPDATE_DRAW | MAP_UPDATE_RELEASE);
}

}  // extern "C"
