// kiv_SwiSoftReset restarts the program from the cartridge; external RAM outside
// the program's variables keeps its contents, which is how the second run knows.
// The first run leaves the machine busy (a repeating DMA, running timers, enabled
// and pending interrupts, sound DMA) and its internal work RAM variables dirty; the
// second run must start on a machine in its known state.
#include <stdio.h>

#include "kiv.h"
#include "kiv_hw.h"

namespace {
constexpr u32 kResetRequested = 0x52534554;  // "RSET"
__attribute__((section(".noinit"))) volatile u32 gStage;
// Written by the first run's repeating DMA at every horizontal blank.
__attribute__((section(".noinit"))) volatile u16 gDmaTarget;
__attribute__((section(".noinit"))) volatile u16 gDmaSource;
KIV_IWRAM_BSS volatile u32 gIwramZero;
KIV_IWRAM_DATA volatile u32 gIwramData = 0x1234ABCD;
volatile u32 gEwramZero;

// Leaves the machine running the way a game would before it resets.
void LeaveBusy() {
    gIwramZero = 0xDEADBEEF;
    gIwramData = 0;
    gEwramZero = 0xDEADBEEF;
    gDmaSource = 0x5A5A;
    KIV_REG_DMA_SAD(0) = ADDR(&gDmaSource);
    KIV_REG_DMA_DAD(0) = ADDR(&gDmaTarget);
    KIV_REG_DMA_CNT_L(0) = 1;
    KIV_REG_DMA_CNT_H(0) = KIV_DMA_ENABLE | KIV_DMA_START_HBLANK | KIV_DMA_REPEAT | KIV_DMA_16BIT |
                           KIV_DMA_SRC_FIXED | KIV_DMA_DEST_FIXED;
    // Sound DMA into FIFO A, paced by timer 0.
    KIV_REG_SOUNDCNT_X = KIV_SOUNDCNT_X_ENABLE;
    KIV_REG_SOUNDCNT_H = KIV_SOUNDCNT_H_A_RIGHT | KIV_SOUNDCNT_H_A_LEFT;
    KIV_REG_DMA_SAD(1) = KIV_MEM_EWRAM;
    KIV_REG_DMA_DAD(1) = KIV_MEM_IO + KIV_OFS_FIFO_A;
    KIV_REG_DMA_CNT_H(1) = KIV_DMA_ENABLE | KIV_DMA_START_SPECIAL | KIV_DMA_REPEAT | KIV_DMA_32BIT |
                           KIV_DMA_DEST_FIXED;
    for (u32 n = 0; n < 4; ++n) {
        KIV_REG_TM_CNT_L(n) = 0xFF00;
        KIV_REG_TM_CNT_H(n) = KIV_TIMER_ENABLE | KIV_TIMER_FREQ_64;
    }
    // A timer request left pending, and sources enabled.
    KIV_REG_IE = KIV_IRQ_TIMER3 | KIV_IRQ_DMA0 | KIV_IRQ_HBLANK;
    KIV_REG_TM_CNT_H(3) = KIV_TIMER_ENABLE | KIV_TIMER_IRQ;
    while (!(KIV_REG_IF & KIV_IRQ_TIMER3)) {
    }
    while (gDmaTarget != 0x5A5A) {
    }
}

int Check(const char *what, bool good) {
    if (!good) printf("inherited from the first run: %s\n", what);
    return good ? 0 : 1;
}

}  // namespace

int main() {
    if (gStage != kResetRequested) {
        LeaveBusy();
        gStage = kResetRequested;
        printf("first run: resetting\n");
        fflush(stdout);
        kiv_SwiSoftReset();
        printf("kiv_SwiSoftReset returned\n");
        return 1;
    }
    gStage = 0;
    int failures = 0;
    for (u32 n = 0; n < 4; ++n) {
        failures += Check("a running DMA channel", (KIV_REG_DMA_CNT_H(n) & KIV_DMA_ENABLE) == 0);
        failures += Check("a running timer", (KIV_REG_TM_CNT_H(n) & KIV_TIMER_ENABLE) == 0);
    }
    failures += Check("enabled interrupt sources", KIV_REG_IE == 0);
    failures += Check("a pending timer request", (KIV_REG_IF & KIV_IRQ_TIMER3) == 0);
    failures += Check("sound DMA routed to the speakers",
                      (KIV_REG_SOUNDCNT_H & (KIV_SOUNDCNT_H_A_RIGHT | KIV_SOUNDCNT_H_A_LEFT)) == 0);
    failures += Check("internal work RAM .bss not zeroed", gIwramZero == 0);
    failures += Check("internal work RAM .data not copied", gIwramData == 0x1234ABCD);
    failures += Check("external work RAM .bss not zeroed", gEwramZero == 0);
    // Nothing writes behind the program's back any more.
    gDmaTarget = 0;
    const u16 timer = KIV_REG_TM_CNT_L(2);
    while (KIV_REG_VCOUNT != 100) {
    }
    while (KIV_REG_VCOUNT != 50) {
    }
    failures += Check("a DMA still writing", gDmaTarget == 0);
    failures += Check("a timer still counting", KIV_REG_TM_CNT_L(2) == timer);
    printf("second run after the reset: %s\n", failures == 0 ? "known state" : "state inherited");
    return failures == 0 ? 0 : 1;
}
