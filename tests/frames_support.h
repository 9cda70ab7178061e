// Frame-by-frame checks of what the player sees: the ROM keeps a picture of what the
// screen must show (240 x 160 colours, the layout of a mode-3 frame), and at the start
// of each vertical blank, when the screen holds one whole frame, asks the runner to
// compare the two (@@kiv:screen-is). Each frame is thus compared, not chosen ones.
#ifndef KIV_FRAMES_SUPPORT_H
#define KIV_FRAMES_SUPPORT_H

#include <stdio.h>

#include "kiv.h"
#include "kiv_hw.h"

namespace frames {

constexpr u32 kWidth = 240;
constexpr u32 kHeight = 160;

// The picture the next frame must show.
alignas(4) inline u16 gModel[kWidth * kHeight];

inline u32 gCompared = 0;

// Vertical blanks counted by their interrupt, to prove that no frame went unchecked.
inline volatile u32 gVBlanks = 0;
inline u32 gSeenVBlanks = 0;
inline u32 gMissed = 0;

inline void OnVBlank() {
    gVBlanks = gVBlanks + 1;
    kiv_IntrAcknowledge(INT_TYPE_VBL);
}

inline void Start() {
    kiv_IntrStartHandler(INT_TYPE_VBL, OnVBlank);
    gSeenVBlanks = gVBlanks;
}

inline void WaitLine(u32 line) {
    while (KIV_REG_VCOUNT == line) {
    }
    while (KIV_REG_VCOUNT != line) {
    }
}

// The start of the next vertical blank: the frame just drawn is whole on screen. A
// blank that passed while the ROM was still at work counts as a frame missed.
inline void NextVBlank() {
    if (gVBlanks != gSeenVBlanks) ++gMissed;
    gSeenVBlanks = gVBlanks;
    while (gVBlanks == gSeenVBlanks) {
    }
    gSeenVBlanks = gVBlanks;
}

// The end of a run: how many frames were compared, and none missed.
inline int Finish() {
    printf("frames compared: %lu, missed: %lu\n", static_cast<unsigned long>(gCompared),
           static_cast<unsigned long>(gMissed));
    return gMissed == 0 ? 0 : 1;
}

// The frame just drawn against the model; a difference fails the run.
inline void ExpectScreenIsModel() {
    printf("@@kiv:screen-is 0x%08lx\n", static_cast<unsigned long>(reinterpret_cast<u32>(gModel)));
    ++gCompared;
}

inline void FillModel(u16 colour) { kiv_DmaSet32(gModel, colour | static_cast<u32>(colour) << 16, kWidth * kHeight / 2); }

// Columns [left, right) of rows [top, bottom), clipped to the screen.
inline void FillModelRect(u32 left, u32 top, u32 right, u32 bottom, u16 colour) {
    if (right > kWidth) right = kWidth;
    if (bottom > kHeight) bottom = kHeight;
    if (left >= right) return;
    for (u32 y = top; y < bottom; ++y)
        for (u32 x = left; x < right; ++x) gModel[y * kWidth + x] = colour;
}

// A small deterministic generator, so that every run plays the same sequence.
struct Random {
    u32 state;
    u32 Next(u32 bound) {
        state = state * 1664525u + 1013904223u;
        return (state >> 16) % bound;
    }
};

}  // namespace frames

#endif
