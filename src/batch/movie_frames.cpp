// A frame in the store: its generation (8 bytes), the length of its
// deflated cells (4 bytes), then those bytes; numbers in the machine's
// order, since the store never leaves the run that made it.
#include "batch/movie_frames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>

#include "batch/movie_file.h"
#include "rules/rule_table.h"
#include "batch/output_file.h"
#include "terminal/console.h"
#include "system/file_sync.h"

namespace {

// Keeps the movie's samples as compressed records, appended one after another, and turns them into
// a movie in a single later pass. Opening starts an empty store or cuts an old one back to a known
// length; each add deflates the current plane and appends it; encoding walks the records from
// offset 0, checks and inflates each, and feeds it to the encoder as a picture. The byte length
// and the frame count in movie_frames must always describe whole records, because nothing else
// marks where the store ends.
constexpr size_t FRAME_HEADER = 12;

// Writes "File "name" cannot be written: why." and returns 0.
int report(const std::string& name, int error) {
    // An error of 0 would print as success, so it becomes EIO.
    write_message("File \"%s\" cannot be written: %s.\n", name.c_str(), std::strerror(error != 0 ? error : EIO));
    return 0;
}

// Writes or reads count bytes at offset, whole; 1 when done.
int write_at(int descriptor, const void* bytes, size_t count, int64_t offset) {
    const auto* from = static_cast<const uint8_t*>(bytes);
    while (count > 0) {
        ssize_t done = pwrite(descriptor, from, count, offset);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            // A write of 0 bytes sets no errno, so one is given here for the caller's message.
            if (done == 0) errno = ENOSPC;
            return 0;
        }
        from += done;
        count -= static_cast<size_t>(done);
        offset += done;
    }
    return 1;
}

int read_at(int descriptor, void* bytes, size_t count, int64_t offset) {
    auto* to = static_cast<uint8_t*>(bytes);
    while (count > 0) {
        ssize_t done = pread(descriptor, to, count, offset);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            // The file ended inside the record; end of file sets no errno either.
            if (done == 0) errno = EIO;
            return 0;
        }
        to += done;
        count -= static_cast<size_t>(done);
        offset += done;
    }
    return 1;
}

}  // namespace

// A negative keep starts an empty store; otherwise keep is the length in bytes, and count the
// number of frames, to go on from.
int open_movie_frames(movie_frames* frames, const std::string& name, const char* movie_name, int64_t keep,
                      int64_t count) {
    frames->name = name;
    frames->movie = movie_name;
    if (name.empty()) {
        frames->descriptor = open_scratch_file(movie_name);
    } else {
        // A resumed store is never made: one that is missing is told as missing.
        frames->descriptor = open(name.c_str(), O_RDWR | O_CLOEXEC | (keep < 0 ? O_CREAT | O_TRUNC : 0), 0600);
    }
    // The scratch file has no name to show, so messages name the movie instead.
    const std::string& shown = name.empty() ? frames->movie : name;
    if (frames->descriptor < 0 && keep >= 0 && errno == ENOENT) {
        write_message("File \"%s\" that the checkpoint goes on from is missing.\n", shown.c_str());
        return 0;
    }
    if (frames->descriptor < 0) return report(shown, errno);
    if (keep >= 0) {
        struct stat status;
        // Checked before the cut, since ftruncate would lengthen a short file with zeros instead
        // of failing.
        if (fstat(frames->descriptor, &status) != 0 || status.st_size < keep) {
            write_message("File \"%s\" holds fewer frames than the checkpoint recorded.\n", shown.c_str());
            close_movie_frames(frames, 0);
            return 0;
        }
        // Drops what was appended past the recorded length: with keep 5000 and a file of 7300
        // bytes, the last 2300 go, and the next frame is written at 5000.
        if (ftruncate(frames->descriptor, keep) != 0) return report(shown, errno);
    }
    frames->length = keep < 0 ? 0 : keep;
    frames->count = keep < 0 ? 0 : count;
    return 1;
}

