// The kit's event queue and the memory driver's event script: each kind of
// line, idle counts, shots, the end, bad lines with their numbers, and the
// queue's mask and dropping rules. Each case runs in a child process, since
// the end of a script ends the process; the child writes what each request
// handed out into a transcript that the test then reads.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "display/graphics_kit/grx.h"
#include "display/graphics_kit/grx_kit.h"
#include "support/exact_text.h"
#include "support/files.h"
#include "support/memory_screen.h"

namespace {

constexpr int ALL_KINDS = 0x2aa;  // the program's mask: both buttons, middle, key, no pointer
constexpr int STATUS_SCRIPT_NOT_ENDED = 3;

class events_test : public memory_screen_test {
  protected:

    // In the child: the script as GRX20EVENTS, a graphics mode and a queue.
    void start(const std::string& script) {
        write_file(folder / "events", script);
        setenv("GRX20EVENTS", (folder / "events").c_str(), 1);
        GrSetMode(GR_MODE_GRAPHICS, 64, 48);
        GrMouseInitN(128);
    }

    // In the child: one request, its event written to the transcript as
    // "none", or the kinds joined by "+" and " key N" when the key is not 0.
    void request(int mask) {
        GrMouseEvent event;
        GrMouseGetEventT(mask, &event, 0);
        std::string text;
        const std::pair<int, const char*> kinds[] = {{GR_EVENT_LEFT_PRESS, "left"},
                                                     {GR_EVENT_RIGHT_PRESS, "right"},
                                                     {GR_EVENT_MIDDLE_PRESS, "middle"},
                                                     {GR_EVENT_KEY_PRESS, "key"}};
        for (const auto& [flag, name] : kinds)
            if (event.flags & flag) text += (text.empty() ? "" : "+") + std::string(name);
        if (event.key != 0) text += " " + std::to_string(event.key);
        if (text.empty()) text = "none";
        FILE* file = std::fopen((folder / "transcript").c_str(), "a");
        std::fprintf(file, "%s\n", text.c_str());
        std::fclose(file);
    }

