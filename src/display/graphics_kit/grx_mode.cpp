// The modes of the graphics kit: choosing the driver from GRX20DRV, the
// screen buffer and palette of the graphics mode, and the text mode.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "terminal/console.h"
#include "display/graphics_kit/grx.h"
#include "display/graphics_kit/grx_kit.h"

namespace {

// The text mode's size as GrMaxX and GrMaxY report it: the 80 x 25 terminal.
constexpr int TEXT_COLUMNS = 80;
constexpr int TEXT_ROWS = 25;

// What GRX20DRV asks for: the driver and, for "memory W H", a fixed size
// (0 when the screen is to have the size asked of GrSetMode).
struct driver_setting {
    grx_driver driver;
    int32_t fixed_width;
    int32_t fixed_height;
};

// The kit's own state, as a platform library keeps it.
struct kit_mode_state {
    int32_t graphics;  // 1 while the graphics mode is on
    grx_driver driver;
    grx_screen screen;
};
kit_mode_state kit = {};

// Reads a side length of GRX20DRV: digits only, 1 to GRX_LARGEST_SIDE;
// 0 when the word is no such number.
int32_t read_side(const char* word, size_t length) {
    if (length == 0 || length > 5) return 0;  // 5 digits hold every allowed side
    int32_t value = 0;
    for (size_t i = 0; i < length; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(word[i]))) return 0;
        value = value * 10 + (word[i] - '0');
    }
    return value <= GRX_LARGEST_SIDE ? value : 0;
}

// Called by GrSetMode on entering the graphics mode. Reads GRX20DRV; a value
// that names no driver ends the process with "GrSetMode: ...".
driver_setting read_driver_setting() {
    const char* value = std::getenv("GRX20DRV");
    if (value == nullptr) value = "";
    const char* words[4];
    size_t lengths[4];
    int count = 0;
    for (const char* p = value; *p != '\0';) {
        if (std::isspace(static_cast<unsigned char>(*p))) { ++p; continue; }
        const char* start = p;
        while (*p != '\0' && !std::isspace(static_cast<unsigned char>(*p))) ++p;
        if (count == 4) { count = 5; break; }
        words[count] = start;
        lengths[count] = static_cast<size_t>(p - start);
        ++count;
    }
    auto is_word = [&](int i, const char* name) {
        return lengths[i] == std::strlen(name) && std::strncmp(words[i], name, lengths[i]) == 0;
    };
    if (count == 0 || (count == 1 && is_word(0, "sdl"))) return {GRX_DRIVER_SDL, 0, 0};
    if (count == 1 && is_word(0, "memory")) return {GRX_DRIVER_MEMORY, 0, 0};
    if (count == 3 && is_word(0, "memory")) {
        int32_t width = read_side(words[1], lengths[1]);
        int32_t height = read_side(words[2], lengths[2]);
        if (width > 0 && height > 0) return {GRX_DRIVER_MEMORY, width, height};
    }
    end_with_message("GrSetMode: GRX20DRV \"%s\" names no driver (\"sdl\", \"memory\" or \"memory WIDTH HEIGHT\" with sides 1 to %d)\n",
                     value, GRX_LARGEST_SIDE);
}

// Gives the screen a buffer of width x height pixels, all index 0, and a
// fresh palette, so the screen is black. calloc leaves the pages untouched
// until drawn, so even the largest screen costs memory only where it is
// used. A mode of the same size again (after the save dialog, say) clears
// the buffer it has: its pages are in memory already, while a fresh one
// would have each of them handed out by the system again, which costs
// more than the clearing (about 1.5 ms for 2000 x 2000 here).
void allocate_screen(int32_t width, int32_t height) {
    if (width < 1 || height < 1 || width > GRX_LARGEST_SIDE || height > GRX_LARGEST_SIDE) {
        end_with_message("GrSetMode: no screen of %d x %d pixels can be had (each side must be 1 to %d)\n",
                         width, height, GRX_LARGEST_SIDE);
    }
    size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (kit.screen.pixels != nullptr && width == kit.screen.width && height == kit.screen.height) {
        std::memset(kit.screen.pixels, 0, count);
    } else {
        std::free(kit.screen.pixels);
        kit.screen.pixels = nullptr;
    }
    if (kit.screen.pixels == nullptr) kit.screen.pixels = static_cast<uint8_t*>(std::calloc(count, sizeof(uint8_t)));
    if (kit.screen.pixels == nullptr) {
        end_with_message("GrSetMode: no memory for a screen of %d x %d pixels\n", width, height);
    }
    reset_kit_palette(&kit.screen);
    kit.screen.width = width;
    kit.screen.height = height;
    kit.screen.changed = 1;
    kit.screen.changed_x1 = 0;
    kit.screen.changed_y1 = 0;
    kit.screen.changed_x2 = width - 1;
    kit.screen.changed_y2 = height - 1;
    ++kit.screen.drawings;
}

}  // namespace

grx_screen* get_kit_screen() { return &kit.screen; }

grx_driver get_kit_driver() { return kit.driver; }

void require_graphics_mode() {
    if (!kit.graphics) end_with_message("GRX Error: graphics operation attempted %s\n", "in text mode");
}

void GrSetMode(int mode, int width, int height) {
    if (mode == GR_MODE_TEXT) {
        if (kit.graphics && kit.driver == GRX_DRIVER_SDL) close_sdl_window();
        kit.graphics = 0;
        return;
    }
    if (mode != GR_MODE_GRAPHICS) end_with_message("GrSetMode: mode %d is not one of this kit's modes (1, 6)\n", mode);
    driver_setting setting = read_driver_setting();
    if (kit.graphics && kit.driver == GRX_DRIVER_SDL && setting.driver != GRX_DRIVER_SDL) close_sdl_window();
    kit.driver = setting.driver;
    if (setting.fixed_width > 0) {
        width = setting.fixed_width;
        height = setting.fixed_height;
    }
    allocate_screen(width, height);
    if (kit.driver == GRX_DRIVER_SDL) open_sdl_window(&kit.screen);
    kit.graphics = 1;
}

int GrMaxX() { return kit.graphics ? kit.screen.width - 1 : TEXT_COLUMNS - 1; }

int GrMaxY() { return kit.graphics ? kit.screen.height - 1 : TEXT_ROWS - 1; }