int add_movie_frames(movie_frames* frames, const cell_space* info, const cell_state* cells, int64_t generation) {
    const size_t size = static_cast<size_t>(info->space_width) * static_cast<size_t>(info->space_height);
    const cell_state* plane = cells + info->current_plane;
    // Worst-case room going in; compress2 replaces it with the bytes really used.
    uLongf deflated_size = compressBound(static_cast<uLong>(size));
    frames->deflated.resize(FRAME_HEADER + deflated_size);
    if (compress2(frames->deflated.data() + FRAME_HEADER, &deflated_size, plane,
                  static_cast<uLong>(size), 1) != Z_OK) {
        return report(frames->movie, ENOMEM);
    }
    const uint64_t when = static_cast<uint64_t>(generation);
    const uint32_t length = static_cast<uint32_t>(deflated_size);
    std::memcpy(frames->deflated.data(), &when, 8);
    std::memcpy(frames->deflated.data() + 8, &length, 4);
    // Cells deflated to 500 bytes make a record of 512.
    const size_t total = FRAME_HEADER + deflated_size;
    if (!write_at(frames->descriptor, frames->deflated.data(), total, frames->length)) {
        return report(frames->name.empty() ? frames->movie : frames->name, errno);
    }
    // Moved on only after the whole record is written, so a failed write is not counted and its
    // bytes lie past the length.
    frames->length += static_cast<int64_t>(total);
    frames->count += 1;
    return 1;
}

int sync_movie_frames(movie_frames* frames) {
    return sync_descriptor(frames->descriptor) ? 1 : report(frames->name, errno);
}

int encode_movie_frames(movie_frames* frames, const cell_space* info, picture_rows* rows, const char* movie_name,
                        int32_t fps) {
    const int32_t width = info->space_width * rows->cell_pixels;
    const int32_t height = info->space_height * rows->cell_pixels;
    const size_t size = static_cast<size_t>(info->space_width) * static_cast<size_t>(info->space_height);
    movie_file* movie = open_movie_file(movie_name, width, height, fps);
    if (movie == nullptr) return 0;
    int64_t offset = 0;
    for (int64_t frame = 0; frame < frames->count; ++frame) {
        uint8_t header[FRAME_HEADER];
        uint64_t generation;
        uint32_t length;
        // Set anew for each frame, because uncompress takes the room here and leaves the size it
        // produced.
        uLongf inflated = static_cast<uLongf>(size);
        int good = read_at(frames->descriptor, header, FRAME_HEADER, offset);
        std::memcpy(&generation, header, 8);
        std::memcpy(&length, header + 8, 4);
        frames->deflated.resize(length);
        frames->cells.resize(size);
        // The size must match exactly: a stream that inflates well but to fewer cells would leave
        // old ones in the buffer.
        good = good && read_at(frames->descriptor, frames->deflated.data(), length, offset + FRAME_HEADER) &&
               uncompress(frames->cells.data(), &inflated, frames->deflated.data(), length) == Z_OK &&
               inflated == size;
        // A frame file damaged by another hand could hold bytes that are
        // no state, which the picture would look up past its colours.
        for (size_t i = 0; good && i < size; ++i) good = frames->cells[i] < NUM_STATES;
        if (!good) {
            abandon_movie_file(movie);
            write_message("File \"%s\" cannot be read back: a frame is damaged.\n",
                          frames->name.empty() ? movie_name : frames->name.c_str());
            return 0;
        }
        // The only link to the next record: a length of 500 at offset 0 puts it at 512.
        offset += static_cast<int64_t>(FRAME_HEADER + length);
        picture_source source = {info, frames->cells.data(), rows->cell_pixels, {}};
        if (rows->label) set_picture_label(&source.label, static_cast<int64_t>(generation), width, height);
        if (!add_movie_frame(movie, fill_picture_row, &source, rows->row.data())) {
            abandon_movie_file(movie);
            return 0;
        }
    }
    // Releases the movie on failure too, so it must not be abandoned afterwards.
    return finish_movie_file(movie);
}

void close_movie_frames(movie_frames* frames, int remove) {
    if (frames->descriptor >= 0) close(frames->descriptor);
    // Makes a second call skip the close, so that a descriptor number since reused is not closed.
    frames->descriptor = -1;
    if (remove && !frames->name.empty()) unlink(frames->name.c_str());
}
