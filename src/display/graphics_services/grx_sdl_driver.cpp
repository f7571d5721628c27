// The window driver: the kit's screen shown in an SDL2 window, and the
// window's mouse presses and keys put into the kit's event queue.
//
// Drawing never touches SDL: it writes the screen buffer of palette
// indices. Each event request shows the buffer (at most about 60 times a
// second, converting and uploading only the changed rectangle) and takes
// the window's input (every few milliseconds), so a run with drawing off
// is not held up by the window.
// A request that comes right after the last one with nothing drawn in
// between, again and again, is a paused run spinning: it sleeps a little.
//
// A key enters the queue once per press. Repeats of a held key are dropped,
// and so is a key that was already held when the window was opened: the
// save command closes the window at the press of "s", and SDL forgets the
// keys of a closed window, so the held key's repeats in the next window
// would look like fresh presses (one save after another while the key is
// held, or for ever when its release was lost).
#include <dlfcn.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "system/console.h"
#include "display/graphics_services/grx.h"
#include "display/graphics_services/grx_kit.h"
#include "display/graphics_services/grx_sdl_library.h"  // SDL itself, loaded on the first call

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
// further one sleeps SPIN_SLEEP_MS so that a paused run leaves the core idle.
constexpr int SPIN_STREAK = 8;
constexpr Uint32 SPIN_SLEEP_MS = 2;
// GrMouseEvent::buttons bits and BIOS shift-state bits of GrMouseEvent::kbstat.
constexpr int32_t BUTTON_LEFT = 1, BUTTON_RIGHT = 2, BUTTON_MIDDLE = 4;
constexpr int32_t SHIFT_RIGHT = 0x01, SHIFT_LEFT = 0x02, SHIFT_CTRL = 0x04, SHIFT_ALT = 0x08;
// Key codes of keys without a character: over 255, one for each scancode.
constexpr int32_t NO_CHARACTER_BASE = 256;
// An X keyboard's state: one bit for each of its 256 key codes.
constexpr int KEYMAP_BYTES = 32;

// The X server's own state of the keys, asked through the X library that
// SDL has loaded already; on other video drivers there is none.
using query_keymap_function = int (*)(Display*, char*);

struct held_keys {
    Display* display;              // null: not an X display
    query_keymap_function query;   // XQueryKeymap
    char at_open[KEYMAP_BYTES];    // keys held since the window opened, not yet seen released
    int32_t any_at_open;
    int32_t drop_next_text;        // the key press just dropped may bring its text too
};

struct sdl_window_state {
    int32_t video_started;
    SDL_Window* window;
    SDL_Renderer* renderer;
    SDL_Texture* texture;
    int32_t needs_present;  // the window lost what it showed (exposed, resized)
    clock_type::time_point last_present, last_pump, last_request_end;
    uint32_t drawings_seen;  // the screen's drawing count at the last request
    int32_t spin_streak;
    Uint64 last_event_ms;
    held_keys keys;
};
sdl_window_state sdl = {};

// Called by the first open_sdl_window: starts SDL's video, or ends the
// process with "GrSetMode: ..." when there is no display to show a window.
void start_video() {
    // The program's own signal handling must stay: SDL would turn Ctrl+C into
    // a quit event that nobody reads while the terminal dialog is on.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");  // blocks stay sharp when scaled
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        end_with_message("GrSetMode: no window can be had (%s)\n", SDL_GetError());
    // With no display SDL falls back to drivers that show nothing; a run in
    // no window the user can see is no run. SDL_VIDEODRIVER may ask for them.
    const char* chosen = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (chosen != nullptr && (std::strcmp(chosen, "offscreen") == 0 || std::strcmp(chosen, "dummy") == 0) &&
        (asked == nullptr || *asked == '\0'))
        end_with_message("GrSetMode: no window can be had (no display found; SDL offers only \"%s\")\n", chosen);
    sdl.video_started = 1;
}

// The window's first size: the screen's, scaled down with the aspect kept
// when the display is smaller.
void get_window_size(const grx_screen* screen, int* width, int* height) {
    *width = screen->width;
    *height = screen->height;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return;
    double scale = std::min(1.0, std::min(static_cast<double>(usable.w) / screen->width,
                                          static_cast<double>(usable.h) / screen->height));
    *width = std::max(1, static_cast<int>(screen->width * scale));
    *height = std::max(1, static_cast<int>(screen->height * scale));
}

