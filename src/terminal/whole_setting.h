// Whole-number settings from the environment, such as KESSARIN_THREADS and
// KESSARIN_RATE: one reading and one message for all of them, so that a
// wrong value of any is told the same way.
#pragma once

#include <cstdint>

// Called when a front end or the graphics kit reads its setting: setting
// is the setting's text, or null when it is unset. Null or empty gives 0
// (the setting's default applies); otherwise the text must be a whole
// number from 1 to largest in decimal, and any other text ends the process
// with "NAME must be a whole number from 1 to LARGEST.\n" and status 1.
int32_t read_whole_setting(const char* name, const char* setting, int32_t largest);

// The threads a front end runs its step on: setting is the text of a
// setting such as the environment's KESSARIN_THREADS, or null. Null or
// empty gives count_usable_cores() (at most MAX_STEP_THREADS); otherwise
// it must be a whole number from 1 to MAX_STEP_THREADS, and any other text
// ends the process with a message naming name.
int32_t read_thread_count(const char* name, const char* setting);
