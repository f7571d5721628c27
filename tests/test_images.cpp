// Image files: where init_cell places each image, what load_image accepts
// and refuses (the three messages byte for byte, the test for sticking out
// before any character is looked at), text line ends, and the round trip
// through write_image.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/ending_engine.h"
#include "space/cell_space.h"
#include "images/image_file.h"
#include "support/exact_text.h"
#include "support/files.h"
#include "support/temp_folder.h"

namespace {

class ImageTest : public testing::Test {
  protected:

    // A space of width x height whose both planes hold 9, so that every cell
    // init_cell fails to clear shows.
    void make_space(int32_t width, int32_t height) {
        info = make_cell_space_size(200, 200);
        info.space_width = width;
        info.space_height = height;
        info.next_plane = width * height;
        cells.assign(2 * static_cast<size_t>(width) * height, 9);
    }

    std::string file(const std::string& name, const std::string& content) {
        write_file(folder + "/" + name, content);
        return folder + "/" + name;
    }

    void init(std::string names) { init_cell(&info, cells.data(), names.data()); }

    int32_t cell(int32_t x, int32_t y) const { return cells[info.current_plane + y * info.space_width + x]; }

    // The cells of the current plane that are not 0, as "x,y=s " in row order.
    std::string live_cells() const {
        std::string text;
        for (int32_t y = 0; y < info.space_height; ++y) {
            for (int32_t x = 0; x < info.space_width; ++x) {
                if (cell(x, y) != 0) text += std::to_string(x) + "," + std::to_string(y) + "=" + std::to_string(cell(x, y)) + " ";
            }
        }
        return text;
    }

