// Runs every registered benchmark and prints one table on the debug output.
#include <stdio.h>

#include "bench.h"

namespace kivb {
namespace {

struct Entry {
    const char *group;
    BenchFunc func;
};
// The table and its count are zeroed before any constructor runs, so a static Registrar in another
// source file can add to them whatever the initialisation order.
Entry gEntries[64];
u32 gCount;

// Prints a fixed-point number without floating point: 11203 becomes 11.203, and the zero padding
// turns 5 into 0.005.
void PrintFixed3(u32 thousandths) {
    printf("%lu.%03lu", static_cast<unsigned long>(thousandths / 1000), static_cast<unsigned long>(thousandths % 1000));
}

}  // namespace

Registrar::Registrar(const char *group, BenchFunc func) {
    // Once all 64 entries are used, further registrations are ignored.
    if (gCount < sizeof gEntries / sizeof gEntries[0]) gEntries[gCount++] = {group, func};
}

void Row(const char *name, u32 cycles, u32 units) {
    printf("| %-46s | %9lu | %6lu | ", name, static_cast<unsigned long>(cycles), static_cast<unsigned long>(units));
    // Adding half the units rounds to nearest: 2,000 cycles over 3 units print as 666.667. The
    // product is 64-bit because cycles * 1000 passes 32 bits above about 4.29 million cycles. Zero
    // units print 0.000 instead of dividing.
    PrintFixed3(units ? static_cast<u32>((static_cast<unsigned long long>(cycles) * 1000 + units / 2) / units) : 0);
    printf(" |\n");
}

// Fits a line through two measurements. units1 and units2 must differ, as their difference is the
// divisor, and cycles2 should not be below cycles1, because the slope is printed as unsigned.
void Slope(const char *name, u32 cycles1, u32 units1, u32 cycles2, u32 units2) {
    char label[64];
    snprintf(label, sizeof label, "%s (%lu)", name, static_cast<unsigned long>(units1));
    Row(label, cycles1, units1);
    snprintf(label, sizeof label, "%s (%lu)", name, static_cast<unsigned long>(units2));
    Row(label, cycles2, units2);
    // slope in thousandths of a cycle per unit; fixed = cycles1 - slope * units1
    const long long slope = (static_cast<long long>(cycles2) - cycles1) * 1000 / (static_cast<long long>(units2) - units1);
    // For example, 514 cycles for 16 units and 3,202 for 256 give a slope of 2,688,000 / 240 =
    // 11,200, printed as 11.200, and a fixed cost of 514 - 179 = 335.
    const long long fixed = cycles1 - slope * units1 / 1000;
    snprintf(label, sizeof label, "%s: fixed cost, slope", name);
    printf("| %-46s | %9ld | %6s | ", label, static_cast<long>(fixed), "-");  // the small C library has no %lld
    PrintFixed3(static_cast<u32>(slope));
    printf(" |\n");
}

void Note(const char *text) { printf("%s\n", text); }

}  // namespace kivb

int main() {
    const u16 waitcnt = *reinterpret_cast<volatile u16 *>(0x04000204);
    // Bits 2 and 3 select the wait states of a first ROM access, bit 4 those of a sequential one,
    // and bit 14 the prefetch buffer. 0x4317 prints as 3/1 with prefetch on.
    printf("kiv benchmark: cycles at 16.78 MHz, WAITCNT 0x%04x (ROM %s/%s wait states, prefetch %s)\n", waitcnt,
           (const char *[]){"4", "3", "2", "8"}[(waitcnt >> 2) & 3], (waitcnt & 0x10) ? "1" : "2",
           (waitcnt & 0x4000) ? "on" : "off");
    const char *group = "";
    for (u32 i = 0; i < kivb::gCount; ++i) {
        // A heading is printed only when the group name changes, so consecutive entries of one
        // group share a table.
        if (__builtin_strcmp(group, kivb::gEntries[i].group) != 0) {
            group = kivb::gEntries[i].group;
            printf("\n%s\n\n| path | cycles | units | cycles/unit |\n|---|---:|---:|---:|\n", group);
        }
        // The function prints its own rows, so the table heading has to be out before it runs.
        kivb::gEntries[i].func();
    }
    printf("\nend of benchmark\n");
    return 0;
}
