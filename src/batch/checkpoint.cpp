// The file: "KESSARIN-CHECKPOINT\n", the format's version (4 bytes), the
// payload's length (8), the payload (checkpoint_bytes.h), its CRC-32 (4).
#include "batch/checkpoint.h"

#include <sys/stat.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <utility>
#include <vector>

#include "batch/checkpoint_bytes.h"
#include "terminal/console.h"
#include "system/safe_file.h"

namespace {

constexpr char MAGIC[] = "KESSARIN-CHECKPOINT\n";
// The string's terminating zero is left out, so the mark takes 20 bytes and the whole head 20 + 4
// + 8 = 32.
constexpr size_t MAGIC_SIZE = sizeof MAGIC - 1;
constexpr uint32_t FORMAT_VERSION = 1;
constexpr size_t HEAD_SIZE = MAGIC_SIZE + 4 + 8;

using option_values = std::vector<std::pair<std::string, std::string>>;

// The options whose values shape the outputs, as canonical texts: a
// resumed run must be given the same. --threads, --quiet and the
// checkpoint's own options may change.
option_values describe_options(const batch_options* o) {
    char density[32];
    // Seventeen significant digits identify a double exactly, so two densities give the same text
    // only when they are the same number.
    std::snprintf(density, sizeof density, "%.17g", o->density);
    // Only the source in use is recorded: a random fill blanks the image files, and image files
    // turn the density into "none", so a leftover value in the other field cannot count as a
    // difference. compare_options also checks the number of items, so adding one here makes
    // existing checkpoints unusable.
    return {
        {"--rule", o->rule_file},
        {"--image", o->random_fill ? "" : o->image_files},
        {"--random", o->random_fill ? density : "none"},
        {"--region", std::to_string(o->region_width) + "x" + std::to_string(o->region_height)},
        {"--seed", std::to_string(o->seed)},
        {"--space", std::to_string(o->space_width) + "x" + std::to_string(o->space_height)},
        {"--begin", std::to_string(o->begin)},
        {"--generations", std::to_string(o->generations)},
        {"--every", std::to_string(o->every)},
        {"--stats", o->stats_file},
        {"--rings", std::to_string(o->rings)},
        {"--save", o->save_pattern.text},
        {"--png", o->png_pattern.text},
        {"--cell", std::to_string(o->cell_pixels)},
        {"--plot", o->plot_file},
        {"--plot-log", std::to_string(o->plot_log)},
        {"--label", std::to_string(o->label)},
        {"--movie", o->movie_file},
        {"--fps", std::to_string(o->fps)},
        {"--export-rule", o->export_rule_file},
    };
}

// FNV-1a over the completed table: a changed rule file is found.
uint64_t hash_rule_table(const int32_t* table) {
    // Each round takes in a whole 32-bit entry, and the product wraps modulo 2 to the 64th. The
    // result is stored in checkpoints, so any change to the constants or the order of entries
    // makes them look as if the rule file had changed.
    uint64_t hash = 14695981039346656037ull;
    for (const int32_t* entry = table; entry < table + NUM_SITUATIONS; ++entry) {
        hash ^= static_cast<uint32_t>(*entry);
        hash *= 1099511628211ull;
    }
    return hash;
}

// The values carry no names in the file: take_counts must read them in exactly this order. A
// change to either needs the other changed too, and a new FORMAT_VERSION so that older files are
// not misread.
void put_counts(byte_writer* out, const sample_counts* counts) {
    out->put_i64(counts->generation);
    out->put_i64(counts->changed);
    for (int64_t state : counts->states) out->put_i64(state);
    out->put_i64(counts->rings);
    out->put_i64(counts->ring_cells);
}

void take_counts(byte_reader* in, sample_counts* counts) {
    counts->generation = in->take_i64();
    counts->changed = in->take_i64();
    for (int64_t& state : counts->states) state = in->take_i64();
    counts->rings = in->take_i64();
    counts->ring_cells = in->take_i64();
}

void put_series(byte_writer* out, const plot_series* series) {
    out->put_i64(series->stride);
    for (int32_t flag : series->nonzero) out->put_u32(static_cast<uint32_t>(flag));
    out->put_doubles(series->generations);
    // State 0 has no list in the file, here or in take_series.
    for (int s = 1; s < NUM_STATES; ++s) out->put_doubles(series->counts[s]);
    out->put_doubles(series->changed);
    out->put_doubles(series->rings);
}

// The series into one set up already; 0 when its lists disagree.
int take_series(byte_reader* in, plot_series* series) {
    series->stride = in->take_i64();
    for (int32_t& flag : series->nonzero) flag = static_cast<int32_t>(in->take_u32() != 0);
    // The capacity and with_rings are not in the file. They must already be set in the series from
    // the run's options, since they bound and check the lists read here.
    const uint64_t limit = static_cast<uint64_t>(series->capacity) + 1;
    series->generations = in->take_doubles(limit);
    const size_t points = series->generations.size();
    bool agree = series->stride > 0;
    for (int s = 1; s < NUM_STATES; ++s) {
        series->counts[s] = in->take_doubles(limit);
        agree = agree && series->counts[s].size() == points;
    }
    series->changed = in->take_doubles(limit);
    series->rings = in->take_doubles(limit);
    // Every list must have one value per generation kept. The rings list must instead be empty
    // when the series is without rings.
    agree = agree && series->changed.size() == points && series->rings.size() == (series->with_rings ? points : 0);
    return agree;
}

// The cells of the current plane, a byte each, deflated.
void put_cells(byte_writer* out, const batch_run* run) {
    const size_t size = static_cast<size_t>(run->space->space_width) * static_cast<size_t>(run->space->space_height);
    const cell_state* plane = run->space->cells + run->space->current_plane;
    // compressBound gives the most room the deflated cells can need. compress2 takes length as the
    // room available and leaves the real size in it, and only that many bytes are stored.
    uLongf length = compressBound(static_cast<uLong>(size));
    std::vector<uint8_t> deflated(length);
    compress2(deflated.data(), &length, plane, static_cast<uLong>(size), 1);
    out->put_u64(length);
    out->bytes.append(reinterpret_cast<const char*>(deflated.data()), length);
}

// The cells into the current plane; 0 when they are damaged.
int take_cells(byte_reader* in, batch_run* run) {
    const size_t size = static_cast<size_t>(run->space->space_width) * static_cast<size_t>(run->space->space_height);
    const uint64_t length = in->take_u64();
    const char* deflated = in->take_bytes(length);
    if (deflated == nullptr) return 0;
    std::vector<uint8_t> cells(size);
    // uncompress takes inflated as the room available and leaves the number of bytes produced. For
    // a space of 4 x 3, data giving more than 12 bytes fails in the call, and data giving fewer
    // fails the size test.
    uLongf inflated = static_cast<uLongf>(size);
    if (uncompress(cells.data(), &inflated, reinterpret_cast<const Bytef*>(deflated), static_cast<uLong>(length)) !=
            Z_OK ||
        inflated != size) {
        return 0;
    }
    // The cells are unpacked aside and each state is checked before the planes are touched, so a
    // refused file leaves the space as it was. The copy below relies on cell_state being one byte.
    for (size_t i = 0; i < size; ++i) {
        if (cells[i] >= NUM_STATES) return 0;
    }
    std::memcpy(run->space->cells + run->space->current_plane, cells.data(), size * sizeof(cell_state));
    std::memset(run->space->cells + run->space->next_plane, 0, size * sizeof(cell_state));
    return 1;
}

std::string make_payload(const batch_run* run) {
    // read_payload takes the items back in this same order. The options come first so that a run
    // given different ones is told which, before anything else is compared or loaded.
    byte_writer out;
    const option_values options = describe_options(run->options);
    out.put_u64(options.size());
    for (const auto& [name, value] : options) {
        out.put_text(name);
        out.put_text(value);
    }
    out.put_u64(hash_rule_table(run->space->rule_table));
    out.put_i64(run->done);
    out.put_i64(run->number);
    put_counts(&out, &run->counts);
    put_cells(&out, run);
    // The length reached so far, or -1 when no such file is open, which keeps that case apart from
    // an open file with nothing written. The frames below use the same mark.
    out.put_i64(run->stats.descriptor >= 0 ? run->stats.written : -1);
    put_series(&out, &run->series);
    out.put_i64(run->frames.descriptor >= 0 ? run->frames.length : -1);
    out.put_i64(run->frames.count);
    // A member of a local object is not moved on return by itself; without the move the whole
    // payload would be copied.
    return std::move(out.bytes);
}

// Ends the run: the checkpoint cannot be used.
[[noreturn]] void refuse(const std::string& file, const char* why) {
    write_message("Checkpoint \"%s\" cannot be used: %s.\n", file.c_str(), why);
    end_process(1);
}

// The options in the file against the run's: a difference is a usage error.
void compare_options(byte_reader* in, const batch_run* run) {
    const std::string& file = run->options->checkpoint_file;
    const option_values options = describe_options(run->options);
    const uint64_t count = in->take_u64();
    // The bound stops a damaged count from driving a long loop.
    if (in->failed || count > 1000) refuse(file, "it is damaged");
    for (uint64_t i = 0; i < count; ++i) {
        std::string name = in->take_text();
        std::string value = in->take_text();
        if (in->failed) refuse(file, "it is damaged");
        // Options are matched by name, so their order does not matter. With --every stored as 10
        // and given as 20, the run ends with status 2 and a message showing both, whereas an
        // unusable file ends it with status 1.
        for (const auto& [given_name, given_value] : options) {
            if (given_name != name || given_value == value) continue;
            write_message("kessarin-batch: %s differs from checkpoint \"%s\" (made with \"%s\", given \"%s\")\n",
                          name.c_str(), file.c_str(), value.c_str(), given_value.c_str());
            end_process(2);
        }
    }
    // Tested after the values, so that a differing option is reported by name in preference to
    // this general message.
    if (count != options.size()) refuse(file, "it was made by another version of kessarin-batch");
}

// The payload's contents into the run.
void read_payload(byte_reader* in, batch_run* run, checkpoint_progress* progress) {
    const std::string& file = run->options->checkpoint_file;
    compare_options(in, run);
    // The generations already computed followed the old table, so going on with another would mix
    // two rules in one run.
    if (in->take_u64() != hash_rule_table(run->space->rule_table)) {
        refuse(file, ("the rule file \"" + run->options->rule_file + "\" has changed since").c_str());
    }
    // The values go straight into the run. That is acceptable because each failure ends the
    // process, so a half-filled run is never used.
    run->done = in->take_i64();
    run->number = in->take_i64();
    take_counts(in, &run->counts);
    if (!take_cells(in, run)) refuse(file, "it is damaged");
    progress->stats_length = in->take_i64();
    const int series_good = take_series(in, &run->series);
    progress->frames_length = in->take_i64();
    progress->frames_count = in->take_i64();
    // The payload must be used up exactly: leftover bytes mean damage just as missing ones do. At
    // least one sample must have been taken, because generations are computed only after the first
    // sample.
    if (in->failed || !series_good || in->position != in->bytes->size() || run->done < 0 ||
        run->done > run->options->generations || run->number < 1 || progress->frames_count < 0) {
        refuse(file, "it is damaged");
    }
}

}  // namespace

