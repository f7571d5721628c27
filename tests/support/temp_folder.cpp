// The temporary folders of the tests (temp_folder.h).
#include "support/temp_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

// Whether every user may pass through folder and each folder above it.
bool is_reachable_by_everyone(const std::string& folder) {
    for (std::filesystem::path at = std::filesystem::absolute(folder);; at = at.parent_path()) {
        struct stat status;
        if (stat(at.c_str(), &status) != 0 || (status.st_mode & S_IXOTH) == 0) return false;
        if (at == at.parent_path()) return true;
    }
}

}  // namespace

temp_folder::temp_folder(temp_folder_reach reach) : owner_(getpid()) {
    const char* tmpdir = std::getenv("TMPDIR");
    std::string base = tmpdir && *tmpdir ? tmpdir : "/tmp";
    if (reach == temp_folder_reach::everyone && !is_reachable_by_everyone(base)) base = "/tmp";
    path_ = base + "/kessarin-test-XXXXXX";
    if (mkdtemp(path_.data()) == nullptr) {
        std::perror(path_.c_str());
        std::abort();
    }
    if (reach == temp_folder_reach::everyone) chmod(path_.c_str(), 0755);
}

temp_folder::~temp_folder() {
    if (getpid() != owner_) return;
    if (std::getenv("KESSARIN_KEEP_TEST_FILES") != nullptr) {
        std::fprintf(stderr, "Test files kept in %s\n", path_.c_str());
        return;
    }
    // Rights given back first, so that a folder a test made read-only does
    // not keep its files from a caller that is not root; a folder already
    // gone is fine.
    namespace fs = std::filesystem;
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto it = fs::recursive_directory_iterator(path_, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(path_, ignored);
}

const temp_folder& get_program_temp_folder() {
    static const temp_folder folder;
    return folder;
}
