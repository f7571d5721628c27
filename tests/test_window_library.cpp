// The window driver's library, loaded only when a window is asked for: on
// a machine without a usable libSDL2 the window driver ends the run with
// the kit's "GrSetMode: ..." message, which names the memory driver, and
// status 1, and the memory driver runs as before. The library is taken away by mounting an empty file
// over it in a mount namespace of the run's own (unshare), so the machine
// is left as it was; where no namespace can be had and the library is
// there, the test is skipped.
#include <dlfcn.h>
#include <link.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/files.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace {

// The run-time name the window driver loads.
constexpr const char* SDL_LIBRARY = "libSDL2-2.0.so.0";

// The path of the file the system loads for SDL_LIBRARY, or "" when it
// has none.
std::string find_sdl_library() {
    void* library = dlopen(SDL_LIBRARY, RTLD_LAZY | RTLD_LOCAL);
    if (library == nullptr) return "";
    link_map* map = nullptr;
    std::string path;
    if (dlinfo(library, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr) path = map->l_name;
    dlclose(library);
    return path;
}

// Runs /bin/sh with script and args as $1..., in a new user and mount
// namespace where hidden (when not empty) is an empty file.
program_result run_hidden(const std::string& hidden, const std::string& script,
                          const std::vector<std::string>& args,
                          const std::vector<std::pair<std::string, std::string>>& env,
                          const std::string& folder) {
    std::vector<std::string> all;
    if (hidden.empty()) {
        all = {"sh", "-c", script, "sh"};
    } else {
        all = {"unshare", "-rm", "sh", "-c", "mount --bind /dev/null \"$0\" || exit 99; " + script, hidden};
    }
    all.insert(all.end(), args.begin(), args.end());
    return run_binary(hidden.empty() ? "/bin/sh" : "/usr/bin/unshare", all, "", env, folder);
}

constexpr int STATUS_NO_NAMESPACE = 99;

TEST(WindowLibrary, MissingLibraryEndsTheWindowDriverAndLeavesTheMemoryDriverAlone) {
    const std::string hidden = find_sdl_library();
    temp_folder folder;
    write_file(folder / "rules", "");
    write_file(folder / "seed.img", "1\n");
    write_file(folder / "events", "end\n");
    const std::vector<std::string> run = {KESSARIN_BINARY, "-rule", "rules", "-image", "seed.img", "-space", "8", "8"};

    program_result window = run_hidden(hidden, "exec \"$@\"", run, {{"GRX20DRV", "sdl"}}, folder.path());
    if (window.exit_status == STATUS_NO_NAMESPACE || (window.exit_status != 0 && !hidden.empty() &&
                                                      window.error.find("unshare") != std::string::npos)) {
        GTEST_SKIP() << "no mount namespace can be had to hide " << hidden << ": " << window.error;
    }
    EXPECT_EQ(window.exit_status, 1);
    EXPECT_EQ(window.error.rfind("GrSetMode: no window can be had (libSDL2-2.0.so.0 cannot be loaded: ", 0), 0u)
        << window.error;
    const std::string hint = "; GRX20DRV=memory runs without a window\n";
    EXPECT_TRUE(window.error.size() > hint.size() &&
                window.error.compare(window.error.size() - hint.size(), hint.size(), hint) == 0)
        << window.error;

    program_result memory = run_hidden(hidden, "exec \"$@\"", run,
                                       {{"GRX20DRV", "memory"}, {"GRX20EVENTS", folder / "events"}}, folder.path());
    EXPECT_EQ(memory.exit_status, 0) << memory.error;
    EXPECT_EQ(memory.error, "");
}

}  // namespace
