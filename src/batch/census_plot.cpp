// The census panel through PLplot: a curve for each of the most common
// group sizes, in colours apart from the states' (the panel stands below
// the counts), and "other" in grey.
#include "batch/census_plot.h"

#include <plplot.h>

#include <algorithm>
#include <cstdio>

namespace {

// Samples kept before thinning: plenty for a panel 1000 pixels wide.
constexpr size_t CENSUS_PLOT_CAPACITY = 4096;

// A size each, then "other".
constexpr int CENSUS_RGB[CENSUS_PLOT_COLOURS][3] = {
    {255, 160, 0},   {80, 200, 255},  {255, 90, 120}, {150, 255, 120}, {200, 140, 255},
    {255, 230, 120}, {0, 210, 170},   {255, 130, 220}, {150, 150, 150},
};

// Drops every other kept sample (the odd ones).
void thin_census_series(census_series* series) {
    // Fresh lists are built and swapped in, because starts holds offsets into entries, and those
    // shift once the entries of dropped samples are gone. Of five kept samples, those at 0, 2 and
    // 4 remain.
    std::vector<double> generations;
    std::vector<size_t> starts;
    std::vector<ring_census_entry> entries;
    for (size_t i = 0; i < series->generations.size(); i += 2) {
        // A sample's entries run up to the next sample's start, or to the end of the list for the
        // last one. A sample without rings has equal bounds and copies nothing.
        const size_t end = i + 1 < series->starts.size() ? series->starts[i + 1] : series->entries.size();
        generations.push_back(series->generations[i]);
        starts.push_back(entries.size());
        entries.insert(entries.end(), series->entries.begin() + static_cast<std::ptrdiff_t>(series->starts[i]),
                       series->entries.begin() + static_cast<std::ptrdiff_t>(end));
    }
    series->generations.swap(generations);
    series->starts.swap(starts);
    series->entries.swap(entries);
    // With samples numbered from 0 without gaps, the one at index i has number i times stride, so
    // the even indexes are the multiples of the doubled stride: 0, 1, 2, 3 at stride 1 become 0, 2
    // at stride 2.
    series->stride *= 2;
}

// The largest value of the curves, at least 1: the top of the axis.
double find_top(const std::vector<census_curve>& curves) {
    // Starting at 1 keeps the window's height above zero when there are no curves or only zeros.
    double top = 1;
    for (const census_curve& curve : curves) {
        for (double value : curve.groups) top = std::max(top, value);
    }
    return top;
}

}  // namespace

void add_census_sample(census_series* series, int64_t number, int64_t generation,
                       const std::vector<ring_census_entry>& census, int last) {
    // The totals are summed before the returns below, so the choice of sizes also counts samples
    // the series does not keep.
    for (const ring_census_entry& entry : census) series->totals[entry.size] += entry.groups;
    if (number % series->stride != 0 && !last) return;
    // Thinning doubles the stride, hence the second test of the number. Sample 4096 finds the list
    // full, thinning leaves 2048 samples at stride 2, and 4096 is still a multiple, so it is kept.
    // The last sample is added without thinning, so the list can reach 4097.
    if (series->generations.size() >= CENSUS_PLOT_CAPACITY && !last) thin_census_series(series);
    if (number % series->stride != 0 && !last) return;
    series->generations.push_back(static_cast<double>(generation));
    series->starts.push_back(series->entries.size());
    series->entries.insert(series->entries.end(), census.begin(), census.end());
}

