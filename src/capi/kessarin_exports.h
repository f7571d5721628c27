// The C interface's header as the library's own sources include it: its
// calls visible from the shared library, which is compiled with hidden
// visibility (everything of the engine stays inside). Every source of
// src/capi/ includes the header through here.
#pragma once

#pragma GCC visibility push(default)
#include "kessarin/kessarin.h"
#pragma GCC visibility pop
