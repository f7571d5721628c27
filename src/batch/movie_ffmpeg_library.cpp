// dlopen of the four libraries by their sonames, then dlsym of each
// function; the libraries stay loaded to the end of the process.
#include "batch/movie_ffmpeg_library.h"

#include <dlfcn.h>

namespace {

// The soname of a library of major version major: "libavcodec.so.59".
#define KESSARIN_SONAME(name, major) "lib" #name ".so." AV_STRINGIFY(major)

struct library_handles {
    void* avutil = nullptr;
    void* avcodec = nullptr;
    void* avformat = nullptr;
    void* swscale = nullptr;
};

// Opens the libraries; 0 with why when one is missing.
int open_libraries(library_handles* handles, std::string* why) {
    const struct {
        void** handle;
        const char* soname;
    } libraries[] = {
        {&handles->avutil, KESSARIN_SONAME(avutil, LIBAVUTIL_VERSION_MAJOR)},
        {&handles->avcodec, KESSARIN_SONAME(avcodec, LIBAVCODEC_VERSION_MAJOR)},
        {&handles->avformat, KESSARIN_SONAME(avformat, LIBAVFORMAT_VERSION_MAJOR)},
        {&handles->swscale, KESSARIN_SONAME(swscale, LIBSWSCALE_VERSION_MAJOR)},
    };
    for (const auto& library : libraries) {
        *library.handle = dlopen(library.soname, RTLD_NOW | RTLD_LOCAL);
        if (*library.handle == nullptr) {
            const char* error = dlerror();
            *why = error != nullptr ? error : library.soname;
            return 0;
        }
    }
    return 1;
}

// The whole table, or 0 with why when a function is missing.
int find_functions(const library_handles* handles, ffmpeg_library* table, std::string* why) {
    void* symbol;
#define KESSARIN_FFMPEG_FIND(library, name)                                   \
    symbol = dlsym(handles->library, #name);                                  \
    if (symbol == nullptr) {                                                  \
        *why = std::string("FFmpeg's ") + #library + " has no " + #name;      \
        return 0;                                                             \
    }                                                                         \
    table->name = reinterpret_cast<decltype(table->name)>(symbol);
    KESSARIN_FFMPEG_FUNCTIONS(KESSARIN_FFMPEG_FIND)
#undef KESSARIN_FFMPEG_FIND
    return 1;
}

}  // namespace

const ffmpeg_library* load_ffmpeg(std::string* why) {
    static ffmpeg_library table;
    static int state = 0;  // 0 not tried, 1 loaded, -1 failed
    static std::string failure;
    if (state == 0) {
        library_handles handles;
        state = open_libraries(&handles, &failure) && find_functions(&handles, &table, &failure) ? 1 : -1;
    }
    if (state < 0) {
        *why = failure;
        return nullptr;
    }
    return &table;
}
