// What the plot and the pictures show a reader: the plot's plan (legend
// entries, axis labels, title) from a series, its colours against its
// background, the legend's colours in the drawn PNG, and the label that
// --label writes into pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "batch/count_plot.h"
#include "batch/picture_label.h"
#include "batch/plot_colours.h"
#include "batch/plot_title.h"
#include "images/state_colors.h"
#include "support/batch_runs.h"
#include "support/screen.h"

namespace {

// The names of a plan's legend, in order.
std::vector<std::string> list_legend(const plot_plan& plan) {
    std::vector<std::string> names;
    for (const plot_curve& curve : plan.legend) names.push_back(curve.name);
    return names;
}

// A series of samples in which state s is count(s, sample).
plot_series make_series(int32_t rings, int64_t samples, int64_t (*count)(int s, int64_t sample)) {
    plot_series series;
    set_up_plot_series(&series, rings);
    for (int64_t i = 0; i < samples; ++i) {
        sample_counts counts = {};
        counts.generation = i;
        for (int s = 0; s < NUM_STATES; ++s) counts.states[s] = count(s, i);
        add_plot_sample(&series, i, &counts, i == samples - 1);
    }
    return series;
}

TEST(BatchPlot, TheLegendListsJustTheStatesThatOccurAndTheRingsWhenCounted) {
    // State 2 throughout, state 6 in one sample that thinning drops.
    const int64_t samples = (1 << 16) + 101;
    plot_series series = make_series(0, samples, [](int s, int64_t i) -> int64_t {
        return (s == 2) ? 5 : (s == 6 && i == 99 ? 1 : 0);
    });
    EXPECT_EQ(std::fmod(series.generations[1], 2.0), 0.0) << "the series was thinned";
    const plot_settings linear = {"a title", 0, nullptr};
    plot_plan plan = plan_count_plot(&series, &linear);
    EXPECT_EQ(list_legend(plan), (std::vector<std::string>{"state 2", "state 6"}));
    EXPECT_EQ(plan.count_label, "cells");
    EXPECT_EQ(plan.changed_label, "changed");
    EXPECT_EQ(plan.generation_label, "generation");
    EXPECT_EQ(plan.rings_label, "") << "no rings axis without --rings";
    EXPECT_EQ(plan.title, "a title");

    plot_series with_rings = make_series(1, 10, [](int s, int64_t) -> int64_t { return s == 8 ? 3 : 0; });
    const plot_settings log_scale = {"", 1, nullptr};
    plan = plan_count_plot(&with_rings, &log_scale);
    EXPECT_EQ(list_legend(plan), (std::vector<std::string>{"state 8", "rings"}));
    EXPECT_EQ(plan.rings_label, "rings");
    EXPECT_EQ(plan.count_label, "cells (log scale)");
}

TEST(BatchPlot, TheCensusPanelIsPlannedOnlyWithTheCensus) {
    plot_series series = make_series(1, 3, [](int s, int64_t) -> int64_t { return s == 3 ? 4 : 0; });
    const plot_settings without = {"", 0, nullptr};
    plot_plan plan = plan_count_plot(&series, &without);
    EXPECT_EQ(plan.with_census, 0);
    EXPECT_TRUE(plan.census.empty());

    census_series census;
    add_census_sample(&census, 0, 0, {{4, 2}, {12, 1}}, 0);
    add_census_sample(&census, 1, 1, {{4, 1}}, 0);
    add_census_sample(&census, 2, 2, {}, 1);
    const plot_settings with = {"", 0, &census};
    plan = plan_count_plot(&series, &with);
    EXPECT_EQ(plan.with_census, 1);
    ASSERT_EQ(plan.census.size(), 2u);
    EXPECT_EQ(plan.census[0].name, "4 cells");
    EXPECT_EQ(plan.census[0].groups, (std::vector<double>{2, 1, 0}));
    EXPECT_EQ(plan.census[1].name, "12 cells");
    EXPECT_EQ(plan.census_label, "ring groups");
    EXPECT_EQ(list_legend(plan), (std::vector<std::string>{"state 3", "rings"})) << "the upper legend is unchanged";
}

// WCAG's relative luminance and contrast ratio.
double find_luminance(const int* rgb) {
    double sum = 0;
    const double weights[3] = {0.2126, 0.7152, 0.0722};
    for (int c = 0; c < 3; ++c) {
        double v = rgb[c] / 255.0;
        v = v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        sum += weights[c] * v;
    }
    return sum;
}

double find_contrast(const int* a, const int* b) {
    double la = find_luminance(a), lb = find_luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Hue in degrees and saturation from 0 to 1 of a colour.
void find_hue(const int* rgb, double* hue, double* saturation) {
    const double r = rgb[0], g = rgb[1], b = rgb[2];
    const double high = std::max({r, g, b}), low = std::min({r, g, b});
    *saturation = high == 0 ? 0 : (high - low) / high;
    if (high == low) {
        *hue = 0;
    } else if (high == r) {
        *hue = std::fmod(60 * (g - b) / (high - low) + 360, 360);
    } else if (high == g) {
        *hue = 60 * (b - r) / (high - low) + 120;
    } else {
        *hue = 60 * (r - g) / (high - low) + 240;
    }
}

// Every curve stands out from the page (at least 4.5:1, what text needs),
// and each state's curve keeps the hue of its window colour (greys stay
// grey), so that the states are known again.
TEST(BatchPlot, EveryCurveStandsOutAndKeepsItsStatesColour) {
    for (int s = 1; s < NUM_STATES; ++s) {
        EXPECT_GE(find_contrast(PLOT_STATE_RGB[s], PLOT_BACKGROUND_RGB), 4.5) << "state " << s;
        double hue, saturation, window_hue, window_saturation;
        find_hue(PLOT_STATE_RGB[s], &hue, &saturation);
        find_hue(STATE_RGB[s], &window_hue, &window_saturation);
        if (window_saturation == 0) {
            EXPECT_LT(saturation, 0.05) << "state " << s;
        } else {
            EXPECT_LT(std::abs(hue - window_hue), 10.0) << "state " << s;
            EXPECT_GT(saturation, 0.5) << "state " << s;
        }
    }
    for (const int* rgb : {PLOT_RINGS_RGB, PLOT_CHANGED_RGB, PLOT_TEXT_RGB}) {
        EXPECT_GE(find_contrast(rgb, PLOT_BACKGROUND_RGB), 4.5);
    }
}

uint32_t pack(const int* rgb) { return static_cast<uint32_t>(rgb[0] << 16 | rgb[1] << 8 | rgb[2]); }

// The drawn plot holds the colour of a state's curve exactly where the
// state occurs in the run (the legend's samples and the curve), of the
// rings only with --rings.
TEST(BatchPlot, TheDrawnPlotShowsTheColoursOfTheStatesThatOccur) {
    for (bool rings : {false, true}) {
        scratch_folder folder;
        std::vector<std::string> args = {"-r", example_file("rulekess"), "-i", example_file("13-2.img"), "-n",
                                         "150", "--plot", "plot.png", "--stats", "s.csv", "--plot-log"};
        if (rings) args.push_back("--rings");
        program_result result = run_batch_tool(args, folder.path);
        ASSERT_EQ(result.exit_status, 0) << result.error;
        std::set<int> occurring;
        std::vector<std::string> lines = split_lines(read_file(folder.file("s.csv")));
        for (size_t i = 1; i < lines.size(); ++i) {
            for (int s = 1; s < NUM_STATES; ++s) {
                size_t field = 0, at = 0;
                while (field < static_cast<size_t>(2 + s)) at = lines[i].find(',', at) + 1, ++field;
                if (std::stoll(lines[i].substr(at)) > 0) occurring.insert(s);
            }
        }
        ASSERT_FALSE(occurring.count(6)) << "the example never has state 6";
        screen_image plot = read_screen_shot(folder.file("plot.png"));
        ASSERT_GT(plot.width, 0);
        auto count_colour = [&](uint32_t colour) {
            int64_t n = 0;
            for (uint32_t pixel : plot.rgb) n += pixel == colour;
            return n;
        };
        for (int s = 1; s < NUM_STATES; ++s) {
            EXPECT_EQ(count_colour(pack(PLOT_STATE_RGB[s])) > 0, occurring.count(s) > 0) << "state " << s;
        }
        EXPECT_EQ(count_colour(pack(PLOT_RINGS_RGB)) > 0, rings);
        EXPECT_GT(count_colour(pack(PLOT_CHANGED_RGB)), 0);
    }
}

TEST(BatchPlot, TheTitleNamesTheRuleAndTheRunByShortNames) {
    batch_options options;
    options.rule_file = "/home/someone/work/examples/fountains/rules";
    options.image_files = "/srv/a/b.img,c.rle";
    EXPECT_EQ(make_plot_title(&options), "rule fountains/rules, images a/b.img, c.rle, space 200x200");
    options.rule_file = "../../examples/rulekess";
    options.random_fill = 1;
    options.density = 0.25;
    options.region_width = 50;
    options.region_height = 40;
    options.seed = 7;
    options.begin = 12;
    EXPECT_EQ(make_plot_title(&options),
              "rule examples/rulekess, random 0.25 in 50x40, seed 7, space 200x200, from time 12");
}

// The label: the generation's digits, white on black, in the top left
// corner; every pixel outside it as without the label.
TEST(BatchPlot, TheLabelWritesTheGenerationIntoACornerOfThePicture) {
    scratch_folder folder;
    std::vector<std::string> args = {"-r", example_file("rulekess"), "--random", "0.5", "-s", "120x90", "-n", "8",
                                     "--every", "4", "--cell", "3", "--png", "p%d.png"};
    program_result result = run_batch_tool(args, folder.path);
    ASSERT_EQ(result.exit_status, 0) << result.error;
    args.back() = "l%d.png";
    args.push_back("--label");
    result = run_batch_tool(args, folder.path);
    ASSERT_EQ(result.exit_status, 0) << result.error;
    for (int generation : {0, 8}) {
        screen_image plain = read_screen_shot(folder.file("p" + std::to_string(generation) + ".png"));
        screen_image labelled = read_screen_shot(folder.file("l" + std::to_string(generation) + ".png"));
        ASSERT_EQ(labelled.width, 360);
        picture_label label;
        set_picture_label(&label, generation, labelled.width, labelled.height);
        EXPECT_EQ(label.scale, 1);
        // The box: 2 pixels around a 5 x 7 digit.
        EXPECT_EQ(label.width, 9);
        EXPECT_EQ(label.height, 11);
        std::string lit;
        for (int y = 0; y < labelled.height; ++y) {
            for (int x = 0; x < labelled.width; ++x) {
                uint32_t pixel = pixel_at(labelled, x, y);
                if (x >= label.width || y >= label.height) {
                    ASSERT_EQ(pixel, pixel_at(plain, x, y)) << x << "," << y;
                } else if (x >= 2 && x < 7 && y >= 2 && y < 9) {
                    ASSERT_TRUE(pixel == 0xffffff || pixel == 0) << x << "," << y;
                    lit += pixel == 0xffffff ? '#' : '.';
                } else {
                    ASSERT_EQ(pixel, 0u) << "the box around the digit, at " << x << "," << y;
                }
            }
        }
        // The digits as the font draws them, row by row.
        const char* expected = generation == 0 ? ".###.#...##..###.#.###..##...#.###." : ".###.#...##...#.###.#...##...#.###.";
        EXPECT_EQ(lit, expected) << "generation " << generation;
    }
}

}  // namespace
