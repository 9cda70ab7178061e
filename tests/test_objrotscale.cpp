// Rotation/scaling slots on the console: handle order, users, the parameters,
// backup and restore, the sine and cosine tables, and the checks.
#include <math.h>
#include <string.h>

#include "doctest_console.h"
#include "kivtest.h"

namespace {

// Working memory for the module under test. Being guarded, it lets a test detect writes outside
// the KIV_SUBSYSTEM_OBJROTSCALE_REQUIREDMEMORY bytes through Intact().
kivt::Guarded<KIV_SUBSYSTEM_OBJROTSCALE_REQUIREDMEMORY> gBuffer;
// Second buffer of the same size, used as the target of a backup and as a plain snapshot of
// gBuffer.
kivt::Guarded<KIV_SUBSYSTEM_OBJROTSCALE_REQUIREDMEMORY> gImage;

// The module started on a buffer between guard words.
struct RotScaleFixture {
    RotScaleFixture() { Start(); }
    ~RotScaleFixture() { CHECK(gBuffer.Intact()); }
    // Static, so the captureless lambdas in the check table can restart the module without a
    // fixture object.
    static void Start() {
        // The fill must come before init: bytes that still hold 0xA5 afterwards are bytes that
        // init did not write.
        gBuffer.Reset(0xA5);
        kiv_ObjRotScaleInit(gBuffer.data);
    }
};

struct Group {
    s16 pa, pb, pc, pd;
};

// Copies the four parameters of a slot by value, so a later update of the slot does not change
// what the test holds.
Group GroupOf(u8 handle) {
    const ObjRotScaleGroup &g = __kivObjRotScaleAttributes[handle];
    return {g.pa, g.pb, g.pc, g.pd};
}

// Restarts first, so the 32 creates succeed whatever an earlier case left in use. The next create
// is then the 33rd.
void TakeAllSlots() {
    RotScaleFixture::Start();
    for (u32 i = 0; i < OBJ_ROTSCALE_COUNT; ++i) kiv_ObjRotScaleCreate(0, 256, 256);
}

}  // namespace

