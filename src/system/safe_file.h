// Writing a file that replaces another one safely: the save command's path
// to the disk, for image files and for every other file that the program
// saves. Start with open_safe_file, then write_safe_file and
// finish_safe_file; the ways below say where the bytes go meanwhile.
//
// Normally the bytes go to a new file in the same folder that has no name
// yet (or, where the file system cannot make one, a name of its own that is
// removed again if the process is ended by a signal). It is made for its
// owner alone and gets the old file's owner, group and rights before the
// first byte, so nobody reads in it what the old file kept from them; only
// when it is complete and on the disk does it take the name, and the folder
// is put on the disk after it. A failed save leaves the old
// file as it was and nothing beside it.
//
// Where that would change the file, or is refused, the file is written in
// place as a plain open for writing would (a failure can then leave it
// partly written): a file with other hard links or whose owner cannot be
// kept, a file in a folder that may not be written, a file that cannot be
// renamed over (a bind-mounted file). Where a temporary file could be made,
// it is still written first and only then copied in, so a full disk is met
// before the old content is touched.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <string>

// Where the bytes of a save go while it is written.
enum safe_file_way {
    SAFE_FILE_ANY_WAY,        // what open_safe_file chooses: the first of the next ones that works
    SAFE_FILE_UNNAMED,        // a file without a name in the target's folder, linked in at the end
    SAFE_FILE_NAMED,          // a temporary name in the target's folder, renamed at the end
    SAFE_FILE_IN_PLACE,       // the target itself, opened for writing
};

// Bytes gathered before one write to the system: 256 KiB, a few writes per
// megabyte saved without holding much memory.
constexpr size_t SAFE_FILE_BUFFER_SIZE = 256 * 1024;

// One file being saved, from open_safe_file to finish_safe_file. The caller
// keeps it and passes it by address; its members are for this module.
struct safe_file {
    safe_file_way way = SAFE_FILE_ANY_WAY;
    int descriptor = -1;      // where the bytes are written
    int target = -1;          // the old file opened for writing, when it exists
    int folder = -1;          // the target's folder
    bool folder_readable = false;  // folder may be synced (not only looked up in)
    bool copy_in = false;     // the finished temporary file is copied into target
    std::string name;         // the target's name in its folder
    std::string temporary;    // the temporary file's name in the folder, when it has one
    int removal_slot = -1;    // its slot of removal on a signal (removal_on_signal.h)
    off_t size = 0;           // bytes written so far
    bool failed = false;      // a write failed: the save cannot finish
    int error = 0;            // the system's reason for the failed write (errno)
    size_t buffered = 0;
    char* buffer = nullptr;   // SAFE_FILE_BUFFER_SIZE bytes
};

// Called to begin a save into file_name: a symbolic link of that name is
// followed to the file it names (a dangling one to the file it would
// create). Returns 1 with the file open and nothing on the disk changed
// yet, or 0 when the name cannot be saved to (an empty name, a folder, a
// device or a FIFO, a missing folder, a file that may not be written, a
// folder where a new file may not be made); nothing is then left open.
int open_safe_file(safe_file* file, const char* file_name);

// The same with the way chosen by the caller; SAFE_FILE_UNNAMED and
// SAFE_FILE_NAMED fall back to writing in place as open_safe_file does.
// For tests that need a way the machine would not choose.
int open_safe_file_way(safe_file* file, const char* file_name, safe_file_way way);

// Called for the bytes of the file in order, as many times as needed.
// Write errors are remembered and reported by finish_safe_file.
void write_safe_file(safe_file* file, const char* bytes, size_t count);

// For writers that print into a C stream: returns a buffered stream whose
// bytes go to write_safe_file, or nullptr when none can be made. Close it
// with fclose before finish_safe_file; a write error shows in the stream
// (ferror, fclose) as well as in finish_safe_file.
FILE* open_safe_stream(safe_file* file);

// Called once by a writer that printed into stream (from open_safe_stream,
// possibly nullptr) with written 1 when all it printed went well: closes
// the stream, then finishes the file as finish_safe_file does, or gives it
// up as abandon_safe_file does when the stream is missing, written is 0 or
// the close fails. Returns 1 when the file is there whole.
int finish_safe_stream(safe_file* file, FILE* stream, int written);

// Called once after the last byte. Puts the file on the disk under its
// name and returns 1 when it is there whole; returns 0 when it cannot be
// (the old file is then as it was, but for the in-place ways, where it may
// be partly written), with errno the system's reason (the first failed
// write's, such as ENOSPC or EFBIG). Everything is closed and released
// either way.
int finish_safe_file(safe_file* file);

// Called instead of finish_safe_file to give a save up: nothing is put
// under the name (an in-place file may be partly written) and everything
// is released.
void abandon_safe_file(safe_file* file);
