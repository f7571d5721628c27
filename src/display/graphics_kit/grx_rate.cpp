// The rate cap's setting and its slots (grx_rate.h).
#include "display/graphics_kit/grx_rate.h"

#include "terminal/whole_setting.h"

using clock_type = std::chrono::steady_clock;

int32_t read_generation_rate(const char* setting) {
    return read_whole_setting("KESSARIN_RATE", setting, GRX_LARGEST_RATE);
}

grx_rate_slots start_rate_slots(int32_t rate) {
    grx_rate_slots slots{};
    if (rate > 0) slots.period = std::chrono::duration_cast<clock_type::duration>(std::chrono::seconds(1)) / rate;
    return slots;
}

clock_type::time_point get_slot_time(grx_rate_slots* slots, clock_type::time_point now) {
    if (slots->next == clock_type::time_point{}) slots->next = now;  // the first request returns at once
    return slots->next;
}

void finish_slot(grx_rate_slots* slots, clock_type::time_point now) {
    if (now < slots->next) return;  // input ended the wait: the slot is still to come
    clock_type::duration behind = now - slots->next;
    bool afresh = behind >= slots->period && behind >= GRX_RATE_CATCH_UP;
    slots->next = afresh ? now + slots->period : slots->next + slots->period;
}
