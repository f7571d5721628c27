// The window driver: the kit's screen shown in an SDL2 window, and the
// window's mouse presses and keys put into the kit's event queue
// (grx_sdl_input.cpp). Start reading at request_sdl_events.
//
// Drawing never touches SDL: it writes the screen buffer of palette
// indices. Each event request shows the buffer (at most about 60 times a
// second, bringing only the changed rectangle into the window's picture,
// grx_sdl_present.cpp) and takes the window's input (every few
// milliseconds), so a run with drawing off is not held up by the window.
// A request that comes right after the last one with nothing drawn in
// between, again and again, is a paused run spinning: it sleeps a little.
//
// With KESSARIN_RATE set, each request that asks for no wait returns at
// its slot (grx_rate.h), so the main loop, which asks once a generation,
// runs at that rate. While it waits the window stays alive, and a press or
// key ends the wait at once.
//
// The save command closes the window and opens a new one; the new one
// takes the place and size the user gave the old one, when it is for a
// screen of the same size.
#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "terminal/console.h"
#include "display/graphics_kit/grx.h"
#include "display/graphics_kit/grx_kit.h"
#include "display/graphics_kit/grx_rate.h"
#include "display/graphics_kit/grx_sdl_window.h"  // SDL itself, loaded on the first call

namespace {

using clock_type = std::chrono::steady_clock;

// About 60 presents a second: more is not seen, and each one costs.
constexpr auto PRESENT_PERIOD = std::chrono::microseconds(16667);
// Input taken this often feels immediate and costs nearly nothing.
constexpr auto PUMP_PERIOD = std::chrono::milliseconds(2);
// Requests closer than this to the last one, with no drawing between, have
// no generation computed between them: the paused loop comes back within
// some 50 ns, while one step of the default space takes tens of
// microseconds. (A running space of only a few dozen cells can be this
// fast; it then runs at some 500 generations a second.)
constexpr auto BACK_TO_BACK_GAP = std::chrono::microseconds(1);
// After this many such requests in a row the run is surely paused; each
// further one sleeps SPIN_SLEEP_MS so that a paused run leaves the core idle
// (unless the rate cap's slots are that far apart already).
constexpr int SPIN_STREAK = 8;
constexpr Uint32 SPIN_SLEEP_MS = 2;
// A sleep of the system ends up to some 100 us late; the last part of a
// wait for a slot is spent awake.
constexpr auto SLEEP_MARGIN = std::chrono::microseconds(200);

// The window's place and size as the user left it, for the next window.
// A window manager puts a new window's frame where the window was asked to
// be, so the window itself lands its border further right and down: the
// new window is asked for at the old one's place less the old border.
struct window_place {
    int32_t known;                        // 0: centre the next window at its first size
    int32_t screen_width, screen_height;  // the screen it showed
    int x, y, width, height;              // the window's drawing area, without the frame
    int border_left, border_top;          // the window manager's frame round it; 0 without one
    int32_t maximized;
};

struct sdl_window_state {
    int32_t video_started;
    SDL_Window* window;
    SDL_Renderer* renderer;
    int32_t needs_present;  // the window lost what it showed (exposed, resized)
    clock_type::time_point last_present, last_pump, last_request_end;
    uint32_t drawings_seen;  // the screen's drawing count at the last request
    int32_t spin_streak;
    int32_t screen_width, screen_height;  // the screen the open window shows
    grx_rate_slots rate;
    window_place place;
};
sdl_window_state sdl = {};

// Called by the first open_sdl_window: starts SDL's video, or ends the
// process with "GrSetMode: ..." when there is no display to show a window.
void start_video() {
    // The program's own signal handling must stay: SDL would turn Ctrl+C into
    // a quit event that nobody reads while the terminal dialog is on.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");  // a whole-number enlargement stays sharp
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) end_without_window("%s", SDL_GetError());
    // With no display SDL falls back to drivers that show nothing; a run in
    // no window the user can see is no run. SDL_VIDEODRIVER may ask for them.
    const char* chosen = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (chosen != nullptr && (std::strcmp(chosen, "offscreen") == 0 || std::strcmp(chosen, "dummy") == 0) &&
        (asked == nullptr || *asked == '\0'))
        end_without_window("no display found; SDL offers only \"%s\"", chosen);
    sdl.video_started = 1;
}

// Where the window for this screen opens: where the last one was, when it
// showed a screen of the same size; else centred at the screen's size,
// scaled down with the aspect kept when the display is smaller.
window_place get_window_place(const grx_screen* screen) {
    if (sdl.place.known && sdl.place.screen_width == screen->width && sdl.place.screen_height == screen->height)
        return sdl.place;
    window_place place{0, screen->width, screen->height, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       screen->width, screen->height, 0, 0, 0};
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return place;
    double scale = std::min(1.0, std::min(static_cast<double>(usable.w) / screen->width,
                                          static_cast<double>(usable.h) / screen->height));
    place.width = std::max(1, static_cast<int>(screen->width * scale));
    place.height = std::max(1, static_cast<int>(screen->height * scale));
    return place;
}

// Called before the window goes: its place and size, for the next one.
void remember_window_place() {
    window_place* place = &sdl.place;
    place->known = 1;
    place->screen_width = sdl.screen_width;
    place->screen_height = sdl.screen_height;
    SDL_GetWindowPosition(sdl.window, &place->x, &place->y);
    SDL_GetWindowSize(sdl.window, &place->width, &place->height);
    int bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(sdl.window, &place->border_top, &place->border_left, &bottom, &right) != 0) {
        place->border_top = 0;  // no window manager, or none that says
        place->border_left = 0;
    }
    place->maximized = (SDL_GetWindowFlags(sdl.window) & SDL_WINDOW_MAXIMIZED) != 0;
}

