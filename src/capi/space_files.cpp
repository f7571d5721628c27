// The C interface's patterns and files: placing image and RLE files at
// the fixed centres, the random fill, the saves as image file or RLE (to a
// file or into memory), the exported rule table, and RLE files read into
// bytes. Each composes the engine's placement, readers and writers as the
// programs do.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "capi/library_call.h"
#include "capi/space_handle.h"
#include "images/image_file.h"
#include "images/rle_file.h"
#include "rules/rule_table_export.h"
#include "space/random_fill.h"

namespace {

// Writes the current cells into path: RLE when rle is 1, an image file
// otherwise, through the engine's writers and the safe file writer.
kessarin_status write_cells_file(kessarin_space* space, const char* path, int rle) {
    const cell_space* cells = space->space;
    engine_error error;
    int written;
    if (rle) {
        rle_origin origin{space->rle_rule_name.c_str(), space->rule_base_name.c_str(),
                          static_cast<uint64_t>(space->generation)};
        written = write_rle(cells, cells->cells, path, &origin, &error);
    } else {
        written = write_image(cells, cells->cells, path, &error);
    }
    if (!written) return take_engine_error(&space->message, &error);
    space->message.clear();
    return KESSARIN_OK;
}

// The whole file at path into *text (malloc) and *length; 0 when it
// cannot be read.
int read_whole_file(const char* path, char** text, size_t* length) {
    FILE* stream = std::fopen(path, "rb");
    if (stream == nullptr) return 0;
    struct stat status;
    if (fstat(fileno(stream), &status) != 0) {
        std::fclose(stream);
        return 0;
    }
    const size_t size = static_cast<size_t>(status.st_size);
    char* bytes = static_cast<char*>(std::malloc(size > 0 ? size : 1));
    const int whole = bytes != nullptr && std::fread(bytes, 1, size, stream) == size;
    std::fclose(stream);
    if (!whole) {
        std::free(bytes);
        return 0;
    }
    *text = bytes;
    *length = size;
    return 1;
}

}  // namespace

extern "C" {

kessarin_status kessarin_place(kessarin_space* space, const kessarin_source* patterns, int count) {
    if (space == nullptr) return KESSARIN_BAD_ARGUMENT;
    if (count > KESSARIN_MAX_PATTERNS) return fail_call(&space->message, KESSARIN_BAD_ARGUMENT, "Too many image files.\n");
    if (count < 1 || patterns == nullptr) {
        return fail_call(&space->message, KESSARIN_BAD_ARGUMENT, "No image file to place.\n");
    }
    text_source sources[KESSARIN_MAX_PATTERNS];
    for (int i = 0; i < count; ++i) {
        kessarin_status status = take_source(&patterns[i], &sources[i], &space->message);
        if (status != KESSARIN_OK) return status;
    }
    keep_changed_count(space);
    // A failed placement leaves the current plane as it was (the engine's
    // promise), and the step memory forgotten.
    engine_error error;
    if (!place_patterns(space->space, sources, count, &error)) return take_engine_error(&space->message, &error);
    note_new_cells(space);
    space->message.clear();
    return KESSARIN_OK;
}

kessarin_status kessarin_random_fill(kessarin_space* space, double density, int32_t region_width,
                                     int32_t region_height, uint64_t seed) {
    if (space == nullptr) return KESSARIN_BAD_ARGUMENT;
    if (!(density >= 0.0 && density <= 1.0)) {
        return fail_call(&space->message, KESSARIN_BAD_ARGUMENT, "Density %g is not from 0 to 1.\n", density);
    }
    const cell_space* cells = space->space;
    const int whole = region_width == 0 && region_height == 0;
    if (!whole && (region_width < 1 || region_height < 1 || region_width > cells->space_width ||
                   region_height > cells->space_height)) {
        return fail_call(&space->message, KESSARIN_BAD_ARGUMENT,
                         "A region of %d x %d cells does not fit a space of %d x %d cells.\n", region_width,
                         region_height, cells->space_width, cells->space_height);
    }
    keep_changed_count(space);
    engine_error error;
    if (!fill_random_region(space->space, whole ? cells->space_width : region_width,
                            whole ? cells->space_height : region_height, density, seed, &error)) {
        return take_engine_error(&space->message, &error);
    }
    note_new_cells(space);
    space->message.clear();
    return KESSARIN_OK;
}

kessarin_status kessarin_save(kessarin_space* space, const char* path) {
    if (space == nullptr) return KESSARIN_BAD_ARGUMENT;
    if (path == nullptr) return fail_call(&space->message, KESSARIN_BAD_ARGUMENT, "No file name to save into.\n");
    kessarin_status status = take_edited_cells(space);
    if (status != KESSARIN_OK) return status;
    return write_cells_file(space, path, is_rle_file_name(path));
}

kessarin_status kessarin_save_text(kessarin_space* space, int rle, char** text, size_t* length) {
    if (space == nullptr) return KESSARIN_BAD_ARGUMENT;
    if (text == nullptr || length == nullptr) {
        return fail_call(&space->message, KESSARIN_BAD_ARGUMENT, "kessarin_save_text: %s is NULL.\n",
                         text == nullptr ? "text" : "length");
    }
    *text = nullptr;
    *length = 0;
    kessarin_status status = take_edited_cells(space);
    if (status != KESSARIN_OK) return status;
    // The writers write files; the text is the file written into a
    // temporary folder of its own and read back.
    char folder[] = "/tmp/kessarin-save-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        return fail_call(&space->message, KESSARIN_FILE_ERROR, "A temporary folder cannot be made in /tmp.\n");
    }
    const std::string path = std::string(folder) + (rle ? "/cells.rle" : "/cells.img");
    status = write_cells_file(space, path.c_str(), rle != 0);
    if (status == KESSARIN_OK && !read_whole_file(path.c_str(), text, length)) {
        status = fail_call(&space->message, KESSARIN_FILE_ERROR, "File \"%s\" cannot be read.\n", path.c_str());
    }
    std::remove(path.c_str());
    rmdir(folder);
    return status;
}

kessarin_status kessarin_export_rule(kessarin_space* space, const char* path) {
    if (space == nullptr) return KESSARIN_BAD_ARGUMENT;
    if (path == nullptr) return fail_call(&space->message, KESSARIN_BAD_ARGUMENT, "No file name to export into.\n");
    return run_library_call(&space->message, [&] {
        const std::string name = get_export_rule_name(path);
        engine_error error;
        if (!export_rule_table(space->space->rule_table, path, name.c_str(), space->rule_name.c_str(), &error)) {
            return take_engine_error(&space->message, &error);
        }
        return KESSARIN_OK;
    });
}

}  // extern "C"
