// The frames of --movie kept aside until the run ends, when the movie is
// encoded from them in one go (movie_file.h): each sample's cells, one
// byte a cell, deflated, with its generation. So the movie of a run that
// was stopped and resumed from a checkpoint is made of the same frames in
// one encoding, byte for byte the movie of an uninterrupted run, though an
// encoder's state cannot be kept. The store is an unnamed scratch file in
// the movie's folder, or, with --checkpoint, the file CHECKPOINT.frames
// beside the checkpoint, synced at each checkpoint and removed at the end.
// Start reading at open_movie_frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "batch/state_picture.h"
#include "space/cell_space.h"

struct movie_frames {
    std::string name;       // the store's name, or empty for an unnamed one
    std::string movie;      // the movie's name, for messages
    int descriptor = -1;
    int64_t length = 0;     // bytes of whole frames in the store
    int64_t count = 0;      // frames in the store
    std::vector<uint8_t> cells;     // one frame's cells, a byte each
    std::vector<uint8_t> deflated;  // and deflated
};

// Called before the first frame. name empty: an unnamed store in the
// folder of movie_name. keep is -1 for a new store, or the length that a
// checkpoint recorded (the store is cut back to it; count is then the
// frames it recorded). Returns 1, or 0 after a message.
int open_movie_frames(movie_frames* frames, const std::string& name, const char* movie_name, int64_t keep,
                      int64_t count);

// Called for each sample: its cells (the plane at current_plane) and
// generation join the store. Returns 1, or 0 after a message.
int add_movie_frames(movie_frames* frames, const cell_space* info, const cell_state* cells, int64_t generation);

// Puts the store on the disk, before a checkpoint records its length.
int sync_movie_frames(movie_frames* frames);

// Called after the last sample: the movie encoded from every frame of the
// store, each drawn as the --png picture of its sample (rows), written
// under movie_name. Returns 1, or 0 after a message.
int encode_movie_frames(movie_frames* frames, const cell_space* info, picture_rows* rows, const char* movie_name,
                        int32_t fps);

// Closes the store; with remove 1 a named store is removed too.
void close_movie_frames(movie_frames* frames, int remove);
