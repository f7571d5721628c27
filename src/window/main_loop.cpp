// Start-up after the command line, the endless main loop, and check_event:
// the right button pauses and resumes, the left button steps while paused,
// and the keys go to the key commands (key_commands.cpp).
#include "window/main_loop.h"

#include <cstdint>
#include <cstdlib>

#include "display/display.h"
#include "display/graphics_kit/grx.h"
#include "display/step_drawing.h"
#include "window/key_commands.h"
#include "images/image_file.h"
#include "rules/rule_table.h"
#include "space/cell_space.h"
#include "space/step_team.h"
#include "terminal/console.h"
#include "terminal/whole_setting.h"

namespace {

// check_event asks for the left, right and middle presses and key presses,
// and for the pointer not to be drawn: 0x2aa.
constexpr int CHECK_EVENT_MASK = GR_EVENT_LEFT_PRESS | GR_EVENT_RIGHT_PRESS |
                                 GR_EVENT_MIDDLE_PRESS | GR_EVENT_KEY_PRESS | GR_EVENT_NO_POINTER;

// The generation after time, counted modulo 2^32 without signed overflow.
int32_t advance_time(int32_t time) {
    return static_cast<int32_t>(static_cast<uint32_t>(time) + 1u);
}

// The time counter as the screen shows it. The counter is drawn when the
// screen is seen (the kit's present hook: each frame the window presents,
// each shot of the memory driver) and when the run pauses, not after
// every generation: drawing its text cost more than a generation of a
// quiet space.
struct time_counter {
    space_info* info;
    int32_t time;      // the generation on the screen
    int32_t drawn;     // the time the counter shows
    int32_t covered;   // 1: drawn over, or not drawn yet since the screen was made
};

// The kit's present hook: draws the counter where it would show something
// else than time.
void draw_time_when_seen(void* context) {
    time_counter* counter = static_cast<time_counter*>(context);
    if (!counter->info->show_time || (!counter->covered && counter->drawn == counter->time)) return;
    display_time(counter->info, counter->time);
    counter->drawn = counter->time;
    counter->covered = 0;
}

// Called once at the end of start-up and after every generation. Takes one
// event (mask 0x2aa, no wait): a left press returns at once; a right press
// flips paused; the keys "v", "x" and "s" act on the same event. While paused
// it keeps taking events and does not return; the counter is drawn as the
// run pauses.
void check_event(space_info* info, cell_state* cells, int32_t* ring_marks, int32_t time, time_counter* counter) {
    if (info->paused) draw_time_when_seen(counter);
    do {
        GrMouseEvent event;
        GrMouseGetEventT(CHECK_EVENT_MASK, &event, 0);
        if (event.flags & GR_EVENT_LEFT_PRESS) return;  // the single step; nothing else of it counts
        if (event.flags & GR_EVENT_RIGHT_PRESS) {
            info->paused ^= 1;
            if (info->paused) draw_time_when_seen(counter);
        }
        run_key_command(info, cells, ring_marks, time, event.key);
        if (event.key != 0) counter->covered = 1;  // a redraw or a new screen may lie over it
    } while (info->paused);
}

}  // namespace

void run_simulation(space_info* info, command_line_values* values) {
    int32_t time = values->time;
    const int32_t interval = values->interval;
    int32_t countdown = values->countdown;

    // The engine's record with every array of the run, then the step's
    // threads, started before the first generation (nothing is allocated
    // later); a small space keeps one. The record is the run's for good:
    // this frame never ends.
    engine_error error;
    cell_space* space = open_cell_space(info->space_width, info->space_height, 1, &error);
    if (space == nullptr) end_on_engine_error(&error);
    info->space = space;
    const int32_t threads = fit_team_threads(info->space_width, info->space_height,
                                             read_thread_count("KESSARIN_THREADS", std::getenv("KESSARIN_THREADS")));
    if (!set_cell_space_threads(space, threads, &error)) end_on_engine_error(&error);
    const text_source rule = make_file_source(values->rule_file_name);
    if (!load_space_rules(space, &rule, &error)) end_on_engine_error(&error);
    if (!place_image_list(space, values->image_file_names, &error)) end_on_engine_error(&error);
    cell_state* cells = space->cells;
    const int32_t* rule_table = space->rule_table;
    int32_t* ring_marks = space->ring_marks;
    step_memory* memory = &space->memory;
    step_team* team = space->team;
    // The images alone are nonzero: the first step computes the cells
    // beside them, not the whole space.
    seed_step_memory(space, cells, rule_table, memory);
    open_window(info);
    set_color(info);
    display_all_cell(info, cells);
    time_counter counter{info, time, time, 1};
    draw_time_when_seen(&counter);
    GrSetPresentHook(draw_time_when_seen, &counter);
    start_event_queue();
    check_event(info, cells, ring_marks, time, &counter);

    for (;;) {
        simulate_cell_on_team(info, cells, rule_table, memory, team);
        if (info->display_on && info->ring_marks_on) show_ring_marks_on_team(info, cells, ring_marks, team);
        time = advance_time(time);
        counter.time = time;
        counter.covered |= info->display_on;  // the cells may lie under the counter
        if (interval != 0) {
            countdown -= 1;
            if (countdown == 0) {
                countdown = interval;
                info->paused = 1;
            }
        }
        check_event(info, cells, ring_marks, time, &counter);
    }
}
