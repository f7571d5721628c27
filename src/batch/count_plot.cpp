// The plot through PLplot, in process, drawn in memory and written as PNG
// like the pictures: on a dark page, the upper panel holds one line for
// each state that occurs (plot_colours.h) and the rings as a dashed line on
// their own axis at the right, with a legend; the lower panel the changed
// cells; with the census a third panel below them (census_plot.cpp), on
// a taller page. The only file besides census_plot.cpp that sees PLplot.
#include <plplot.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "batch/count_plot.h"
#include "batch/plot_colours.h"
#include "batch/png_file.h"

namespace {

constexpr int PLOT_WIDTH = 1000;
constexpr int PLOT_HEIGHT = 720;
// The census panel's part of the page, added below the other two.
constexpr int CENSUS_PANEL_HEIGHT = 360;
// Colour map 0 entries: 0 background, 1 axes and text, 2 + s state s, and
// the rings, changed cells and the census panel's after the states.
constexpr int BACKGROUND_INDEX = 0;
constexpr int TEXT_INDEX = 1;
constexpr int RINGS_INDEX = 2 + NUM_STATES;
constexpr int CHANGED_INDEX = RINGS_INDEX + 1;
constexpr int CENSUS_INDEX = CHANGED_INDEX + 1;
constexpr int COLOUR_ENTRIES = CENSUS_INDEX + CENSUS_PLOT_COLOURS;
constexpr int MAX_LEGEND = NUM_STATES + 1;

// Where the panels stand on a page of height pixels: the census panel,
// when there is one, takes the bottom and the others move up unchanged.
struct page_layout {
    int height;
    double text_scale;  // letters of the size they have on the page without the census
    double count_y0, count_y1, changed_y0, changed_y1, census_y0, census_y1, title_y;
};

// The layout with or without the census panel.
page_layout lay_out_page(int with_census) {
    const int extra = with_census ? CENSUS_PANEL_HEIGHT : 0;
    const double height = PLOT_HEIGHT + extra;
    auto at = [&](double pixels_above_bottom) { return (pixels_above_bottom + extra) / height; };
    return {PLOT_HEIGHT + extra, PLOT_HEIGHT / height, at(0.38 * PLOT_HEIGHT), at(0.88 * PLOT_HEIGHT),
            at(0.1 * PLOT_HEIGHT), at(0.3 * PLOT_HEIGHT), 0.1 * PLOT_HEIGHT / height,
            (0.1 * PLOT_HEIGHT + 0.6 * CENSUS_PANEL_HEIGHT) / height, at(0.95 * PLOT_HEIGHT)};
}

// PLplot reads '#' as the start of an escape sequence; "##" is a '#'.
std::string escape_text(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        escaped += c;
        if (c == '#') escaped += '#';
    }
    return escaped;
}

// The largest of values, or 0 for none: the top of an axis.
double find_largest(const std::vector<double>& values) {
    double largest = 0;
    for (double v : values) largest = std::max(largest, v);
    return largest;
}

// Row y of the drawn page, as it is.
void copy_page_row(const void* source, uint32_t y, uint8_t* row) {
    const auto* page = static_cast<const uint8_t*>(source);
    std::memcpy(row, page + static_cast<size_t>(y) * PLOT_WIDTH * 3, static_cast<size_t>(PLOT_WIDTH) * 3);
}

// Called after the page is begun: PLplot's colour map 0 as the plot uses it.
void set_colours() {
    plscmap0n(COLOUR_ENTRIES);
    plscol0(BACKGROUND_INDEX, PLOT_BACKGROUND_RGB[0], PLOT_BACKGROUND_RGB[1], PLOT_BACKGROUND_RGB[2]);
    plscol0(TEXT_INDEX, PLOT_TEXT_RGB[0], PLOT_TEXT_RGB[1], PLOT_TEXT_RGB[2]);
    for (int s = 0; s < NUM_STATES; ++s) {
        plscol0(2 + s, PLOT_STATE_RGB[s][0], PLOT_STATE_RGB[s][1], PLOT_STATE_RGB[s][2]);
    }
    plscol0(RINGS_INDEX, PLOT_RINGS_RGB[0], PLOT_RINGS_RGB[1], PLOT_RINGS_RGB[2]);
    plscol0(CHANGED_INDEX, PLOT_CHANGED_RGB[0], PLOT_CHANGED_RGB[1], PLOT_CHANGED_RGB[2]);
    set_census_colours(CENSUS_INDEX);
}

