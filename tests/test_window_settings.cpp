// The window driver's rate cap (KESSARIN_RATE) and its messages, where no
// window is needed: the setting read, the slots that pace the requests
// (on a made-up clock), the memory driver's disregard of the cap, and the
// messages of a wrong setting and of a machine with no display.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "display/graphics_kit/grx_rate.h"
#include "support/files.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace {

using clock_type = std::chrono::steady_clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

TEST(RateSetting, ReadsAWholeNumberOrNothing) {
    EXPECT_EQ(read_generation_rate(nullptr), 0);
    EXPECT_EQ(read_generation_rate(""), 0);
    EXPECT_EQ(read_generation_rate("1"), 1);
    EXPECT_EQ(read_generation_rate("30"), 30);
    EXPECT_EQ(read_generation_rate("1000000"), 1000000);
    for (const char* bad : {"0", "1000001", "abc", "-5", "+5", " 5", "5 ", "3.5", "30/s", "99999999999999999999"}) {
        EXPECT_EXIT(read_generation_rate(bad), testing::ExitedWithCode(1),
                    "^KESSARIN_RATE must be a whole number from 1 to 1000000.\n$")
            << bad;
    }
}

// The main loop paced by the slots on a made-up clock: each generation
// takes compute, then asks for events, which return at their slot.
// Returns the times at which the requests returned, over the span given.
std::vector<clock_type::time_point> run_paced(int32_t rate, clock_type::duration compute, clock_type::duration span,
                                              clock_type::duration stall_once = {}) {
    grx_rate_slots slots = start_rate_slots(rate);
    clock_type::time_point start = clock_type::time_point{} + std::chrono::hours(1);
    clock_type::time_point now = start;
    std::vector<clock_type::time_point> returns;
    while (now - start < span) {
        now += compute;
        if (returns.size() == 10) now += stall_once;
        now = std::max(now, get_slot_time(&slots, now));
        finish_slot(&slots, now);
        returns.push_back(now);
    }
    return returns;
}

// The rate holds whether a generation takes nothing or most of the period
// (the slots are counted from the first, so time spent computing is not
// added to the wait); a generation longer than the period runs as fast as
// it can.
TEST(RateSlots, HoldTheRateWhateverAGenerationTakes) {
    struct pace_case {
        int32_t rate;
        clock_type::duration compute;
        size_t expected;  // requests in 2 s
    };
    const pace_case cases[] = {
        {10, microseconds(0), 20},      {10, milliseconds(99), 20},   {50, microseconds(3), 100},
        {50, milliseconds(19), 100},    {1000, microseconds(700), 2000}, {50, milliseconds(40), 50},
        {7, microseconds(1), 14},
    };
    for (const pace_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " a second, " +
                     std::to_string(std::chrono::duration_cast<microseconds>(c.compute).count()) + " us a generation");
        std::vector<clock_type::time_point> returns = run_paced(c.rate, c.compute, std::chrono::seconds(2));
        EXPECT_NEAR(static_cast<double>(returns.size()), static_cast<double>(c.expected), 1.0);
    }
}

// After a stall of half a second the run goes on at its rate: no burst of
// generations to catch up with the slots it missed.
TEST(RateSlots, StartAfreshAfterAStall) {
    std::vector<clock_type::time_point> returns =
        run_paced(50, microseconds(10), std::chrono::seconds(2), milliseconds(500));
    for (size_t i = 11; i < returns.size(); ++i) EXPECT_GE(returns[i] - returns[i - 1], milliseconds(20) - microseconds(1)) << i;
    // The stall costs its own 25 slots and no more.
    size_t unstalled = run_paced(50, microseconds(10), std::chrono::seconds(2)).size();
    EXPECT_NEAR(static_cast<double>(returns.size()), static_cast<double>(unstalled - 25), 1.5);
}

// A short hiccup (a present of the window takes a millisecond or two) is
// made up for at once, so a high rate loses no slots to it; a longer one
// starts the slots afresh.
TEST(RateSlots, CatchUpAfterAHiccup) {
    size_t unstalled = run_paced(1000, microseconds(50), std::chrono::seconds(2)).size();
    EXPECT_EQ(run_paced(1000, microseconds(50), std::chrono::seconds(2), milliseconds(3)).size(), unstalled);
    EXPECT_EQ(run_paced(1000, microseconds(50), std::chrono::seconds(2), milliseconds(49)).size(), unstalled);
    EXPECT_NEAR(static_cast<double>(run_paced(1000, microseconds(50), std::chrono::seconds(2), milliseconds(80)).size()),
                static_cast<double>(unstalled - 80), 1.5);
}

