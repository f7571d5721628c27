// The safe file writer under a save: the temporary file is closed to others
// and carries the old owner and rights before its first byte, a signal that
// ends the process during a save leaves nothing beside the file, old
// leftovers never use up the names, and the files that cannot be replaced
// without changing them (hard links, another owner, a folder that may not
// be written, a bind mount) are written in place.
//
// Cases that need rights enforced run in a child that drops to the user
// nobody when the tests run as root; cases that need root (another owner)
// are skipped with a message otherwise.
#include <gtest/gtest.h>

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/temp_folder.h"
#include "system/safe_file.h"

namespace {

namespace fs = std::filesystem;

// The unprivileged user and group that rights-enforced cases run as.
constexpr uid_t NOBODY = 65534;
constexpr gid_t NOGROUP = 65534;
// An owner and group that no process of the test runs as.
constexpr uid_t OTHER_USER = 4321;
constexpr gid_t OTHER_GROUP = 4322;
// The exit statuses of the children: the save went as expected, it did not,
// and the child could not set itself up (drop its rights, mount).
constexpr int CHILD_AS_EXPECTED = 7, CHILD_OTHERWISE = 8, CHILD_CANNOT = 9;

const std::string NEW_CONTENT = "new content\n";
const std::string OLD_CONTENT = "the old content, longer than the new one\n";

// A fresh folder for one test, removed with everything in it at the end,
// rights given back first so that nothing inside resists.
struct scoped_folder {
    temp_folder folder;
    const std::string path = folder.path();
};

// Saves content into name in the given way; 1 when finished whole.
int save(const std::string& name, const std::string& content, safe_file_way way = SAFE_FILE_ANY_WAY) {
    safe_file file;
    if (!open_safe_file_way(&file, name.c_str(), way)) return 0;
    write_safe_file(&file, content.data(), content.size());
    return finish_safe_file(&file);
}

// The names in a folder, sorted.
std::vector<std::string> list_folder(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct stat stat_of(const std::string& path) {
    struct stat status = {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return status;
}

// In a death-test child: becomes the user nobody when running as root, so
// that rights are enforced as for any user.
void drop_to_nobody() {
    if (geteuid() != 0) return;
    if (setgroups(0, nullptr) != 0 || setgid(NOGROUP) != 0 || setuid(NOBODY) != 0) std::_Exit(CHILD_CANNOT);
}

// One case of the rights a temporary file gets before its first byte.
struct rights_case {
    const char* what;
    bool old_file;      // out.img exists before the save
    mode_t old_mode;    // its rights
    bool other_owner;   // it belongs to OTHER_USER:OTHER_GROUP (root only)
    mode_t umask_mode;  // the umask of the save
    mode_t expected;    // the rights of the temporary file and of the result
};

const rights_case RIGHTS_CASES[] = {
    {"an old file for the owner alone", true, 0600, false, 022, 0600},
    {"an old file for the group too", true, 0640, false, 077, 0640},
    {"an old file with odd rights", true, 0604, false, 022, 0604},
    {"an old file of another owner (root keeps it)", true, 0640, true, 022, 0640},
    {"a new file, umask 027", false, 0, false, 027, 0640},
    {"a new file, umask 077", false, 0, false, 077, 0600},
};

TEST(SafeFile, TheTemporaryFileHasItsOwnerAndRightsBeforeTheFirstByte) {
    for (safe_file_way way : {SAFE_FILE_UNNAMED, SAFE_FILE_NAMED}) {
        for (const rights_case& c : RIGHTS_CASES) {
            SCOPED_TRACE(std::string(c.what) + (way == SAFE_FILE_NAMED ? ", named" : ", unnamed"));
            if (c.other_owner && geteuid() != 0) continue;
            scoped_folder folder;
            std::string name = folder.path + "/out.img";
            uid_t owner = c.other_owner ? OTHER_USER : geteuid();
            gid_t group = c.other_owner ? OTHER_GROUP : getegid();
            if (c.old_file) {
                write_file(name, OLD_CONTENT);
                ASSERT_EQ(chmod(name.c_str(), c.old_mode), 0);
                ASSERT_EQ(chown(name.c_str(), owner, group), 0);
            }
            mode_t earlier_mask = umask(c.umask_mode);
            safe_file file;
            ASSERT_EQ(open_safe_file_way(&file, name.c_str(), way), 1);
            umask(earlier_mask);
            // Before the first byte, and on every name the folder shows.
            struct stat temporary;
            ASSERT_EQ(fstat(file.descriptor, &temporary), 0);
            EXPECT_EQ(temporary.st_mode & 07777, c.expected);
            EXPECT_EQ(temporary.st_uid, owner);
            EXPECT_EQ(temporary.st_gid, group);
            EXPECT_EQ(temporary.st_size, 0);
            for (const std::string& entry : list_folder(folder.path)) {
                EXPECT_EQ(stat_of(folder.path + "/" + entry).st_mode & 077 & ~c.expected, 0u) << entry;
            }
            EXPECT_EQ(list_folder(folder.path).size(), (c.old_file ? 1u : 0u) + (way == SAFE_FILE_NAMED));
            write_safe_file(&file, NEW_CONTENT.data(), NEW_CONTENT.size());
            ASSERT_EQ(finish_safe_file(&file), 1);
            EXPECT_EQ(read_file(name), NEW_CONTENT);
            struct stat result = stat_of(name);
            EXPECT_EQ(result.st_mode & 07777, c.expected);
            EXPECT_EQ(result.st_uid, owner);
            EXPECT_EQ(result.st_gid, group);
            EXPECT_EQ(list_folder(folder.path), std::vector<std::string>{"out.img"});
        }
    }
}

// In a child: begins a save over name, writes half of it and sends itself
// the signal; exits CHILD_AS_EXPECTED only if the signal did not end it and
// the save then finished.
[[noreturn]] void save_and_signal(const std::string& name, safe_file_way way, int signal_number) {
    safe_file file;
    if (!open_safe_file_way(&file, name.c_str(), way)) std::_Exit(CHILD_OTHERWISE);
    std::string content(1 << 20, '7');
    write_safe_file(&file, content.data(), content.size() / 2);
    raise(signal_number);
    write_safe_file(&file, content.data() + content.size() / 2, content.size() / 2);
    std::_Exit(finish_safe_file(&file) == 1 ? CHILD_AS_EXPECTED : CHILD_OTHERWISE);
}

TEST(SafeFile, AnEndingSignalDuringASaveLeavesNothingBehind) {
    for (safe_file_way way : {SAFE_FILE_UNNAMED, SAFE_FILE_NAMED}) {
        for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(std::string(strsignal(signal_number)) + (way == SAFE_FILE_NAMED ? ", named" : ", unnamed"));
            scoped_folder folder;
            std::string name = folder.path + "/out.img";
            write_file(name, OLD_CONTENT);
            EXPECT_EXIT(save_and_signal(name, way, signal_number), testing::KilledBySignal(signal_number), "");
            EXPECT_EQ(list_folder(folder.path), std::vector<std::string>{"out.img"});
            EXPECT_EQ(read_file(name), OLD_CONTENT);
        }
    }
}

// In a death-test child: a save held open in the way asked (a run's
// statistics file) while other saves in that way begin and end (its
// samples' files), then the signal, in the middle of another sample.
void signal_during_overlapping_saves(const std::string& folder, safe_file_way way, int signal_number) {
    safe_file held;
    if (!open_safe_file_way(&held, (folder + "/stats.csv").c_str(), way)) std::_Exit(CHILD_CANNOT);
    write_safe_file(&held, NEW_CONTENT.data(), NEW_CONTENT.size());
    for (int sample = 0; sample < 3; ++sample) {
        if (save(folder + "/g" + std::to_string(sample) + ".img", NEW_CONTENT, way) != 1) std::_Exit(CHILD_CANNOT);
    }
    safe_file last;
    if (!open_safe_file_way(&last, (folder + "/g3.img").c_str(), way)) std::_Exit(CHILD_CANNOT);
    raise(signal_number);
    std::_Exit(CHILD_OTHERWISE);
}

// Every save under way loses its temporary name to the signal, not only the
// one begun last: the held one's was left behind when a later save had
// ended.
TEST(SafeFile, AnEndingSignalRemovesTheTemporariesOfEverySaveUnderWay) {
    for (int signal_number : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal_number));
        scoped_folder folder;
        EXPECT_EXIT(signal_during_overlapping_saves(folder.path, SAFE_FILE_NAMED, signal_number),
                    testing::KilledBySignal(signal_number), "");
        EXPECT_EQ(list_folder(folder.path), (std::vector<std::string>{"g0.img", "g1.img", "g2.img"}));
    }
}