std::string get_frames_file_name(const std::string& checkpoint_file) { return checkpoint_file + ".frames"; }

int write_checkpoint(batch_run* run) {
    // The output files are synced before make_payload records their lengths, so that the
    // checkpoint does not count on output that has yet to reach them. A failure returns before the
    // checkpoint file is opened.
    if (run->stats.descriptor >= 0 && !sync_partial_file(&run->stats)) return 0;
    if (run->frames.descriptor >= 0 && !sync_movie_frames(&run->frames)) return 0;
    const std::string payload = make_payload(run);
    byte_writer head;
    head.bytes.assign(MAGIC, MAGIC_SIZE);
    head.put_u32(FORMAT_VERSION);
    head.put_u64(payload.size());
    byte_writer tail;
    // The checksum covers the payload alone; the head is checked field by field when read.
    tail.put_u32(static_cast<uint32_t>(
        crc32_z(0, reinterpret_cast<const Bytef*>(payload.data()), payload.size())));
    const char* name = run->options->checkpoint_file.c_str();
    safe_file file;
    // Cleared so that an error left by an earlier call is not reported as this one's. If the call
    // fails without setting errno, a general code stands in.
    errno = 0;
    if (!open_safe_file(&file, name)) {
        write_message("File \"%s\" cannot be opened: %s.\n", name, std::strerror(errno != 0 ? errno : EACCES));
        return 0;
    }
    write_safe_file(&file, head.bytes.data(), head.bytes.size());
    write_safe_file(&file, payload.data(), payload.size());
    write_safe_file(&file, tail.bytes.data(), tail.bytes.size());
    errno = 0;
    if (!finish_safe_file(&file)) {
        write_message("File \"%s\" cannot be written: %s.\n", name, std::strerror(errno != 0 ? errno : EIO));
        return 0;
    }
    return 1;
}