[[noreturn]] void fail_window(const char* what) {
    end_with_message("GrSetMode: no window can be had (%s: %s)\n", what, SDL_GetError());
}

// The keyboard's shift state and the buttons held, in the event record's terms.
int32_t get_shift_state() {
    SDL_Keymod mod = SDL_GetModState();
    return ((mod & KMOD_RSHIFT) ? SHIFT_RIGHT : 0) | ((mod & KMOD_LSHIFT) ? SHIFT_LEFT : 0) |
           ((mod & KMOD_CTRL) ? SHIFT_CTRL : 0) | ((mod & KMOD_ALT) ? SHIFT_ALT : 0);
}

int32_t get_buttons_held() {
    Uint32 state = SDL_GetMouseState(nullptr, nullptr);
    return ((state & SDL_BUTTON_LMASK) ? BUTTON_LEFT : 0) | ((state & SDL_BUTTON_RMASK) ? BUTTON_RIGHT : 0) |
           ((state & SDL_BUTTON_MMASK) ? BUTTON_MIDDLE : 0);
}

// The buttons of a press count as held, even when released before the
// event was taken from the window.
void put_event(int32_t flags, int32_t key, int32_t x, int32_t y) {
    Uint64 now = SDL_GetTicks64();
    int32_t pressed = ((flags & GR_EVENT_LEFT_PRESS) ? BUTTON_LEFT : 0) | ((flags & GR_EVENT_RIGHT_PRESS) ? BUTTON_RIGHT : 0) |
                      ((flags & GR_EVENT_MIDDLE_PRESS) ? BUTTON_MIDDLE : 0);
    GrMouseEvent event{flags, x, y, get_buttons_held() | pressed, key, get_shift_state(),
                       static_cast<int32_t>(now - sdl.last_event_ms)};
    sdl.last_event_ms = now;
    put_kit_event(&event);
}

// Whether the key gives a character through SDL's text input, which then
// carries it (with Shift and the layout applied).
bool gives_text(const SDL_Keysym& key) {
    if (key.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) return false;
    if (key.sym >= 0x20 && key.sym != SDLK_DELETE && !(key.sym & SDLK_SCANCODE_MASK)) return true;
    switch (key.scancode) {
        case SDL_SCANCODE_KP_DIVIDE: case SDL_SCANCODE_KP_MULTIPLY:
        case SDL_SCANCODE_KP_MINUS: case SDL_SCANCODE_KP_PLUS:
            return true;
        default:
            break;
    }
    bool number_pad = key.scancode >= SDL_SCANCODE_KP_1 && key.scancode <= SDL_SCANCODE_KP_PERIOD;
    return number_pad && (key.mod & KMOD_NUM);
}

// Keys that only change others: pressed alone they give no event.
bool is_modifier(SDL_Scancode code) {
    return (code >= SDL_SCANCODE_LCTRL && code <= SDL_SCANCODE_RGUI) || code == SDL_SCANCODE_CAPSLOCK ||
           code == SDL_SCANCODE_NUMLOCKCLEAR || code == SDL_SCANCODE_SCROLLLOCK || code == SDL_SCANCODE_MODE;
}

// The key code of a key press that no text input will carry; 0 for keys
// that give no event of their own (text keys, modifiers alone).
int32_t get_key_code(const SDL_Keysym& key) {
    if (is_modifier(key.scancode)) return 0;
    switch (key.sym) {  // the control characters that these keys give
        case SDLK_RETURN: case SDLK_KP_ENTER: return '\r';
        case SDLK_ESCAPE: return 0x1b;
        case SDLK_BACKSPACE: return '\b';
        case SDLK_TAB: return '\t';
        default: break;
    }
    if ((key.mod & KMOD_CTRL) && key.sym >= 'a' && key.sym <= 'z') return key.sym - 'a' + 1;  // Ctrl+A is 1
    if (gives_text(key)) return 0;
    return NO_CHARACTER_BASE + key.scancode;
}

// One key event for each character of the UTF-8 text; characters beyond
// code 255 have no one-byte code and give none.
void put_text_events(const char* text) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        int32_t code = *p;
        int extra = code >= 0xf0 ? 3 : code >= 0xe0 ? 2 : code >= 0xc0 ? 1 : 0;
        code &= extra == 0 ? 0x7f : (0x3f >> extra);
        ++p;
        for (; extra > 0 && (*p & 0xc0) == 0x80; --extra, ++p) code = (code << 6) | (*p & 0x3f);
        if (code > 0 && code <= 255) put_event(GR_EVENT_KEY_PRESS, code, 0, 0);
    }
}