// A signal that the process ignores (as under nohup) is left ignored: the
// save goes on and finishes.
TEST(SafeFile, AnIgnoredSignalDoesNotEndTheSave) {
    scoped_folder folder;
    std::string name = folder.path + "/out.img";
    EXPECT_EXIT((std::signal(SIGHUP, SIG_IGN), save_and_signal(name, SAFE_FILE_NAMED, SIGHUP)),
                testing::ExitedWithCode(CHILD_AS_EXPECTED), "");
    EXPECT_EQ(list_folder(folder.path), std::vector<std::string>{"out.img"});
}

TEST(SafeFile, LeftoversOfEarlierSavesDoNotUseUpTheNames) {
    scoped_folder folder;
    std::string name = folder.path + "/out.img";
    write_file(name, OLD_CONTENT);
    for (int i = 0; i < 100; ++i) write_file(name + ".save" + std::to_string(i) + ".tmp", "left\n");
    for (safe_file_way way : {SAFE_FILE_UNNAMED, SAFE_FILE_NAMED}) {
        ASSERT_EQ(save(name, NEW_CONTENT, way), 1);
        EXPECT_EQ(read_file(name), NEW_CONTENT);
        EXPECT_EQ(list_folder(folder.path).size(), 101u);  // the leftovers stay, nothing joins them
    }
}

