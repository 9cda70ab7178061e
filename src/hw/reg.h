// Typed access to the console's registers by address: the base of the private
// hardware layer (src/hw). No state; everything inlines.
#ifndef KIV_HW_REG_H
#define KIV_HW_REG_H

#include "kiv.h"

// The layer's helpers are inlined into instrumented functions, and must not call
// the profiling hooks themselves.
#define KIV_HW_INLINE static inline __attribute__((always_inline, no_instrument_function))

namespace kiv::hw {

// A register by its address (KIV_MEM_IO + KIV_OFS_...), for code that computes
// which register of a group it reaches. T may be a struct for a group of registers
// written member by member.
template <typename T>
KIV_HW_INLINE volatile T &Reg(u32 address) {
    return *reinterpret_cast<volatile T *>(address);
}

}  // namespace kiv::hw

#endif