std::vector<census_curve> plan_census_curves(const census_series* series) {
    // The map yields sizes in rising order and the stable sort preserves that among equal totals,
    // which is what puts the smaller size first.
    std::vector<std::pair<int64_t, int64_t>> by_groups(series->totals.begin(), series->totals.end());
    std::stable_sort(by_groups.begin(), by_groups.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    if (by_groups.size() > CENSUS_PLOT_SIZES) by_groups.resize(CENSUS_PLOT_SIZES);
    // Pairs compare by size first, so this puts the chosen sizes back in rising order. A curve's
    // colour therefore follows its size's rank, not its total.
    std::sort(by_groups.begin(), by_groups.end());
    std::vector<census_curve> curves;
    for (const auto& [size, total] : by_groups) {
        curves.push_back({size, std::to_string(size) + (size == 1 ? " cell" : " cells"), {}});
    }
    census_curve other{0, "other", {}};
    const size_t samples = series->generations.size();
    // Zeros are filled in first, so a size missing from a sample is drawn at 0 and each curve has
    // exactly one value per kept generation, as plline needs.
    for (census_curve& curve : curves) curve.groups.assign(samples, 0.0);
    other.groups.assign(samples, 0.0);
    for (size_t i = 0; i < samples; ++i) {
        const size_t end = i + 1 < samples ? series->starts[i + 1] : series->entries.size();
        for (size_t e = series->starts[i]; e < end; ++e) {
            const ring_census_entry& entry = series->entries[e];
            auto curve = std::find_if(curves.begin(), curves.end(),
                                      [&](const census_curve& c) { return c.size == entry.size; });
            (curve != curves.end() ? curve->groups[i] : other.groups[i]) += static_cast<double>(entry.groups);
        }
    }
    // The test uses the totals, not the kept samples, so "other" can be a flat zero line when its
    // sizes occurred only in samples that were thinned out.
    if (series->totals.size() > curves.size()) curves.push_back(std::move(other));
    return curves;
}

void set_census_colours(int first_colour) {
    for (int i = 0; i < CENSUS_PLOT_COLOURS; ++i) {
        plscol0(first_colour + i, CENSUS_RGB[i][0], CENSUS_RGB[i][1], CENSUS_RGB[i][2]);
    }
}

void draw_census_panel(const census_series* series, const std::vector<census_curve>& curves, const std::string& label,
                       const std::string& heading, const census_panel_place* place) {
    const int points = static_cast<int>(series->generations.size());
    const int text_colour = place->text_colour;
    plvpor(place->x0, place->x1, place->y0, place->y1);
    plwind(place->first, place->last, 0, find_top(curves) * 1.05);
    plcol0(text_colour);
    plbox("bcnst", 0, 0, "bcnstv", 0, 0);
    plmtex("l", 6.2, 0.5, 0.5, label.c_str());
    plmtex("t", 1.0, 0.5, 0.5, heading.c_str());
    plmtex("b", 3.0, 0.5, 0.5, "generation");
    plwidth(2.0);
    // These arrays hold nine entries, the most plan_census_curves returns: eight sizes and
    // "other". A longer list of curves would overrun them.
    int options[CENSUS_PLOT_COLOURS], colours[CENSUS_PLOT_COLOURS], styles[CENSUS_PLOT_COLOURS];
    int text_colours[CENSUS_PLOT_COLOURS], zero[CENSUS_PLOT_COLOURS] = {};
    double widths[CENSUS_PLOT_COLOURS], zeros[CENSUS_PLOT_COLOURS] = {};
    const char* texts[CENSUS_PLOT_COLOURS];
    const int entries = static_cast<int>(curves.size());
    for (int i = 0; i < entries; ++i) {
        // Size 0 marks "other", which takes the last of the panel's entries, the grey one.
        const int colour = place->first_colour + (curves[i].size == 0 ? CENSUS_PLOT_SIZES : i);
        plcol0(colour);
        if (points > 0) plline(points, series->generations.data(), curves[i].groups.data());
        options[i] = PL_LEGEND_LINE;
        colours[i] = colour;
        styles[i] = 1;
        widths[i] = 2.0;
        text_colours[i] = text_colour;
        texts[i] = curves[i].name.c_str();
    }
    plwidth(1.0);
    // Without curves the axis runs from 0 to 1.05, so the text at 0.5 stands near the middle, and
    // no legend is drawn.
    if (entries == 0) {
        plcol0(text_colour);
        plptex((place->first + place->last) / 2, 0.5, 1.0, 0.0, 0.5, "no rings");
        return;
    }
    double legend_width, legend_height;
    pllegend(&legend_width, &legend_height, PL_LEGEND_BACKGROUND | PL_LEGEND_BOUNDING_BOX,
             PL_POSITION_OUTSIDE | PL_POSITION_RIGHT, 0.13, 0.0, 0.05, place->background_colour, text_colour, 1, 0, 0,
             entries, options, 1.0, 0.8, 2.0, 0.0, text_colours, texts, zero, zero, zeros, zeros, colours, styles,
             widths, zero, zeros, zero, nullptr);
}
