// The screen shown in the window at the window's size (grx_scale.h says
// how): a texture holds the picture, the screen itself when it is enlarged
// by a whole factor, its shrunk picture when the window is smaller, and
// only the part of it under the screen's changed rectangle is made again
// at each present, so a large screen in a small window stays cheap. The
// layout is planned again whenever the window's drawing area (in pixels,
// which high-DPI displays make more than the window's own units) changed.
#include <cstddef>
#include <cstdint>

#include "display/graphics_kit/grx_kit.h"
#include "display/graphics_kit/grx_scale.h"
#include "display/graphics_kit/grx_sdl_window.h"

namespace {

struct present_state {
    SDL_Window* window;
    SDL_Renderer* renderer;
    SDL_Texture* texture;      // null until the first present, and after a change of the picture's size
    grx_layout layout;
    int32_t area_width, area_height;      // the drawing area in pixels that the layout is for
    int32_t window_width, window_height;  // the same in the window's units
};
present_state shown = {};

// Called when the drawing area's size differs from the layout's: plans the
// layout anew. The picture depends on its own size alone, so only a
// picture of another size needs a new texture, into which the whole
// screen is then brought.
void plan_picture(grx_screen* screen, int32_t area_width, int32_t area_height) {
    grx_layout layout = plan_window_layout(screen->width, screen->height, area_width, area_height);
    if (shown.texture == nullptr || layout.picture_width != shown.layout.picture_width ||
        layout.picture_height != shown.layout.picture_height) {
        if (shown.texture != nullptr) SDL_DestroyTexture(shown.texture);
        shown.texture = SDL_CreateTexture(shown.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                          layout.picture_width, layout.picture_height);
        if (shown.texture == nullptr) end_without_window("texture: %s", SDL_GetError());
        mark_changed(screen, 0, 0, screen->width - 1, screen->height - 1);
    }
    shown.layout = layout;
    shown.area_width = area_width;
    shown.area_height = area_height;
}

// Brings the screen's changed rectangle into the picture, turned from
// palette indices into colours straight into the texture's memory.
void update_picture(const grx_screen* screen) {
    grx_area changed{screen->changed_x1, screen->changed_y1, screen->changed_x2, screen->changed_y2};
    grx_indexed_picture source{screen->pixels, screen->width, screen->height, screen->palette};
    grx_area area = shown.layout.factor > 0
                        ? changed
                        : find_shrunk_area(&source, shown.layout.picture_width, shown.layout.picture_height, changed);
    SDL_Rect rect{area.x1, area.y1, area.x2 - area.x1 + 1, area.y2 - area.y1 + 1};
    void* texels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(shown.texture, &rect, &texels, &pitch) != 0) return;
    uint32_t* first = static_cast<uint32_t*>(texels);
    ptrdiff_t stride = pitch / static_cast<ptrdiff_t>(sizeof(uint32_t));
    if (shown.layout.factor > 0) {
        for (int row = 0; row < rect.h; ++row) convert_screen_pixels(screen, rect.x, rect.y + row, rect.w, first + row * stride);
    } else {
        shrink_screen_area(&source, shown.layout.picture_width, shown.layout.picture_height, area, first, stride);
    }
    SDL_UnlockTexture(shown.texture);
}

}  // namespace

void start_presenting(SDL_Window* window, SDL_Renderer* renderer, const grx_screen* screen) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) == 0 &&
        ((info.max_texture_width > 0 && screen->width > info.max_texture_width) ||
         (info.max_texture_height > 0 && screen->height > info.max_texture_height))) {
        end_without_window("a screen of %d x %d pixels is beyond the %d x %d the renderer can show", screen->width,
                           screen->height, info.max_texture_width, info.max_texture_height);
    }
    shown = present_state{};
    shown.window = window;
    shown.renderer = renderer;
}

void stop_presenting() {
    if (shown.texture != nullptr) SDL_DestroyTexture(shown.texture);
    shown = present_state{};
}

void present_screen(grx_screen* screen) {
    int area_width = 0, area_height = 0;
    // A window with no drawing area (minimised, say) shows nothing; what
    // changed is shown when it has one again.
    if (SDL_GetRendererOutputSize(shown.renderer, &area_width, &area_height) != 0 || area_width < 1 || area_height < 1)
        return;
    if (shown.texture == nullptr || area_width != shown.area_width || area_height != shown.area_height)
        plan_picture(screen, area_width, area_height);
    SDL_GetWindowSize(shown.window, &shown.window_width, &shown.window_height);
    if (screen->changed) update_picture(screen);
    screen->changed = 0;
    SDL_Rect box{shown.layout.x, shown.layout.y, shown.layout.width, shown.layout.height};
    SDL_SetRenderDrawColor(shown.renderer, 0, 0, 0, 255);
    SDL_RenderClear(shown.renderer);
    SDL_RenderCopy(shown.renderer, shown.texture, nullptr, &box);
    SDL_RenderPresent(shown.renderer);
}

void map_to_screen(int32_t x, int32_t y, int32_t* screen_x, int32_t* screen_y) {
    *screen_x = 0;
    *screen_y = 0;
    if (shown.texture == nullptr || shown.window_width < 1 || shown.window_height < 1) return;
    int64_t area_x = int64_t{x} * shown.area_width / shown.window_width;
    int64_t area_y = int64_t{y} * shown.area_height / shown.window_height;
    const grx_screen* screen = get_kit_screen();
    map_window_point(&shown.layout, screen->width, screen->height, static_cast<int32_t>(area_x),
                     static_cast<int32_t>(area_y), screen_x, screen_y);
}
