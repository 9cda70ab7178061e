// Objects: the module's buffer and state, the z-order list, attributes, graphics
// and the backup of the whole state. Create, clone, delete and the copy to OAM are
// in kivObj.text.iwram.
#define KIV_SOURCE "src/kivObj"

#include "kivObjInternal.h"

using namespace kiv::obj;
using namespace kiv::hw;

namespace {

using u32a = u32 __attribute__((may_alias));

constexpr u16 kFreeAttr0 = attr0::kY.Put(161u) | attr0::kDisable.Bit(true);  // below the screen, and not drawn
constexpr u16 kFreeAttr1 = attr1::kX.Put(241u);                            // right of the screen
constexpr u16 kFreeAttr2 = attr2::kPriority.Put(3u);
// The asserts pin the packed values: 161 is 0xA1 in the Y bits and the disable bit adds 0x200,
// giving 0x02A1; priority 3 in bits 10-11 gives 0x0C00.
static_assert(kFreeAttr0 == 0x02A1 && kFreeAttr1 == 0x00F1 && kFreeAttr2 == 0x0C00);

#define KIV_OBJ_NOT_BOOL "Value must be true or false"

KIV_INLINE u32 Shape(const ObjInfo &record) { return attr0::kShape.Get(record.Attr0); }
KIV_INLINE u32 Size(const ObjInfo &record) { return attr1::kSize.Get(record.Attr1); }

// Background and object sizes share one write-only register, so neither half can be read back and
// kept. Both are rebuilt here from the two stored sizes, each with the horizontal part in bits 0-3
// and the vertical part in bits 8-11.
KIV_INLINE void WriteMosaic() {
    const u32 bg = __kiv_BgMosaicSize;
    const u32 obj = __kiv_ObjMosaicSize;
    KIV_REG_MOSAIC = static_cast<u16>((bg & 0xF) << KIV_MOSAIC_BG_H_SHIFT | ((bg >> 8) & 0xF) << KIV_MOSAIC_BG_V_SHIFT |
                                      (obj & 0xF) << KIV_MOSAIC_OBJ_H_SHIFT | ((obj >> 8) & 0xF) << KIV_MOSAIC_OBJ_V_SHIFT);
}

// Takes a handle out of the list; First and Last are left to the caller.
KIV_INLINE void Unlink(ObjInfo &record) {
    // The neighbours are joined to each other, while the record's own Next and Prev keep their old
    // values. A caller that puts the handle back in the list has to overwrite both.
    if (record.Prev != kNone) Record(record.Prev).Next = record.Next;
    if (record.Next != kNone) Record(record.Next).Prev = record.Prev;
}

// Walks the z-order list from its first handle, so records that are not linked into it keep their
// flags. An empty list ends the loop before it starts.
KIV_INLINE void SetVisibleAll(bool show) {
    Unsettle();
    for (u32 handle = FirstHandle(); handle != kNone;) {
        ObjInfo &record = Record(handle);
        record.Flags = show ? record.Flags | OBJ_FLAGS_VISIBLE : record.Flags & ~OBJ_FLAGS_VISIBLE;
        handle = record.Next;
    }
}

}  // namespace

