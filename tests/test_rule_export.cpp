// The rule-table export: an interpreter of the written table, built here
// from the format alone, steps a random torus in agreement with the
// engine's step, on the default rules and on a random complete table; the
// lines are the changing situations in ascending order; the colours are the
// window's; the rule names.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/ending_engine.h"
#include "display/display.h"
#include "display/graphics_kit/grx_kit.h"
#include "display/space_info.h"
#include "rules/rule_table.h"
#include "rules/rule_table_export.h"
#include "space/cell_space.h"
#include "support/files.h"
#include "support/temp_folder.h"
#include "support/step_paths.h"

namespace {

// A table in the rule-table format as a viewer reads it: after "@TABLE",
// the lines "C,N,E,S,W,C'" (the first match wins, an unlisted situation
// keeps its cell's state) until the next "@" section.
struct table_interpreter {
    std::vector<int> next;  // by C, N, E, S, W in base 9
    std::vector<std::string> transition_lines;
};

table_interpreter read_table(const std::string& text) {
    table_interpreter table;
    table.next.resize(59049);
    for (int i = 0; i < 59049; ++i) table.next[i] = i / 6561;
    std::vector<bool> listed(59049, false);
    std::istringstream lines(text);
    std::string line;
    bool in_table = false;
    while (std::getline(lines, line)) {
        if (line.rfind("@", 0) == 0) in_table = line == "@TABLE";
        if (!in_table || line.empty() || line[0] == '#' || line.find(':') != std::string::npos || line[0] == '@') continue;
        int v[6];
        char comma;
        std::istringstream fields(line);
        fields >> v[0] >> comma >> v[1] >> comma >> v[2] >> comma >> v[3] >> comma >> v[4] >> comma >> v[5];
        int index = (((v[0] * 9 + v[1]) * 9 + v[2]) * 9 + v[3]) * 9 + v[4];
        if (!listed[index]) table.next[index] = v[5];
        listed[index] = true;
        table.transition_lines.push_back(line);
    }
    return table;
}

// One generation of the torus by the interpreted table; north is the row
// above.
std::vector<int32_t> step_by_table(const table_interpreter& table, const std::vector<int32_t>& field, int w, int h) {
    std::vector<int32_t> next(field.size());
    auto at = [&](int x, int y) { return field[((y + h) % h) * w + (x + w) % w]; };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int index = (((at(x, y) * 9 + at(x, y - 1)) * 9 + at(x + 1, y)) * 9 + at(x, y + 1)) * 9 + at(x - 1, y);
            next[y * w + x] = table.next[index];
        }
    }
    return next;
}

class RuleExportTest : public testing::Test {
  protected:
    std::string export_text(const std::vector<int32_t>& table) {
        std::string name = folder + "/my rules.rule";
        EXPECT_EQ(export_rule_table(table.data(), name.c_str(), "my_rules", "examples/rulekess"), 1);
        return read_file(name);
    }

    // Steps a random 23 x 17 torus 100 generations with the engine and with
    // the interpreter of the exported table; every generation must agree.
    void expect_same_steps(const std::vector<int32_t>& table) {
        table_interpreter interpreted = read_table(export_text(table));
        const int w = 23, h = 17;
        cell_space info = make_cell_space_size(w, h);
        std::vector<cell_state> cells(2 * w * h, 0);
        std::mt19937 random(7);
        std::uniform_int_distribution<int32_t> state(0, 8);
        for (int i = 0; i < w * h; ++i) cells[i] = static_cast<cell_state>(state(random));
        std::vector<int32_t> field(cells.begin(), cells.begin() + w * h);
        owned_memory memory = make_memory(&info);
        for (int generation = 1; generation <= 100; ++generation) {
            step_generation(&info, cells.data(), table.data(), &memory.memory);
            field = step_by_table(interpreted, field, w, h);
            ASSERT_TRUE(std::equal(field.begin(), field.end(), cells.begin() + info.current_plane))
                << "generation " << generation;
        }
    }

    temp_folder scratch;                   // removed with everything in it at the end
    const std::string folder = scratch.path();
};

std::vector<int32_t> load_default_rules() {
    std::vector<int32_t> table(NUM_SITUATIONS);
    load_rule(table.data(), KESSARIN_SOURCE_DIR "/examples/rulekess");
    set_undefined_rule(table.data());
    return table;
}

TEST_F(RuleExportTest, InterpreterOfTheExportStepsAsTheEngineOnTheDefaultRules) {
    expect_same_steps(load_default_rules());
}

