// The fuzz targets' shared helpers and the fopen / fclose wrappers.
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

extern "C" FILE* __real_fopen(const char* name, const char* mode);
extern "C" int __real_fclose(FILE* stream);

namespace {

// Streams a single input may hold open at once: the readers open one file
// at a time, so a few slots are plenty; more is a finding in itself.
constexpr int MOST_OPEN_STREAMS = 8;

// The wrappers' memory. It lives for the fuzzer's process, as the fuzzer's
// own state does; only the wrappers and the two calls above touch it.
struct open_streams {
    bool remembering;
    FILE* streams[MOST_OPEN_STREAMS];
};
open_streams tracked = {};

}  // namespace

extern "C" FILE* __wrap_fopen(const char* name, const char* mode) {
    FILE* stream = __real_fopen(name, mode);
    if (stream == nullptr || !tracked.remembering) return stream;
    for (FILE*& slot : tracked.streams) {
        if (slot == nullptr) {
            slot = stream;
            return stream;
        }
    }
    require(false, "more streams open at once than any reader needs");
    return stream;
}

extern "C" int __wrap_fclose(FILE* stream) {
    for (FILE*& slot : tracked.streams) {
        if (slot == stream) slot = nullptr;
    }
    return __real_fclose(stream);
}

namespace {

// The input's folder and file, removed when the fuzzer ends normally (at
// the end of its time); a fuzzer ended by a finding keeps them.
struct input_place {
    std::string folder;
    std::string file;
};
input_place place;

void remove_input_place() {
    std::remove(place.file.c_str());
    rmdir(place.folder.c_str());
}

}  // namespace

std::string make_input_path(const char* name) {
    const char* base = std::getenv("TMPDIR");
    place.folder = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/kessarin-fuzz-XXXXXX";
    if (mkdtemp(place.folder.data()) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    place.file = place.folder + "/" + name;
    std::atexit(remove_input_place);
    return place.file;
}

void write_input(const std::string& path, const uint8_t* data, size_t size) {
    FILE* file = __real_fopen(path.c_str(), "wb");
    require(file != nullptr, "the input file cannot be created");
    require(size == 0 || std::fwrite(data, 1, size, file) == size, "the input file cannot be written");
    require(__real_fclose(file) == 0, "the input file cannot be closed");
}

void begin_input() { tracked.remembering = true; }

int close_leftover_files() {
    tracked.remembering = false;
    int left = 0;
    for (FILE*& slot : tracked.streams) {
        if (slot != nullptr) {
            __real_fclose(slot);
            ++left;
        }
        slot = nullptr;
    }
    return left;
}

void require(bool condition, const char* why) {
    if (condition) return;
    std::fprintf(stderr, "fuzz invariant broken: %s\n", why);
    std::abort();
}

std::string read_input_text(const uint8_t* data, size_t size) {
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\r') {
            if (++i == size) break;
        } else if (data[i] == 0x1A) {
            break;
        }
        text.push_back(static_cast<char>(data[i]));
    }
    return text;
}

cell_space make_two_plane_space(int32_t width, int32_t height, bool second_plane_current) {
    cell_space info;
    info = make_cell_space_size(200, 200);
    info.space_width = width;
    info.space_height = height;
    const int32_t plane = width * height;
    info.current_plane = second_plane_current ? plane : 0;
    info.next_plane = second_plane_current ? 0 : plane;
    return info;
}