// A request that input ended before its slot leaves the slot to the next
// request: a click steps at once, and the rate does not drift.
TEST(RateSlots, InputBeforeTheSlotKeepsIt) {
    grx_rate_slots slots = start_rate_slots(10);
    clock_type::time_point start = clock_type::time_point{} + std::chrono::hours(1);
    clock_type::time_point first = get_slot_time(&slots, start);
    EXPECT_EQ(first, start);
    finish_slot(&slots, start);
    EXPECT_EQ(get_slot_time(&slots, start + milliseconds(1)), start + milliseconds(100));
    finish_slot(&slots, start + milliseconds(30));  // a click at 30 ms
    EXPECT_EQ(get_slot_time(&slots, start + milliseconds(31)), start + milliseconds(100));
    finish_slot(&slots, start + milliseconds(100));
    EXPECT_EQ(get_slot_time(&slots, start + milliseconds(101)), start + milliseconds(200));
}

// The memory driver runs as it always does, whatever KESSARIN_RATE says: a
// run of 300 requests (which a cap of one a second would take minutes to
// make, past the run's time limit) gives the same shot as a run without it.
TEST(RateSetting, TheMemoryDriverIgnoresIt) {
    temp_folder folder;
    write_file(folder / "rules", "");
    write_file(folder / "seed.img", "1 2\n 3\n");
    write_file(folder / "events", "right\nidle 300\nshot end.ppm\nend\n");
    const std::vector<std::string> args = {"-rule", "rules", "-image", "seed.img", "-space", "16", "16", "-time"};
    program_result plain =
        run_kessarin(args, "", {{"GRX20DRV", "memory"}, {"GRX20EVENTS", folder / "events"}}, folder.path());
    ASSERT_EQ(plain.exit_status, 0) << plain.error;
    const std::string expected = read_file(folder / "end.ppm");
    for (const char* rate : {"abc", "1"}) {
        SCOPED_TRACE(rate);
        program_result capped = run_kessarin(
            args, "", {{"GRX20DRV", "memory"}, {"GRX20EVENTS", folder / "events"}, {"KESSARIN_RATE", rate}},
            folder.path(), 30);
        EXPECT_EQ(capped.exit_status, 0) << capped.error;
        EXPECT_EQ(capped.error, "");
        EXPECT_EQ(read_file(folder / "end.ppm"), expected);
    }
}

// The window driver reads the cap before it looks for a display, so a
// wrong value ends the run with its own message on any machine; with a
// right value and no display to be had (SDL asked for X11 with no X server
// named) the message names the driver that needs none.
TEST(WindowMessages, AWrongRateAndNoDisplaySayWhatToDo) {
    temp_folder folder;
    write_file(folder / "rules", "");
    write_file(folder / "seed.img", "1\n");
    const std::vector<std::string> args = {"-rule", "rules", "-image", "seed.img", "-space", "8", "8"};
    const std::vector<std::pair<std::string, std::string>> no_display = {
        {"GRX20DRV", "sdl"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", "x11"}};

    auto wrong = no_display;
    wrong.push_back({"KESSARIN_RATE", "fast"});
    program_result refused = run_kessarin(args, "", wrong, folder.path());
    EXPECT_EQ(refused.exit_status, 1);
    EXPECT_EQ(refused.error, "KESSARIN_RATE must be a whole number from 1 to 1000000.\n");

    for (const char* rate : {"", "30"}) {
        SCOPED_TRACE(rate);
        auto env = no_display;
        env.push_back({"KESSARIN_RATE", rate});
        program_result result = run_kessarin(args, "", env, folder.path());
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_EQ(result.error.rfind("GrSetMode: no window can be had (", 0), 0u) << result.error;
        const std::string hint = "); GRX20DRV=memory runs without a window\n";
        ASSERT_GE(result.error.size(), hint.size()) << result.error;
        EXPECT_EQ(result.error.substr(result.error.size() - hint.size()), hint) << result.error;
        EXPECT_EQ(result.error.find('\n'), result.error.size() - 1) << result.error;  // one line
    }
}

}  // namespace