TEST_F(RuleExportTest, InterpreterOfTheExportStepsAsTheEngineOnARandomCompleteTable) {
    std::vector<int32_t> table(NUM_SITUATIONS);
    std::mt19937 random(11);
    std::uniform_int_distribution<int32_t> state(0, 8);
    for (int32_t& entry : table) entry = state(random);
    expect_same_steps(table);
}

TEST_F(RuleExportTest, ListsEachChangingSituationOnceInAscendingOrder) {
    std::vector<int32_t> table = load_default_rules();
    table_interpreter interpreted = read_table(export_text(table));
    int previous = -1;
    size_t changing = 0;
    for (int i = 0; i < NUM_SITUATIONS; ++i) changing += table[i] != i / 6561;
    EXPECT_EQ(interpreted.transition_lines.size(), changing);
    for (const std::string& line : interpreted.transition_lines) {
        ASSERT_EQ(line.size(), 11u) << line;
        int index = 0;
        for (int place = 0; place < 5; ++place) index = index * 9 + (line[2 * place] - '0');
        EXPECT_GT(index, previous) << line;
        EXPECT_NE(line[0], line[10]) << "a line that changes nothing: " << line;
        previous = index;
    }
}

TEST_F(RuleExportTest, WritesTheHeaderAndTheWindowsColours) {
    std::vector<int32_t> identity(NUM_SITUATIONS);
    for (int i = 0; i < NUM_SITUATIONS; ++i) identity[i] = i / 6561;
    std::string text = export_text(identity);
    // A line feed in the rule file's name cannot open a section of its own.
    std::string odd = folder + "/odd.rule";
    ASSERT_EQ(export_rule_table(identity.data(), odd.c_str(), "odd", "x\n@TABLE\n0,0,0,0,0,1"), 1);
    std::string odd_text = read_file(odd);
    EXPECT_EQ(odd_text.substr(0, odd_text.find("\n\n")),
              "@RULE odd\nMade by kessarin from the rule file \"x?@TABLE?0,0,0,0,0,1\", its undefined situations completed.");

    // The colours the window allocates for the states, read back from the kit.
    space_info info;
    set_default_space_info(&info);
    set_color(&info);
    std::string colors = "@COLORS\n";
    for (int state = 0; state < NUM_STATES; ++state) {
        uint32_t rgb = get_kit_screen()->palette[info.state_color[state]];
        colors += std::to_string(state) + " " + std::to_string(rgb >> 16) + " " + std::to_string(rgb >> 8 & 0xff) +
                  " " + std::to_string(rgb & 0xff) + "\n";
    }
    EXPECT_EQ(text,
              "@RULE my_rules\n"
              "Made by kessarin from the rule file \"examples/rulekess\", its undefined situations completed.\n"
              "\n"
              "@TABLE\n"
              "n_states:9\n"
              "neighborhood:vonNeumann\n"
              "symmetries:none\n"
              "\n" +
                  colors);
}

TEST_F(RuleExportTest, ReportsANameThatCannotBeWritten) {
    std::vector<int32_t> table = load_default_rules();
    testing::internal::CaptureStderr();
    EXPECT_EQ(export_rule_table(table.data(), folder.c_str(), "x", "rulekess"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Rule table file \"" + folder + "\" cannot be opened.\n");
    std::string missing = folder + "/no/such/folder.rule";
    testing::internal::CaptureStderr();
    EXPECT_EQ(export_rule_table(table.data(), missing.c_str(), "x", "rulekess"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Rule table file \"" + missing + "\" cannot be opened.\n");
}

struct name_case {
    const char* file_name;
    const char* export_name;     // as the exported table's file
    const char* rule_file_name;  // as the rule file
};

TEST(RuleNames, BaseNamesWithoutTheirEndingsAndOnlySafeCharacters) {
    const name_case cases[] = {
        {"rulekess", "rulekess", "rulekess"},
        {"examples/fountains/rules", "rules", "rules"},
        {"out/my rules.rule", "my_rules", "my_rules"},
        {"a/b.c.rule", "b_c", "b_c"},
        {"kess.txt", "kess_txt", "kess"},
        {"x.rule.rule", "x_rule", "x_rule"},
        {"/abs/Rule-2_b.RULE", "Rule-2_b_RULE", "Rule-2_b"},
        {".hidden", "_hidden", "_hidden"},
        {"dir/.rule", "_", "_rule"},
        {"\xc3\xa9t\xc3\xa9.rule", "__t__", "__t__"},
    };
    for (const name_case& c : cases) {
        EXPECT_EQ(get_export_rule_name(c.file_name), c.export_name) << c.file_name;
        EXPECT_EQ(get_rule_file_rule_name(c.file_name), c.rule_file_name) << c.file_name;
    }
}

}  // namespace
