// The console's reads when standard input is no terminal: the line read
// keeps at most 255 characters, and it shares one byte stream with the key
// wait.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "terminal/console.h"
#include "support/files.h"
#include "support/temp_folder.h"

namespace {

// Points standard input at a file holding content.
void feed_stdin(const std::string& content) {
    temp_folder folder;  // the stream stays readable after its file is gone
    std::string path = folder / "input";
    write_file(path, content);
    ASSERT_NE(std::freopen(path.c_str(), "r", stdin), nullptr);
}

// The next line, and in *whole whether it was kept whole.
std::string next_line(int* whole = nullptr) {
    char buffer[256];
    std::memset(buffer, 'z', sizeof buffer);
    int kept_whole = read_line(buffer, sizeof buffer);
    if (whole != nullptr) *whole = kept_whole;
    return buffer;
}

TEST(ReadLine, KeepsAtMost255CharactersAndDropsTheRestOfTheLine) {
    feed_stdin(std::string(300, 'a') + "\n" + std::string(255, 'b') + "\nshort\n\nlast");
    int whole = -1;
    EXPECT_EQ(next_line(&whole), std::string(255, 'a'));
    EXPECT_EQ(whole, 0);
    EXPECT_EQ(next_line(&whole), std::string(255, 'b'));
    EXPECT_EQ(whole, 1);
    EXPECT_EQ(next_line(), "short");
    EXPECT_EQ(next_line(), "");
    EXPECT_EQ(next_line(), "last");
    EXPECT_EQ(next_line(), "");  // end of input
    EXPECT_EQ(next_line(), "");
}

TEST(ReadLine, NothingIsTrimmed) {
    feed_stdin("  spaced name \t\r\n");
    EXPECT_EQ(next_line(), "  spaced name \t\r");
}

TEST(KeyWait, TakesOneByteOfTheSameStreamAndReturnsAtTheEnd) {
    feed_stdin("a\nkb\nk");
    EXPECT_EQ(next_line(), "a");
    wait_key();
    EXPECT_EQ(next_line(), "b");
    wait_key();
    wait_key();  // end of input: returns at once
    EXPECT_EQ(next_line(), "");
}

TEST(EndWithMessageDeathTest, WritesTheMessageAndEndsWithStatusOne) {
    EXPECT_EXIT(end_with_message("Image file \"%s\" cannot be opened.\n", "x.img"),
                testing::ExitedWithCode(1), "^Image file \"x.img\" cannot be opened.\n$");
}

}  // namespace
