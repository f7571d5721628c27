// What the two halves of the safe file writer share (safe_file_open.cpp
// begins a save, safe_file.cpp writes and ends it). Not for other callers.
#pragma once

#include <string>

#include "system/safe_file.h"

// How many random temporary names are tried: with 62^6 names each, a clash
// of more than a few is someone's deliberate doing.
constexpr int TEMPORARY_NAME_TRIES = 100;

// A fresh random temporary name for a file of the given name in the same
// folder: "NAME.saveXXXXXX.tmp", or ".kessarin-saveXXXXXX.tmp" where that
// would be too long for a folder entry.
std::string make_temporary_name(const std::string& name);

// Closes whatever the record holds open, removes its temporary name if it
// still has one, frees its buffer and leaves it empty.
void release_safe_file(safe_file* file);
