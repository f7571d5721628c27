// The temporary folders of the tests (temp_folder.h).
#include "support/temp_folder.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

temp_folder::temp_folder() : owner_(getpid()) {
    const char* base = std::getenv("TMPDIR");
    path_ = std::string(base && *base ? base : "/tmp") + "/kessarin-test-XXXXXX";
    if (mkdtemp(path_.data()) == nullptr) {
        std::perror(path_.c_str());
        std::abort();
    }
}

temp_folder::~temp_folder() {
    if (getpid() != owner_) return;
    if (std::getenv("KESSARIN_KEEP_TEST_FILES") != nullptr) {
        std::fprintf(stderr, "Test files kept in %s\n", path_.c_str());
        return;
    }
    std::error_code ignored;  // a folder already gone is fine
    std::filesystem::remove_all(path_, ignored);
}

const temp_folder& get_program_temp_folder() {
    static const temp_folder folder;
    return folder;
}