    cell_space info;
    std::vector<cell_state> cells;
    temp_folder temp;
    const std::string folder = temp.path();
};

TEST_F(ImageTest, InitClearsBothPlanesAndCentresOneImage) {
    make_space(200, 200);
    info.current_plane = 40000;  // an odd generation: the current plane is the second
    info.next_plane = 0;
    init(file("a.img", "123\n4 5\n678\n"));
    EXPECT_EQ(live_cells(), "99,99=1 100,99=2 101,99=3 99,100=4 101,100=5 99,101=6 100,101=7 101,101=8 ");
    for (int32_t i = 0; i < 40000; ++i) ASSERT_EQ(cells[i], 0);
}

// Planes of several megabytes are cleared by handing their pages back to
// the system: every cell of both must read 0 all the same, up to the odd
// bytes at both ends, and the image must still be placed.
TEST_F(ImageTest, InitClearsLargePlanesToTheirLastCell) {
    for (int32_t width : {1100, 1537}) {
        make_space(width, 1001);  // an odd size: the planes do not start or end on a page
        init(file("one.img", "5"));
        int32_t nonzero = 0;
        for (int32_t value : cells) nonzero += value != 0;
        EXPECT_EQ(nonzero, 1) << width;
        EXPECT_EQ(cell(width / 2, 500), 5);
    }
}

TEST_F(ImageTest, EvenSizedImageLiesLeftAndAboveOfTheCentre) {
    make_space(200, 200);
    init(file("a.img", "1234\n5678\n"));
    EXPECT_EQ(live_cells(), "98,99=1 99,99=2 100,99=3 101,99=4 98,100=5 99,100=6 100,100=7 101,100=8 ");
}

// One-cell images at the centres of lists of two to four names; W = 202
// makes 3 x W / 4 = 151 (not 3 x 50).
TEST_F(ImageTest, ListsOfNamesGoToTheirFixedCentres) {
    std::string one = file("1.img", "1"), two = file("2.img", "2"), three = file("3.img", "3"), four = file("4.img", "4");
    struct list_case {
        std::string names;
        std::string expected;
    };
    const list_case cases[] = {
        {one + "," + two, "50,25=1 151,75=2 "},
        {one + "," + two + "," + three, "50,25=1 151,25=3 151,75=2 "},
        {one + "," + two + "," + three + "," + four, "50,25=1 151,25=3 50,75=4 151,75=2 "},
    };
    for (const list_case& c : cases) {
        make_space(202, 101);
        init(c.names);
        EXPECT_EQ(live_cells(), c.expected) << c.names;
    }
}

TEST_F(ImageTest, BlanksAndZerosClearButShortLinesLeaveCells) {
    make_space(20, 10);
    std::string first = file("first.img", "777\n777\n777\n");
    std::string second = file("second.img", "1 \n\n0\n");
    init(first);
    load_image(&info, cells.data(), 10, 5, second.c_str());
    // Row 4: "1 " over "777"; row 5: empty, keeps 777; row 6: "0" clears one.
    EXPECT_EQ(live_cells(), "9,4=1 11,4=7 9,5=7 10,5=7 11,5=7 10,6=7 11,6=7 ");
}

TEST_F(ImageTest, CarriageReturnsAreSkippedAndCtrlZEndsTheImage) {
    make_space(30, 30);
    init(file("lf.img", "12\n3\n45\n"));
    std::string with_lf = live_cells();
    make_space(30, 30);
    init(file("crlf.img", "12\r\n3\r\n45\r\n"));
    EXPECT_EQ(live_cells(), with_lf);
    make_space(30, 30);
    init(file("ctrlz.img", std::string("12\n3\n45\n\x1a") + "99999\n99999\n"));
    EXPECT_EQ(live_cells(), with_lf);
}

TEST_F(ImageTest, EmptyFileAndLastLineWithoutLineEnd) {
    make_space(10, 10);
    init(file("empty.img", ""));
    EXPECT_EQ(live_cells(), "");
    make_space(10, 10);
    init(file("last.img", "1\n2"));
    EXPECT_EQ(live_cells(), "5,4=1 5,5=2 ");
}

TEST_F(ImageTest, ImageOfExactlyTheSpaceFitsFromTheFirstCell) {
    make_space(3, 2);
    init(file("full.img", "123\n456\n"));
    EXPECT_EQ(live_cells(), "0,0=1 1,0=2 2,0=3 0,1=4 1,1=5 2,1=6 ");
}

TEST_F(ImageTest, OneColumnOrOneLineMoreSticksOut) {
    for (const char* content : {"1234\n456\n", "123\n456\n789\n", "12\n\n\n"}) {
        make_space(3, 2);
        std::string name = file("big.img", content);
        EXPECT_EXIT(init(name), testing::ExitedWithCode(1),
                    exactly("Image file \"" + name + "\" sticks out from the space.\n"))
            << content;
    }
}

TEST_F(ImageTest, SticksOutIsFoundBeforeAnyIllegalCharacter) {
    make_space(3, 3);
    std::string name = file("bad.img", "9999\n");
    EXPECT_EXIT(init(name), testing::ExitedWithCode(1),
                exactly("Image file \"" + name + "\" sticks out from the space.\n"));
}

TEST_F(ImageTest, IllegalCharactersAreRefused) {
    for (std::string content : {std::string("19\n"), std::string("1\t1\n"), std::string("a\n"),
                                std::string("1\0" "1\n", 4), std::string("1\r\r\n")}) {
        make_space(10, 10);
        std::string name = file("bad.img", content);
        EXPECT_EXIT(init(name), testing::ExitedWithCode(1),
                    exactly("Illegal state appeared in \"" + name + "\".\n"));
    }
}

TEST_F(ImageTest, MissingFilesFoldersAndEmptyNamesCannotBeOpened) {
    make_space(10, 10);
    std::string missing = folder + "/none.img";
    EXPECT_EXIT(init(missing), testing::ExitedWithCode(1),
                exactly("Image file \"" + missing + "\" cannot be opened.\n"));
    EXPECT_EXIT(init(folder), testing::ExitedWithCode(1),
                exactly("Image file \"" + folder + "\" cannot be opened.\n"));
    // The first image is placed, the empty second name fails, the third is
    // never read.
    std::string first = file("one.img", "1");
    EXPECT_EXIT(init(first + ",," + missing), testing::ExitedWithCode(1),
                exactly("Image file \"\" cannot be opened.\n"));
}

TEST_F(ImageTest, MoreThanFourNamesFailBeforeAnyFileIsOpened) {
    make_space(10, 10);
    for (const char* names : {"a,b,c,d,e", "a,b,c,d,", "x/none1,x/none2,x/none3,x/none4,x/none5"}) {
        EXPECT_EXIT(init(names), testing::ExitedWithCode(1), exactly("Too many image files.\n")) << names;
    }
}

// Lines longer than the 4999 characters of a measuring piece: counted as
// several lines, yet placed on one row; where that row would leave the
// space the file is refused, and nothing is written outside.
TEST_F(ImageTest, OverlongLineIsPlacedInsideOrRefused) {
    std::string line(5000, '1');
    make_space(5000, 3);
    std::string name = file("long.img", line + "\n");
    EXPECT_EXIT(init(name), testing::ExitedWithCode(1),
                exactly("Image file \"" + name + "\" sticks out from the space.\n"));
    make_space(5003, 3);
    init(name);
    int32_t ones = 0;
    for (int32_t x = 0; x < 5003; ++x) ones += cell(x, 0) + cell(x, 1) + cell(x, 2);
    EXPECT_EQ(ones, 5000);
}

TEST_F(ImageTest, SavedGenerationReadsBackCellForCell) {
    make_space(37, 23);
    std::vector<cell_state> states(37 * 23);
    for (size_t i = 0; i < states.size(); ++i) states[i] = static_cast<cell_state>((i * 7 + i / 5) % 9);
    std::copy(states.begin(), states.end(), cells.begin() + info.next_plane);
    info.current_plane = 37 * 23;  // save from the second plane
    info.next_plane = 0;
    std::string saved = folder + "/saved.img";
    ASSERT_EQ(write_image(&info, cells.data(), saved.c_str()), 1);
    make_space(37, 23);
    init(saved);
    EXPECT_EQ(std::vector<cell_state>(cells.begin(), cells.begin() + 37 * 23), states);
}

}  // namespace