// Each row holds a name, a call that must fail, and the condition, function and message expected
// from it. Rows with two errors in one call fix the order of the checks. Handle 40 matters because
// the byte a count check would read for it is stack entry 8, which holds 8 after a reset and would
// pass as a user count.
TEST_CASE("every check of the rotation/scaling functions" * doctest::test_suite("checks")) {
    static const char *const kInvalid = "Invalid Rotation/Scaling Handle specified.";
    static const char *const kNotCreated = "Rotation/Scaling Handle not created yet.";
    static const char *const kFlags = "Flags must be 0 (zero) at this time.";
    // Aligned to 4 so that misaligned + 2 is certain to be off a word boundary. Static, so the
    // lambda can name it without a capture.
    alignas(4) static u8 misaligned[8];
    static const kivt::CheckCase cases[] = {
        {"init in ROM", [] { kiv_ObjRotScaleInit(reinterpret_cast<void *>(MEM_ROM0)); }, "ADDR(pBuffer) < MEM_ROM0",
         "kiv_ObjRotScaleInit", "pBuffer must not be located in ROM. Put buffer in EWRAM."},
        {"init null", [] { kiv_ObjRotScaleInit(nullptr); }, "pBuffer != NULL", "kiv_ObjRotScaleInit",
         "pBuffer must not be NULL. It must point to a word aligned buffer of KIV_SUBSYSTEM_OBJROTSCALE_REQUIREDMEMORY bytes."},
        {"init misaligned", [] { kiv_ObjRotScaleInit(misaligned + 2); }, "ADDR_WORDALIGNED(pBuffer)",
         "kiv_ObjRotScaleInit", "pBuffer must be word-aligned. Add ATTR_ALIGNED(4) to buffer declaration."},
        {"init misaligned ROM address: ROM first", [] { kiv_ObjRotScaleInit(reinterpret_cast<void *>(MEM_ROM0 + 1)); },
         "ADDR(pBuffer) < MEM_ROM0", "kiv_ObjRotScaleInit", "pBuffer must not be located in ROM. Put buffer in EWRAM."},
        {"33rd create",
         [] {
             TakeAllSlots();
             kiv_ObjRotScaleCreate(0, 256, 256);
         },
         "kiv_ObjRotScaleGetFreeSlots() > 0", "kiv_ObjRotScaleCreate", "All Rotation/Scaling Slots taken. Free first or clone."},
        // After a reset stack entry 0 holds 0, so the byte a count check would read
        // for handle 32 is 0: only the range check can report these.
        {"clone 32", [] { RotScaleFixture::Start(); kiv_ObjRotScaleClone(32); }, "Handle < OBJ_ROTSCALE_COUNT",
         "kiv_ObjRotScaleClone", kInvalid},
        {"clone free slot", [] { RotScaleFixture::Start(); kiv_ObjRotScaleClone(31); }, "__kiv_ObjRotScaleRefCnt[Handle]>0",
         "kiv_ObjRotScaleClone", kNotCreated},
        {"clone 256th user",
         [] {
             RotScaleFixture::Start();
             const u8 h = kiv_ObjRotScaleCreate(0, 256, 256);
             // Create gives the first user and the loop adds 254, which makes 255. The clone after
             // the loop asks for the 256th and must fail.
             for (u32 i = 1; i < 255; ++i) kiv_ObjRotScaleClone(h);
             kiv_ObjRotScaleClone(h);
         },
         "__kiv_ObjRotScaleRefCnt[Handle] < 255", "kiv_ObjRotScaleClone",
         "Rotation/Scaling Handle has 255 users already. Create a new one."},
        {"delete 32", [] { RotScaleFixture::Start(); kiv_ObjRotScaleDelete(32); }, "Handle < OBJ_ROTSCALE_COUNT",
         "kiv_ObjRotScaleDelete", kInvalid},
        {"delete 40", [] { RotScaleFixture::Start(); kiv_ObjRotScaleDelete(40); }, "Handle < OBJ_ROTSCALE_COUNT",
         "kiv_ObjRotScaleDelete", kInvalid},
        {"delete free slot", [] { RotScaleFixture::Start(); kiv_ObjRotScaleDelete(0); },
         "__kiv_ObjRotScaleRefCnt[Handle]>0", "kiv_ObjRotScaleDelete", kNotCreated},
        {"update 32", [] { RotScaleFixture::Start(); kiv_ObjRotScaleUpdate(32, 0, 256, 256); },
         "Handle < OBJ_ROTSCALE_COUNT", "kiv_ObjRotScaleUpdate", kInvalid},
        {"update never created", [] { RotScaleFixture::Start(); kiv_ObjRotScaleUpdate(5, 0, 256, 256); },
         "__kiv_ObjRotScaleRefCnt[Handle]>0", "kiv_ObjRotScaleUpdate", kNotCreated},
        {"backup flags", [] { kiv_ObjRotScaleBackup(gImage.data, 1); }, "Flags == 0", "kiv_ObjRotScaleBackup", kFlags},
        {"backup flags before alignment", [] { kiv_ObjRotScaleBackup(gImage.data + 1, 1); }, "Flags == 0",
         "kiv_ObjRotScaleBackup", kFlags},
        {"backup misaligned", [] { kiv_ObjRotScaleBackup(gImage.data + 2, 0); }, "ADDR_WORDALIGNED(pDest)",
         "kiv_ObjRotScaleBackup", "pDest must be word-aligned. Add ATTR_ALIGNED(4) to buffer declaration."},
        {"restore flags before alignment", [] { kiv_ObjRotScaleRestore(gImage.data + 1, 2); }, "Flags == 0",
         "kiv_ObjRotScaleRestore", kFlags},
        {"restore misaligned", [] { kiv_ObjRotScaleRestore(gImage.data + 2, 0); }, "ADDR_WORDALIGNED(pSource)",
         "kiv_ObjRotScaleRestore", "pSource must be word-aligned. Add ATTR_ALIGNED(4) to buffer declaration."},
    };
    kivt::ExpectChecks("src/kivObjRotScale", cases);
    // No fixture object lives in this test, so the guard words are checked here by hand.
    CHECK(gBuffer.Intact());
}

