// The window's input as the kit's events: mouse presses with the buttons
// held and the keyboard's shift state, keys as their one-byte codes (text
// through SDL's text input, with Shift and the layout applied), and keys
// without a character as codes over 255.
//
// A key enters the queue once per press. Repeats of a held key are dropped,
// and so is a key that was already held when the window was opened: the
// save command closes the window at the press of "s", and SDL forgets the
// keys of a closed window, so the held key's repeats in the next window
// would look like fresh presses (one save after another while the key is
// held, or for ever when its release was lost).
#include <dlfcn.h>

#include <cstdint>

#include "display/graphics_kit/grx.h"
#include "display/graphics_kit/grx_kit.h"
#include "display/graphics_kit/grx_sdl_window.h"

namespace {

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

struct input_state {
    Uint64 last_event_ms;
    held_keys keys;
};
input_state input = {};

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
// event was taken from the window. (x, y) is a point of the screen.
void put_event(int32_t flags, int32_t key, int32_t x, int32_t y) {
    Uint64 now = SDL_GetTicks64();
    int32_t pressed = ((flags & GR_EVENT_LEFT_PRESS) ? BUTTON_LEFT : 0) | ((flags & GR_EVENT_RIGHT_PRESS) ? BUTTON_RIGHT : 0) |
                      ((flags & GR_EVENT_MIDDLE_PRESS) ? BUTTON_MIDDLE : 0);
    GrMouseEvent event{flags, x, y, get_buttons_held() | pressed, key, get_shift_state(),
                       static_cast<int32_t>(now - input.last_event_ms)};
    input.last_event_ms = now;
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

// Called on a key press, a key release and when the window gains the
// focus: keys that the server no longer holds leave the set of keys held
// since the opening for good (a release in this window, or elsewhere).
// Writes the keys held now into now.
void forget_released_keys(char* now) {
    held_keys* keys = &input.keys;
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
    if (!input.keys.any_at_open) return false;
    char now[KEYMAP_BYTES];
    forget_released_keys(now);
    int32_t any_new = 0;
    for (int i = 0; i < KEYMAP_BYTES; ++i) any_new |= (now[i] & ~input.keys.at_open[i]) != 0;
    return input.keys.any_at_open && !any_new;
}

// A key release, or the focus back: a key held since the opening may be up.
void notice_key_release() {
    char now[KEYMAP_BYTES];
    if (input.keys.any_at_open) forget_released_keys(now);
}

// A key press that is not a press of its own: a repeat, or a key held
// since before the window opened. Its text, which SDL sends next, goes too.
bool is_repeat(const SDL_KeyboardEvent& key) {
    bool repeat = key.repeat != 0 || is_held_since_open();
    input.keys.drop_next_text = repeat;
    return repeat;
}

// The kit's code of an SDL button, 0 for buttons the kit has none for.
int32_t get_press_flag(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return GR_EVENT_LEFT_PRESS;
        case SDL_BUTTON_RIGHT: return GR_EVENT_RIGHT_PRESS;
        case SDL_BUTTON_MIDDLE: return GR_EVENT_MIDDLE_PRESS;
        default: return 0;
    }
}

}  // namespace

void note_keys_held_at_open(SDL_Window* window) {
    held_keys* keys = &input.keys;
    keys->any_at_open = 0;
    keys->drop_next_text = 0;
    if (keys->display == nullptr) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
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

void take_input_event(const SDL_Event& event) {
    switch (event.type) {
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) notice_key_release();
            break;
        case SDL_MOUSEBUTTONDOWN: {
            int32_t flags = get_press_flag(event.button.button);
            int32_t x = 0, y = 0;
            map_to_screen(event.button.x, event.button.y, &x, &y);
            if (flags != 0) put_event(flags, 0, x, y);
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
            if (input.keys.drop_next_text) {
                input.keys.drop_next_text = 0;
                break;
            }
            put_text_events(event.text.text);
            break;
        default:
            break;
    }
}
