// Inside the window driver: what its three files share. grx_sdl_driver.cpp
// opens and closes the window and answers the kit's requests (pacing them
// when the rate is capped); grx_sdl_input.cpp turns the window's presses
// and keys into the kit's events; grx_sdl_present.cpp shows the screen in
// the window at whatever size it has (the layout in grx_scale.h).
#pragma once

#include <cstdint>

#include "display/graphics_kit/grx_kit.h"
#include "display/graphics_kit/grx_sdl_library.h"

// Ends the process with "GrSetMode: no window can be had (REASON); ..."
// and status 1, where REASON is format filled in; the message names the
// memory driver, which needs no window.
[[noreturn]] void end_without_window(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Called when a window has opened: notes which keys the X server holds
// down now, so that their repeats in this window are not taken for
// presses (see grx_sdl_input.cpp).
void note_keys_held_at_open(SDL_Window* window);

// Called for each press, key, text and focus event of the window: puts
// what the kit counts as an event into its queue.
void take_input_event(const SDL_Event& event);

// Called once the window and its renderer exist: the screen is shown at
// the window's size from the first present on. Ends the process when the
// renderer cannot show a screen of this size.
void start_presenting(SDL_Window* window, SDL_Renderer* renderer, const grx_screen* screen);

// Called before the renderer goes: its textures go first.
void stop_presenting();

// Shows the screen in the window: the changed part of the screen brought
// into the picture (the whole when the window's size changed), the
// picture drawn, the rest black. Clears the screen's changed rectangle.
void present_screen(grx_screen* screen);

// The screen pixel under the window point (x, y), in the window's
// coordinates, as the last present laid the picture out.
void map_to_screen(int32_t x, int32_t y, int32_t* screen_x, int32_t* screen_y);