TEST(SafeFile, ALongNameGetsAShortTemporaryName) {
    scoped_folder folder;
    std::string name = folder.path + "/" + std::string(250, 'n');
    for (safe_file_way way : {SAFE_FILE_UNNAMED, SAFE_FILE_NAMED}) {
        ASSERT_EQ(save(name, NEW_CONTENT, way), 1);
        EXPECT_EQ(read_file(name), NEW_CONTENT);
        EXPECT_EQ(list_folder(folder.path).size(), 1u);
    }
}

TEST(SafeFile, DanglingLinksCreateTheFileTheyName) {
    struct link_case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;  // link name, what it points at
        const char* created;  // the file the save creates, "" when the save must fail
        std::vector<std::string> listing;  // the folder afterwards ("sub" always there)
    };
    const link_case cases[] = {
        {"a relative link", {{"link.img", "made.img"}}, "made.img", {"link.img", "made.img", "sub"}},
        {"a link into a sub-folder", {{"link.img", "sub/made.img"}}, "sub/made.img", {"link.img", "sub"}},
        {"a link to a dangling link",
         {{"link.img", "second"}, {"second", "sub/../made.img"}},
         "made.img",
         {"link.img", "made.img", "second", "sub"}},
        {"a link into a missing folder", {{"link.img", "missing/made.img"}}, "", {"link.img", "sub"}},
        {"a loop of links", {{"link.img", "second"}, {"second", "link.img"}}, "", {"link.img", "second", "sub"}},
    };
    for (const link_case& c : cases) {
        SCOPED_TRACE(c.what);
        scoped_folder folder;
        fs::create_directory(folder.path + "/sub");
        for (const auto& [link, target] : c.links) {
            ASSERT_EQ(symlink(target.c_str(), (folder.path + "/" + link).c_str()), 0);
        }
        std::string link = folder.path + "/link.img";
        const bool creates = *c.created != '\0';
        ASSERT_EQ(save(link, NEW_CONTENT), creates ? 1 : 0);
        EXPECT_TRUE(fs::is_symlink(link));
        if (creates) {
            EXPECT_EQ(read_file(folder.path + "/" + c.created), NEW_CONTENT);
        }
        EXPECT_EQ(list_folder(folder.path), c.listing);
    }
}