int read_checkpoint(batch_run* run, checkpoint_progress* progress) {
    const std::string& file = run->options->checkpoint_file;
    struct stat status;
    // Only a file that does not exist means a fresh start. Any other failure goes on to the
    // opening below, so that an existing checkpoint is not silently passed over.
    if (stat(file.c_str(), &status) != 0 && errno == ENOENT) return 0;
    std::ifstream stream(file, std::ios::binary);
    if (!stream) refuse(file, std::strerror(errno != 0 ? errno : EACCES));
    // The head first, so that a foreign file of any size is refused at once.
    std::string head_bytes(HEAD_SIZE, '\0');
    stream.read(head_bytes.data(), HEAD_SIZE);
    if (stream.gcount() != static_cast<std::streamsize>(HEAD_SIZE) || head_bytes.compare(0, MAGIC_SIZE, MAGIC) != 0) {
        refuse(file, "it is not a checkpoint of kessarin-batch");
    }
    byte_reader head{&head_bytes, MAGIC_SIZE};
    const uint32_t version = head.take_u32();
    // The version is tested before the length, as the layout of what follows depends on it.
    if (version != FORMAT_VERSION) refuse(file, ("it is of format " + std::to_string(version) + ", not 1").c_str());
    const uint64_t length = head.take_u64();
    // For a regular file the stored length is compared with the real size before that much memory
    // is asked for. A file of 1036 bytes must state 1036 - 32 - 4 = 1000.
    if (S_ISREG(status.st_mode) && length != static_cast<uint64_t>(status.st_size) - HEAD_SIZE - 4) {
        refuse(file, "it is damaged (its length is wrong)");
    }
    std::string payload(length, '\0');
    std::string tail_bytes(4, '\0');
    stream.read(payload.data(), static_cast<std::streamsize>(length));
    stream.read(tail_bytes.data(), 4);
    if (!stream) refuse(file, "it is damaged (its length is wrong)");
    byte_reader tail{&tail_bytes};
    // The checksum is compared before the payload is parsed, so a file damaged on disk is refused
    // before any of its values enter the run.
    if (tail.take_u32() != static_cast<uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(payload.data()),
                                                          payload.size()))) {
        refuse(file, "it is damaged (its checksum does not match)");
    }
    byte_reader in{&payload};
    read_payload(&in, run, progress);
    progress->resumed = 1;
    return 1;
}
