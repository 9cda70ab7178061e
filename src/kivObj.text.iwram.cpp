// The object module's code in internal work RAM: create, clone and delete, the
// allocator of object video RAM, and the copy of the records to OAM. ARM code, run
// from the 32-bit zero-wait bus.
#define KIV_SOURCE "src/kivObj.text.iwram"

#include "kivObjInternal.h"

// Everything traced here is ARM code in internal RAM: it calls the ARM copies of the
// profiling hooks that sit beside it, not the Thumb ones in ROM, which it could
// only reach through a mode-switching veneer each way.
extern "C" void __cyg_profile_func_enter(void *, void *) __asm__("__kiv_TraceEnterArm");
extern "C" void __cyg_profile_func_exit(void *, void *) __asm__("__kiv_TraceExitArm");

// Each function gets a section of its own, so that a game that never clones does
// not carry the clone code in internal RAM.
#define KIV_OBJ_IWRAM(name) __attribute__((target("arm"), section(".iwram.kivObj." name), noinline))

using namespace kiv::obj;
namespace hw = kiv::hw;


extern "C" {

// The module's state, all of it here and in internal RAM: the code in internal RAM
// reads the records, the list and the free handles at one cycle a word, and owns the
// allocation map and its hint.
#define KIV_OBJ_STATE __attribute__((section(".iwram_data.kivObj")))
KIV_OBJ_STATE ObjInfo *__kiv_ObjInfo = nullptr;
KIV_OBJ_STATE u8 *__kiv_ObjStack = nullptr;
KIV_OBJ_STATE u16 *__kiv_ObjAllocMap = nullptr;
KIV_OBJ_STATE u32 __kiv_ObjCount = 0;
KIV_OBJ_STATE u32 __kiv_ObjFirst = 0;
KIV_OBJ_STATE u32 __kiv_ObjLast = 0;
KIV_OBJ_STATE u32 __kiv_ObjAllocPrevMatch = hw::EncodeAllocHint(0);
KIV_OBJ_STATE u32 __kiv_ObjMosaicSize = 0;
KIV_OBJ_STATE u32 kivObjListSettled = 0;
#undef KIV_OBJ_STATE

// The rotation/scaling module's groups, four halfwords each. A weak reference: a
// game that never uses rotation/scaling does not link that module at all, and
// then the address is null.
extern ObjRotScaleGroup *__kivObjRotScaleAttributes __attribute__((weak));

}  // extern "C"

namespace {

using u32a = u32 __attribute__((may_alias));

constexpr u32 kRotScaleGroups = 32;

}  // namespace

namespace {

// Takes the top handle off the stack and links it in at the back of the list; the
// caller writes the record, with Next 255 and Prev the returned old back.
struct NewHandle {
    u32 handle, last;
};
KIV_INLINE NewHandle TakeHandleAtBack() {
    const u32 handle = __kiv_ObjStack[--__kiv_ObjCount];
    const u32 last = LastHandle();
    if (last == kNone)
        __kiv_ObjFirst = handle;
    else
        Record(last).Next = static_cast<u8>(handle);
    __kiv_ObjLast = handle;
    Unsettle();
    return {handle, last};
}

// The whole record in one store-multiple (external RAM takes sequential words
// faster than single stores). Attr2's word holds Next and Prev above it.
KIV_INLINE void WriteRecord(ObjInfo &record, u32 attr01, u32 attr2, u32 last, u32 flags, const void *gfx) {
    register u32 w0 asm("r4") = attr01;
    register u32 w1 asm("r5") = attr2 | kNone << 16 | last << 24;
    register u32 w2 asm("r6") = flags;
    register const void *w3 asm("r7") = gfx;
    __asm__ volatile("stmia %[r], {%[a], %[b], %[c], %[d]}"
                     : "=m"(record)
                     : [r] "r"(&record), [a] "r"(w0), [b] "r"(w1), [c] "r"(w2), [d] "r"(w3));
}

}  // namespace

