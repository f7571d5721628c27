// Screen layout and drawing: the space centred on the screen the kit
// reports, each cell a square block of its state's colour, a blue frame one
// pixel outside the space, and the time counter at the top left corner.
#include "display/display.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "terminal/console.h"
#include "display/graphics_kit/grx.h"
#include "images/state_colors.h"
#include "space/step_team.h"

namespace {

// Room for this many events in the kit's queue; the oldest is dropped when
// it is full.
constexpr int EVENT_QUEUE_SIZE = 128;

// The length along the text of the counter's box drawn last on this
// screen: a shorter text (once the time has wrapped round) clears the
// digits of a longer one too.
int counter_box_length = 0;

// A coordinate for the kit. Inside an accepted layout every pixel of the
// space fits an int; the clamp only keeps a stray call from wrapping.
int to_coordinate(int64_t value) {
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int>(value);
}

// Half the free room left of (or above) the space, truncated toward zero
// as 32-bit arithmetic would: -1 gives 0 and the space is still accepted.
// The span is W x P or H x P, taken in 64 bits so that it cannot overflow;
// a span beyond 32 bits is refused all the same.
int32_t get_origin(int largest, int64_t span) {
    int64_t origin = (static_cast<int64_t>(largest) - (span - 1)) / 2;
    return origin < INT32_MIN ? INT32_MIN : static_cast<int32_t>(origin);
}

// The space's width and height in pixels, W x P and H x P, without overflow.
int64_t get_span_x(const space_info* info) {
    return static_cast<int64_t>(info->space_width) * info->pixel_size;
}

int64_t get_span_y(const space_info* info) {
    return static_cast<int64_t>(info->space_height) * info->pixel_size;
}

}  // namespace

void open_window(space_info* info) {
    GrSetMode(GR_MODE_GRAPHICS, info->screen_width, info->screen_height);
    counter_box_length = 0;  // a new screen, all black
    info->origin_x = get_origin(GrMaxX(), get_span_x(info));
    info->origin_y = get_origin(GrMaxY(), get_span_y(info));
    if (info->origin_x < 0 || info->origin_y < 0) {
        GrSetMode(GR_MODE_TEXT);
        write_message("Too large spatial image. Select smaller pixel size.\n");
        write_message("Press any key.\n");
        wait_key();
        end_process(1);
    }
    std::memset(&info->time_text_option, 0, sizeof info->time_text_option);
    info->time_text_option.txo_font = &GrFont_PC8x14;
    info->time_text_option.txo_xalign = 0;  // left
    info->time_text_option.txo_yalign = 0;  // top
    info->time_text_option.txo_direct = 0;  // left to right
    info->time_text_option.txo_fgcolor = GrWhite();
    info->time_text_option.txo_bgcolor = GrBlack();
    info->frame_colors.fbx_intcolor = GrBlack();
    info->frame_colors.fbx_topcolor = GrAllocColor(0, 0, 255);
    info->frame_colors.fbx_rightcolor = GrAllocColor(0, 0, 255);
    info->frame_colors.fbx_bottomcolor = GrAllocColor(0, 0, 255);
    info->frame_colors.fbx_leftcolor = GrAllocColor(0, 0, 255);
}

void close_window() { GrSetMode(GR_MODE_TEXT); }

void set_color(space_info* info) {
    for (int state = 0; state < NUM_STATES; ++state) {
        info->state_color[state] = GrAllocColor(STATE_RGB[state][0], STATE_RGB[state][1], STATE_RGB[state][2]);
    }
}

void fill_cell_block(const space_info* info, int32_t x, int32_t y, GrColor color) {
    int64_t left = info->origin_x + static_cast<int64_t>(x) * info->pixel_size;
    int64_t top = info->origin_y + static_cast<int64_t>(y) * info->pixel_size;
    GrFilledBox(to_coordinate(left), to_coordinate(top), to_coordinate(left + info->pixel_size - 1),
                to_coordinate(top + info->pixel_size - 1), color);
}

