// Scrolling by less than a band: the rows or columns that the step uncovers are
// drawn, those it leaves behind released.
#include "kivMapInternal.h"

#define KIV_SOURCE "src/kivMapScroll"

namespace {

using UpdateFunc = void (*)(MapScrollInfo *, s32, u32);

// One axis, one direction. `pos` is the axis' position field; the band leaves
// `crossed` rows (or columns) on one side and gains as many on the other.
KIV_INLINE bool Step(MapScrollInfo *m, s32 &pos, s32 length, s32 band, bool forward, UpdateFunc update) {
    const s32 next = pos + length;
    const s32 oldFirst = pos >> kiv::map::kTileShift;
    const s32 newFirst = next >> kiv::map::kTileShift;
    const s32 crossed = forward ? newFirst - oldFirst : oldFirst - newFirst;
    if (crossed <= 0 || m->BgNo == BG_VIRTUAL) {
        pos = next;
        return true;
    }
    if (crossed > band) return false;
    for (s32 i = 0; i < crossed; ++i) update(m, forward ? oldFirst + i : newFirst + band + i, MAP_UPDATE_RELEASE);
    pos = next;
    for (s32 i = 0; i < crossed; ++i) update(m, forward ? oldFirst + band + i : newFirst + i, MAP_UPDATE_DRAW);
    return true;
}

}  // namespace

extern "C" {

// The step is made first and its result checked: a check holds no work, so that
// the release variant, which has no checks, loses nothing with them.
void kiv_MapScrollByUp(MapScrollInfo *pMapInfo, s32 Length) {
    const bool stepped = Step(pMapInfo, pMapInfo->Position.Y, Length, pMapInfo->UpdateQuantity.Y, false, kiv_MapUpdateRow);
    KIV_CHECK_TEXT(stepped, "Length <= pMapInfo->UpdateQuantity.Y", "Internal error.");
}

void kiv_MapScrollByDown(MapScrollInfo *pMapInfo, s32 Length) {
    const bool stepped = Step(pMapInfo, pMapInfo->Position.Y, Length, pMapInfo->UpdateQuantity.Y, true, kiv_MapUpdateRow);
    KIV_CHECK_TEXT(stepped, "Length <= pMapInfo->UpdateQuantity.Y", "Internal error.");
}

void kiv_MapScrollByLeft(MapScrollInfo *pMapInfo, s32 Length) {
    const bool stepped = Step(pMapInfo, pMapInfo->Position.X, Length, pMapInfo->UpdateQuantity.X, false, kiv_MapUpdateColumn);
    KIV_CHECK_TEXT(stepped, "Length <= pMapInfo->UpdateQuantity.X", "Internal error.");
}

void kiv_MapScrollByRight(MapScrollInfo *pMapInfo, s32 Length) {
    const bool stepped = Step(pMapInfo, pMapInfo->Position.X, Length, pMapInfo->UpdateQuantity.X, true, kiv_MapUpdateColumn);
    KIV_CHECK_TEXT(stepped, "Length <= pMapInfo->UpdateQuantity.X", "Internal error.");
}

}  // extern "C"