TEST(SafeFile, AFileWithOtherHardLinksIsWrittenInPlace) {
    for (safe_file_way way : {SAFE_FILE_UNNAMED, SAFE_FILE_NAMED}) {
        scoped_folder folder;
        std::string name = folder.path + "/out.img", other = folder.path + "/other.img";
        write_file(name, OLD_CONTENT);
        ASSERT_EQ(link(name.c_str(), other.c_str()), 0);
        ino_t inode = stat_of(name).st_ino;
        ASSERT_EQ(save(name, NEW_CONTENT, way), 1);
        EXPECT_EQ(read_file(name), NEW_CONTENT);
        EXPECT_EQ(read_file(other), NEW_CONTENT);
        EXPECT_EQ(stat_of(name).st_ino, inode);
        EXPECT_EQ(list_folder(folder.path), (std::vector<std::string>{"other.img", "out.img"}));
    }
}

TEST(SafeFile, AStreamWritesIntoTheSafeFile) {
    scoped_folder folder;
    std::string name = folder.path + "/out.rle";
    write_file(name, OLD_CONTENT);
    safe_file file;
    ASSERT_EQ(open_safe_file(&file, name.c_str()), 1);
    FILE* stream = open_safe_stream(&file);
    ASSERT_NE(stream, nullptr);
    std::string expected;
    for (int line = 0; line < 20000; ++line) {  // more than a buffer of either kind
        fprintf(stream, "line %d\n", line);
        expected += "line " + std::to_string(line) + "\n";
    }
    EXPECT_EQ(read_file(name), OLD_CONTENT);  // nothing under the name before the end
    ASSERT_EQ(fclose(stream), 0);
    ASSERT_EQ(finish_safe_file(&file), 1);
    EXPECT_EQ(read_file(name), expected);
    EXPECT_EQ(list_folder(folder.path), std::vector<std::string>{"out.rle"});
}

// In a child with files limited to 1000 bytes (the limit's signal ignored,
// as the program does): a save of a larger file must fail.
[[noreturn]] void save_under_size_limit(const std::string& name) {
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::_Exit(save(name, std::string(5000, '5')) == 0 ? CHILD_AS_EXPECTED : CHILD_OTHERWISE);
}

// The file written in place is written whole beside it first: a failing
// write never reaches the old content.
TEST(SafeFile, AFailedSaveOfAHardLinkedFileLeavesItAsItWas) {
    scoped_folder folder;
    std::string name = folder.path + "/out.img", other = folder.path + "/other.img";
    write_file(name, OLD_CONTENT);
    ASSERT_EQ(link(name.c_str(), other.c_str()), 0);
    EXPECT_EXIT(save_under_size_limit(name), testing::ExitedWithCode(CHILD_AS_EXPECTED), "");
    EXPECT_EQ(read_file(name), OLD_CONTENT);
    EXPECT_EQ(read_file(other), OLD_CONTENT);
    EXPECT_EQ(list_folder(folder.path), (std::vector<std::string>{"other.img", "out.img"}));
}

// Saves that need rights enforced: what the folder and the old file are,
// and how the save must end.
struct rights_enforced_case {
    const char* what;
    mode_t folder_mode;
    bool old_file;           // out.img exists before the save, rights 0666
    bool owned_by_saver;     // and belongs to the saving user (else to OTHER_USER, root only)
    int result;
    bool in_place;           // the old file keeps its inode
};

