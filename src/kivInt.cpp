// Interrupt handler table: installs, removes and queries the handlers in the
// runtime's IntrTable and switches the sources on and off.
#include "kivInternal.h"

#define KIV_SOURCE "src/kivInt"

namespace {

// The BIOS wait calls look for their types in its flag word, written here through
// the internal work RAM mirror.
volatile u16 &BiosIntrFlags() { return *reinterpret_cast<volatile u16 *>(KIV_BIOS_IRQ_FLAGS_MIRROR); }

// The display status enables of the three display interrupts are in type order.
static_assert(KIV_DISPSTAT_VBLANK_IRQ == 1u << (INT_TYPE_VBL + KIV_DISPSTAT_IRQ_SHIFT));
static_assert(KIV_DISPSTAT_VCOUNT_IRQ == 1u << (INT_TYPE_VCNT + KIV_DISPSTAT_IRQ_SHIFT));
constexpr u32 kLastDisplayType = INT_TYPE_VCNT;
constexpr u32 kLastType = INT_TYPE_CART;

}  // namespace

extern "C" {

const char KIVINT_C[] = "KIV Library 2.5 Interrupt Module";

// Each reports that its type was dispatched although no handler is installed.
void __kiv_IntrEmptyVBL(void) { KIV_FAIL("You have the VBL Interrupt turned on, but not set to a function."); }
void __kiv_IntrEmptyHBL(void) { KIV_FAIL("You have the HBL Interrupt turned on, but not set to a function."); }
void __kiv_IntrEmptyVCNT(void) { KIV_FAIL("You have the VCNT Interrupt turned on, but not set to a function."); }
void __kiv_IntrEmptyTIM0(void) { KIV_FAIL("You have the TIM0 Interrupt turned on, but not set to a function."); }
void __kiv_IntrEmptyTIM1(void) { KIV_FAIL("You have the TIM1 Interrupt turned on, but not set to a function."); }
void __kiv_IntrEmptyTIM2(void) { KIV_FAIL("You have the TIM2 Interrupt turned on, but not set to a function."); }
void __kiv_IntrEmptyTIM3(void) { KIV_FAIL("You have the TIM3 Interrupt turned on, but not set to a function."); }
void __kiv_IntrEmptySIO(void) { KIV_FAIL("You have the SIO Interrupt turned on, but not set to a function."); }
void __kiv_IntrEmptyDMA0(void) { KIV_FAIL("You have the DMA0 Interrupt turned on, but not set to a function."); }
void __kiv_IntrEmptyDMA1(void) { KIV_FAIL("You have the DMA1 Interrupt turned on, but not set to a function."); }
void __kiv_IntrEmptyDMA2(void) { KIV_FAIL("You have the DMA2 Interrupt turned on, but not set to a function."); }
void __kiv_IntrEmptyDMA3(void) { KIV_FAIL("You have the DMA3 Interrupt turned on, but not set to a function."); }
void __kiv_IntrEmptyKEY(void) { KIV_FAIL("You have the KEY Interrupt turned on, but not set to a function."); }
void __kiv_IntrEmptyCART(void) { KIV_FAIL("You have the CART Interrupt turned on, but not set to a function."); }

}  // extern "C"

namespace {

constexpr PIntrHandler kEmptyHandlers[KIV_INTR_TYPE_COUNT] = {
    __kiv_IntrEmptyVBL,  __kiv_IntrEmptyHBL,  __kiv_IntrEmptyVCNT, __kiv_IntrEmptyTIM0, __kiv_IntrEmptyTIM1,
    __kiv_IntrEmptyTIM2, __kiv_IntrEmptyTIM3, __kiv_IntrEmptySIO,  __kiv_IntrEmptyDMA0, __kiv_IntrEmptyDMA1,
    __kiv_IntrEmptyDMA2, __kiv_IntrEmptyDMA3, __kiv_IntrEmptyKEY,  __kiv_IntrEmptyCART,
};

}  // namespace

extern "C" {

void kiv_IntrStartHandler(u32 InterruptType, void (*Handler)(void)) {
    KIV_CHECK(InterruptType <= 13, "InterruptType must not be greater than 13.");
    IntrTable[InterruptType] = Handler;
    if (InterruptType <= kLastDisplayType) KIV_REG_DISPSTAT |= static_cast<u16>(1u << (InterruptType + KIV_DISPSTAT_IRQ_SHIFT));
    KIV_REG_IME |= KIV_IME_ON;
    KIV_REG_IE |= static_cast<u16>(1u << InterruptType);
}

void kiv_IntrStopHandler(u32 InterruptType) {
    KIV_CHECK(InterruptType <= 13, "InterruptType must not be greater than 13.");
    if (InterruptType <= kLastDisplayType) KIV_REG_DISPSTAT &= static_cast<u16>(~(1u << (InterruptType + KIV_DISPSTAT_IRQ_SHIFT)));
    KIV_REG_IE &= static_cast<u16>(~(1u << InterruptType));
    IntrTable[InterruptType] = kEmptyHandlers[InterruptType];
}

void kiv_IntrStopAll(void) {
    KIV_REG_IME = 0;
    for (u32 type = 0; type <= kLastType; ++type) kiv_IntrStopHandler(type);
}

void kiv_IntrUpdateHandler(u32 InterruptType, void (*Handler)(void)) {
    KIV_CHECK(InterruptType <= 13, "InterruptType must not be greater than 13.");
    IntrTable[InterruptType] = Handler;
}

void kiv_IntrAcknowledge(u32 InterruptType) {
    KIV_CHECK(InterruptType <= 13, "InterruptType must not be greater than 13.");
    const u16 bit = static_cast<u16>(1u << InterruptType);
    // Writing 1 clears a request and 0 leaves it: write our bit alone. Writing back
    // what was read would clear every other pending request too, and lose them.
    KIV_REG_IF = bit;
    BiosIntrFlags() |= bit;
}

u16 kiv_IntrGetType(void (*Handler)(void)) {
    for (u32 type = 0; type <= kLastType; ++type)
        if (IntrTable[type] == Handler) return static_cast<u16>(type);
    return 0xFFFF;
}

u16 kiv_IntrIsEnabled(u32 InterruptType) {
    KIV_CHECK(InterruptType <= 13, "InterruptType must not be greater than 13.");
    return static_cast<u16>(KIV_REG_IE & (1u << InterruptType));
}

}  // extern "C"
