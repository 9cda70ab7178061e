// Objects: records, handles, the z-order list, attributes, graphics, backup and the
// copy to OAM.
#include "kivInternal.h"

#define KIV_SOURCE "src/kivObj"

extern "C" {

const char KIVOBJ_C[] = "KIV Library 2.5 Object Module";

u32 __kiv_ObjMosaicSize = 0;

void *GetNextWordAlignedMemoryAddr(void *Address, u32 Size) {
    return reinterpret_cast<void *>((ADDR(Address) + Size + 3u) & ~3u);
}

}  // extern "C"