void draw_cells(const space_info* info, int32_t x, int32_t y, int32_t count, int32_t lines, const cell_state* values,
                const cell_state* previous, int64_t stride, int32_t skipped) {
    GrColor colors[GR_BLOCK_COLORS];
    for (int k = 0; k < GR_BLOCK_COLORS; ++k) colors[k] = k < NUM_STATES ? info->state_color[k] : GrBlack();
    int64_t left = info->origin_x + static_cast<int64_t>(x) * info->pixel_size;
    int64_t top = info->origin_y + static_cast<int64_t>(y) * info->pixel_size;
    GrDrawBlocks(to_coordinate(left), to_coordinate(top), info->pixel_size, count, lines, values, previous, stride,
                 skipped, colors);
}

void draw_cell_spans(const space_info* info, const GrBlockSpan* spans, int32_t count, const cell_state* values,
                     const cell_state* previous, int64_t stride) {
    GrColor colors[GR_BLOCK_COLORS];
    for (int k = 0; k < GR_BLOCK_COLORS; ++k) colors[k] = k < NUM_STATES ? info->state_color[k] : GrBlack();
    GrDrawBlockSpans(info->origin_x, info->origin_y, info->pixel_size, spans, count, values, previous, stride,
                     NO_STATE_SKIPPED, colors);
}

void display_cell(space_info* info, int32_t x, int32_t y, int32_t state) {
    fill_cell_block(info, x, y, info->state_color[state]);
}

void clear_space(space_info* info) {
    GrFramedBox(info->origin_x, info->origin_y, to_coordinate(info->origin_x + get_span_x(info) - 1),
                to_coordinate(info->origin_y + get_span_y(info) - 1), 1, &info->frame_colors);
}

namespace {

// A whole redraw on the space's team: bands of rows, a few a thread, each
// band one call of the kit on screen rows of its own.
constexpr int32_t REDRAW_BANDS_A_THREAD = 4;

struct redraw_job {
    const space_info* info;
    const cell_state* plane;
    int32_t rows_a_band;
};

void redraw_band(void* context, int32_t band) {
    const redraw_job* job = static_cast<const redraw_job*>(context);
    const int32_t width = job->info->space_width, height = job->info->space_height;
    const int32_t y0 = band * job->rows_a_band;
    const int32_t lines = height - y0 < job->rows_a_band ? height - y0 : job->rows_a_band;
    // The cleared space shows state 0 already.
    draw_cells(job->info, 0, y0, width, lines, job->plane + static_cast<int64_t>(y0) * width, nullptr, width, 0);
}

}  // namespace

void display_all_cell(space_info* info, const cell_state* cells) {
    clear_space(info);
    step_team* team = info->space->team;
    const int32_t threads = team != nullptr ? count_team_threads(team) : 1;
    const int64_t size = static_cast<int64_t>(info->space_width) * info->space_height;
    const int32_t wanted = threads * REDRAW_BANDS_A_THREAD;
    redraw_job job{info, cells + info->space->current_plane, info->space_height};
    if (!team_gains(team, size) || info->space_height < 2) {
        redraw_band(&job, 0);  // the whole plane in one call
        return;
    }
    job.rows_a_band = (info->space_height + wanted - 1) / wanted;
    run_pieces_on_team(team, (info->space_height + job.rows_a_band - 1) / job.rows_a_band, redraw_band, &job);
}

void display_time(space_info* info, int32_t time) {
    char text[16];  // "Time=" and at most 10 digits of an unsigned 32-bit number
    // The whole text: 12 characters up to seven digits, up to 15 beyond.
    const int characters = std::snprintf(text, sizeof text, "Time=%7u", static_cast<unsigned>(time));
    const GrTextOption* option = &info->time_text_option;
    const GrFont* font = option->txo_font;
    int length = font->proportional ? GrProportionalTextWidth(font, text, characters, option->txo_chrtype)
                                    : characters * font->width;
    int box_length = length > counter_box_length ? length : counter_box_length;
    counter_box_length = length;
    int width = box_length, height = font->height;
    if (option->txo_direct & 1) {  // text running up or down
        width = font->height;
        height = box_length;
    }
    GrFilledBox(0, 0, width, height, GrBlack());
    GrDrawString(text, characters, 0, 0, option);
}

void start_event_queue() {
    GrMouseInitN(EVENT_QUEUE_SIZE);
    GrMouseEraseCursor();
}