[[noreturn]] void end_on_close() {
    SDL_Quit();
    std::fflush(nullptr);
    std::exit(0);
}

// One event of the window: closing the window ends the run with status 0,
// presses and keys go to the input (and into the kit's queue).
void handle_event(const SDL_Event& event) {
    if (event.type == SDL_QUIT) end_on_close();
    if (event.type == SDL_WINDOWEVENT) {
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) end_on_close();
        sdl.needs_present = 1;  // exposed, resized, shown: draw the window again
    }
    take_input_event(event);
}

// Takes everything the window has for us now, without waiting.
void pump_events(clock_type::time_point now) {
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) handle_event(event);
    sdl.last_pump = now;
}

// When a present's time has come: the program's present hook, then the
// screen shown when it changed or the window lost it.
void show_when_due(grx_screen* screen, clock_type::time_point now) {
    if (now - sdl.last_present < PRESENT_PERIOD) return;
    run_present_hook();
    if (screen->changed || sdl.needs_present) {
        present_screen(screen);
        sdl.needs_present = 0;
        sdl.last_present = now;
    }
}

// A paced request: returns at its slot, or as soon as an event of a kind
// in mask is in the queue. Meanwhile the window's input is taken and the
// screen shown as usual. The wait sleeps, but not its last margin: a
// sleep may end that much late, which would cost the highest rates most
// of their slots (a paused run, whose slots count for nothing, sleeps all
// the way).
void wait_for_slot(grx_screen* screen, int mask, clock_type::duration margin) {
    clock_type::time_point slot = get_slot_time(&sdl.rate, clock_type::now());
    for (;;) {
        clock_type::time_point now = clock_type::now();
        if (now >= slot || has_kit_event(mask)) break;
        if (now - sdl.last_pump >= PUMP_PERIOD) {
            pump_events(now);
            show_when_due(screen, now);
        } else if (slot - now > margin) {
            std::this_thread::sleep_until(std::min(slot - margin, sdl.last_pump + PUMP_PERIOD));
        } else {
            std::this_thread::yield();
        }
    }
    finish_slot(&sdl.rate, clock_type::now());
}

}  // namespace

void end_without_window(const char* format, ...) {
    char reason[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(reason, sizeof reason, format, arguments);
    va_end(arguments);
    end_with_message("GrSetMode: no window can be had (%s); GRX20DRV=memory runs without a window\n", reason);
}

void open_sdl_window(const grx_screen* screen) {
    if (!sdl.video_started) {
        // Read before anything shows, so a wrong value ends the run at once.
        sdl.rate = start_rate_slots(read_generation_rate(std::getenv("KESSARIN_RATE")));
        start_video();
    }
    close_sdl_window();
    window_place place = get_window_place(screen);
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (place.maximized ? SDL_WINDOW_MAXIMIZED : 0);
    int x = place.known ? place.x - place.border_left : place.x;
    int y = place.known ? place.y - place.border_top : place.y;
    sdl.window = SDL_CreateWindow("kessarin", x, y, place.width, place.height, flags);
    if (sdl.window == nullptr) end_without_window("window: %s", SDL_GetError());
    sdl.screen_width = screen->width;
    sdl.screen_height = screen->height;
    sdl.renderer = SDL_CreateRenderer(sdl.window, -1, 0);
    if (sdl.renderer == nullptr) end_without_window("renderer: %s", SDL_GetError());
    start_presenting(sdl.window, sdl.renderer, screen);
    SDL_StartTextInput();
    note_keys_held_at_open(sdl.window);
    sdl.needs_present = 1;
    sdl.last_present = clock_type::time_point{};
    sdl.last_pump = clock_type::time_point{};
}

void close_sdl_window() {
    if (sdl.window == nullptr) return;
    remember_window_place();
    SDL_StopTextInput();
    stop_presenting();
    SDL_DestroyRenderer(sdl.renderer);
    SDL_DestroyWindow(sdl.window);
    sdl.renderer = nullptr;
    sdl.window = nullptr;
    SDL_PumpEvents();  // lets the window vanish now, not at the next graphics mode
}

void hide_sdl_pointer() {
    if (sdl.video_started) SDL_ShowCursor(SDL_DISABLE);
}

void request_sdl_events(grx_screen* screen, long timeout_ms, int mask) {
    if (sdl.window == nullptr) return;
    clock_type::time_point now = clock_type::now();
    bool paced = timeout_ms == 0 && sdl.rate.period > clock_type::duration::zero();
    bool quiet = screen->drawings == sdl.drawings_seen && now - sdl.last_request_end < BACK_TO_BACK_GAP;
    sdl.spin_streak = quiet ? sdl.spin_streak + 1 : 0;
    bool pacing_idles = paced && sdl.rate.period >= std::chrono::milliseconds(SPIN_SLEEP_MS);
    bool slept = (sdl.spin_streak >= SPIN_STREAK && !pacing_idles) || timeout_ms != 0;
    if (slept) {
        SDL_Delay(SPIN_SLEEP_MS);
        now = clock_type::now();
    }
    if (slept || now - sdl.last_pump >= PUMP_PERIOD) pump_events(now);
    show_when_due(screen, now);
    if (paced) {
        bool paused = sdl.spin_streak >= SPIN_STREAK;
        wait_for_slot(screen, mask, paused ? clock_type::duration::zero() : clock_type::duration(SLEEP_MARGIN));
    }
    sdl.drawings_seen = screen->drawings;
    sdl.last_request_end = clock_type::now();
}
