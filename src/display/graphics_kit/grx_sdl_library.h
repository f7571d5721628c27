// SDL2 for the window driver, loaded when a window is first asked for
// rather than linked into the program: SDL2 and the fifty-odd libraries
// behind it cost every process some 4 ms to map and relocate, while the
// memory driver, the help and every scripted run need none of it.
//
// grx_sdl_driver.cpp includes this header in place of <SDL.h> and calls
// SDL's functions by their own names: each name below stands for the
// function of that name in the library, which its first call loads. A
// function the driver starts to call must be added to GRX_SDL_FUNCTIONS
// and to the names below it (the build fails on one that is missing:
// SDL2 is not linked).
#pragma once

#include <SDL.h>
#include <SDL_syswm.h>  // SDL_GetWindowWMInfo: the X display, for the keys held

// Every SDL function the window driver calls.
#define GRX_SDL_FUNCTIONS(F) \
    F(SDL_CreateRenderer) F(SDL_CreateTexture) F(SDL_CreateWindow) F(SDL_Delay) \
    F(SDL_DestroyRenderer) F(SDL_DestroyTexture) F(SDL_DestroyWindow) \
    F(SDL_GetCurrentVideoDriver) F(SDL_GetDisplayUsableBounds) F(SDL_GetError) \
    F(SDL_GetModState) F(SDL_GetMouseState) F(SDL_GetRendererInfo) F(SDL_GetRendererOutputSize) \
    F(SDL_GetTicks64) F(SDL_GetWindowBordersSize) F(SDL_GetWindowFlags) F(SDL_GetWindowPosition) \
    F(SDL_GetWindowSize) F(SDL_GetWindowWMInfo) F(SDL_InitSubSystem) F(SDL_LockTexture) \
    F(SDL_PeepEvents) F(SDL_PumpEvents) F(SDL_Quit) F(SDL_RenderClear) F(SDL_RenderCopy) \
    F(SDL_RenderPresent) F(SDL_SetHint) F(SDL_SetRenderDrawColor) \
    F(SDL_ShowCursor) F(SDL_StartTextInput) F(SDL_StopTextInput) \
    F(SDL_UnlockTexture)

// The addresses of those functions in the loaded library, each member of
// the type and name of the function it stands for.
struct grx_sdl_library {
#define GRX_SDL_MEMBER(name) decltype(&::name) name;
    GRX_SDL_FUNCTIONS(GRX_SDL_MEMBER)
#undef GRX_SDL_MEMBER
};

// Called by every SDL call of the window driver, through the names below.
// The first call loads libSDL2 and looks every function up, or ends the
// process with "GrSetMode: ..." and status 1 when the library or one of
// its functions cannot be had; later calls return the same functions.
const grx_sdl_library* load_sdl_library();

// The loader itself sees the names as they are.
#ifndef GRX_SDL_LIBRARY_LOADER

#define SDL_CreateRenderer load_sdl_library()->SDL_CreateRenderer
#define SDL_CreateTexture load_sdl_library()->SDL_CreateTexture
#define SDL_CreateWindow load_sdl_library()->SDL_CreateWindow
#define SDL_Delay load_sdl_library()->SDL_Delay
#define SDL_DestroyRenderer load_sdl_library()->SDL_DestroyRenderer
#define SDL_DestroyTexture load_sdl_library()->SDL_DestroyTexture
#define SDL_DestroyWindow load_sdl_library()->SDL_DestroyWindow
#define SDL_GetCurrentVideoDriver load_sdl_library()->SDL_GetCurrentVideoDriver
#define SDL_GetDisplayUsableBounds load_sdl_library()->SDL_GetDisplayUsableBounds
#define SDL_GetError load_sdl_library()->SDL_GetError
#define SDL_GetModState load_sdl_library()->SDL_GetModState
#define SDL_GetMouseState load_sdl_library()->SDL_GetMouseState
#define SDL_GetRendererInfo load_sdl_library()->SDL_GetRendererInfo
#define SDL_GetRendererOutputSize load_sdl_library()->SDL_GetRendererOutputSize
#define SDL_GetTicks64 load_sdl_library()->SDL_GetTicks64
#define SDL_GetWindowBordersSize load_sdl_library()->SDL_GetWindowBordersSize
#define SDL_GetWindowFlags load_sdl_library()->SDL_GetWindowFlags
#define SDL_GetWindowPosition load_sdl_library()->SDL_GetWindowPosition
#define SDL_GetWindowSize load_sdl_library()->SDL_GetWindowSize
#define SDL_GetWindowWMInfo load_sdl_library()->SDL_GetWindowWMInfo
#define SDL_InitSubSystem load_sdl_library()->SDL_InitSubSystem
#define SDL_LockTexture load_sdl_library()->SDL_LockTexture
#define SDL_PeepEvents load_sdl_library()->SDL_PeepEvents
#define SDL_PumpEvents load_sdl_library()->SDL_PumpEvents
#define SDL_Quit load_sdl_library()->SDL_Quit
#define SDL_RenderClear load_sdl_library()->SDL_RenderClear
#define SDL_RenderCopy load_sdl_library()->SDL_RenderCopy
#define SDL_RenderPresent load_sdl_library()->SDL_RenderPresent
#define SDL_SetHint load_sdl_library()->SDL_SetHint
#define SDL_SetRenderDrawColor load_sdl_library()->SDL_SetRenderDrawColor
#define SDL_ShowCursor load_sdl_library()->SDL_ShowCursor
#define SDL_StartTextInput load_sdl_library()->SDL_StartTextInput
#define SDL_StopTextInput load_sdl_library()->SDL_StopTextInput
#define SDL_UnlockTexture load_sdl_library()->SDL_UnlockTexture
#endif