// Called when a window has opened: notes which keys the X server holds
// down now, so that their repeats in this window are not taken for presses.
void note_keys_held_at_open() {
    held_keys* keys = &sdl.keys;
    keys->any_at_open = 0;
    keys->drop_next_text = 0;
    if (keys->display == nullptr) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(sdl.window, &info) || info.subsystem != SDL_SYSWM_X11) return;
        // The X library that SDL has loaded, never one of our own loading.
        void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
        if (library == nullptr) return;
        keys->query = reinterpret_cast<query_keymap_function>(dlsym(library, "XQueryKeymap"));
        if (keys->query == nullptr) return;
        keys->display = info.info.x11.display;
    }
    keys->query(keys->display, keys->at_open);
    for (int i = 0; i < KEYMAP_BYTES; ++i) keys->any_at_open |= keys->at_open[i] != 0;
}

// Called on a key press, a key release and when the window gains the
// focus: keys that the server no longer holds leave the set of keys held
// since the opening for good (a release in this window, or elsewhere).
// Writes the keys held now into now.
void forget_released_keys(char* now) {
    held_keys* keys = &sdl.keys;
    keys->query(keys->display, now);
    int32_t any_still = 0;
    for (int i = 0; i < KEYMAP_BYTES; ++i) {
        keys->at_open[i] = static_cast<char>(keys->at_open[i] & now[i]);
        any_still |= keys->at_open[i] != 0;
    }
    keys->any_at_open = any_still;
}

// Whether a key press that SDL reports as new comes from a key held since
// the window opened: it does when every key held now was held at the
// opening (the server repeats only the key pressed last).
bool is_held_since_open() {
    if (!sdl.keys.any_at_open) return false;
    char now[KEYMAP_BYTES];
    forget_released_keys(now);
    int32_t any_new = 0;
    for (int i = 0; i < KEYMAP_BYTES; ++i) any_new |= (now[i] & ~sdl.keys.at_open[i]) != 0;
    return sdl.keys.any_at_open && !any_new;
}

// A key release, or the focus back: a key held since the opening may be up.
void notice_key_release() {
    char now[KEYMAP_BYTES];
    if (sdl.keys.any_at_open) forget_released_keys(now);
}

// A key press that is not a press of its own: a repeat, or a key held
// since before the window opened. Its text, which SDL sends next, goes too.
bool is_repeat(const SDL_KeyboardEvent& key) {
    bool repeat = key.repeat != 0 || is_held_since_open();
    sdl.keys.drop_next_text = repeat;
    return repeat;
}

[[noreturn]] void end_on_close() {
    SDL_Quit();
    std::fflush(nullptr);
    std::exit(0);
}

// One event of the window: presses and keys go into the kit's queue,
// closing the window ends the run with status 0, the rest is dropped.
void handle_event(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            end_on_close();
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) end_on_close();
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) notice_key_release();
            sdl.needs_present = 1;  // exposed, resized, shown: draw the window again
            break;
        case SDL_MOUSEBUTTONDOWN: {
            int32_t flags = event.button.button == SDL_BUTTON_LEFT    ? GR_EVENT_LEFT_PRESS
                            : event.button.button == SDL_BUTTON_RIGHT ? GR_EVENT_RIGHT_PRESS
                            : event.button.button == SDL_BUTTON_MIDDLE ? GR_EVENT_MIDDLE_PRESS
                                                                       : 0;
            if (flags != 0) put_event(flags, 0, event.button.x, event.button.y);
            break;
        }
        case SDL_KEYDOWN: {
            if (is_repeat(event.key)) break;
            int32_t key = get_key_code(event.key.keysym);
            if (key != 0) put_event(GR_EVENT_KEY_PRESS, key, 0, 0);
            break;
        }
        case SDL_KEYUP:
            notice_key_release();
            break;
        case SDL_TEXTINPUT:
            if (sdl.keys.drop_next_text) {
                sdl.keys.drop_next_text = 0;
                break;
            }
            put_text_events(event.text.text);
            break;
        default:
            break;
    }
}

