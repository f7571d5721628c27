// The key commands: "v" switches the drawing, "x" switches ring
// highlighting, "s" saves the current generation through a dialog on the
// text screen. Only the lower-case letters count.
#include "window/key_commands.h"

#include <cstdint>

#include "display/display.h"
#include "display/step_drawing.h"
#include "images/image_file.h"
#include "terminal/console.h"

namespace {

// The save command's line buffer: a name of at most 255 characters.
constexpr int SAVE_NAME_BUFFER = 256;

// Draws the space as the display modes say: the plain generation, the
// generation with its rings, or nothing inside the frame.
void redraw_space(space_info* info, cell_state* cells, int32_t* ring_marks) {
    if (info->display_on && !info->ring_marks_on) {
        display_all_cell(info, cells);
    } else if (info->display_on) {
        clear_space(info);
        show_ring_marks(info, cells, ring_marks);
    } else {
        clear_space(info);
    }
}

// "v": drawing off empties the space area; drawing on draws it again, with
// its rings when ring highlighting is on.
void switch_drawing(space_info* info, cell_state* cells, int32_t* ring_marks) {
    info->display_on ^= 1;
    if (!info->display_on) {
        clear_space(info);
    } else if (!info->ring_marks_on) {
        display_all_cell(info, cells);
    } else {
        show_ring_marks(info, cells, ring_marks);
    }
}

// "x": while drawing is on, shows the plain generation or the rings.
void switch_ring_highlighting(space_info* info, cell_state* cells, int32_t* ring_marks) {
    info->ring_marks_on ^= 1;
    if (!info->display_on) return;
    if (!info->ring_marks_on) {
        display_all_cell(info, cells);
    } else {
        show_ring_marks(info, cells, ring_marks);
    }
}

// The dialog of the save command on the text screen. A failed save says so
// and returns like a cancelled one, so the run is never lost.
void ask_and_save(space_info* info, cell_state* cells, int32_t time) {
    write_message("Writing the spatial image (time=%d). File name? ", time);
    char name[SAVE_NAME_BUFFER];
    int whole = read_line(name, sizeof name);
    if (name[0] == '\0') {
        write_message("Cancelled.\n");
    } else if (!whole) {
        // A longer name is not cut into the name of another file.
        write_message("Image file \"%s\" cannot be opened.\n", name);
    } else {
        engine_error error;
        if (write_image(info->space, cells, name, &error)) {
            write_message("Finished.\n");
        } else {
            write_message("%s", error.message);
        }
    }
    write_message("Press any key.\n");
    wait_key();
}

// "s": pauses, leaves the graphics mode for the dialog, and rebuilds the
// screen with fresh colours and a fresh event queue.
void save_generation(space_info* info, cell_state* cells, int32_t* ring_marks, int32_t time) {
    info->paused = 1;
    close_window();
    ask_and_save(info, cells, time);
    open_window(info);
    set_color(info);
    redraw_space(info, cells, ring_marks);
    if (info->show_time) display_time(info, time);
    start_event_queue();
}

}  // namespace

void run_key_command(space_info* info, cell_state* cells, int32_t* ring_marks, int32_t time,
                     int32_t key) {
    if (key == 'v') switch_drawing(info, cells, ring_marks);
    if (key == 'x') switch_ring_highlighting(info, cells, ring_marks);
    if (key == 's') save_generation(info, cells, ring_marks, time);
}
