// The cap on the generations a second of a run in the window, set by the
// environment variable KESSARIN_RATE (off when unset or empty). The main
// loop asks the kit for events once per generation, so the window driver
// caps the rate by making those requests return no sooner than their
// slots: times 1/N s apart, counted from the first (grx_rate_slots), so
// that a generation taking part of the period costs no rate. A run that
// fell behind by a little (a present of the window, a busy moment of the
// machine) catches up; one that fell behind by a whole period and more
// than GRX_RATE_CATCH_UP (a slow generation, a save dialog) starts counting
// afresh instead of catching up in a burst.
//
// Start reading at grx_rate_slots; the waiting itself is in
// grx_sdl_driver.cpp, which keeps the window alive meanwhile.
#pragma once

#include <chrono>
#include <cstdint>

// The most generations a second KESSARIN_RATE may ask: a slot of 1 us,
// about what the smallest spaces take a generation without a cap.
constexpr int32_t GRX_LARGEST_RATE = 1000000;

// The most a run catches up at once: at 1000 a second and more, a present
// of the window takes a slot or two, which would otherwise be lost; a
// burst of 50 ms is not seen.
constexpr std::chrono::milliseconds GRX_RATE_CATCH_UP{50};

// Reads the text of KESSARIN_RATE (null when unset): 0 for unset or empty
// (no cap), else the whole number 1 to GRX_LARGEST_RATE it holds. Any other
// text ends the process with "KESSARIN_RATE must be a whole number from 1
// to 1000000.\n" and status 1.
int32_t read_generation_rate(const char* setting);

struct grx_rate_slots {
    std::chrono::steady_clock::duration period;  // zero: no cap
    std::chrono::steady_clock::time_point next;  // the next slot; the epoch before the first request
};

// Called when the window first opens: slots for rate generations a
// second, or none for a rate of 0.
grx_rate_slots start_rate_slots(int32_t rate);

// Called by each request that is to be paced: the time it may return at,
// which is now or earlier when the request is late.
std::chrono::steady_clock::time_point get_slot_time(grx_rate_slots* slots, std::chrono::steady_clock::time_point now);

// Called when the request returns at now. A request that returns before
// its slot because input came keeps the slot for the next request, so a
// step or a pause is taken at once and the rate stays what it was.
void finish_slot(grx_rate_slots* slots, std::chrono::steady_clock::time_point now);