// Takes everything the window has for us now, without waiting.
void pump_events() {
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) handle_event(event);
}

// Uploads the changed rectangle of the screen, turned from palette indices
// into colours straight into the texture's memory, and shows the whole,
// scaled to the window with black bars where the aspect differs.
void present(grx_screen* screen) {
    if (screen->changed) {
        SDL_Rect rect{screen->changed_x1, screen->changed_y1, screen->changed_x2 - screen->changed_x1 + 1,
                      screen->changed_y2 - screen->changed_y1 + 1};
        void* texels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(sdl.texture, &rect, &texels, &pitch) == 0) {
            for (int row = 0; row < rect.h; ++row) {
                uint32_t* line = reinterpret_cast<uint32_t*>(static_cast<unsigned char*>(texels) +
                                                             static_cast<ptrdiff_t>(row) * pitch);
                convert_screen_pixels(screen, rect.x, rect.y + row, rect.w, line);
            }
            SDL_UnlockTexture(sdl.texture);
        }
        screen->changed = 0;
    }
    SDL_SetRenderDrawColor(sdl.renderer, 0, 0, 0, 255);
    SDL_RenderClear(sdl.renderer);
    SDL_RenderCopy(sdl.renderer, sdl.texture, nullptr, nullptr);
    SDL_RenderPresent(sdl.renderer);
    sdl.needs_present = 0;
}

}  // namespace

void open_sdl_window(const grx_screen* screen) {
    if (!sdl.video_started) start_video();
    close_sdl_window();
    int width, height;
    get_window_size(screen, &width, &height);
    sdl.window = SDL_CreateWindow("kessarin", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                  SDL_WINDOW_RESIZABLE);
    if (sdl.window == nullptr) fail_window("window");
    sdl.renderer = SDL_CreateRenderer(sdl.window, -1, 0);
    if (sdl.renderer == nullptr) fail_window("renderer");
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(sdl.renderer, &info) == 0 &&
        ((info.max_texture_width > 0 && screen->width > info.max_texture_width) ||
         (info.max_texture_height > 0 && screen->height > info.max_texture_height))) {
        end_with_message("GrSetMode: no window can be had (a screen of %d x %d pixels is beyond the %d x %d the renderer can show)\n",
                         screen->width, screen->height, info.max_texture_width, info.max_texture_height);
    }
    SDL_RenderSetLogicalSize(sdl.renderer, screen->width, screen->height);  // aspect kept, letterboxed
    sdl.texture = SDL_CreateTexture(sdl.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                    screen->width, screen->height);
    if (sdl.texture == nullptr) fail_window("texture");
    SDL_StartTextInput();
    note_keys_held_at_open();
    sdl.needs_present = 1;
    sdl.last_present = clock_type::time_point{};
    sdl.last_pump = clock_type::time_point{};
}

void close_sdl_window() {
    if (sdl.window == nullptr) return;
    SDL_StopTextInput();
    SDL_DestroyTexture(sdl.texture);
    SDL_DestroyRenderer(sdl.renderer);
    SDL_DestroyWindow(sdl.window);
    sdl.texture = nullptr;
    sdl.renderer = nullptr;
    sdl.window = nullptr;
    SDL_PumpEvents();  // lets the window vanish now, not at the next graphics mode
}

void hide_sdl_pointer() {
    if (sdl.video_started) SDL_ShowCursor(SDL_DISABLE);
}

void request_sdl_events(grx_screen* screen, long timeout_ms) {
    if (sdl.window == nullptr) return;
    clock_type::time_point now = clock_type::now();
    bool quiet = screen->drawings == sdl.drawings_seen && now - sdl.last_request_end < BACK_TO_BACK_GAP;
    sdl.spin_streak = quiet ? sdl.spin_streak + 1 : 0;
    bool slept = sdl.spin_streak >= SPIN_STREAK || timeout_ms != 0;
    if (slept) {
        SDL_Delay(SPIN_SLEEP_MS);
        now = clock_type::now();
    }
    if (slept || now - sdl.last_pump >= PUMP_PERIOD) {
        pump_events();
        sdl.last_pump = now;
    }
    if ((screen->changed || sdl.needs_present) && now - sdl.last_present >= PRESENT_PERIOD) {
        present(screen);
        sdl.last_present = now;
    }
    sdl.drawings_seen = screen->drawings;
    sdl.last_request_end = clock_type::now();
}
