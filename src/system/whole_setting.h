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