const rights_enforced_case RIGHTS_ENFORCED_CASES[] = {
    {"a writable file in a folder that may not be written", 0555, true, true, 1, true},
    {"a new file in a folder that may not be written", 0555, false, true, 0, false},
    {"a writable file of another owner", 0777, true, false, 1, true},
    {"a folder that may be written but not read", 0333, true, true, 1, false},
};

// In a child: drops to nobody and saves; the status tells the result.
[[noreturn]] void save_as_nobody(const std::string& name, int expected) {
    drop_to_nobody();
    std::_Exit(save(name, NEW_CONTENT) == expected ? CHILD_AS_EXPECTED : CHILD_OTHERWISE);
}

TEST(SafeFile, FilesThatCannotBeReplacedAreWrittenInPlace) {
    const bool root = geteuid() == 0;
    int skipped = 0;
    for (const rights_enforced_case& c : RIGHTS_ENFORCED_CASES) {
        SCOPED_TRACE(c.what);
        if (!c.owned_by_saver && !root) {
            ++skipped;
            continue;
        }
        temp_folder top(temp_folder_reach::everyone);  // nobody must reach the case's folder
        std::string folder = top / "case", name = folder + "/out.img";
        fs::create_directory(folder);
        ino_t inode = 0;
        if (c.old_file) {
            write_file(name, OLD_CONTENT);
            ASSERT_EQ(chmod(name.c_str(), 0666), 0);
            if (root) {
                ASSERT_EQ(chown(name.c_str(), c.owned_by_saver ? NOBODY : OTHER_USER,
                                c.owned_by_saver ? NOGROUP : OTHER_GROUP),
                          0);
            }
            inode = stat_of(name).st_ino;
        }
        struct stat before = c.old_file ? stat_of(name) : stat_of(folder);
        ASSERT_EQ(chmod(folder.c_str(), c.folder_mode), 0);
        EXPECT_EXIT(save_as_nobody(name, c.result), testing::ExitedWithCode(CHILD_AS_EXPECTED), "");
        ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
        if (c.old_file) {
            EXPECT_EQ(read_file(name), c.result == 1 ? NEW_CONTENT : OLD_CONTENT);
            EXPECT_EQ(stat_of(name).st_ino == inode, c.in_place);
            EXPECT_EQ(stat_of(name).st_uid, before.st_uid);
            EXPECT_EQ(stat_of(name).st_gid, before.st_gid);
            EXPECT_EQ(stat_of(name).st_mode & 07777, 0666u);
        }
        EXPECT_EQ(list_folder(folder), c.old_file ? std::vector<std::string>{"out.img"} : std::vector<std::string>{});
    }
    if (skipped > 0) GTEST_SKIP() << skipped << " case(s) need root to make a file of another owner";
}

// In a child with a mount namespace of its own: binds another file over
// name (as container volumes are) and saves into it; the rename is refused,
// so the save writes in place, through to the bound file.
[[noreturn]] void save_into_bind_mount(const std::string& name, const std::string& bound) {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount(bound.c_str(), name.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        std::_Exit(CHILD_CANNOT);
    }
    bool saved = save(name, NEW_CONTENT) == 1 && read_file(name) == NEW_CONTENT;
    umount(name.c_str());
    std::_Exit(saved ? CHILD_AS_EXPECTED : CHILD_OTHERWISE);
}

TEST(SafeFile, ABindMountedFileIsWrittenInPlace) {
    scoped_folder folder;
    std::string name = folder.path + "/out.img", bound = folder.path + "/volume.img";
    write_file(name, "under the mount\n");
    write_file(bound, OLD_CONTENT);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) save_into_bind_mount(name, bound);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == CHILD_CANNOT) GTEST_SKIP() << "a mount namespace or a bind mount is not permitted";
    EXPECT_EQ(WEXITSTATUS(status), CHILD_AS_EXPECTED);
    EXPECT_EQ(read_file(bound), NEW_CONTENT);
    EXPECT_EQ(read_file(name), "under the mount\n");
    EXPECT_EQ(list_folder(folder.path), (std::vector<std::string>{"out.img", "volume.img"}));
}

}  // namespace
