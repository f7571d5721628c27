// The statistics file while the run goes on: its rows are on the disk in
// NAME.partial, whole rows only, written when 64 KiB have gathered or a
// second has passed (and at each checkpoint, with the data synced), and
// the file is renamed to NAME when the run ends. A run killed without a
// checkpoint keeps NAME.partial of the rows so far; a resumed run cuts it
// back to the length its checkpoint recorded and goes on. Rows are printed
// into a stream whose bytes gather in memory (stream), so that the writer
// of the rows needs no change. Start reading at open_partial_file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct partial_file {
    std::string name;       // NAME as asked for
    std::string target;     // the file NAME stands for (a symbolic link's target)
    std::string partial;    // target + ".partial"
    int descriptor = -1;
    FILE* stream = nullptr; // rows are printed here; its bytes go to pending
    std::string pending;    // whole rows not yet written
    int64_t written = 0;    // bytes of whole rows in the file
    double last_write = 0;  // monotonic seconds of the last write
};

// Called before the first row. keep is -1 for a new file, or the length of
// the rows that a checkpoint recorded: the file must then hold at least
// that many bytes, and is cut back to them. Returns 1, or 0 after a
// message naming NAME.
int open_partial_file(partial_file* file, const char* name, int64_t keep);

// Called after each row printed into file->stream: writes the rows when
// enough have gathered. Returns 1, or 0 after a message.
int end_partial_row(partial_file* file);

// Writes every gathered row and puts the file's data on the disk: called
// before a checkpoint records file->written. Returns 1, or 0 after a
// message.
int sync_partial_file(partial_file* file);

// Called after the last row: the file on the disk under NAME. Returns 1,
// or 0 after a message (NAME.partial is then left as it is).
int finish_partial_file(partial_file* file);

// Closes the file without renaming it; with remove 1 NAME.partial is
// removed too. Does nothing when no file is open.
void abandon_partial_file(partial_file* file, int remove);