    std::string transcript() { return read_file(folder / "transcript"); }
};

GrMouseEvent make_event(int flags, int key = 0) {
    GrMouseEvent event{};
    event.flags = flags;
    event.key = key;
    return event;
}

TEST_F(events_test, each_event_line_is_one_event_of_one_request) {
    EXPECT_EXIT(
        {
            start("# a comment\nleft\n\n   \nright\r\nmiddle\nleft+right\n  key v  \nkey V\nkey #300\nkey #\nend\n");
            for (int i = 0; i < 9; ++i) request(ALL_KINDS);
            std::exit(STATUS_SCRIPT_NOT_ENDED);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(transcript(), "left\nright\nmiddle\nleft+right\nkey 118\nkey 86\nkey 300\nkey 35\n");
}

TEST_F(events_test, idle_gives_no_event_to_that_many_requests) {
    EXPECT_EXIT(
        {
            start("idle 3\nleft\nidle 1\n");
            for (int i = 0; i < 6; ++i) request(ALL_KINDS);
            std::exit(STATUS_SCRIPT_NOT_ENDED);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(transcript(), "none\nnone\nnone\nleft\nnone\n");
}

TEST_F(events_test, end_line_end_of_file_and_no_script_all_end_the_run) {
    EXPECT_EXIT(
        {
            start("left\nend\nright\n");
            for (int i = 0; i < 3; ++i) request(ALL_KINDS);
            std::exit(STATUS_SCRIPT_NOT_ENDED);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(transcript(), "left\n");
    EXPECT_EXIT(
        {
            start("");
            unsetenv("GRX20EVENTS");
            request(ALL_KINDS);
            std::exit(STATUS_SCRIPT_NOT_ENDED);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(transcript(), "left\n");  // nothing added
}

TEST_F(events_test, restarting_the_queue_keeps_the_script_where_it_stood) {
    EXPECT_EXIT(
        {
            start("left\nright\nkey s\n");
            request(ALL_KINDS);
            GrMouseInitN(128);
            request(ALL_KINDS);
            GrMouseInitN(128);
            request(ALL_KINDS);
            request(ALL_KINDS);  // the end of the script
            std::exit(STATUS_SCRIPT_NOT_ENDED);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(transcript(), "left\nright\nkey 115\n");
}

TEST_F(events_test, shot_lines_write_the_screen_without_taking_a_request) {
    EXPECT_EXIT(
        {
            start("shot " + folder / "a.png\nshot " + folder / "b.ppm\nleft\nshot " + folder / "c.ppm\n");
            GrFilledBox(0, 0, 9, 9, GrAllocColor(255, 0, 0));
            request(ALL_KINDS);
            GrFilledBox(0, 0, 9, 9, GrAllocColor(0, 255, 0));
            request(ALL_KINDS);
            std::exit(STATUS_SCRIPT_NOT_ENDED);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(transcript(), "left\n");
    screen_image b = read_screen_shot(folder / "b.ppm");
    screen_image c = read_screen_shot(folder / "c.ppm");
    EXPECT_EQ(b.width, 64);
    EXPECT_EQ(pixel_at(b, 9, 9), 0xff0000u);
    EXPECT_EQ(pixel_at(b, 10, 9), 0u);
    EXPECT_EQ(pixel_at(c, 0, 0), 0x00ff00u);
    EXPECT_EQ(read_screen_shot(folder / "a.png").rgb, b.rgb);
}

TEST_F(events_test, a_bad_line_ends_the_run_with_its_line_number) {
    const char* bad_lines[] = {"key",        "key ab", "key #0", "key #x1", "key #99999999999", "idle 0", "idle -1",
                               "idle",       "idle 2x", "left+",  "+left",  "left+up",          "Left",   "left right",
                               "shot",       "end now", "jump",  "key \x01"};
    for (const char* line : bad_lines) {
        SCOPED_TRACE(line);
        std::remove((folder / "transcript").c_str());
        EXPECT_EXIT(
            {
                start(std::string("left\n\n# comment\n") + line + "\nright\n");
                request(ALL_KINDS);
                request(ALL_KINDS);
                std::exit(STATUS_SCRIPT_NOT_ENDED);
            },
            testing::ExitedWithCode(1), "^GRX20EVENTS line 4: bad line \"" + escape_for_regex(line) + "\".\n$");
        EXPECT_EQ(transcript(), "left\n");  // read only when a request reaches it
    }
}

// An over-long line is refused as soon as it passes the longest line, 4095
// characters, shown cut to 4096; so an endless file ends the run at once.
// Each child has ten seconds before an alarm ends it: a reader that reads
// on to the line's end never gets there.
TEST_F(events_test, an_over_long_line_is_refused_before_its_end) {
    struct long_line_case {
        const char* name;
        std::string file;  // the event file's name; empty: a file in the folder holding content
        std::string content;
        std::string message;
    };
    const std::string cut(4096, 'k');
    const long_line_case cases[] = {
        {"endless NUL bytes", "/dev/zero", "", "^GRX20EVENTS line 1: bad line \"\".\n$"},
        {"4095 characters: not too long, just bad", "", "left\n" + std::string(4095, 'k') + "\n",
         "^GRX20EVENTS line 2: bad line \"" + std::string(4095, 'k') + "\".\n$"},
        {"4096 characters", "", "left\n" + cut + "\nright\n", "^GRX20EVENTS line 2: bad line \"" + cut + "\".\n$"},
        {"8 MB with no line end", "", "left\n" + std::string(8 << 20, 'k'), "^GRX20EVENTS line 2: bad line \"" + cut + "\".\n$"},
    };
    for (const long_line_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove((folder / "transcript").c_str());
        EXPECT_EXIT(
            {
                alarm(10);
                start(c.content);
                if (!c.file.empty()) setenv("GRX20EVENTS", c.file.c_str(), 1);
                request(ALL_KINDS);
                request(ALL_KINDS);
                std::exit(STATUS_SCRIPT_NOT_ENDED);
            },
            testing::ExitedWithCode(1), c.message);
        EXPECT_EQ(transcript(), c.file.empty() ? "left\n" : "");
    }
}

TEST_F(events_test, an_event_file_that_cannot_be_opened_ends_the_run) {
    EXPECT_EXIT(
        {
            start("");
            setenv("GRX20EVENTS", "/nonexistent-folder/events", 1);
            request(ALL_KINDS);
        },
        testing::ExitedWithCode(1), "^GRX20EVENTS: the event file \"/nonexistent-folder/events\" cannot be opened.\n$");
}

TEST_F(events_test, scripted_events_of_other_kinds_are_dropped) {
    EXPECT_EXIT(
        {
            start("key a\nleft\nmiddle\nright\n");
            request(GR_EVENT_LEFT_PRESS | GR_EVENT_RIGHT_PRESS);
            request(GR_EVENT_LEFT_PRESS | GR_EVENT_RIGHT_PRESS);
            request(GR_EVENT_KEY_PRESS);
            request(GR_EVENT_NO_POINTER);
            request(ALL_KINDS);
            std::exit(STATUS_SCRIPT_NOT_ENDED);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(transcript(), "none\nleft\nnone\nnone\n");
}

TEST_F(events_test, the_queue_hands_out_the_oldest_masked_event_and_drops_those_before_it) {
    auto body = [&] {
        start("idle 1000\n");
        GrMouseEvent waiting[] = {make_event(GR_EVENT_KEY_PRESS, 'a'), make_event(GR_EVENT_MIDDLE_PRESS),
                                  make_event(GR_EVENT_LEFT_PRESS), make_event(GR_EVENT_RIGHT_PRESS),
                                  make_event(GR_EVENT_KEY_PRESS, 'b')};
        for (const GrMouseEvent& event : waiting) put_kit_event(&event);
        request(GR_EVENT_LEFT_PRESS);  // the key and the middle press go
        request(GR_EVENT_KEY_PRESS);   // the right press goes
        request(ALL_KINDS);            // empty now
        put_kit_event(&waiting[2]);
        GrMouseInitN(128);  // restarted: empty
        request(ALL_KINDS);
        std::exit(STATUS_SCRIPT_NOT_ENDED);
    };
    EXPECT_EXIT(body(), testing::ExitedWithCode(STATUS_SCRIPT_NOT_ENDED), "");
    EXPECT_EQ(transcript(), "left\nkey 98\nnone\nnone\n");
}

TEST_F(events_test, a_full_queue_drops_its_oldest_event) {
    EXPECT_EXIT(
        {
            start("idle 1000\n");
            for (int key = 1; key <= 130; ++key) {
                GrMouseEvent event = make_event(GR_EVENT_KEY_PRESS, key);
                put_kit_event(&event);
            }
            request(ALL_KINDS);  // key 3: keys 1 and 2 were dropped
            for (int i = 0; i < 127; ++i) {
                GrMouseEvent event;
                GrMouseGetEventT(ALL_KINDS, &event, 0);
            }
            request(ALL_KINDS);  // 128 events were held: now none
            GrMouseInitN(4);
            for (int key = 1; key <= 6; ++key) {
                GrMouseEvent event = make_event(GR_EVENT_KEY_PRESS, key);
                put_kit_event(&event);
            }
            request(ALL_KINDS);
            std::exit(STATUS_SCRIPT_NOT_ENDED);
        },
        testing::ExitedWithCode(STATUS_SCRIPT_NOT_ENDED), "");
    EXPECT_EQ(transcript(), "key 3\nnone\nkey 3\n");
}

}  // namespace
