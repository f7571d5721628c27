// What the fuzz targets share: the folder that holds the input file (made
// once per process), writing one input into a file there, the closing of
// files that a fatal end left open, and, for the pattern readers' targets,
// the input as the readers see its text and a space of two planes.
//
// The engine's readers return their failures; the programs' own front-end
// code (the command lines, the graphics kit's event script) ends the
// process, which a fuzzing build (KESSARIN_FUZZING, the terminal's) turns
// into a thrown process_end. Code that ends so may hold a file open, which
// is harmless when the process ends but in a fuzzer would leak one stream
// per input until no file could be opened any more. So fopen and fclose are
// wrapped at link time (-Wl,--wrap) and, while an input runs, every stream
// opened and not yet closed is remembered; close_leftover_files closes
// them, and a reader of the engine that leaves one open is a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "space/cell_space.h"

// Called by each target once: the path of a file in a fresh folder under the
// system's temporary folder, named name. Ends the fuzzer when no folder can
// be made.
std::string make_input_path(const char* name);

// Writes size bytes of data into path, replacing the file. Aborts when the
// file cannot be written: every later result would be meaningless.
void write_input(const std::string& path, const uint8_t* data, size_t size);

// Called before the code under test runs: from now on the streams it opens
// are remembered.
void begin_input();

// Called after the code under test has returned or thrown: closes every
// stream it left open, stops remembering, and returns how many there were.
int close_leftover_files();

// Aborts (a finding of the fuzzer) with why on standard error when the
// condition fails. Used for the invariants each target checks.
void require(bool condition, const char* why);

// The input as the pattern readers see its text: a carriage return skipped
// and the byte after it taken unchanged, a Ctrl-Z ending it. Called by the
// targets that compare a reader with a literal reading of the format.
std::string read_input_text(const uint8_t* data, size_t size);

// The settings of a width x height space at their start values, its two
// planes laid out one after the other with the second current when
// second_plane_current is set, for a target that hands the space to a
// reader.
cell_space make_two_plane_space(int32_t width, int32_t height, bool second_plane_current);