TEST_CASE("a failed check changes nothing" * doctest::test_suite("checks")) {
    RotScaleFixture f;
    const u8 h = kiv_ObjRotScaleCreate(0, 256, 256);
    // Brings slot 0 to 255 users, the highest count a clone may reach, so that the clone provoked
    // below has to fail.
    for (u32 i = 1; i < 255; ++i) kiv_ObjRotScaleClone(h);
    // The snapshot covers counts, stack and groups. The number of free slots is kept outside the
    // buffer, so it is saved separately in the next line.
    memcpy(gImage.data, gBuffer.data, sizeof gBuffer.data);
    const u8 freeSlots = kiv_ObjRotScaleGetFreeSlots();
    // The lambda captures nothing and so uses the literal 0, which is h: the first create after
    // init returns handle 0.
    CHECK(kivt::Provoke([] { kiv_ObjRotScaleClone(0); }));
    CHECK(kivt::Provoke([] { kiv_ObjRotScaleDelete(3); }));
    // Slot 3 is free, so the update must stop before it writes a group. A group written too early
    // would show up in the memcmp below.
    CHECK(kivt::Provoke([] { kiv_ObjRotScaleUpdate(3, 128, 1, 1); }));
    CHECK(memcmp(gImage.data, gBuffer.data, sizeof gBuffer.data) == 0);
    CHECK(kiv_ObjRotScaleGetFreeSlots() == freeSlots);
    // 255 users: the slot is freed by exactly 255 deletes.
    for (u32 i = 0; i < 254; ++i) kiv_ObjRotScaleDelete(h);
    // After 254 of the 255 deletes one user remains, so the slot must still exist. The next delete
    // frees it.
    CHECK(kiv_ObjRotScaleExists(h));
    kiv_ObjRotScaleDelete(h);
    CHECK_FALSE(kiv_ObjRotScaleExists(h));
    CHECK(kiv_ObjRotScaleGetFreeSlots() == OBJ_ROTSCALE_COUNT);
}

TEST_CASE("carving, init, reset and quit") {
    RotScaleFixture f;
    u8 *const base = gBuffer.data;
    // The buffer is split into 32 user counts at 0, 32 stack entries at 32 and the groups at 64.
    // The groups end at 320, which leaves 8 bytes for each of the 32 slots.
    CHECK(__kiv_ObjRotScaleRefCnt == base);
    CHECK(__kiv_ObjRotScaleStack == base + 32);
    CHECK(reinterpret_cast<u8 *>(__kivObjRotScaleAttributes) == base + 64);
    CHECK(kiv_ObjRotScaleGetFreeSlots() == OBJ_ROTSCALE_COUNT);
    for (u32 i = 0; i < OBJ_ROTSCALE_COUNT; ++i) {
        INFO("slot " << i);
        CHECK(base[i] == 0);
        CHECK(base[32 + i] == i);
    }
    // The groups keep what the buffer held.
    CHECK(base[64] == 0xA5);
    // Bytes 64 and 319 are the first and last of the groups, and 320 is the first byte after them.
    // Init leaves all three alone.
    CHECK(base[319] == 0xA5);
    CHECK(base[320] == 0xA5);

    // Flag 1 computes the end only.
    alignas(4) static u8 other[KIV_SUBSYSTEM_OBJROTSCALE_REQUIREDMEMORY];
    CHECK(kiv_ObjRotScaleSetupMemory(other, 1) == other + 320);
    CHECK(__kiv_ObjRotScaleRefCnt == base);
    CHECK(__kiv_ObjRotScaleStack == base + 32);

    SUBCASE("reset frees every slot and keeps the groups") {
        // A quarter turn gives pc = -256, a value that can be recognised after the reset.
        const u8 a = kiv_ObjRotScaleCreate(KIV_SINCOS_COUNT / 4, 256, 256);
        kiv_ObjRotScaleCreate(0, 256, 256);
        kiv_ObjRotScaleDelete(a);  // the stack is out of order now
        kiv_ObjRotScaleReset();
        CHECK(kiv_ObjRotScaleGetFreeSlots() == OBJ_ROTSCALE_COUNT);
        // Slot 1 still had a user when the reset came, so this shows that reset drops users
        // without any delete.
        CHECK_FALSE(kiv_ObjRotScaleExists(1));
        CHECK(GroupOf(a).pc == -256);
        CHECK(kiv_ObjRotScaleCreate(0, 256, 256) == 0);
        // The second create is the telling one. With the stack left as the delete made it, handle
        // 1 would not follow 0; getting 1 shows that reset also put the entries back in order.
        CHECK(kiv_ObjRotScaleCreate(0, 256, 256) == 1);
    }
    SUBCASE("quit forgets the buffer but not the stack") {
        kiv_ObjRotScaleCreate(0, 256, 256);
        kiv_ObjRotScaleQuit();
        CHECK(__kiv_ObjRotScaleRefCnt == nullptr);
        CHECK(__kivObjRotScaleAttributes == nullptr);
        CHECK(__kiv_ObjRotScaleStack == base + 32);
        // Slot 0 had one user before quit, so a 0 here means the counts were cleared while the
        // pointer was still valid.
        CHECK(base[0] == 0);  // reset before forgetting
        CHECK(__kiv_ObjRotScaleStackIndex == OBJ_ROTSCALE_COUNT);
        // Quit left null pointers behind, so the module is started again before the test ends.
        RotScaleFixture::Start();
    }
}