extern "C" {

// The profiling hooks in ARM state, for ARM code in internal RAM.
void __kiv_TraceEnterArm(void *pFunction, void *pCallSite);
void __kiv_TraceExitArm(void *pFunction, void *pCallSite);

const char KIVOBJ_C[] = "KIV Library 2.5 Object Module";

// The module's state is defined beside the code in internal RAM (kivObj.text.iwram).

// The shape and size tables for games, which index them by size * 4 + shape (and
// colour mode * 16 for the halfwords); the library itself reads the one table of
// the hardware layer, from which these are made when compiling.
#define KIV_OBJ_BY_SIZE_SHAPE(f, c)                                                                      \
    f(0, 0, c), f(1, 0, c), f(2, 0, c), f(3, 0, c), f(0, 1, c), f(1, 1, c), f(2, 1, c), f(3, 1, c),      \
        f(0, 2, c), f(1, 2, c), f(2, 2, c), f(3, 2, c), f(0, 3, c), f(1, 3, c), f(2, 3, c), f(3, 3, c)
#define KIV_OBJ_WIDTH(shape, size, c) ObjWidth(shape, size)
#define KIV_OBJ_HEIGHT(shape, size, c) ObjHeight(shape, size)
#define KIV_OBJ_HALFWORDS(shape, size, c) ObjHalfwords(shape, size, c)
// Shape runs fastest in these tables: shape 1 with size 2 is element 2 * 4 + 1 = 9. In the
// halfword table the same object in 256 colours is element 16 + 9 = 25.
constinit const u32 KIV_OBJ_SHAPESIZE_TO_WIDTH[16] = {KIV_OBJ_BY_SIZE_SHAPE(KIV_OBJ_WIDTH, false)};
constinit const u32 KIV_OBJ_SHAPESIZE_TO_HEIGHT[16] = {KIV_OBJ_BY_SIZE_SHAPE(KIV_OBJ_HEIGHT, false)};
constinit const u32 KIV_OBJ_SHAPESIZE_TO_HALFWORD[32] = {KIV_OBJ_BY_SIZE_SHAPE(KIV_OBJ_HALFWORDS, false),
                                                         KIV_OBJ_BY_SIZE_SHAPE(KIV_OBJ_HALFWORDS, true)};
#undef KIV_OBJ_HALFWORDS
#undef KIV_OBJ_HEIGHT
#undef KIV_OBJ_WIDTH
#undef KIV_OBJ_BY_SIZE_SHAPE

// Adds Size, then rounds up to a multiple of 4; a sum that is already aligned stays as it is.
// Address 0x02000001 with Size 0 gives 0x02000004, and 0x02000000 with Size 128 gives 0x02000080.
void *GetNextWordAlignedMemoryAddr(void *Address, u32 Size) {
    return reinterpret_cast<void *>((ADDR(Address) + Size + 3u) & ~3u);
}

// ---------------------------------------------------------------- state

void kiv_ObjClearOAM(void) {
    // Every word 0x00000200: attribute 0 of each entry says "not drawn", and the
    // rotation/scaling parameters are 0.
    kiv_DmaSet32(reinterpret_cast<void *>(KIV_MEM_OAM), KIV_ATTR0_DISABLE, KIV_OBJ_COUNT * 2);
}

u32 kiv_ObjAllocVram(u32 BlockCount) { KIV_OBJ_STARTED(); return AllocRun(__kiv_ObjAllocMap, __kiv_ObjAllocPrevMatch, BlockCount); }

// Lays out the records, the handle stack and the tile map one after another, each part
// word-aligned, and returns the aligned address behind the map. With Flag 0 the module's pointers
// are set to the parts; with another value the layout is only measured, which is how backup and
// restore find the bytes kept behind it. A change of order or size here therefore also changes the
// format of a backup.
void *kiv_ObjSetupMemory(void *pBuffer, u32 Flag) {
    void *p = GetNextWordAlignedMemoryAddr(pBuffer, 0);
    if (Flag == 0) __kiv_ObjInfo = static_cast<ObjInfo *>(p);
    if (Flag == 0) Unsettle();
    p = GetNextWordAlignedMemoryAddr(p, kRecordsBytes);
    if (Flag == 0) __kiv_ObjStack = static_cast<u8 *>(p);
    p = GetNextWordAlignedMemoryAddr(p, kStackBytes);
    if (Flag == 0) __kiv_ObjAllocMap = static_cast<u16 *>(p);
    return GetNextWordAlignedMemoryAddr(p, kMapBytes);
}

// Puts the module into its empty state. With a buffer, the pointers are set first, because the
// loop reaches the records and the stack through them. With NULL only OAM and the list state are
// reset and the buffer's contents stay untouched, which is what kiv_ObjQuit needs.
void kiv_ObjReset(void *pBuffer) {
    kiv_ObjClearOAM();
    if (pBuffer != NULL) {
        kiv_ObjSetupMemory(pBuffer, 0);
        for (u32 handle = 0; handle < KIV_OBJ_COUNT; ++handle) {
            // With no object alive, each handle is on the stack once: slot 0 holds handle 0, slot
            // 1 holds handle 1, and so on.
            __kiv_ObjStack[handle] = static_cast<u8>(handle);
            ObjInfo &record = Record(handle);
            record.Attr0 = kFreeAttr0;
            record.Attr1 = kFreeAttr1;
            record.Attr2 = kFreeAttr2;
            record.Next = kNone;
            record.Prev = kNone;
            record.Flags = 0;
            record.pGfx = nullptr;
        }
        // One halfword for each tile of object video RAM, all zero while no object holds tiles.
        kiv_DmaSet16(__kiv_ObjAllocMap, 0, KIV_OBJ_VRAM_TILES);
    }
    __kiv_ObjLast = kNone;
    // This counts free handles, not live objects, so an empty module starts at the full number;
    // kiv_ObjGetFreeSlots returns it directly.
    __kiv_ObjCount = KIV_OBJ_COUNT;
    __kiv_ObjFirst = kNone;
    Unsettle();
}

// The checks come before the reset because the reset writes to the buffer at once. Alignment
// matters for the layout too: kiv_ObjSetupMemory rounds an unaligned address up, which would push
// all the parts up to 3 bytes further towards the buffer's end.
void kiv_ObjInit(void *pBuffer) {
    KIV_CHECK(ADDR(pBuffer) < MEM_ROM0, "pBuffer must not be located in ROM. Store the buffer in EWRAM.");
    KIV_CHECK(pBuffer != NULL, "pBuffer must not be NULL. It must point to an word aligned buffer of KIV_SUBSYSTEM_OBJ_REQUIREDMEMORY bytes.");
    KIV_CHECK(ADDR_WORDALIGNED(pBuffer), "pBuffer must be word-aligned. Add ATTR_ALIGNED(4) to buffer declaration.");
    KeepString(KIVOBJ_C);
    kiv_ObjReset(pBuffer);
}

// The buffer belongs to the caller and is not freed or cleared here; the module only drops its
// pointers to it. OAM is cleared on the way, so the entries left in it are marked as not drawn.
void kiv_ObjQuit(void) {
    KIV_OBJ_STARTED();
    kiv_ObjReset(NULL);
    __kiv_ObjAllocMap = nullptr;
    __kiv_ObjInfo = nullptr;
    __kiv_ObjStack = nullptr;
}

// ------------------------------------------------------ list and queries

u32 kiv_ObjExists(u8 Handle) { KIV_OBJ_STARTED(); return Exists(Handle) ? TRUE : FALSE; }

u8 kiv_ObjGetFirst(void) { KIV_OBJ_STARTED(); return static_cast<u8>(FirstHandle()); }
u8 kiv_ObjGetLast(void) { KIV_OBJ_STARTED(); return static_cast<u8>(LastHandle()); }
// Gives kNone at the end of the list, which a caller walking the list must test for before passing
// the result back in. Handle has to be a valid record index, since it is used directly.
u8 kiv_ObjGetNext(u8 Handle) { KIV_OBJ_STARTED(); return Record(Handle).Next; }
u8 kiv_ObjGetPrev(u8 Handle) { KIV_OBJ_STARTED(); return Record(Handle).Prev; }
u32 kiv_ObjGetFreeSlots(void) { KIV_OBJ_STARTED(); return __kiv_ObjCount; }

u8 kiv_ObjGetOamSlot(u8 Handle) {
    KIV_OBJ_STARTED();
    KIV_OBJ_CHECK_HANDLE(Handle);
    return static_cast<u8>(Record(Handle).Flags >> OBJ_FLAGS_OAMSLOT_SHIFT);
}

u32 kiv_ObjIsClone(u8 Handle) {
    KIV_OBJ_STARTED();
    KIV_OBJ_CHECK_HANDLE(Handle);
    return (Record(Handle).Flags & OBJ_FLAGS_CLONE) ? TRUE : FALSE;
}

void kiv_ObjSetBehind(u8 Handle, u8 TargetHandle) {
    KIV_OBJ_STARTED();
    KIV_CHECK(Handle != TargetHandle, "Cannot change Z-Order of the same object");
    KIV_OBJ_CHECK_HANDLE(Handle);
    KIV_OBJ_CHECK_HANDLE(TargetHandle);
    ObjInfo &record = Record(Handle);
    ObjInfo &target = Record(TargetHandle);
    // The order of these tests matters when Handle is last and already right behind the target. In
    // the list A, B, moving B behind A first sets Last to A, and the next line, seeing the target
    // there, sets it back to B. The other way round, Last would end at A.
    if (LastHandle() == Handle) __kiv_ObjLast = record.Prev;
    if (LastHandle() == TargetHandle) __kiv_ObjLast = Handle;
    if (FirstHandle() == Handle) __kiv_ObjFirst = record.Next;
    Unlink(record);
    Unsettle();
    // Read after Unlink on purpose: if Handle already followed the target, target.Next still named
    // Handle before it, and the record would be linked to itself. Moving A behind C in A, B, C
    // gives B, C, A, with First now B and Last now A.
    record.Next = target.Next;
    record.Prev = TargetHandle;
    target.Next = Handle;
    if (record.Next != kNone) Record(record.Next).Prev = Handle;
}

void kiv_ObjSetBefore(u8 Handle, u8 TargetHandle) {
    KIV_OBJ_STARTED();
    KIV_CHECK(Handle != TargetHandle, "Cannot change z-order of the same object");
    KIV_OBJ_CHECK_HANDLE(Handle);
    KIV_OBJ_CHECK_HANDLE(TargetHandle);
    ObjInfo &record = Record(Handle);
    ObjInfo &target = Record(TargetHandle);
    // The mirror of kiv_ObjSetBehind, with the same need for order: in the list A, B, moving A
    // before B first sets First to B, and the next line then sets it back to A.
    if (FirstHandle() == Handle) __kiv_ObjFirst = record.Next;
    if (FirstHandle() == TargetHandle) __kiv_ObjFirst = Handle;
    if (LastHandle() == Handle) __kiv_ObjLast = record.Prev;
    Unlink(record);
    Unsettle();
    // Taken after Unlink, since target.Prev would otherwise still be Handle when the two were
    // neighbours already.
    record.Prev = target.Prev;
    record.Next = TargetHandle;
    target.Prev = Handle;
    if (record.Prev != kNone) Record(record.Prev).Next = Handle;
}

void kiv_ObjSendToBack(u8 Handle) {
    KIV_OBJ_STARTED();
    KIV_OBJ_CHECK_HANDLE(Handle);
    // The test covers the object that is already last: it has nothing to move, and
    // kiv_ObjSetBehind does not accept a handle as its own target.
    if (LastHandle() != Handle) kiv_ObjSetBehind(Handle, static_cast<u8>(LastHandle()));
}

void kiv_ObjBringToFront(u8 Handle) {
    KIV_OBJ_STARTED();
    KIV_OBJ_CHECK_HANDLE(Handle);
    // The front is the head of the list. An object already there is skipped, because
    // kiv_ObjSetBefore needs two different handles.
    if (FirstHandle() != Handle) kiv_ObjSetBefore(Handle, static_cast<u8>(FirstHandle()));
}

// ------------------------------------------------------------ attributes

void kiv_ObjSetX(u8 Handle, u16 X) {
    KIV_OBJ_STARTED();
    KIV_OBJ_CHECK_HANDLE(Handle);
    // The hardware field is nine bits wide and wraps at 512, so a position left of the screen is
    // given as its wrapped value: -8 corresponds to 504.
    attr1::kX.SetIn(Record(Handle).Attr1, static_cast<u32>(X));
}

void kiv_ObjSetY(u8 Handle, u16 Y) {
    KIV_OBJ_STARTED();
    KIV_OBJ_CHECK_HANDLE(Handle);
    // Y has eight bits and wraps at 256, so 8 pixels above the screen corresponds to 248.
    attr0::kY.SetIn(Record(Handle).Attr0, static_cast<u32>(Y));
}

// The call a game makes for every object every frame: ARM code in internal RAM. The
// compiler would instrument it with the Thumb hooks in ROM, reached from here only
// through a veneer each way, so it calls the ARM hooks itself, as the compiler would.
KIV_NOTRACE __attribute__((target("arm"), section(".iwram.kivObj.setxy"), noinline)) void kiv_ObjSetXY(u8 Handle, u16 X, u16 Y) {
    void *const self = reinterpret_cast<void *>(&kiv_ObjSetXY);
    void *const caller = __builtin_return_address(0);
    KIV_TRACE_HOOK(__kiv_TraceEnterArm, self, caller);
    KIV_OBJ_STARTED_WITH(KIV_IWRAM_CHECK_TEXT);
    KIV_OBJ_IWRAM_CHECK_HANDLE(Handle);
    // Attr0 and Attr1 are one word: one read and one write.
    u32a *attr01 = reinterpret_cast<u32a *>(&Record(Handle).Attr0);
    *attr01 = SetPosition(*attr01, X, Y);
    // Pairs with the enter hook above. The function has a single way out; a return added between
    // the two would leave an entry without its exit.
    KIV_TRACE_HOOK(__kiv_TraceExitArm, self, caller);
}

void kiv_ObjSetPrio(u8 Handle, u32 Prio) {
    KIV_OBJ_STARTED();
    KIV_OBJ_CHECK_HANDLE(Handle);
    KIV_CHECK(Prio < 4, "Prio must between 0..3");
    // This is the hardware priority, where 0 is the front. The z-order list is a separate matter
    // and is not changed here.
    attr2::kPriority.ReplaceIn(Record(Handle).Attr2, Prio);
}

void kiv_ObjSetPalette(u8 Handle, u32 PaletteBank) {
    KIV_OBJ_STARTED();
    KIV_OBJ_CHECK_HANDLE(Handle);
    KIV_CHECK(PaletteBank <= 15, "PaletteBank must not be greater than 15");
    // The bank selects one of 16 palettes of 16 colours; the hardware ignores it for objects in
    // 256-colour mode.
    attr2::kPalette.ReplaceIn(Record(Handle).Attr2, PaletteBank);
}

void kiv_ObjSetMode(u8 Handle, u32 Mode) {
    KIV_OBJ_STARTED();
    KIV_OBJ_CHECK_HANDLE(Handle);
    // The hardware defines normal (0), semi-transparent (1) and object window (2); the two-bit
    // field could hold 3, but that value is prohibited.
    KIV_CHECK(Mode <= 2, "Mode must not be greater than 2");
    attr0::kMode.ReplaceIn(Record(Handle).Attr0, Mode);
}

void kiv_ObjSetHFlip(u8 Handle, u32 Value) {
    KIV_OBJ_STARTED();
    KIV_OBJ_CHECK_HANDLE(Handle);
    KIV_CHECK(Value <= 1, KIV_OBJ_NOT_BOOL);
    // Attribute 1 has flips only while rotation/scaling is off. With it on, this bit is part of
    // the group number and is worth 8, so setting it would turn group 2 into group 10.
    attr1::kHFlip.SetBitIn(Record(Handle).Attr1, Value != 0);
}

void kiv_ObjSetVFlip(u8 Handle, u32 Value) {
    KIV_OBJ_STARTED();
    KIV_OBJ_CHECK_HANDLE(Handle);
    KIV_CHECK(Value <= 1, KIV_OBJ_NOT_BOOL);
    attr1::kVFlip.SetBitIn(Record(Handle).Attr1, Value != 0);
}

void kiv_ObjSetHVFlip(u8 Handle, u32 HFlip, u32 VFlip) {
    KIV_OBJ_STARTED();
    KIV_OBJ_CHECK_HANDLE(Handle);
    KIV_CHECK(HFlip <= 1, "HFlip must be true or false.");
    KIV_CHECK(VFlip <= 1, "VFlip must be true or false");
    u16 &attr1 = Record(Handle).Attr1;
    // Both flips change in one assignment, with the other bits of the attribute kept. The local
    // attr1 does not hide the namespace of that name, because a name before :: is looked up only
    // among namespaces, types and templates.
    attr1 = static_cast<u16>((attr1 & attr1::kHFlip.Others() & attr1::kVFlip.Others()) | attr1::kHFlip.Bit(HFlip != 0) |
                             attr1::kVFlip.Bit(VFlip != 0));
}

void kiv_ObjSetMosaic(u8 Handle, u32 Value) {
    KIV_OBJ_STARTED();
    KIV_OBJ_CHECK_HANDLE(Handle);
    // Only switches the effect on for this object; the block size is common to all objects and
    // comes from kiv_ObjSetMosaicSize.
    attr0::kMosaic.SetBitIn(Record(Handle).Attr0, Value != 0);
}

void kiv_ObjSetRotScale(u8 Handle, u32 Value) {
    KIV_OBJ_STARTED();
    KIV_OBJ_CHECK_HANDLE(Handle);
    KIV_CHECK(Value < 2, "Value must not be greater than 1.");
    ObjInfo &record = Record(Handle);
    // Turning rotation on leaves bits 9-13 as they are, so an earlier horizontal flip would now
    // read as group 8. Call kiv_ObjSelectRotScale afterwards to choose the group.
    attr0::kRotScale.SetBitIn(record.Attr0, Value != 0);
    if (!Value) {
        // Bits 9-13 hold the group, or the flips in 12-13 once rotation is off.
        attr1::kGroup.SetIn(record.Attr1, 0u);
        // Without this, kiv_ObjGetRotScale would go on reporting a group, namely the 0 just
        // written, instead of 255.
        record.Flags &= ~OBJ_FLAGS_ROTSCALE;
    }
}

void kiv_ObjSelectRotScale(u8 Handle, u8 RotNo) {
    KIV_OBJ_STARTED();
    KIV_OBJ_CHECK_HANDLE(Handle);
    KIV_CHECK(RotNo < 32, "RotNo must be between 0..31");
    KIV_CHECK_TEXT(attr0::kRotScale.IsSet(Record(Handle).Attr0), "__kiv_ObjIsRotScale(Handle)",
                   "Handle has no Rotation/Scaling Attribute enabled.You must call kiv_ObjSetRotScale before kiv_ObjSelectRotScale.");
    ObjInfo &record = Record(Handle);
    // The group fills bits 9-13, the flip bits included: RotNo 5 is stored as 5 << 9 = 0x0A00, and
    // RotNo 24 sets both flip bits.
    attr1::kGroup.ReplaceIn(record.Attr1, static_cast<u32>(RotNo));
    record.Flags |= OBJ_FLAGS_ROTSCALE;
}

void kiv_ObjSetDblSize(u8 Handle, u32 Value) {
    KIV_OBJ_STARTED();
    KIV_OBJ_CHECK_HANDLE(Handle);
    KIV_CHECK(Value <= 1, KIV_OBJ_NOT_BOOL);
    // Double size only exists with rotation/scaling: turning it on turns that on too.
    attr0::kDblSize.SetBitIn(Record(Handle).Attr0, false);
    // The two bits go in together because the hardware reads the double-size bit as "not drawn"
    // when rotation/scaling is off. Turning double size off leaves rotation/scaling as it was.
    if (Value) Record(Handle).Attr0 |= attr0::kRotScale.Bit(true) | attr0::kDblSize.Bit(true);
}

void kiv_ObjSetVisible(u8 Handle, u32 Value) {
    KIV_OBJ_STARTED();
    KIV_OBJ_CHECK_HANDLE(Handle);
    KIV_CHECK(Value <= 1, KIV_OBJ_NOT_BOOL);
    ObjInfo &record = Record(Handle);
    // Visibility is kept in Flags and not in the disable bit of attribute 0, so the attributes
    // stay unchanged while an object is hidden.
    record.Flags = Value ? record.Flags | OBJ_FLAGS_VISIBLE : record.Flags & ~OBJ_FLAGS_VISIBLE;
    Unsettle();
}

u16 kiv_ObjGetX(u8 Handle) {
    KIV_OBJ_STARTED();
    KIV_OBJ_CHECK_HANDLE(Handle);
    // The value comes back unsigned: an object placed at -8 reads as 504, and the caller has to
    // convert it if it needs a signed position.
    return static_cast<u16>(attr1::kX.Get(Record(Handle).Attr1));
}

u8 kiv_ObjGetY(u8 Handle) {
    KIV_OBJ_STARTED();
    KIV_OBJ_CHECK_HANDLE(Handle);
    return static_cast<u8>(attr0::kY.Get(Record(Handle).Attr0));
}

u8 kiv_ObjGetPrio(u8 Handle) {
    KIV_OBJ_STARTED();
    KIV_OBJ_CHECK_HANDLE(Handle);
    return static_cast<u8>(attr2::kPriority.Get(Record(Handle).Attr2));
}

u8 kiv_ObjGetPalette(u8 Handle) {
    KIV_OBJ_STARTED();
    KIV_OBJ_CHECK_HANDLE(Handle);
    return static_cast<u8>(attr2::kPalette.Get(Record(Handle).Attr2));
}

u8 kiv_ObjGetMode(u8 Handle) {
    KIV_OBJ_STARTED();
    KIV_OBJ_CHECK_HANDLE(Handle);
    return static_cast<u8>(attr0::kMode.Get(Record(Handle).Attr0));
}

u8 kiv_ObjGetColorMode(u8 Handle) {
    KIV_OBJ_STARTED();
    KIV_OBJ_CHECK_HANDLE(Handle);
    return static_cast<u8>(attr0::kColours256.Get(Record(Handle).Attr0));
}

u8 kiv_ObjGetShape(u8 Handle) {
    KIV_OBJ_STARTED();
    KIV_OBJ_CHECK_HANDLE(Handle);
    return static_cast<u8>(Shape(Record(Handle)));
}

u8 kiv_ObjGetSize(u8 Handle) {
    KIV_OBJ_STARTED();
    KIV_OBJ_CHECK_HANDLE(Handle);
    return static_cast<u8>(Size(Record(Handle)));
}

u32 kiv_ObjGetWidth(u8 Handle) {
    KIV_OBJ_STARTED();
    KIV_OBJ_CHECK_HANDLE(Handle);
    const ObjInfo &record = Record(Handle);
    // Derived from shape and size alone, so double size does not change the result, although the
    // object then takes up a larger area on screen.
    return ObjWidth(Shape(record), Size(record));
}

u32 kiv_ObjGetHeight(u8 Handle) {
    KIV_OBJ_STARTED();
    KIV_OBJ_CHECK_HANDLE(Handle);
    const ObjInfo &record = Record(Handle);
    return ObjHeight(Shape(record), Size(record));
}

u32 kiv_ObjIsRotScale(u8 Handle) {
    KIV_OBJ_STARTED();
    KIV_OBJ_CHECK_HANDLE(Handle);
    return attr0::kRotScale.IsSet(Record(Handle).Attr0) ? TRUE : FALSE;
}

u32 kiv_ObjIsMosaic(u8 Handle) {
    KIV_OBJ_STARTED();
    KIV_OBJ_CHECK_HANDLE(Handle);
    return attr0::kMosaic.IsSet(Record(Handle).Attr0) ? TRUE : FALSE;
}

u32 kiv_ObjIsHFlip(u8 Handle) {
    KIV_OBJ_STARTED();
    KIV_OBJ_CHECK_HANDLE(Handle);
    // Meaningful only with rotation/scaling off; otherwise the bit belongs to the group number,
    // and group 8 would read as a horizontal flip.
    return attr1::kHFlip.IsSet(Record(Handle).Attr1) ? TRUE : FALSE;
}

u32 kiv_ObjIsVFlip(u8 Handle) {
    KIV_OBJ_STARTED();
    KIV_OBJ_CHECK_HANDLE(Handle);
    return attr1::kVFlip.IsSet(Record(Handle).Attr1) ? TRUE : FALSE;
}

u32 kiv_ObjIsVisible(u8 Handle) {
    KIV_OBJ_STARTED();
    KIV_OBJ_CHECK_HANDLE(Handle);
    // Tells whether the object is set to be shown, not whether it lies on the screen.
    return (Record(Handle).Flags & OBJ_FLAGS_VISIBLE) ? TRUE : FALSE;
}

u8 kiv_ObjGetRotScale(u8 Handle) {
    KIV_OBJ_STARTED();
    KIV_OBJ_CHECK_HANDLE(Handle);
    const ObjInfo &record = Record(Handle);
    // The flag decides, not the attribute bit: with rotation enabled but the flag still clear the
    // answer is 255, which cannot be confused with a group, as those end at 31.
    if (!(record.Flags & OBJ_FLAGS_ROTSCALE)) return 255;
    return static_cast<u8>(attr1::kGroup.Get(record.Attr1));
}

// Treats the attributes as an array that starts at Attr0, so it relies on their being adjacent
// halfwords in the record. Index must be 0, 1 or 2.
u16 kiv_ObjGetAttribute(u8 Handle, u32 Index) { KIV_OBJ_STARTED(); return (&Record(Handle).Attr0)[Index]; }

void kiv_ObjSetVisibleAll(u32 Show) {
    KIV_OBJ_STARTED();
    KIV_CHECK(Show <= 1, "Show must be TRUE or FALSE.");
    SetVisibleAll(Show != 0);
}

void kiv_ObjShowAll(void) { KIV_OBJ_STARTED(); SetVisibleAll(true); }
void kiv_ObjHideAll(void) { KIV_OBJ_STARTED(); SetVisibleAll(false); }

void kiv_ObjSetMosaicSize(u32 HSize, u32 VSize) {
    KIV_CHECK(HSize < 16, "HSize must beween 0..15");
    KIV_CHECK(VSize < 16, "VSize must beween 0..15");
    // HSize 3 and VSize 5 are stored as 0x0503, the form WriteMosaic takes apart. The hardware
    // adds one to each, giving blocks 4 pixels wide and 6 high.
    __kiv_ObjMosaicSize = HSize | VSize << 8;
    WriteMosaic();
}

// -------------------------------------------------------------- graphics

void kiv_ObjUpdateGfx(u8 Handle, const void *pSrc) {
    KIV_OBJ_STARTED();
    KIV_OBJ_CHECK_HANDLE(Handle);
    KIV_CHECK(pSrc != NULL, "pSrc must not be NULL");
    KIV_CHECK(ADDR_HALFWORDALIGNED(pSrc), "Source address must be halfword aligned, because graphics get copied to vram using 16bit dma transfers.");
    ObjInfo &record = Record(Handle);
    // Nothing is copied here: the record keeps the pointer and a pending mark, so the source must
    // stay valid after the call. A second call before the copy replaces the first source.
    record.pGfx = pSrc;
    record.Flags |= OBJ_FLAGS_GFXPENDING;
    Unsettle();
}

void kiv_ObjUpdateGfxUnComp(u8 Handle, const void *pSrc, u32 CompressionType) {
    KIV_OBJ_STARTED();
    KIV_OBJ_CHECK_HANDLE(Handle);
    KIV_CHECK(pSrc != NULL, "pSrc must not be NULL");
    // The table has five entries; a call through a sixth would jump anywhere.
    KIV_CHECK(CompressionType < KIV_COMPRESSION_TYPE_COUNT, "CompressionType must be one of the KIV_COMPRESSION_ types (0 to 4).");
    // Video RAM does not take single-byte stores properly, so a decompressor that writes bytes
    // would not leave the right data there.
    KIV_CHECK_HALFWORD_COMPRESSION(CompressionType, "Video RAM");
    // Unlike kiv_ObjUpdateGfx this writes to video RAM during the call. Tile indices count units
    // of 32 bytes, so tile 10 starts 320 bytes into object video RAM. pGfx is not changed, so
    // kiv_ObjRestore cannot queue these graphics again.
    __kivSwiDecompressJumpTable[CompressionType](pSrc, reinterpret_cast<void *>(kObjVram + 32 * TileIndex(Record(Handle))));
}

u16 kiv_ObjGetGfxSlot(u8 Handle) {
    KIV_OBJ_STARTED();
    KIV_OBJ_CHECK_HANDLE(Handle);
    return static_cast<u16>(TileIndex(Record(Handle)));
}

u32 kiv_ObjGetSizeU16(u8 Handle) {
    KIV_OBJ_STARTED();
    KIV_OBJ_CHECK_HANDLE(Handle);
    // A block is 32 bytes, or 16 halfwords: an object of 4 blocks gives 64.
    return (Record(Handle).Flags & OBJ_FLAGS_BLOCKCOUNT_MASK) * 16;
}

// ----------------------------------------------------------------- backup

void kiv_ObjBackup(void *pDest, u32 Flags) {
    KIV_OBJ_STARTED();
    KIV_CHECK(pDest != NULL, "pDest must not be NULL.");
    KIV_CHECK((u32)pDest < MEM_ROM0, "pDest cannot be located in ROM, store it in EWRAM instead.");
    KIV_CHECK(Flags == 0, "Flags must be 0 (zero) at this time.");
    KIV_CHECK(ADDR_WORDALIGNED(pDest), "pDest must be word-aligned. Add ATTR_ALIGNED(4) to buffer declaration.");
    // Records, stack and tile map lie in one buffer, so a single copy in words takes them all. The
    // pixels in video RAM are not part of the backup.
    kiv_DmaCopy32(pDest, __kiv_ObjInfo, KIV_SUBSYSTEM_OBJ_REQUIREDMEMORY / 4);
    u8 *end = static_cast<u8 *>(kiv_ObjSetupMemory(pDest, 1));
    // The list ends and the free count live outside the buffer, so they are stored behind the
    // layout. They are written after the copy, which therefore cannot overwrite them.
    end[0] = static_cast<u8>(FirstHandle());
    end[1] = static_cast<u8>(LastHandle());
    end[2] = static_cast<u8>(__kiv_ObjCount);
}

void kiv_ObjRestore(const void *pSource, u32 Flags) {
    KIV_OBJ_STARTED();
    KIV_CHECK(pSource != NULL, "pSource must not be NULL.");
    KIV_CHECK(ADDR_WORDALIGNED(pSource), "pSource must be word-aligned. Add ATTR_ALIGNED(4) to buffer declaration.");
    // Flag 1 only measures, so nothing is written through the pointer despite the cast, and the
    // module's own pointers stay on its current buffer.
    const u8 *end = static_cast<const u8 *>(kiv_ObjSetupMemory(const_cast<void *>(pSource), 1));
    __kiv_ObjFirst = end[0];
    __kiv_ObjLast = end[1];
    __kiv_ObjCount = end[2];
    kiv_DmaCopy32(__kiv_ObjInfo, pSource, KIV_SUBSYSTEM_OBJ_REQUIREDMEMORY / 4);
    // The allocator starts its searches at a run boundary; tile 0 is one in any map.
    __kiv_ObjAllocPrevMatch = EncodeAllocHint(0);
    Unsettle();
    // Bit 0 asks for the graphics to be copied again, for when video RAM has changed since the
    // backup. Each object with a recorded source is marked as pending, so those sources must still
    // be in place.
    if (Flags & 1) {
        // The end marker is not a valid handle, so the range test ends the walk, and an empty list
        // is passed over.
        for (u32 handle = FirstHandle(); handle < KIV_OBJ_COUNT; handle = Record(handle).Next) {
            ObjInfo &record = Record(handle);
            if (record.pGfx != nullptr) record.Flags |= OBJ_FLAGS_GFXPENDING;
        }
    }
}

}  // extern "C"
