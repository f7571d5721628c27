// Start-up after the command line and the main loop.
#include "driver/main_loop.h"

#include <cstdlib>

#include "display/graphics_services/console.h"
#include "rules/rule_table.h"

void run_simulation(space_info* info, command_line_values* values) {
    (void)info;
    static int32_t rule_table[NUM_SITUATIONS];
    load_rule(rule_table, values->rule_file_name);
    set_undefined_rule(rule_table);
    write_message("The display is not built yet.\n");
    std::exit(0);
}
