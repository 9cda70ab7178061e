// Owning handles and pixel access for pictures decoded by SDL2_image, shared by
// the host tools.
#pragma once

#include <SDL.h>

#include <cstring>
#include <memory>

namespace kivtools {

struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

struct RWopsCloser {
    void operator()(SDL_RWops* rw) const { SDL_RWclose(rw); }
};
using RWopsPtr = std::unique_ptr<SDL_RWops, RWopsCloser>;

// Locks a surface for reading its pixels for as long as it lives.
class SurfaceLock {
public:
    explicit SurfaceLock(SDL_Surface& surface) : surface_(surface), locked_(SDL_LockSurface(&surface) == 0) {}
    ~SurfaceLock() {
        if (locked_) SDL_UnlockSurface(&surface_);
    }
    SurfaceLock(const SurfaceLock&) = delete;
    SurfaceLock& operator=(const SurfaceLock&) = delete;
    bool locked() const { return locked_; }

private:
    SDL_Surface& surface_;
    bool locked_;
};

// The raw value of the pixel at p, in the surface's own format.
inline Uint32 rawPixel(const Uint8* p, int bytesPerPixel) {
    switch (bytesPerPixel) {
        case 1:
            return p[0];
        case 2: {
            Uint16 value;
            std::memcpy(&value, p, sizeof value);
            return value;
        }
        case 3:
            // SDL reads three-byte pixels in memory byte order.
            if (SDL_BYTEORDER == SDL_LIL_ENDIAN) return p[0] | (p[1] << 8) | (Uint32{p[2]} << 16);
            return (Uint32{p[0]} << 16) | (p[1] << 8) | p[2];
        default: {
            Uint32 value;
            std::memcpy(&value, p, sizeof value);
            return value;
        }
    }
}

}  // namespace kivtools
