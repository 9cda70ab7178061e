// A game's own functions on a failed check's call stack: this ROM is built with
// kiv_add_rom's TRACE, as a game would be.
#include "kiv.h"

static u32 gLevelTiles[16];

// noinline: a game's helper, kept a function of its own on the stack.
__attribute__((noinline)) void LoadLevel(void *destination) { kiv_DmaCopy32(destination, gLevelTiles, 16); }

__attribute__((noinline)) void StartGame() { LoadLevel(nullptr); }

int main() {
    StartGame();
    return 0;
}