extern "C" {

KIV_OBJ_IWRAM("create") u8 kiv_ObjCreateEx(const void *pGfx, u16 Attr0, u16 Attr1, u16 Attr2) {
    KIV_OBJ_STARTED_WITH(KIV_IWRAM_CHECK_TEXT);
    if (__kiv_ObjCount == 0) return KIV_OBJ_ERR_NOHANDLE;
    // Shape 3 measures 0 tiles, for which no run is found: KIV_OBJ_ERR_NOVRAM.
    const u32 blocks =
        hw::ObjTiles(hw::attr0::kShape.Get(Attr0), hw::attr1::kSize.Get(Attr1), hw::attr0::kColours256.IsSet(Attr0));
    const u32 tile = AllocRun(__kiv_ObjAllocMap, __kiv_ObjAllocPrevMatch, blocks);
    if (tile >= kMapEnd) return KIV_OBJ_ERR_NOVRAM;
    __kiv_ObjAllocMap[tile] = static_cast<u16>((blocks << 8) | 1);
    __kiv_ObjAllocPrevMatch = hw::EncodeAllocHint(tile + blocks);

    const NewHandle taken = TakeHandleAtBack();
    WriteRecord(Record(taken.handle), Attr0 | static_cast<u32>(Attr1) << 16, hw::attr2::kTile.Set(Attr2, tile),
                taken.last, blocks | OBJ_FLAGS_EXISTS | OBJ_FLAGS_VISIBLE | kNoOamSlot | (pGfx ? OBJ_FLAGS_GFXPENDING : 0),
                pGfx);
    return static_cast<u8>(taken.handle);
}

KIV_OBJ_IWRAM("clone") u8 kiv_ObjClone(u8 Handle, u16 X, u16 Y) {
    KIV_OBJ_STARTED_WITH(KIV_IWRAM_CHECK_TEXT);
    KIV_OBJ_IWRAM_CHECK_HANDLE(Handle);
    if (__kiv_ObjCount == 0) return KIV_OBJ_ERR_NOHANDLE;
    const ObjInfo &source = Record(Handle);
    const u32 Slot = TileIndex(source);
    KIV_IWRAM_CHECK((__kiv_ObjAllocMap[Slot] & 0x00ff)!=0, "Block unused. Allocate first, then realloc!");
    KIV_IWRAM_CHECK((__kiv_ObjAllocMap[Slot] >> 8) != 0, "No blocks allocated");

    const NewHandle taken = TakeHandleAtBack();
    ++__kiv_ObjAllocMap[Slot];
    WriteRecord(Record(taken.handle), hw::attr0::kY.Set(source.Attr0, Y) | hw::attr1::kX.Set(source.Attr1, X) << 16,
                source.Attr2, taken.last, source.Flags | OBJ_FLAGS_CLONE, source.pGfx);
    return static_cast<u8>(taken.handle);
}

// A handle that names no object (a second delete, say) is left alone: pushing it
// again would hand it out twice.
KIV_OBJ_IWRAM("delete") void kiv_ObjDelete(u8 Handle) {
    KIV_OBJ_STARTED_WITH(KIV_IWRAM_CHECK_TEXT);
    if (!Exists(Handle)) return;
    ObjInfo &record = Record(Handle);
    const u32 tile = TileIndex(record);
    u16 &entry = __kiv_ObjAllocMap[tile];
    const u32 users = static_cast<u16>(entry - 1);
    entry = static_cast<u16>((users & 0xFF) == 0 ? 0 : users);
    __kiv_ObjAllocPrevMatch = hw::EncodeAllocHint(tile);

    const u32 next = record.Next;
    const u32 prev = record.Prev;
    if (prev != kNone) Record(prev).Next = static_cast<u8>(next);
    if (next != kNone) Record(next).Prev = static_cast<u8>(prev);
    if (FirstHandle() == Handle) __kiv_ObjFirst = next;
    if (LastHandle() == Handle) __kiv_ObjLast = prev;
    record.Next = kNone;
    record.Prev = kNone;
    record.Flags = 0;
    __kiv_ObjStack[__kiv_ObjCount++] = Handle;
    Unsettle();
}

}  // extern "C"