// Draws values over the generations in the current colour: on a log axis
// as log10, with a gap wherever a value is 0.
void draw_curve(const plot_series* series, const std::vector<double>& values, int log_scale) {
    const int points = static_cast<int>(series->generations.size());
    if (!log_scale) {
        plline(points, series->generations.data(), values.data());
        return;
    }
    std::vector<double> x, y;
    auto flush = [&] {
        if (x.size() == 1) plpoin(1, x.data(), y.data(), 1);
        if (x.size() > 1) plline(static_cast<int>(x.size()), x.data(), y.data());
        x.clear();
        y.clear();
    };
    for (int i = 0; i < points; ++i) {
        if (values[static_cast<size_t>(i)] <= 0) {
            flush();
            continue;
        }
        x.push_back(series->generations[static_cast<size_t>(i)]);
        y.push_back(std::log10(values[static_cast<size_t>(i)]));
    }
    flush();
}

// The vertical window of a count axis whose largest value is top.
void set_count_window(double first, double last, double top, int log_scale) {
    if (log_scale) {
        plwind(first, last, -0.05, std::log10(std::max(top, 10.0)) + 0.1);
    } else {
        plwind(first, last, 0, std::max(top, 1.0) * 1.05);
    }
}

// Draws the legend: one line for each entry of the plan.
void draw_legend(const plot_plan* plan) {
    const int entries = static_cast<int>(plan->legend.size());
    if (entries == 0) return;
    int options[MAX_LEGEND], colours[MAX_LEGEND], styles[MAX_LEGEND], text_colours[MAX_LEGEND];
    int zero[MAX_LEGEND] = {};
    double widths[MAX_LEGEND], zeros[MAX_LEGEND] = {};
    const char* texts[MAX_LEGEND];
    for (int i = 0; i < entries; ++i) {
        const plot_curve& curve = plan->legend[static_cast<size_t>(i)];
        options[i] = PL_LEGEND_LINE;
        colours[i] = curve.state == 0 ? RINGS_INDEX : 2 + curve.state;
        styles[i] = curve.state == 0 ? 2 : 1;
        widths[i] = 2.0;
        text_colours[i] = TEXT_INDEX;
        texts[i] = curve.name.c_str();
    }
    double legend_width, legend_height;
    pllegend(&legend_width, &legend_height, PL_LEGEND_BACKGROUND | PL_LEGEND_BOUNDING_BOX,
             PL_POSITION_OUTSIDE | PL_POSITION_RIGHT, 0.13, 0.0, 0.05, BACKGROUND_INDEX, TEXT_INDEX, 1, 0, 0,
             entries, options, 1.0, 0.8, 2.0, 0.0, text_colours, texts, zero, zero, zeros, zeros, colours, styles,
             widths, zero, zeros, zero, nullptr);
}

// The upper panel: the states that occur, and the rings on their own axis.
void draw_count_panel(const plot_series* series, const plot_plan* plan, int log_scale, const page_layout* layout) {
    const double first = series->generations.front();
    const double last = std::max(series->generations.back(), first + 1);
    double top = 0;
    for (const plot_curve& curve : plan->legend) {
        if (curve.state > 0) top = std::max(top, find_largest(series->counts[curve.state]));
    }
    plvpor(0.12, 0.76, layout->count_y0, layout->count_y1);
    set_count_window(first, last, top, log_scale);
    plcol0(TEXT_INDEX);
    const char* y_box = log_scale ? (series->with_rings ? "bnstvl" : "bcnstvl") : (series->with_rings ? "bnstv" : "bcnstv");
    plbox("bcst", 0, 0, y_box, 0, 0);
    plmtex("l", 6.2, 0.5, 0.5, plan->count_label.c_str());
    plwidth(2.0);
    for (const plot_curve& curve : plan->legend) {
        if (curve.state == 0) continue;
        plcol0(2 + curve.state);
        draw_curve(series, series->counts[curve.state], log_scale);
    }
    if (series->with_rings) {
        plwidth(1.0);
        plcol0(TEXT_INDEX);
        plwind(first, last, 0, std::max(1.0, find_largest(series->rings)) * 1.05);
        plbox("", 0, 0, "cmstv", 0, 0);
        plmtex("r", 4.2, 0.5, 0.5, plan->rings_label.c_str());
        plwidth(2.0);
        plcol0(RINGS_INDEX);
        pllsty(2);
        plline(static_cast<int>(series->generations.size()), series->generations.data(), series->rings.data());
        pllsty(1);
    }
    plwidth(1.0);
    draw_legend(plan);
}

