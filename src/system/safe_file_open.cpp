// Beginning a safe save: finding the file that a name stands for, opening
// the old file and its folder, and making the temporary file beside it with
// the old file's owner and rights. See safe_file.h for the ways.
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "system/removal_on_signal.h"
#include "system/safe_file.h"
#include "system/safe_file_parts.h"

namespace {

// How many symbolic links are followed before the name counts as a loop
// (the kernel's own limit).
constexpr int LINK_HOPS = 40;
// The longest name in a folder.
constexpr size_t NAME_MAX_BYTES = 255;

// The target of the symbolic link at path, or "" when it cannot be read.
std::string read_link(const std::string& path) {
    std::string target(256, '\0');
    for (;;) {
        ssize_t length = readlink(path.c_str(), target.data(), target.size());
        if (length < 0) return {};
        if (static_cast<size_t>(length) < target.size()) return target.substr(0, static_cast<size_t>(length));
        target.resize(target.size() * 2);
    }
}

// Follows symbolic links from file_name to the name of the file that a
// plain open for writing would write, existing or not. 0 on a loop or a
// link that cannot be read.
int follow_links(const char* file_name, std::string* path) {
    *path = file_name;
    for (int hop = 0; hop < LINK_HOPS; ++hop) {
        struct stat status;
        if (lstat(path->c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return 1;
        std::string target = read_link(*path);
        if (target.empty()) return 0;
        if (target[0] == '/') {
            *path = target;
        } else {
            std::filesystem::path folder = std::filesystem::path(*path).parent_path();
            *path = folder.empty() ? target : (folder / target).string();
        }
    }
    return 0;
}

// Opens the folder for syncing, or where it may not be read, only for
// finding names in it.
int open_folder(safe_file* file, const std::string& folder) {
    file->folder = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    file->folder_readable = file->folder >= 0;
    if (file->folder < 0) file->folder = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return file->folder >= 0;
}

// What open_old_file found.
enum old_file_result {
    OLD_FILE_REFUSED,   // not a file that may be written
    OLD_FILE_OPEN,      // open in file->target, or no file of that name
    OLD_FILE_CHANGED,   // the name came to stand for another file meanwhile
};

// How often the old file is looked up again when its name changes between
// the checks: another process saving the same name replaces it now and
// then; one that does so on every try is beyond help.
constexpr int NAME_CHANGE_TRIES = 8;

// Opens the existing file for writing without changing it. Only a regular
// file is opened at all: opening a device or a FIFO may do something.
old_file_result open_old_file(safe_file* file, struct stat* old) {
    if (fstatat(file->folder, file->name.c_str(), old, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? OLD_FILE_OPEN : OLD_FILE_REFUSED;
    }
    if (!S_ISREG(old->st_mode)) return OLD_FILE_REFUSED;
    file->target = openat(file->folder, file->name.c_str(),
                          O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (file->target < 0) return errno == ENOENT || errno == ELOOP ? OLD_FILE_CHANGED : OLD_FILE_REFUSED;
    struct stat opened;
    if (fstat(file->target, &opened) != 0 || opened.st_ino != old->st_ino || opened.st_dev != old->st_dev) {
        close(file->target);
        file->target = -1;
        return OLD_FILE_CHANGED;
    }
    fcntl(file->target, F_SETFL, 0);  // no O_NONBLOCK while writing
    return OLD_FILE_OPEN;
}

// open_old_file, tried again while the name keeps changing under us.
int open_old_file_steadily(safe_file* file, struct stat* old) {
    for (int attempt = 0; attempt < NAME_CHANGE_TRIES; ++attempt) {
        *old = {};
        old_file_result result = open_old_file(file, old);
        if (result != OLD_FILE_CHANGED) return result == OLD_FILE_OPEN;
    }
    errno = EBUSY;
    return 0;
}

// What a plain open would give a new file: 0666 less the umask. umask can
// only be read by setting it; nothing else makes files meanwhile.
mode_t new_file_mode() {
    mode_t mask = umask(077);
    umask(mask);
    return 0666 & ~mask;
}

// A file without a name in the folder, readable by nobody else.
int create_unnamed(safe_file* file) {
    if (access("/proc/self/fd", X_OK) != 0) {  // nothing to link it in with
        errno = EOPNOTSUPP;
        return -1;
    }
    return openat(file->folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

// A new file of a random name in the folder, readable by nobody else (as
// mkstemp makes it), its name in file->temporary and armed for removal.
int create_named(safe_file* file) {
    for (int attempt = 0; attempt < TEMPORARY_NAME_TRIES; ++attempt) {
        file->temporary = make_temporary_name(file->name);
        sigset_t earlier = hold_ending_signals();
        int descriptor = openat(file->folder, file->temporary.c_str(),
                                O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (descriptor >= 0) file->removal_slot = arm_removal_on_signal(file->folder, file->temporary.c_str());
        int error = errno;
        release_ending_signals(&earlier);
        if (descriptor >= 0) return descriptor;
        file->temporary.clear();
        errno = error;
        if (error != EEXIST) return -1;
    }
    return -1;
}

// Gives the temporary file the old file's owner, group and rights (or a new
// file's rights), before any byte is in it. false when the old file's owner
// or rights cannot be had: it is then copied in at the end.
bool take_over_owner_and_rights(const safe_file* file, const struct stat* old, bool old_exists) {
    if (!old_exists) {
        (void)fchmod(file->descriptor, new_file_mode());  // a file system without rights keeps its own
        return true;
    }
    struct stat made;
    if (fstat(file->descriptor, &made) != 0) return false;
    if ((made.st_uid != old->st_uid || made.st_gid != old->st_gid) &&
        fchown(file->descriptor, old->st_uid, old->st_gid) != 0) {
        return false;
    }
    return fchmod(file->descriptor, old->st_mode & 07777) == 0;  // after fchown, which clears set-id bits
}

// Makes the temporary file in the way asked, trying the named way where the
// file system cannot make an unnamed one. -1 with errno when none is made.
int create_temporary(safe_file* file, safe_file_way way) {
    if (way == SAFE_FILE_UNNAMED) {
        int descriptor = create_unnamed(file);
        if (descriptor >= 0) {
            file->way = SAFE_FILE_UNNAMED;
            return descriptor;
        }
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
    }
    file->way = SAFE_FILE_NAMED;
    return create_named(file);
}

// Ends an open_safe_file that cannot go on: nothing stays open.
int give_up(safe_file* file) {
    release_safe_file(file);
    return 0;
}

}  // namespace

std::string make_temporary_name(const std::string& name) {
    static const char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char random[6] = {};
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        for (unsigned char& byte : random) byte = static_cast<unsigned char>(rand());
    }
    std::string letters;
    for (unsigned char byte : random) letters += LETTERS[byte % (sizeof LETTERS - 1)];
    std::string temporary = name + ".save" + letters + ".tmp";
    // A name with no room for the suffix gets a short one in the same folder.
    return temporary.size() <= NAME_MAX_BYTES ? temporary : ".kessarin-save" + letters + ".tmp";
}

int open_safe_file(safe_file* file, const char* file_name) {
    return open_safe_file_way(file, file_name, SAFE_FILE_ANY_WAY);
}

int open_safe_file_way(safe_file* file, const char* file_name, safe_file_way way) {
    *file = safe_file{};
    std::string path;
    if (!follow_links(file_name, &path)) return 0;
    std::filesystem::path split(path);
    file->name = split.filename().string();
    std::string folder = split.parent_path().empty() ? "." : split.parent_path().string();
    if (file->name.empty() || !open_folder(file, folder)) return give_up(file);
    struct stat old = {};
    if (!open_old_file_steadily(file, &old)) return give_up(file);
    const bool old_exists = file->target >= 0;
    if (way == SAFE_FILE_ANY_WAY) way = SAFE_FILE_UNNAMED;
    if (way != SAFE_FILE_IN_PLACE) {
        file->descriptor = create_temporary(file, way);
        if (file->descriptor < 0 && (!old_exists || (errno != EACCES && errno != EPERM))) {
            return give_up(file);  // only a folder that may not be written is written around
        }
    }
    if (file->descriptor < 0) {  // in place: into the old file itself
        if (!old_exists) return give_up(file);
        file->way = SAFE_FILE_IN_PLACE;
        file->descriptor = dup(file->target);
        if (file->descriptor < 0) return give_up(file);
    } else {
        // Other hard links would keep the old content under a new file.
        const bool kept = take_over_owner_and_rights(file, &old, old_exists);
        file->copy_in = old_exists && (!kept || old.st_nlink > 1);
    }
    file->buffer = new char[SAFE_FILE_BUFFER_SIZE];
    return 1;
}
