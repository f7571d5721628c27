// Loading SDL2 for the window driver (grx_sdl_library.h): the library by
// its run-time name, then each function the driver calls, once.
#include <dlfcn.h>

#include <cstdint>

#define GRX_SDL_LIBRARY_LOADER
#include "display/graphics_kit/grx_sdl_library.h"
#include "display/graphics_kit/grx_sdl_window.h"

namespace {

// The name under which the system keeps SDL2's run-time library: the one
// the development package links against, so the version the program was
// built with.
constexpr const char* SDL_LIBRARY_NAME = "libSDL2-2.0.so.0";

grx_sdl_library functions = {};
int32_t loaded = 0;

// Looks name up in library into *address, or ends the process: a library
// that lacks a function of the driver is older than the one built against.
template <typename function>
void find_function(void* library, const char* name, function* address) {
    void* found = dlsym(library, name);
    if (found == nullptr) {
        end_without_window("%s has no %s", SDL_LIBRARY_NAME, name);
    }
    *address = reinterpret_cast<function>(found);
}

}  // namespace

const grx_sdl_library* load_sdl_library() {
    if (loaded) return &functions;
    // Kept open for the rest of the process: SDL's threads and handlers
    // live in it.
    void* library = dlopen(SDL_LIBRARY_NAME, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = dlerror();
        end_without_window("%s cannot be loaded: %s", SDL_LIBRARY_NAME,
                         reason != nullptr ? reason : "not found");
    }
#define GRX_SDL_FIND(name) find_function(library, #name, &functions.name);
    GRX_SDL_FUNCTIONS(GRX_SDL_FIND)
#undef GRX_SDL_FIND
    loaded = 1;
    return &functions;
}
