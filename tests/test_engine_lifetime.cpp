// The engine as a library that a front end owns: open_cell_space and
// close_cell_space over and over with every kind of failure between them,
// the failures returned as values (message and status, the process alive),
// in-memory texts read as files are, and a failed placement leaving the
// cells as they were. Under the leak checker (make test-sanitize) nothing
// of the thousand spaces may be left.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "images/image_file.h"
#include "rules/rule_table.h"
#include "space/cell_space.h"
#include "space/random_fill.h"
#include "space/step_team.h"
#include "support/temp_folder.h"
#include "support/files.h"

namespace {

text_source memory_source(const char* name, const std::string& text) {
    return text_source{name, text.data(), text.size()};
}

// One way for a run to fail after its space was opened, with the message
// the programs write for it; nullptr where it does not fail.
struct failure_case {
    const char* what;
    engine_fault fault;
    const char* message;
};

class EngineLifetime : public testing::Test {
  protected:
    void SetUp() override {
        rule = folder.path() + "/rules";
        write_file(rule, "000000\n100002\n");
        write_file(folder.path() + "/dot.img", "1\n");
        write_file(folder.path() + "/wide.img", std::string(40, '3') + "\n");
        write_file(folder.path() + "/bad.img", "12x\n");
        write_file(folder.path() + "/dot.rle", "x = 2, y = 1\nAB!\n");
        write_file(folder.path() + "/bad.rle", "x = 2, y = 1\nAI!\n");
    }

    std::string path(const char* name) const { return folder.path() + "/" + name; }

    // Opens a 32 x 16 space on threads threads, reads the rules and places
    // list; returns what failed ("" for nothing) and closes the space.
    std::string run_once(const std::string& rule_text, const std::string& list, int32_t width, int32_t threads,
                         engine_error* error) {
        clear_engine_error(error);
        cell_space* space = open_cell_space(width, 16, threads, error);
        if (space == nullptr) return "open";
        const text_source rules =
            rule_text.empty() ? make_file_source(rule.c_str()) : memory_source("text rules", rule_text);
        std::string names = list;
        std::string failed;
        if (!load_space_rules(space, &rules, error)) {
            failed = "rules";
        } else if (!place_image_list(space, names.data(), error)) {
            failed = "place";
        } else {
            for (int i = 0; i < 3; ++i) step_cell_space(space);
        }
        close_cell_space(space);
        return failed;
    }