TEST_CASE("slots are handed out in order and come back by their last user") {
    RotScaleFixture f;
    CHECK(kiv_ObjRotScaleCreate(0, 256, 256) == 0);
    CHECK(kiv_ObjRotScaleCreate(0, 256, 256) == 1);
    CHECK(kiv_ObjRotScaleCreate(0, 256, 256) == 2);
    CHECK(kiv_ObjRotScaleGetFreeSlots() == 29);
    CHECK(kiv_ObjRotScaleExists(1));
    CHECK_FALSE(kiv_ObjRotScaleExists(3));
    CHECK_FALSE(kiv_ObjRotScaleExists(31));
    // Handles outside 0 to 31 simply give false here, whereas clone, delete and update report them
    // through a check.
    CHECK_FALSE(kiv_ObjRotScaleExists(32));
    CHECK_FALSE(kiv_ObjRotScaleExists(255));

    SUBCASE("create, clone twice, delete three times") {
        // A clone returns the same handle and only raises the user count. It takes no slot, so 29
        // stay free.
        CHECK(kiv_ObjRotScaleClone(1) == 1);
        CHECK(kiv_ObjRotScaleClone(1) == 1);
        CHECK(__kiv_ObjRotScaleRefCnt[1] == 3);
        kiv_ObjRotScaleDelete(1);
        kiv_ObjRotScaleDelete(1);
        CHECK(kiv_ObjRotScaleExists(1));
        // Two of three users are gone, and the slot does not count as free until the third delete.
        CHECK(kiv_ObjRotScaleGetFreeSlots() == 29);
        kiv_ObjRotScaleDelete(1);
        CHECK_FALSE(kiv_ObjRotScaleExists(1));
        CHECK(kiv_ObjRotScaleGetFreeSlots() == 30);
        // Handle 1 comes back before the unused handle 3, because a freed slot goes on top of the
        // stack.
        CHECK(kiv_ObjRotScaleCreate(0, 256, 256) == 1);
    }
    SUBCASE("the slot freed last is handed out first") {
        kiv_ObjRotScaleDelete(0);
        kiv_ObjRotScaleDelete(2);
        CHECK(kiv_ObjRotScaleCreate(0, 256, 256) == 2);
        CHECK(kiv_ObjRotScaleCreate(0, 256, 256) == 0);
        // With both freed slots used up, the order continues with the first handle that was never
        // given out.
        CHECK(kiv_ObjRotScaleCreate(0, 256, 256) == 3);
    }
    SUBCASE("handle 32 does not exist, whatever lies past the counts") {
        kiv_ObjRotScaleDelete(0);
        kiv_ObjRotScaleDelete(1);
        kiv_ObjRotScaleDelete(2);  // stack entry 0, the byte after the counts, is now 2
        // Guards the premise of the next line: if this byte were 0, a lookup without a range check
        // would also give false and the test would prove nothing.
        REQUIRE(__kiv_ObjRotScaleRefCnt[OBJ_ROTSCALE_COUNT] == 2);
        CHECK_FALSE(kiv_ObjRotScaleExists(OBJ_ROTSCALE_COUNT));
        CHECK(kiv_ObjRotScaleCreate(0, 256, 256) == 2);
    }
    SUBCASE("all 32, then one freed") {
        // Handles 0 to 2 were taken at the top of the test, so the rest must arrive in order from
        // 3 to 31.
        for (u32 i = 3; i < OBJ_ROTSCALE_COUNT; ++i) CHECK(kiv_ObjRotScaleCreate(0, 256, 256) == i);
        CHECK(kiv_ObjRotScaleGetFreeSlots() == 0);
        kiv_ObjRotScaleDelete(17);
        CHECK(kiv_ObjRotScaleCreate(0, 256, 256) == 17);
        CHECK(kiv_ObjRotScaleGetFreeSlots() == 0);
    }
}