namespace {

// The common object: shown, nothing to upload, already in the OAM entry it had.
// Copies objects to OAM from `link` (a handle in bits 16-23, as the links word
// holds it) along the list until the list ends or an object needs more (hidden,
// graphics pending), records the OAM entry of each object whose entry changed, and
// returns the state to go on from. ARM assembly because this loop is the whole cost
// of the copy: a load-multiple of a record's first twelve bytes (5 cycles from
// internal RAM, about 20 from external RAM), a 3-cycle store and seven instructions.
// The loop is unrolled four times, so that only one object in four pays a taken
// branch. The entry index is the OAM address itself: (address << 13) puts
// index << 16, the OAM slot field, where the flags keep it.
//
// With `kWholeWords` the second word of the record (attribute 2, then Next and
// Prev) goes to OAM whole in one store-multiple with attributes 0 and 1: its upper
// half lands on the entry's rotation/scaling halfword, which the group copy that
// follows rewrites for every entry. Without groups to write, the entry's upper
// halfword is left alone and attribute 2 goes as a halfword.
struct CopyState {
    u32 link;           // next handle << 16; 0xFF0000 at the end of the list
    volatile u32 *oam;  // next OAM entry
    ObjInfo *record;    // the object that stopped the loop
    u32 attr01, attr2Links, flags;
    u32 changed;        // an object's OAM entry or flags changed on the way
};

constexpr u32 kSlotOfOamShift = OBJ_FLAGS_OAMSLOT_SHIFT - KIV_HW_OAM_ENTRY_SHIFT;

KIV_INLINE u32 SlotBits(volatile u32 *oam) { return ADDR(oam) << kSlotOfOamShift & OBJ_FLAGS_OAMSLOT_MASK; }

// The walk writes OAM through its mirror at kOamWalk: bit 19 of the address is the
// carry out of (address << 13), so the flag check that shifts it in also sets the
// carry, and one compare made only when the flags pass clears it for any object but
// the last. One branch on the carry then leaves the loop for both.
constexpr u32 kOamWalk = KIV_MEM_OAM | 0x80000;
static_assert((kOamWalk & 0x00FFFC00) == 0x80000 && (kOamWalk << kSlotOfOamShift) == 0,
              "a mirror of OAM whose address shifts in the carry and nothing else");

#define KIV_OBJ_COPY_STEP(store)                                                      \
    "   add   %[rec], %[base], %[link], lsr #12\n"                                   \
    "   ldmia %[rec], {%[a01], %[a2], %[fl]}\n"                                      \
    "   and   %[link], %[a2], #0xFF0000\n"                                           \
    /* Zero in the masked bits when shown, not pending and in this entry. */        \
    "   eors  %[t], %[fl], %[oam], lsl #13\n"                                        \
    "   eor   %[t], %[t], %[v]\n"                                                    \
    "   tst   %[t], %[mask]\n"                                                       \
    "   cmpeq %[link], #0xFF0000\n"                                                  \
    "   bcs   4f\n" store

#define KIV_OBJ_COPY_LOOP(store)                                                      \
    "   cmp   %[link], #0xFF0000\n"                                                  \
    "   beq   3f\n"                                                                  \
    "1:\n" KIV_OBJ_COPY_STEP(store) KIV_OBJ_COPY_STEP(store) KIV_OBJ_COPY_STEP(store) \
    KIV_OBJ_COPY_STEP(store)                                                          \
    "   b     1b\n"                                                                  \
    /* The last object, or one that needs more. */                                  \
    "4: eor   %[t], %[fl], %[oam], lsl #13\n"                                        \
    "   eor   %[t], %[t], %[v]\n"                                                    \
    "   tst   %[t], %[mask]\n"                                                       \
    "   beq   5f\n"                                                                  \
    /* Shown and not pending, but in another entry than last time: note it. */      \
    "   and   %[t], %[fl], %[vp]\n"                                                  \
    "   cmp   %[t], %[v]\n"                                                          \
    "   bne   6f\n"                                                                  \
    "   bic   %[t], %[fl], #0xFF0000\n"                                              \
    "   orr   %[t], %[t], %[oam], lsl #13\n"                                         \
    "   str   %[t], [%[rec], #8]\n"                                                  \
    "   mov   %[ch], #1\n"                                                           \
    "5:\n" store                                                                     \
    "   cmp   %[link], #0xFF0000\n"                                                  \
    "   bne   1b\n"                                                                  \
    "   b     3f\n"                                                                  \
    /* Hidden or pending: back to the caller with this object's own link. */        \
    "6: sub   %[link], %[rec], %[base]\n"                                            \
    "   lsl   %[link], %[link], #12\n"                                               \
    "3:\n"

template <bool kWholeWords>
KIV_INLINE void CopyShownObjects(ObjInfo *records, CopyState &st) {
    u32 link = st.link, t;
    volatile u32 *oam = st.oam;
    ObjInfo *record;
    // A load-multiple fills registers in ascending order: the three are pinned.
    register u32 attr01 asm("r4");
    register u32 attr2Links asm("r5");
    register u32 flags asm("r6");
#define KIV_OBJ_COPY_OPERANDS                                                                                     \
    : [link] "+r"(link), [oam] "+r"(oam), [rec] "=&r"(record), [a01] "=&r"(attr01), [a2] "=&r"(attr2Links),       \
      [fl] "=&r"(flags), [t] "=&r"(t), [ch] "+r"(st.changed)                                                      \
    : [base] "r"(records), [mask] "r"(OBJ_FLAGS_OAMSLOT_MASK | OBJ_FLAGS_VISIBLE | OBJ_FLAGS_GFXPENDING),          \
      [vp] "I"(OBJ_FLAGS_VISIBLE | OBJ_FLAGS_GFXPENDING), [v] "I"(OBJ_FLAGS_VISIBLE)                                \
    : "cc", "memory"
    if constexpr (kWholeWords)
        __asm__ volatile(KIV_OBJ_COPY_LOOP("   stmia %[oam]!, {%[a01], %[a2]}\n") KIV_OBJ_COPY_OPERANDS);
    else
        __asm__ volatile(KIV_OBJ_COPY_LOOP("   str   %[a01], [%[oam]], #4\n"
                                           "   strh  %[a2], [%[oam]], #4\n") KIV_OBJ_COPY_OPERANDS);
#undef KIV_OBJ_COPY_OPERANDS
    static_assert(OBJ_FLAGS_OAMSLOT_SHIFT == 16 && kSlotOfOamShift == 13, "the loop computes the slot field so");
    st.link = link;
    st.oam = oam;
    st.record = record;
    st.attr01 = attr01;
    st.attr2Links = attr2Links;
    st.flags = flags;
}

#undef KIV_OBJ_COPY_LOOP
#undef KIV_OBJ_COPY_STEP

// The list as the last transmit left it (kivObjListSettled): every object shown,
// nothing pending, each in the OAM entry it had, and as many objects as that walk
// copied. Nothing to check and no end to look for: a load-multiple of attributes
// 0-2 and the links, their store and the next record's address, nine cycles an
// object from internal RAM. Four objects a round; the first round enters part
// way, so that the count needs no test but one a round.
#define KIV_OBJ_SETTLED_STEP(store)                                                   \
    "   add   %[rec], %[base], %[link], lsr #12\n"                                   \
    "   ldmia %[rec], {%[a01], %[a2]}\n"                                             \
    "   and   %[link], %[a2], #0xFF0000\n" store

// `skip` turns the objects short of a whole round into the byte offset of the
// step to enter at; `stepShift` is log2 of a step's size when it is a power of two.
#define KIV_OBJ_SETTLED_LOOP(store, skip)                                                                \
    "   rsb   %[t], %[n], #0\n"                                                                          \
    "   and   %[t], %[t], #3\n" skip                                                                     \
    "   add   %[n], %[n], #3\n"                                                                          \
    "   lsr   %[n], %[n], #2\n"                                                                          \
    "   add   pc, pc, %[t]\n"                                                                            \
    "   nop\n"                                                                                           \
    "1:\n" KIV_OBJ_SETTLED_STEP(store) KIV_OBJ_SETTLED_STEP(store) KIV_OBJ_SETTLED_STEP(store)          \
    KIV_OBJ_SETTLED_STEP(store)                                                                         \
    "   subs  %[n], %[n], #1\n"                                                                          \
    "   bne   1b\n"

template <bool kWholeWords>
KIV_INLINE void CopySettledObjects(ObjInfo *records, CopyState &st, u32 n) {
    u32 link = st.link, t;
    volatile u32 *oam = st.oam;
    ObjInfo *record;
    register u32 attr01 asm("r4");
    register u32 attr2Links asm("r5");
#define KIV_OBJ_SETTLED_OPERANDS                                                                          \
    : [link] "+r"(link), [oam] "+r"(oam), [n] "+r"(n), [rec] "=&r"(record), [a01] "=&r"(attr01),          \
      [a2] "=&r"(attr2Links), [t] "=&r"(t)                                                                \
    : [base] "r"(records)                                                                                 \
    : "cc", "memory"
    // A step is four instructions (16 bytes) with the whole-word store, five (20) without.
    if constexpr (kWholeWords)
        __asm__ volatile(KIV_OBJ_SETTLED_LOOP("   stmia %[oam]!, {%[a01], %[a2]}\n",
                                              "   lsl   %[t], %[t], #4\n") KIV_OBJ_SETTLED_OPERANDS);
    else
        __asm__ volatile(KIV_OBJ_SETTLED_LOOP("   str   %[a01], [%[oam]], #4\n"
                                              "   strh  %[a2], [%[oam]], #4\n",
                                              "   add   %[t], %[t], %[t], lsl #2\n"
                                              "   lsl   %[t], %[t], #2\n") KIV_OBJ_SETTLED_OPERANDS);
#undef KIV_OBJ_SETTLED_OPERANDS
    (void)record;
    st.link = link;
    st.oam = oam;
}

#undef KIV_OBJ_SETTLED_LOOP
#undef KIV_OBJ_SETTLED_STEP

// A hidden object, or one whose graphics are still to be uploaded: rare enough to
// stay in ROM, which keeps the copy's internal-RAM code small.
KIV_NOTRACE __attribute__((noinline)) void CopyOtherObject(CopyState &st) {
    u32 flags = st.flags;
    if (flags & OBJ_FLAGS_GFXPENDING) {
        kiv_DmaCopy16(reinterpret_cast<void *>(kObjVram + 32 * hw::attr2::kTile.Get(st.attr2Links)), st.record->pGfx,
                      (flags & OBJ_FLAGS_BLOCKCOUNT_MASK) * 16);
        flags &= ~OBJ_FLAGS_GFXPENDING;
    }
    if (flags & OBJ_FLAGS_VISIBLE) {
        flags = (flags & ~OBJ_FLAGS_OAMSLOT_MASK) | SlotBits(st.oam);
        st.oam[0] = st.attr01;
        reinterpret_cast<volatile u16 *>(st.oam)[2] = static_cast<u16>(st.attr2Links);
        st.oam += 2;
    } else {
        flags |= OBJ_FLAGS_OAMSLOT_MASK;
    }
    if (flags != st.flags) st.record->Flags = flags;
}

}  // namespace

