// Saving a generation: the exact format, the replacement of an existing
// file, and the saves that fail: they report, return 0 and leave the file
// of that name as it was (no half-written file, no temporary left behind).
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ending_engine.h"
#include "space/cell_space.h"
#include "images/image_file.h"
#include "support/files.h"
#include "support/temp_folder.h"

namespace {

class SaveTest : public testing::Test {
  protected:
    void SetUp() override {
        info = make_cell_space_size(200, 200);
        info.space_width = 5;
        info.space_height = 3;
        info.current_plane = 15;  // the second plane is current
        info.next_plane = 0;
        cells.assign(30, 4);
        const int32_t current[15] = {0, 1, 2, 3, 0, 4, 5, 6, 7, 8, 0, 0, 0, 0, 0};
        std::copy(current, current + 15, cells.begin() + 15);
    }

    int save(const std::string& name) { return write_image(&info, cells.data(), name.c_str()); }

    // Saves with files limited to 1000 bytes; ends the process with 7 when
    // the save failed and left name holding "precious\n" and nothing else.
    [[noreturn]] void save_under_size_limit(const std::string& name) {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit;
        limit.rlim_cur = 1000;
        limit.rlim_max = 1000;
        setrlimit(RLIMIT_FSIZE, &limit);
        int result = save(name);
        bool kept = read_file(name) == "precious\n" && count_files() == 1;
        std::exit(result == 0 && kept ? 7 : 8);
    }

    // In a child: becomes the user (and the group of the same number) and
    // saves; ends with 7 when the save failed.
    [[noreturn]] void save_as_user(uid_t user, const std::string& name) {
        if (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0) std::exit(9);
        std::exit(save(name) == 0 ? 7 : 8);
    }

    size_t count_files() const {
        size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) count += entry.exists();
        return count;
    }

    cell_space info;
    std::vector<cell_state> cells;
    temp_folder temp;
    const std::string folder = temp.path();
};

TEST_F(SaveTest, WritesBlanksDigitsAndEveryLineEnd) {
    std::string name = folder + "/out.img";
    testing::internal::CaptureStderr();
    ASSERT_EQ(save(name), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(read_file(name), " 123 \n45678\n     \n");
    EXPECT_EQ(count_files(), 1u);
}

TEST_F(SaveTest, ReplacesAnExistingFileAndKeepsItsRights) {
    std::string name = folder + "/out.img";
    write_file(name, std::string(1000, 'x'));
    chmod(name.c_str(), 0640);
    ASSERT_EQ(save(name), 1);
    EXPECT_EQ(read_file(name), " 123 \n45678\n     \n");
    struct stat status;
    ASSERT_EQ(stat(name.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    EXPECT_EQ(count_files(), 1u);
}

TEST_F(SaveTest, SaveThroughALinkReplacesWhatItPointsAt) {
    std::string real = folder + "/real.img";
    std::string link = folder + "/link.img";
    write_file(real, "old\n");
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    ASSERT_EQ(save(link), 1);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(read_file(real), " 123 \n45678\n     \n");
}

TEST_F(SaveTest, NamesThatCannotBeCreatedReportCannotBeOpened) {
    for (const std::string& name : {folder, folder + "/missing/out.img", std::string(""), folder + "/out.img/"}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(save(name), 0) << name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Image file \"" + name + "\" cannot be opened.\n");
    }
    EXPECT_EQ(count_files(), 0u);
}

// A file-size limit below the file's size makes the writing fail (the
// limit's signal is ignored, as the program does): the old file must stay
// whole and no temporary may be left. Run in a child, since the limit
// stays with the process.
TEST_F(SaveTest, FailedWriteLeavesTheOldFileAsItWas) {
    info.space_width = 400;
    info.space_height = 100;
    info.current_plane = 0;
    info.next_plane = 40000;
    cells.assign(80000, 3);
    std::string name = folder + "/keep.img";
    write_file(name, "precious\n");
    EXPECT_EXIT(save_under_size_limit(name), testing::ExitedWithCode(7),
                "^Image file \".*/keep\\.img\" cannot be written\\.\n$");
}

// Root may write any file, so as root the save runs in a child that has
// become the user nobody, the owner of the read-only file.
TEST_F(SaveTest, ReadOnlyFileIsNotReplaced) {
    std::string name = folder + "/locked.img";
    write_file(name, "locked\n");
    chmod(name.c_str(), 0444);
    if (geteuid() == 0) {
        constexpr uid_t NOBODY = 65534;  // and its group, nogroup
        ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
        ASSERT_EQ(chown(name.c_str(), NOBODY, NOBODY), 0);
        EXPECT_EXIT(save_as_user(NOBODY, name), testing::ExitedWithCode(7),
                    "^Image file \".*/locked\\.img\" cannot be opened\\.\n$");
    } else {
        testing::internal::CaptureStderr();
        EXPECT_EQ(save(name), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Image file \"" + name + "\" cannot be opened.\n");
    }
    EXPECT_EQ(read_file(name), "locked\n");
    EXPECT_EQ(count_files(), 1u);
}

}  // namespace