// The expected values follow pa = cos * scaleX, pb = sin * scaleY, pc = -sin * scaleX and pd = cos
// * scaleY, each shifted right by 8. At 45 degrees with scales 512 and 128, pa is 181 * 512 >> 8 =
// 362 and pb is 181 * 128 >> 8 = 90. With scale 3 the product is 543, giving 2, while -543 gives
// -3.
TEST_CASE("the parameter groups") {
    RotScaleFixture f;
    constexpr u32 kQuarter = KIV_SINCOS_COUNT / 4;
    struct Case {
        const char *name;
        u32 angle;
        s32 scaleX, scaleY;
        Group expected;
    };
    // 45 degrees: sin = cos = 181.
    static const Case cases[] = {
        {"no rotation, 1.0", 0, 256, 256, {256, 0, 0, 256}},
        {"quarter turn, 1.0", kQuarter, 256, 256, {0, 256, -256, 0}},
        {"half turn", 2 * kQuarter, 256, 256, {-256, 0, 0, -256}},
        {"three quarters", 3 * kQuarter, 256, 256, {0, -256, 256, 0}},
        {"scales go to their own columns", 0, 512, 128, {512, 0, 0, 128}},
        {"45 degrees, uneven scales", kQuarter / 2, 512, 128, {362, 90, -362, 90}},
        {"the shift rounds down, also below 0", kQuarter / 2, 3, 3, {2, 2, -3, 2}},
        {"negative scales", 0, -256, -512, {-256, 0, 0, -512}},
        {"low 16 bits of the result", 0, 0x10000 + 0x300, 256, {0x300, 0, 0, 256}},
        {"angle wraps past a full turn", KIV_SINCOS_COUNT + kQuarter, 256, 256, {0, 256, -256, 0}},
    };
    const u8 h = kiv_ObjRotScaleCreate(0, 256, 256);
    // Stays at a quarter turn, so its group must read 0, 256, -256, 0 after each update of the
    // other slot.
    const u8 neighbour = kiv_ObjRotScaleCreate(kQuarter, 256, 256);
    for (const Case &c : cases) {
        INFO("case: " << doctest::String(c.name));
        kiv_ObjRotScaleUpdate(h, c.angle, c.scaleX, c.scaleY);
        const Group g = GroupOf(h);
        CHECK(g.pa == c.expected.pa);
        CHECK(g.pb == c.expected.pb);
        CHECK(g.pc == c.expected.pc);
        CHECK(g.pd == c.expected.pd);
        const Group n = GroupOf(neighbour);  // only the slot's own group is written
        // The extra parentheses turn the whole condition into one bool, since doctest cannot split
        // an expression joined by &&.
        CHECK((n.pa == 0 && n.pb == 256 && n.pc == -256 && n.pd == 0));
    }
    // At scale 1.0 the group is the table itself: every angle reads its own sine and
    // cosine.
    u32 wrong = 0;
    for (u32 a = 0; a < KIV_SINCOS_COUNT; ++a) {
        kiv_ObjRotScaleUpdate(h, a, 256, 256);
        const Group g = GroupOf(h);
        // Adds at most 1 per angle, however many of the four parameters differ. Scale 256
        // multiplies by 256 and shifts it away again, so the table values must come through
        // exactly, negative ones included.
        wrong += g.pa != COS_SFP32[a] || g.pb != SIN_SFP32[a] || g.pc != -SIN_SFP32[a] || g.pd != COS_SFP32[a];
    }
    CHECK(wrong == 0);
    // Create computes the group of the new slot.
    const u8 third = kiv_ObjRotScaleCreate(kQuarter / 2, 512, 128);
    const Group g = GroupOf(third);
    CHECK((g.pa == 362 && g.pb == 90 && g.pc == -362 && g.pd == 90));
    CHECK(gBuffer.data[320] == 0xA5);  // nothing past the groups
}