    temp_folder folder;
    std::string rule;
};

TEST_F(EngineLifetime, AThousandOpensWithEveryFailureMixedIn) {
    const std::string missing = path("missing");
    const std::string twice = "000000\n100002\n000001\n";
    struct run {
        std::string rule_text, list;
        int32_t width;
        const char* failed;
        engine_fault fault;
        std::string message;
    };
    const run runs[] = {
        {"", path("dot.img") + "," + path("dot.rle"), 32, "", FAULT_NONE, ""},
        {"", missing, 32, "place", FAULT_FILE, "Image file \"" + missing + "\" cannot be opened.\n"},
        {twice, path("dot.img"), 32, "rules", FAULT_CONTENT, "Situation 00000 is being defined twice!\n"},
        {"", path("wide.img"), 32, "place", FAULT_ARGUMENT,
         "Image file \"" + path("wide.img") + "\" sticks out from the space.\n"},
        {"", "a,b,c,d,e", 32, "place", FAULT_ARGUMENT, "Too many image files.\n"},
        {"", path("bad.img"), 32, "place", FAULT_CONTENT, "Illegal state appeared in \"" + path("bad.img") + "\".\n"},
        {"", path("bad.rle"), 32, "place", FAULT_CONTENT,
         "RLE file \"" + path("bad.rle") + "\", line 2: state 9 is above 8.\n"},
        {"", path("dot.img"), 100000000, "open", FAULT_MEMORY,
         "Not enough memory for a space of 100000000 x 16 cells.\n"},
    };
    engine_error error;
    for (int i = 0; i < 1000; ++i) {
        const run& r = runs[i % (sizeof runs / sizeof runs[0])];
        // The rule file itself missing, now and then, on the good runs.
        if (i % 50 == 0) {
            std::string saved = rule;
            rule = missing;
            ASSERT_EQ(run_once("", r.list, 32, 2, &error), "rules");
            EXPECT_EQ(std::string(error.message), "Rule file \"" + missing + "\" cannot be opened.\n");
            rule = saved;
        }
        ASSERT_EQ(run_once(r.rule_text, r.list, r.width, 1 + i % 3, &error), r.failed) << "run " << i;
        ASSERT_EQ(error.fault, r.fault) << "run " << i;
        ASSERT_EQ(std::string(error.message), r.message) << "run " << i;
        ASSERT_EQ(error.status, r.fault == FAULT_NONE ? 0 : 1) << "run " << i;
    }
}

TEST_F(EngineLifetime, TextsInMemoryReadAsTheirFilesDo) {
    engine_error error;
    cell_space* from_files = open_cell_space(20, 10, 1, &error);
    cell_space* from_memory = open_cell_space(20, 10, 1, &error);
    ASSERT_NE(from_files, nullptr);
    ASSERT_NE(from_memory, nullptr);
    const text_source rules = make_file_source(rule.c_str());
    const std::string rule_text = read_file(rule);
    const text_source rules_in_memory = memory_source("rules", rule_text);
    ASSERT_TRUE(load_space_rules(from_files, &rules, &error));
    ASSERT_TRUE(load_space_rules(from_memory, &rules_in_memory, &error));
    const std::string image = read_file(path("dot.img")), rle = read_file(path("dot.rle"));
    const std::string image_name = path("dot.img"), rle_name = path("dot.rle");
    const text_source files[2] = {make_file_source(image_name.c_str()), make_file_source(rle_name.c_str())};
    const text_source texts[2] = {memory_source("dot.img", image), memory_source("dot.rle", rle)};
    ASSERT_TRUE(place_patterns(from_files, files, 2, &error));
    ASSERT_TRUE(place_patterns(from_memory, texts, 2, &error));
    for (int i = 0; i < 5; ++i) {
        step_cell_space(from_files);
        step_cell_space(from_memory);
    }
    const size_t plane = 200;
    EXPECT_TRUE(std::equal(from_files->cells + from_files->current_plane,
                           from_files->cells + from_files->current_plane + plane,
                           from_memory->cells + from_memory->current_plane));
    // A message names the text by its name, as it would the file.
    const std::string bad = "x = 1, y = 1\nI!\n";
    const text_source bad_text = memory_source("pattern.rle", bad);
    EXPECT_FALSE(place_patterns(from_memory, &bad_text, 1, &error));
    EXPECT_EQ(std::string(error.message), "RLE file \"pattern.rle\", line 2: state 9 is above 8.\n");
    close_cell_space(from_files);
    close_cell_space(from_memory);
}

TEST_F(EngineLifetime, TheTeamCanChangeBetweenStepsWithTheSameGenerations) {
    engine_error error;
    cell_space* spaces[2] = {open_cell_space(300, 300, 1, &error), open_cell_space(300, 300, 1, &error)};
    const text_source rules = make_file_source(rule.c_str());
    for (cell_space* space : spaces) {
        ASSERT_NE(space, nullptr);
        ASSERT_TRUE(load_space_rules(space, &rules, &error));
        ASSERT_TRUE(fill_random_region(space, 300, 300, 0.4, 9, &error));
    }
    const int32_t threads[] = {4, 4, 2, 1, 3};
    for (int32_t count : threads) {
        ASSERT_TRUE(set_cell_space_threads(spaces[1], count, &error));
        set_team_threshold(spaces[1]->team, 0);  // every thread takes part, small as the space is
        for (int i = 0; i < 4; ++i) {
            step_cell_space(spaces[0]);
            step_cell_space(spaces[1]);
        }
        ASSERT_EQ(count_team_threads(spaces[1]->team), count);
    }
    const size_t plane = 300 * 300;
    EXPECT_TRUE(std::equal(spaces[0]->cells + spaces[0]->current_plane,
                           spaces[0]->cells + spaces[0]->current_plane + plane,
                           spaces[1]->cells + spaces[1]->current_plane));
    for (cell_space* space : spaces) close_cell_space(space);
}

TEST_F(EngineLifetime, AFailedPlacementOrFillLeavesTheCellsAsTheyWere) {
    engine_error error;
    // Several tiles, and rules under which the pattern stands still, so
    // that the step after a failure recomputes nothing it is not told to.
    cell_space* space = open_cell_space(100, 40, 1, &error);
    cell_space* twin = open_cell_space(100, 40, 1, &error);
    ASSERT_NE(space, nullptr);
    ASSERT_NE(twin, nullptr);
    const std::string still = "000000\n100001\n200002\n300003\n400004\n500005\n";
    const text_source rules = memory_source("still", still);
    ASSERT_TRUE(load_space_rules(space, &rules, &error));
    ASSERT_TRUE(load_space_rules(twin, &rules, &error));
    const std::string image = "1 2\n\n3 4\n";  // lone cells: they stay
    const text_source good = memory_source("good.img", image);
    ASSERT_TRUE(place_patterns(space, &good, 1, &error));
    ASSERT_TRUE(place_patterns(twin, &good, 1, &error));
    for (cell_space* s : {space, twin}) {
        for (int i = 0; i < 3; ++i) step_cell_space(s);
    }
    const size_t plane = 100 * 40;
    const std::vector<cell_state> before(space->cells + space->current_plane,
                                         space->cells + space->current_plane + plane);
    const std::string wide = std::string(101, '1') + "\n";
    const std::string illegal = "1\n9\n";
    const text_source failing[][2] = {
        {good, memory_source("wide.img", wide)},      // the second sticks out after the first was placed
        {good, memory_source("illegal.img", illegal)}, // an illegal state after cells were written
    };
    for (const auto& list : failing) {
        EXPECT_FALSE(place_patterns(space, list, 2, &error));
        EXPECT_EQ(std::vector<cell_state>(space->cells + space->current_plane,
                                          space->cells + space->current_plane + plane),
                  before);
        for (size_t i = 0; i < plane; ++i) ASSERT_EQ(space->cells[space->next_plane + i], 0);
    }
    EXPECT_FALSE(fill_random_region(space, 101, 8, 0.5, 1, &error));
    EXPECT_EQ(error.fault, FAULT_ARGUMENT);
    EXPECT_EQ(std::vector<cell_state>(space->cells + space->current_plane,
                                      space->cells + space->current_plane + plane),
              before);
    // The steps after them go on as if they had not been tried.
    for (cell_space* s : {space, twin}) {
        for (int i = 0; i < 3; ++i) step_cell_space(s);
    }
    EXPECT_EQ(std::vector<cell_state>(space->cells + space->current_plane,
                                      space->cells + space->current_plane + plane),
              before);
    EXPECT_TRUE(std::equal(space->cells + space->current_plane, space->cells + space->current_plane + plane,
                           twin->cells + twin->current_plane));
    close_cell_space(space);
    close_cell_space(twin);
}

}  // namespace
