// Checkpoints of --checkpoint FILE: everything a run needs to go on after
// generation done, so that a run stopped by a signal, a time limit or a
// reboot is resumed with --resume and writes byte for byte the outputs of
// an uninterrupted run. FILE holds the options that shape the outputs, the
// completed rule table's hash, the cells, the generation and the samples
// taken, the last sample's counts, the plot's series, and how far the
// statistics (NAME.partial) and the movie's frames (FILE.frames) were
// written; it is versioned, checksummed (CRC-32) and written whole through
// the safe file writer, after the files it counts are synced. Start
// reading at write_checkpoint.
#pragma once

#include <cstdint>
#include <string>

#include "batch/batch_run.h"

// What a checkpoint read at start-up gives the run beyond its cells.
struct checkpoint_progress {
    int32_t resumed = 0;         // 1: the run goes on from a checkpoint
    int64_t stats_length = -1;   // bytes of NAME.partial, -1 without a checkpoint
    int64_t frames_length = -1;  // bytes of FILE.frames
    int64_t frames_count = 0;    // frames in it
};

// The name of the frame store beside a checkpoint file.
std::string get_frames_file_name(const std::string& checkpoint_file);

// Called at start-up with --resume, after the rule table is completed.
// Returns 1 when the checkpoint exists and was read into run (cells in the
// current plane, counts, series, done, number) and progress; 0 when there
// is none. A damaged or foreign file ends the process with a message and
// status 1, one made with other options with a usage error naming the
// option.
int read_checkpoint(batch_run* run, checkpoint_progress* progress);

// Called between generations, after the sample of generation run->done
// was taken: syncs NAME.partial and the frames, then writes the
// checkpoint. Returns 1, or 0 after a message.
int write_checkpoint(batch_run* run);
