// Start values of the settings record.
#include "display/space_info.h"

#include <cstring>

void set_default_space_info(space_info* info) {
    std::memset(info, 0, sizeof *info);
    info->screen_width = 640;
    info->screen_height = 480;
    info->space_width = 200;
    info->space_height = 200;
    info->pixel_size = 2;
    info->display_on = 1;
    info->paused = 1;  // the run starts paused on its first generation
    info->show_time = 0;
    info->ring_marks_on = 0;
}