extern "C" {

// Writes the visible objects into OAM front to back (the front-most into entry 0,
// which the hardware draws on top among equal priorities), uploads pending
// graphics, hides the entries left over and writes the 32 rotation/scaling groups.
// Run it in the vertical blank: OAM is only reliably written then.
KIV_OBJ_IWRAM("transmit") void kiv_ObjTransmit(void) {
    KIV_OBJ_STARTED_WITH(KIV_IWRAM_CHECK_TEXT);
    const ObjRotScaleGroup *const groups =
        &__kivObjRotScaleAttributes == nullptr ? nullptr : __kivObjRotScaleAttributes;
    ObjInfo *const records = __kiv_ObjInfo;
    CopyState st;
    st.link = FirstHandle() << 16;
    st.oam = reinterpret_cast<volatile u32 *>(kOamWalk);
    st.changed = 0;
    if (const u32 settled = kivObjListSettled; settled > 1) {
        if (groups != nullptr)
            CopySettledObjects<true>(records, st, settled - 1);
        else
            CopySettledObjects<false>(records, st, settled - 1);
    } else if (settled == 0) {
        for (;;) {
            if (groups != nullptr)
                CopyShownObjects<true>(records, st);
            else
                CopyShownObjects<false>(records, st);
            if (st.link == (kNone << 16)) break;
            CopyOtherObject(st);
            st.changed = 1;
            st.link = st.attr2Links & (kNone << 16);
        }
        // A walk that changed nothing leaves the list settled for the next one, with
        // the number of objects it copied, plus one.
        if (st.changed == 0)
            kivObjListSettled = static_cast<u32>(st.oam - reinterpret_cast<volatile u32 *>(kOamWalk)) / 2 + 1;
    }
    // Attribute 0 with rotation/scaling off and the disable bit: the entry is not drawn.
    // Single entries up to a multiple of four left, then four a round.
    volatile u16 *blank = reinterpret_cast<volatile u16 *>(KIV_MEM_OAM + (ADDR(st.oam) - kOamWalk));
    volatile u16 *const oamEnd = reinterpret_cast<volatile u16 *>(KIV_MEM_OAM) + 4 * KIV_OBJ_COUNT;
    u32 left = static_cast<u32>(oamEnd - blank) / 4;
    for (; left & 3; --left, blank += 4) blank[0] = KIV_ATTR0_DISABLE;
    for (; left != 0; left -= 4, blank += 16) {
        blank[0] = KIV_ATTR0_DISABLE;
        blank[4] = KIV_ATTR0_DISABLE;
        blank[8] = KIV_ATTR0_DISABLE;
        blank[12] = KIV_ATTR0_DISABLE;
    }

    // Group n's pa, pb, pc, pd are the fourth halfwords of entries 4n to 4n + 3:
    // four groups a round, read two at a time, sixteen halfwords written.
    if (groups == nullptr) return;
    const ObjRotScaleGroup *from = groups;
    u32 param = KIV_MEM_OAM + KIV_HW_OAM_PARAM_OFFSET;
    const u32 end = param + (KIV_OBJ_COUNT << KIV_HW_OAM_ENTRY_SHIFT);
    static_assert(sizeof(ObjRotScaleGroup) == 1 << KIV_HW_GROUP_SHIFT && kRotScaleGroups * 4 == KIV_OBJ_COUNT &&
                  (1 << KIV_HW_OAM_ENTRY_SHIFT) * 4 == KIV_HW_OAM_GROUP_BYTES,
              "the copy's layout");
#define KIV_OBJ_GROUP_PAIR(at)            \
    "   ldmia %[g]!, {r2, r3, r4, r5}\n"  \
    "   strh  r2, [%[p], #" #at "]\n"     \
    "   lsr   r2, r2, #16\n"              \
    "   strh  r2, [%[p], #" #at "+8]\n"   \
    "   strh  r3, [%[p], #" #at "+16]\n"  \
    "   lsr   r3, r3, #16\n"              \
    "   strh  r3, [%[p], #" #at "+24]\n"  \
    "   strh  r4, [%[p], #" #at "+32]\n"  \
    "   lsr   r4, r4, #16\n"              \
    "   strh  r4, [%[p], #" #at "+40]\n"  \
    "   strh  r5, [%[p], #" #at "+48]\n"  \
    "   lsr   r5, r5, #16\n"              \
    "   strh  r5, [%[p], #" #at "+56]\n"
    __asm__ volatile("1:\n" KIV_OBJ_GROUP_PAIR(0) KIV_OBJ_GROUP_PAIR(64)
                     "   add   %[p], %[p], #128\n"
                     "   cmp   %[p], %[end]\n"
                     "   bne   1b\n"
                     : [g] "+r"(from), [p] "+r"(param)
                     : [end] "r"(end), "m"(*groups)
                     : "r2", "r3", "r4", "r5", "cc", "memory");
#undef KIV_OBJ_GROUP_PAIR
}

}  // extern "C"