// The lower panel: the changed cells, over the same generations.
void draw_changed_panel(const plot_series* series, const plot_plan* plan, int log_scale, const page_layout* layout) {
    const double first = series->generations.front();
    const double last = std::max(series->generations.back(), first + 1);
    plvpor(0.12, 0.76, layout->changed_y0, layout->changed_y1);
    set_count_window(first, last, find_largest(series->changed), log_scale);
    plcol0(TEXT_INDEX);
    plbox("bcnst", 0, 0, log_scale ? "bcnstvl" : "bcnstv", 0, 0);
    plmtex("l", 6.2, 0.5, 0.5, plan->changed_label.c_str());
    plmtex("b", 3.0, 0.5, 0.5, plan->generation_label.c_str());
    plwidth(2.0);
    plcol0(CHANGED_INDEX);
    draw_curve(series, series->changed, log_scale);
    plwidth(1.0);
}

// Everything between plinit and plend.
void draw_page(const plot_series* series, const plot_settings* settings, const plot_plan* plan,
               const page_layout* layout) {
    // Plain numbers on the axes up to ten digits, no common exponent.
    plsxax(10, 0);
    plsyax(10, 0);
    plschr(0.0, layout->text_scale);
    draw_count_panel(series, plan, settings->log_scale, layout);
    draw_changed_panel(series, plan, settings->log_scale, layout);
    if (plan->with_census) {
        const double first = series->generations.front();
        const census_panel_place place = {0.12, 0.76, layout->census_y0, layout->census_y1,
                                          first, std::max(series->generations.back(), first + 1),
                                          CENSUS_INDEX, TEXT_INDEX, BACKGROUND_INDEX};
        draw_census_panel(settings->census, plan->census, plan->census_label, plan->census_heading, &place);
    }
    // The title over the whole page, so that long names still fit.
    plvpor(0.0, 1.0, 0.0, 1.0);
    plwind(0.0, 1.0, 0.0, 1.0);
    plcol0(TEXT_INDEX);
    plschr(0.0, 0.85 * layout->text_scale);
    plptex(0.5, layout->title_y, 1.0, 0.0, 0.5, escape_text(plan->title).c_str());
}

}  // namespace

int draw_count_plot(const plot_series* series, const plot_settings* settings, const char* file_name) {
    const plot_plan plan = plan_count_plot(series, settings);
    // PLplot draws into memory (its cairo memory device), on a page that
    // is given its background first, since that device paints none.
    const page_layout layout = lay_out_page(plan.with_census);
    std::vector<uint8_t> page(static_cast<size_t>(PLOT_WIDTH) * layout.height * 3);
    for (size_t i = 0; i < page.size(); i += 3) {
        for (size_t c = 0; c < 3; ++c) page[i + c] = static_cast<uint8_t>(PLOT_BACKGROUND_RGB[c]);
    }
    plsdev("memcairo");
    plsmem(PLOT_WIDTH, layout.height, page.data());
    set_colours();
    plinit();
    pladv(0);
    draw_page(series, settings, &plan, &layout);
    plend();
    std::vector<uint8_t> row(static_cast<size_t>(PLOT_WIDTH) * 3);
    return write_png_file(file_name, PLOT_WIDTH, layout.height, copy_page_row, page.data(), row.data());
}
