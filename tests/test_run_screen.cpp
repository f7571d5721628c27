// What the running program shows, read from the memory driver's shots: the
// keys "v" and "x" in every order, ring colours, and the screen rebuilt after
// a save.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_folder.h"
#include "support/screen.h"

namespace {

constexpr uint32_t BLACK = 0x000000, BLUE = 0x0000ff, RED = 0xff0000, YELLOW = 0xffff00;

// A 12 x 8 space in blocks of 3 pixels on a 640 x 480 screen: a ring (the
// border of a 5 x 5 square of 2s) and a lone 2 beside it, all kept as they
// are by the rules.
constexpr int PIXEL = 3, WIDTH = 12, HEIGHT = 8;
constexpr int ORIGIN_X = (639 - (WIDTH * PIXEL - 1)) / 2;
constexpr int ORIGIN_Y = (479 - (HEIGHT * PIXEL - 1)) / 2;

const char* const STILL_RULES =
    "# the corners and the sides of a ring of 2s stay\n"
    "202202\n220202\n"
    "# a lone 2 stays\n"
    "200002\n";
const char* const RING_AND_LONE_CELL =
    "22222     \n"
    "2   2     \n"
    "2   2   2 \n"
    "2   2     \n"
    "22222     \n";

// The pattern's cells: (x, y) in the space, with the image centred at (6, 4).
constexpr int IMAGE_LEFT = 6 - 10 / 2, IMAGE_TOP = 4 - 5 / 2;

uint32_t cell_colour(const screen_image& shot, int x, int y) {
    return pixel_at(shot, ORIGIN_X + x * PIXEL + 1, ORIGIN_Y + y * PIXEL + 1);
}

// The colours of the ring's corner, a side cell, the lone cell and an empty
// cell inside the ring, in this order.
std::vector<uint32_t> sample(const screen_image& shot) {
    return {cell_colour(shot, IMAGE_LEFT, IMAGE_TOP), cell_colour(shot, IMAGE_LEFT + 2, IMAGE_TOP + 4),
            cell_colour(shot, IMAGE_LEFT + 8, IMAGE_TOP + 2), cell_colour(shot, IMAGE_LEFT + 2, IMAGE_TOP + 2)};
}

// Runs with events (shots named 0.ppm, 1.ppm, ... by "shot N") and returns
// the shots in order.
std::vector<screen_image> run_with_shots(const std::string& events, const std::string& input = "") {
    program_folder folder;
    folder.write("rules", STILL_RULES);
    folder.write("ring.img", RING_AND_LONE_CELL);
    folder.write("events", events + "end\n");
    program_result result =
        folder.run({"-rule", "rules", "-image", "ring.img", "-space", "12", "8", "-pixel", "3"}, input);
    EXPECT_EQ(result.exit_status, 0) << result.error;
    std::vector<screen_image> shots;
    for (int i = 0;; ++i) {
        screen_image shot = read_screen_shot(folder.at(std::to_string(i) + ".ppm"));
        if (shot.width == 0) break;
        shots.push_back(shot);
    }
    return shots;
}

struct screen_case {
    const char* what;
    const char* events;  // ends with "shot 0.ppm"
    std::vector<uint32_t> expected;
};

TEST(RunScreen, KeysAndDisplayModes) {
    const std::vector<uint32_t> plain = {RED, RED, RED, BLACK}, rings = {YELLOW, YELLOW, RED, BLACK},
                                empty = {BLACK, BLACK, BLACK, BLACK};
    const screen_case cases[] = {
        {"the first generation", "", plain},
        {"x highlights the ring, not the lone cell", "key x\n", rings},
        {"x twice is plain again", "key x\nkey x\n", plain},
        {"v empties the space area", "key v\n", empty},
        {"v twice draws it again", "key v\nkey v\n", plain},
        {"v twice with rings on shows the rings", "key x\nkey v\nkey v\n", rings},
        {"x while drawing is off draws nothing", "key v\nkey x\n", empty},
        {"and the next v shows the rings", "key v\nkey x\nkey v\n", rings},
        {"X and V do nothing", "key X\nkey V\n", plain},
        {"steps with rings on keep them highlighted", "key x\nleft\nleft\nright\nidle 5\nright\n", rings},
        {"steps with drawing off draw nothing", "key v\nright\nidle 5\nright\n", empty},
    };
    for (const auto& c : cases) {
        auto shots = run_with_shots(std::string(c.events) + "shot 0.ppm\n");
        ASSERT_EQ(shots.size(), 1u) << c.what;
        EXPECT_EQ(sample(shots[0]), c.expected) << c.what;
        // The frame stays, one pixel outside the space area, whatever is drawn.
        EXPECT_EQ(pixel_at(shots[0], ORIGIN_X - 1, ORIGIN_Y + 5), BLUE) << c.what;
        EXPECT_EQ(pixel_at(shots[0], ORIGIN_X + WIDTH * PIXEL, ORIGIN_Y + HEIGHT * PIXEL), BLUE) << c.what;
    }
}

TEST(RunScreen, TheSaveRebuildsTheScreenAsItWas) {
    for (const char* modes : {"", "key x\n", "key v\n", "key x\nkey v\n"}) {
        auto shots = run_with_shots(std::string(modes) + "shot 0.ppm\nkey s\nshot 1.ppm\nkey s\nshot 2.ppm\n",
                                    "saved.img\nk\nk");
        ASSERT_EQ(shots.size(), 3u) << modes;
        EXPECT_EQ(shots[1].rgb, shots[0].rgb) << "after a finished save, modes: " << modes;
        EXPECT_EQ(shots[2].rgb, shots[0].rgb) << "after a cancelled save, modes: " << modes;
    }
}

TEST(RunScreen, TheTimeCounterAfterTheTimeWraps) {
    // 2147483647 + 1 is shown unsigned and whole, "Time=2147483648": its
    // first twelve characters are the pixels of time 2147483, its last
    // three those of time 648, and the box ends after them.
    program_folder folder;
    folder.write("rules", STILL_RULES);
    folder.write("ring.img", RING_AND_LONE_CELL);
    folder.write("events", "left\nshot wrapped.ppm\nend\n");
    folder.write("events2", "shot plain.ppm\nend\n");
    folder.write("events3", "shot tail.ppm\nend\n");
    const std::vector<std::string> common = {"-rule", "rules", "-image", "ring.img", "-time"};
    auto with = [&](std::vector<std::string> extra) {
        extra.insert(extra.begin(), common.begin(), common.end());
        return extra;
    };
    folder.run(with({"-begin", "2147483647"}));
    folder.run(with({"-begin", "2147483"}), "", {{"GRX20EVENTS", "events2"}});
    folder.run(with({"-begin", "648"}), "", {{"GRX20EVENTS", "events3"}});
    screen_image wrapped = read_screen_shot(folder.at("wrapped.ppm"));
    screen_image plain = read_screen_shot(folder.at("plain.ppm"));
    screen_image tail = read_screen_shot(folder.at("tail.ppm"));
    ASSERT_GT(wrapped.width, 0);
    ASSERT_EQ(wrapped.width, plain.width);
    ASSERT_EQ(wrapped.width, tail.width);
    for (int y = 0; y < 15; ++y) {
        for (int x = 0; x < 96; ++x) ASSERT_EQ(pixel_at(wrapped, x, y), pixel_at(plain, x, y)) << x << "," << y;
        for (int x = 96; x < 120; ++x) ASSERT_EQ(pixel_at(wrapped, x, y), pixel_at(tail, x - 24, y)) << x << "," << y;
        ASSERT_EQ(pixel_at(wrapped, 120, y), BLACK) << "the box's last column, " << y;
    }
}

TEST(RunScreen, TheTimeCounterShowsTheGenerationOfEveryShot) {
    // The counter is drawn when the screen is seen, not after every
    // generation: after 50 generations and the pause that -interval makes,
    // with drawing on and off, a shot shows what a run started at time 50
    // shows; resumed and paused again after one more generation, what a
    // run started at 51 shows.
    program_folder folder;
    folder.write("rules", STILL_RULES);
    folder.write("ring.img", RING_AND_LONE_CELL);
    folder.write("start", "shot start.ppm\nend\n");
    folder.write("start51", "shot start51.ppm\nend\n");
    folder.write("on", "right\nidle 80\nshot on.ppm\nend\n");
    folder.write("off", "key v\nright\nidle 80\nshot off.ppm\nright\nright\nshot again.ppm\nend\n");
    const std::vector<std::string> common = {"-rule", "rules", "-image", "ring.img", "-time"};
    auto with = [&](std::vector<std::string> extra) {
        extra.insert(extra.begin(), common.begin(), common.end());
        return extra;
    };
    folder.run(with({"-begin", "50"}), "", {{"GRX20EVENTS", "start"}});
    folder.run(with({"-begin", "51"}), "", {{"GRX20EVENTS", "start51"}});
    folder.run(with({"-interval", "50"}), "", {{"GRX20EVENTS", "on"}});
    folder.run(with({"-interval", "50"}), "", {{"GRX20EVENTS", "off"}});
    const screen_image start50 = read_screen_shot(folder.at("start.ppm"));
    const screen_image start51 = read_screen_shot(folder.at("start51.ppm"));
    ASSERT_GT(start50.width, 0);
    for (const char* name : {"on.ppm", "off.ppm", "again.ppm"}) {
        const screen_image shot = read_screen_shot(folder.at(name));
        const screen_image& start = std::string(name) == "again.ppm" ? start51 : start50;
        ASSERT_EQ(shot.width, start.width) << name;
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 97; ++x) ASSERT_EQ(pixel_at(shot, x, y), pixel_at(start, x, y)) << name << " " << x << "," << y;
    }
}

}  // namespace
