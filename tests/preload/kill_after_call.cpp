// A library to preload into a program (LD_PRELOAD) that plays a SIGKILL
// landing at one exact instant: right after the first rename(), renameat()
// or remove()/unlink() that succeeds and whose new name (for a rename) or
// name (for a removal) ends in the file name in KESSARIN_KILL_AFTER, the
// process is killed; what that step changed on the disk stays, as after a
// real kill. Every other call goes through unchanged.
#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

// Whether path is the wanted file's name or ends in "/" and that name.
bool is_wanted(const char* path) {
    const char* wanted = std::getenv("KESSARIN_KILL_AFTER");
    if (wanted == nullptr || path == nullptr) return false;
    const char* slash = std::strrchr(path, '/');
    return std::strcmp(slash != nullptr ? slash + 1 : path, wanted) == 0;
}

// Called after each real call with its result and the name it made or removed.
int kill_if_wanted(int result, const char* path) {
    if (result == 0 && is_wanted(path)) raise(SIGKILL);
    return result;
}

template <typename function>
function find_real(const char* symbol) {
    return reinterpret_cast<function>(dlsym(RTLD_NEXT, symbol));
}

}  // namespace

extern "C" int rename(const char* from, const char* to) {
    return kill_if_wanted(find_real<int (*)(const char*, const char*)>("rename")(from, to), to);
}

extern "C" int renameat(int from_folder, const char* from, int to_folder, const char* to) {
    auto real = find_real<int (*)(int, const char*, int, const char*)>("renameat");
    return kill_if_wanted(real(from_folder, from, to_folder, to), to);
}

extern "C" int remove(const char* path) {
    return kill_if_wanted(find_real<int (*)(const char*)>("remove")(path), path);
}

extern "C" int unlink(const char* path) {
    return kill_if_wanted(find_real<int (*)(const char*)>("unlink")(path), path);
}