TEST_CASE("sine and cosine tables: a full turn, 8.8, rounded to nearest") {
    constexpr double kPi = 3.14159265358979323846;
    u32 wrong = 0;
    for (u32 a = 0; a < KIV_SINCOS_COUNT; ++a) {
        // Turns the table index into radians; KIV_SINCOS_COUNT steps make one full turn.
        const double angle = 2 * kPi * a / KIV_SINCOS_COUNT;
        // In 8.8 format 1.0 is 256. At 45 degrees 256 * 0.7071 is 181.02, so the entry must be
        // 181.
        if (SIN_SFP32[a] != lround(256 * sin(angle)) || COS_SFP32[a] != lround(256 * cos(angle))) {
            // Prints details for the first four wrong angles only, while wrong goes on counting
            // for the final check.
            if (wrong++ < 4) {
                INFO("angle " << a << ": sin " << SIN_SFP32[a] << ", cos " << COS_SFP32[a]);
                CHECK(false);
            }
        }
    }
    CHECK(wrong == 0);
    const u32 q = KIV_SINCOS_COUNT / 4;
    // The quarter points must be exact, since a right-angle turn at scale 1.0 depends on getting 0
    // and 256 with no rounding error.
    CHECK((SIN_SFP32[0] == 0 && SIN_SFP32[q] == 256 && SIN_SFP32[2 * q] == 0 && SIN_SFP32[3 * q] == -256));
    CHECK((COS_SFP32[0] == 256 && COS_SFP32[q] == 0 && COS_SFP32[2 * q] == -256 && COS_SFP32[3 * q] == 0));
    // In ROM, computed when the library was built.
    CHECK(ADDR(SIN_SFP32) >= MEM_ROM0);
    CHECK(ADDR(COS_SFP32) >= MEM_ROM0);
}

TEST_CASE("backup and restore bring back slots, users, groups and the next handle") {
    RotScaleFixture f;
    // Angle and scales change with i, so the five groups differ and a group restored to the wrong
    // slot would be noticed.
    for (u32 i = 0; i < 5; ++i) kiv_ObjRotScaleCreate(i * 16, 256 + i, 256 - i);
    kiv_ObjRotScaleClone(3);
    kiv_ObjRotScaleClone(3);
    kiv_ObjRotScaleDelete(1);
    kiv_ObjRotScaleDelete(4);  // the next create would return 4, then 1
    // Five slots were taken and two freed, which makes 29. The clones do not count.
    const u8 freeSlots = kiv_ObjRotScaleGetFreeSlots();
    u8 live[320];
    // Only the 320 bytes of counts, stack and groups are kept for comparison, because the spare
    // bytes after them are not part of the live state.
    memcpy(live, gBuffer.data, sizeof live);

    // A fill other than 0xA5 makes copied bytes distinguishable from bytes the backup never
    // touched.
    gImage.Reset(0x5C);
    kiv_ObjRotScaleBackup(gImage.data, 0);
    CHECK(gImage.Intact());
    CHECK(memcmp(gImage.data, live, sizeof live) == 0);
    // The free count is not held in the live buffer, so the backup stores it in the image at the
    // first byte after the groups.
    CHECK(gImage.data[320] == freeSlots);
    CHECK(gImage.data[321] == 0xA5);  // the live buffer's spare bytes

    // Change everything: every slot taken, groups rewritten.
    while (kiv_ObjRotScaleGetFreeSlots() > 0) kiv_ObjRotScaleCreate(100, 1000, 1000);
    // Update rejects a slot without users, so this loop works only because the line above has
    // taken all the free slots.
    for (u32 h = 0; h < OBJ_ROTSCALE_COUNT; ++h) kiv_ObjRotScaleUpdate(static_cast<u8>(h), 7, 77, 777);
    // Clears the counts and sets the free count back to 32, so restore has to bring back both to
    // pass.
    kiv_ObjRotScaleReset();

    kiv_ObjRotScaleRestore(gImage.data, 0);
    CHECK(memcmp(gBuffer.data, live, sizeof live) == 0);
    // This value comes from byte 320 of the image; the memcmp above does not cover it.
    CHECK(kiv_ObjRotScaleGetFreeSlots() == freeSlots);
    CHECK(__kiv_ObjRotScaleRefCnt[3] == 3);
    CHECK(kiv_ObjRotScaleExists(0));
    CHECK_FALSE(kiv_ObjRotScaleExists(1));
    // The freed handles come back in the order 4, 1, followed by the unused 5, which shows that
    // the stack entries and the position in the stack agree again.
    CHECK(kiv_ObjRotScaleCreate(0, 256, 256) == 4);
    CHECK(kiv_ObjRotScaleCreate(0, 256, 256) == 1);
    CHECK(kiv_ObjRotScaleCreate(0, 256, 256) == 5);
}
