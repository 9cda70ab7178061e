// Rotation/scaling slots: hands out the 32 hardware parameter groups behind
// reference-counted handles and computes each group from an angle and two scales.
#include <stddef.h>

#include "hw/obj.h"
#include "kivInternal.h"

#define KIV_SOURCE "src/kivObjRotScale"

namespace {

// The buffer and backup image, as kiv_ObjRotScaleSetupMemory carves them.
struct RotScaleImage {
    u8 RefCnt[OBJ_ROTSCALE_COUNT];
    u8 Stack[OBJ_ROTSCALE_COUNT];
    ObjRotScaleGroup Groups[OBJ_ROTSCALE_COUNT];
    u8 StackIndex;  // in a backup image only
    u8 Spare[15];
};

static_assert(sizeof(ObjRotScaleGroup) == 8);
static_assert(offsetof(ObjRotScaleGroup, pa) == 0);
static_assert(offsetof(ObjRotScaleGroup, pb) == 2);
static_assert(offsetof(ObjRotScaleGroup, pc) == 4);
static_assert(offsetof(ObjRotScaleGroup, pd) == 6);
static_assert(sizeof(ObjRotScaleGroup) == 1 << KIV_HW_GROUP_SHIFT &&
                  offsetof(ObjRotScaleGroup, pa) == KIV_HW_GROUP_PA && offsetof(ObjRotScaleGroup, pb) == KIV_HW_GROUP_PB &&
                  offsetof(ObjRotScaleGroup, pc) == KIV_HW_GROUP_PC && offsetof(ObjRotScaleGroup, pd) == KIV_HW_GROUP_PD,
              "the offsets the group computation stores at");
static_assert(offsetof(RotScaleImage, RefCnt) == 0);
static_assert(offsetof(RotScaleImage, Stack) == 32);
static_assert(offsetof(RotScaleImage, Groups) == 64);
static_assert(offsetof(RotScaleImage, StackIndex) == 320);
static_assert(sizeof(RotScaleImage) == KIV_SUBSYSTEM_OBJROTSCALE_REQUIREDMEMORY);

constexpr u32 kImageHalfwords = KIV_SUBSYSTEM_OBJROTSCALE_REQUIREDMEMORY / 2;

// ---- sine and cosine, computed by the compiler

constexpr double kPi = 3.14159265358979323846;
constexpr u32 kQuarter = KIV_SINCOS_COUNT / 4;
static_assert((KIV_SINCOS_COUNT & KIV_SINCOS_MASK) == 0, "the angle wraps by masking");

// sin x for 0 <= x <= pi/2 by its Taylor series; the terms up to x^31 leave an
// error far below the half step that rounding to 1/256 could notice.
constexpr double SinQuarter(double x) {
    double term = x, sum = x;
    for (int n = 1; n <= 15; ++n) {
        term *= -x * x / ((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}

// Rounded to nearest in 8.8; the other quarters are mirrored from the first, so
// the table is exactly symmetric and the quarter turns are exact.
constexpr s32 SinEntry(u32 angle) {
    angle &= KIV_SINCOS_MASK;
    const bool negative = angle >= 2 * kQuarter;
    if (negative) angle -= 2 * kQuarter;
    if (angle > kQuarter) angle = 2 * kQuarter - angle;
    const double value = 256.0 * SinQuarter(kPi / 2 * angle / kQuarter);
    const s32 rounded = static_cast<s32>(value + 0.5);
    return negative ? -rounded : rounded;
}

constexpr s32 CosEntry(u32 angle) { return SinEntry(angle + kQuarter); }

static_assert(SinEntry(0) == 0 && SinEntry(kQuarter) == 256 && SinEntry(2 * kQuarter) == 0 &&
              SinEntry(3 * kQuarter) == -256);
static_assert(CosEntry(0) == 256 && CosEntry(kQuarter) == 0 && CosEntry(2 * kQuarter) == -256);
static_assert(SinEntry(kQuarter / 2) == 181);  // 256 / sqrt(2) = 181.02

// The tables' initialisers: f(0) to f(511), each a constant expression.
static_assert(KIV_SINCOS_COUNT == 512, "KIV_TABLE_512 spells out 512 entries");
#define KIV_TABLE_8(f, a) f((a)), f((a) + 1), f((a) + 2), f((a) + 3), f((a) + 4), f((a) + 5), f((a) + 6), f((a) + 7)
#define KIV_TABLE_64(f, a)                                                                                       \
    KIV_TABLE_8(f, (a)), KIV_TABLE_8(f, (a) + 8), KIV_TABLE_8(f, (a) + 16), KIV_TABLE_8(f, (a) + 24),            \
        KIV_TABLE_8(f, (a) + 32), KIV_TABLE_8(f, (a) + 40), KIV_TABLE_8(f, (a) + 48), KIV_TABLE_8(f, (a) + 56)
#define KIV_TABLE_512(f)                                                                                         \
    KIV_TABLE_64(f, 0), KIV_TABLE_64(f, 64), KIV_TABLE_64(f, 128), KIV_TABLE_64(f, 192), KIV_TABLE_64(f, 256),   \
        KIV_TABLE_64(f, 320), KIV_TABLE_64(f, 384), KIV_TABLE_64(f, 448)

// ---- checks shared by Clone, Delete and Update

KIV_INLINE void CheckSlot([[maybe_unused]] const char *function, [[maybe_unused]] s32 line,
                          [[maybe_unused]] u32 handle) {
#ifndef KIV_RELEASE
    if (__builtin_expect(handle >= OBJ_ROTSCALE_COUNT, 0))
        kiv_DebugAssert("Handle < OBJ_ROTSCALE_COUNT", KIV_SOURCE, function, line,
                        "Invalid Rotation/Scaling Handle specified.");
    if (__builtin_expect(__kiv_ObjRotScaleRefCnt[handle] == 0, 0))
        kiv_DebugAssert("__kiv_ObjRotScaleRefCnt[Handle]>0", KIV_SOURCE, function, line,
                        "Rotation/Scaling Handle not created yet.");
#endif
}

#define KIV_CHECK_SLOT(handle) CheckSlot(__func__, __LINE__, handle)

}  // namespace

extern "C" {

const char KIVOBJROTSCALE_C[] = "KIV Library 2.5 Object Rotation/Scaling Module";

// Computed by the compiler and placed in ROM.
constinit const s32 SIN_SFP32[KIV_SINCOS_COUNT] = {KIV_TABLE_512(SinEntry)};
constinit const s32 COS_SFP32[KIV_SINCOS_COUNT] = {KIV_TABLE_512(CosEntry)};

}  // extern "C"

namespace {
// Sine in the low and cosine in the high halfword: the update reads both with one
// load from ROM (the values are 8.8, within a halfword).
constexpr u32 SinCosEntry(u32 angle) {
    return static_cast<u16>(SinEntry(angle)) | static_cast<u32>(static_cast<u16>(CosEntry(angle))) << 16;
}
}  // namespace

extern "C" {
// Read by the group computation (kivObjRotScaleSet.S).
extern const u32 __kiv_SinCos[KIV_SINCOS_COUNT];
constinit const u32 __kiv_SinCos[KIV_SINCOS_COUNT] = {KIV_TABLE_512(SinCosEntry)};

// Fills group Handle from the angle and scales; no checks (kivObjRotScaleSet.S).
void __kiv_ObjRotScaleSet(u8 Handle, u32 Angle, s32 ScaleX, s32 ScaleY);
}  // extern "C"

extern "C" {

u8 *__kiv_ObjRotScaleRefCnt = nullptr;
u8 *__kiv_ObjRotScaleStack = nullptr;
KIV_IWRAM_BSS ObjRotScaleGroup *__kivObjRotScaleAttributes = nullptr;
u8 __kiv_ObjRotScaleStackIndex = 0;

void *kiv_ObjRotScaleSetupMemory(void *pBuffer, u32 Flag) {
    void *p = GetNextWordAlignedMemoryAddr(pBuffer, 0);
    if (Flag == 0) __kiv_ObjRotScaleRefCnt = static_cast<u8 *>(p);
    p = GetNextWordAlignedMemoryAddr(p, OBJ_ROTSCALE_COUNT);
    if (Flag == 0) __kiv_ObjRotScaleStack = static_cast<u8 *>(p);
    p = GetNextWordAlignedMemoryAddr(p, OBJ_ROTSCALE_COUNT);
    if (Flag == 0) __kivObjRotScaleAttributes = static_cast<ObjRotScaleGroup *>(p);
    return GetNextWordAlignedMemoryAddr(p, OBJ_ROTSCALE_COUNT * sizeof(ObjRotScaleGroup));
}

void kiv_ObjRotScaleReset(void) {
    KIV_ROTSCALE_STARTED();
    for (u32 i = 0; i < OBJ_ROTSCALE_COUNT; ++i) {
        __kiv_ObjRotScaleStack[i] = static_cast<u8>(i);
        __kiv_ObjRotScaleRefCnt[i] = 0;
    }
    __kiv_ObjRotScaleStackIndex = OBJ_ROTSCALE_COUNT;
}

void kiv_ObjRotScaleInit(void *pBuffer) {
    KIV_CHECK(ADDR(pBuffer) < MEM_ROM0, "pBuffer must not be located in ROM. Put buffer in EWRAM.");
    KIV_CHECK(pBuffer != NULL,
              "pBuffer must not be NULL. It must point to a word aligned buffer of "
              "KIV_SUBSYSTEM_OBJROTSCALE_REQUIREDMEMORY bytes.");
    KIV_CHECK(ADDR_WORDALIGNED(pBuffer), "pBuffer must be word-aligned. Add ATTR_ALIGNED(4) to buffer declaration.");
    kiv_ObjRotScaleSetupMemory(pBuffer, 0);
    kiv_ObjRotScaleReset();
}

void kiv_ObjRotScaleQuit(void) {
    KIV_ROTSCALE_STARTED();
    kiv_ObjRotScaleReset();
    __kivObjRotScaleAttributes = nullptr;
    __kiv_ObjRotScaleRefCnt = nullptr;
}

u8 kiv_ObjRotScaleGetFreeSlots(void) { KIV_ROTSCALE_STARTED(); return __kiv_ObjRotScaleStackIndex; }

u32 kiv_ObjRotScaleExists(u8 Handle) {
    KIV_ROTSCALE_STARTED();
    if (Handle >= OBJ_ROTSCALE_COUNT) return FALSE;
    return __kiv_ObjRotScaleRefCnt[Handle] != 0 ? TRUE : FALSE;
}

// Runs once per group and frame for a rotating object. The release variant's entry is
// the computation itself; this one checks the handle first.
#ifndef KIV_RELEASE
void kiv_ObjRotScaleUpdate(u8 Handle, u32 Angle, s32 ScaleX, s32 ScaleY) {
    KIV_ROTSCALE_STARTED();
    KIV_CHECK_SLOT(Handle);
    __kiv_ObjRotScaleSet(Handle, Angle, ScaleX, ScaleY);
}
#endif

u8 kiv_ObjRotScaleCreate(u32 Angle, s32 ScaleX, s32 ScaleY) {
    KIV_ROTSCALE_STARTED();
    KIV_CHECK(kiv_ObjRotScaleGetFreeSlots() > 0, "All Rotation/Scaling Slots taken. Free first or clone.");
    const u8 handle = __kiv_ObjRotScaleStack[OBJ_ROTSCALE_COUNT - __kiv_ObjRotScaleStackIndex];
    --__kiv_ObjRotScaleStackIndex;
    __kiv_ObjRotScaleRefCnt[handle] = 1;
    kiv_ObjRotScaleUpdate(handle, Angle, ScaleX, ScaleY);
    return handle;
}

u8 kiv_ObjRotScaleClone(u8 Handle) {
    KIV_ROTSCALE_STARTED();
    KIV_CHECK_SLOT(Handle);
    // A 256th user would wrap the count to 0: the slot would read as free
    // without being on the free stack, and be lost until the next reset.
    KIV_CHECK(__kiv_ObjRotScaleRefCnt[Handle] < 255, "Rotation/Scaling Handle has 255 users already. Create a new one.");
    ++__kiv_ObjRotScaleRefCnt[Handle];
    return Handle;
}

void kiv_ObjRotScaleDelete(u8 Handle) {
    KIV_ROTSCALE_STARTED();
    KIV_CHECK_SLOT(Handle);
    if (--__kiv_ObjRotScaleRefCnt[Handle] == 0) {
        ++__kiv_ObjRotScaleStackIndex;
        __kiv_ObjRotScaleStack[OBJ_ROTSCALE_COUNT - __kiv_ObjRotScaleStackIndex] = Handle;
    }
}

void kiv_ObjRotScaleBackup(void *pDest, u32 Flags) {
    KIV_ROTSCALE_STARTED();
    KIV_CHECK(Flags == 0, "Flags must be 0 (zero) at this time.");
    KIV_CHECK(ADDR_WORDALIGNED(pDest), "pDest must be word-aligned. Add ATTR_ALIGNED(4) to buffer declaration.");
    kiv_DmaCopy16(pDest, __kiv_ObjRotScaleRefCnt, kImageHalfwords);
    u8 *end = static_cast<u8 *>(kiv_ObjRotScaleSetupMemory(pDest, 1));
    *end = __kiv_ObjRotScaleStackIndex;
}

void kiv_ObjRotScaleRestore(const void *pSource, u32 Flags) {
    KIV_ROTSCALE_STARTED();
    KIV_CHECK(Flags == 0, "Flags must be 0 (zero) at this time.");
    KIV_CHECK(ADDR_WORDALIGNED(pSource), "pSource must be word-aligned. Add ATTR_ALIGNED(4) to buffer declaration.");
    const u8 *end = static_cast<const u8 *>(kiv_ObjRotScaleSetupMemory(const_cast<void *>(pSource), 1));
    __kiv_ObjRotScaleStackIndex = *end;
    kiv_DmaCopy16(__kiv_ObjRotScaleRefCnt, pSource, kImageHalfwords);
}

}  // extern "C"
