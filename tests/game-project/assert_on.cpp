// The game's own assert() stays on: kiv must not bring -DNDEBUG with it.
#include <assert.h>
#ifdef NDEBUG
#error "NDEBUG is defined in the game's own code"
#endif
