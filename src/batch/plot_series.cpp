// The plot's series, thinned to bounded memory, and the plan of what the
// drawing shows; no PLplot here (count_plot.cpp draws).
#include "batch/count_plot.h"

namespace {

// Points kept before the series is thinned: plenty for a picture 1000
// pixels wide, and 11 x 8 bytes a point.
constexpr int64_t PLOT_CAPACITY = 1 << 16;

// Appends one sample to the series (the storage is reserved already).
void keep_point(plot_series* series, const sample_counts* counts) {
    series->generations.push_back(static_cast<double>(counts->generation));
    for (int s = 1; s < NUM_STATES; ++s) series->counts[s].push_back(static_cast<double>(counts->states[s]));
    series->changed.push_back(static_cast<double>(counts->changed));
    if (series->with_rings) series->rings.push_back(static_cast<double>(counts->rings));
}

// Drops every other point (the odd ones) of a full series.
void thin_series(plot_series* series) {
    auto halve = [](std::vector<double>* values) {
        size_t kept = 0;
        for (size_t i = 0; i < values->size(); i += 2) (*values)[kept++] = (*values)[i];
        values->resize(kept);
    };
    halve(&series->generations);
    for (int s = 1; s < NUM_STATES; ++s) halve(&series->counts[s]);
    halve(&series->changed);
    halve(&series->rings);
    series->stride *= 2;
}

}  // namespace

void set_up_plot_series(plot_series* series, int32_t with_rings) {
    series->stride = 1;
    series->capacity = PLOT_CAPACITY;
    series->with_rings = with_rings;
    for (int32_t& flag : series->nonzero) flag = 0;
    const size_t room = static_cast<size_t>(PLOT_CAPACITY) + 1;  // the last sample beyond a full series
    series->generations.reserve(room);
    for (int s = 1; s < NUM_STATES; ++s) series->counts[s].reserve(room);
    series->changed.reserve(room);
    if (with_rings) series->rings.reserve(room);
}

void add_plot_sample(plot_series* series, int64_t number, const sample_counts* counts, int last) {
    // A state seen only in a sample that is not kept still gets its curve.
    for (int s = 1; s < NUM_STATES; ++s) series->nonzero[s] |= counts->states[s] > 0;
    if (number % series->stride != 0 && !last) return;
    if (static_cast<int64_t>(series->generations.size()) == series->capacity && !last) thin_series(series);
    if (number % series->stride != 0 && !last) return;
    keep_point(series, counts);
}

plot_plan plan_count_plot(const plot_series* series, const plot_settings* settings) {
    plot_plan plan;
    for (int s = 1; s < NUM_STATES; ++s) {
        if (series->nonzero[s]) plan.legend.push_back({"state " + std::to_string(s), s});
    }
    if (series->with_rings) {
        plan.legend.push_back({"rings", 0});
        plan.rings_label = "rings";
    }
    plan.count_label = settings->log_scale ? "cells (log scale)" : "cells";
    plan.changed_label = settings->log_scale ? "changed (log)" : "changed";
    plan.generation_label = "generation";
    plan.title = settings->title;
    plan.with_census = settings->census != nullptr;
    if (plan.with_census) {
        plan.census = plan_census_curves(settings->census);
        plan.census_label = "ring groups";
        plan.census_heading = "rings by size: the most common sizes";
    }
    return plan;
}
