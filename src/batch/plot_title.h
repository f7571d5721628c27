// The heading of the plot: the rule file and what the run started from
// (the image names, or the random fill's density, region and seed), the
// space and the first time, with short names: a path's last folder and
// file, never an absolute path. Start reading at make_plot_title.
#pragma once

#include <string>

#include "batch/batch_options.h"

// Called once when the plot is drawn.
std::string make_plot_title(const batch_options* options);

// A path as the title shows it: its file name and, when there is one, the
// folder it lies in ("fountains/rules" for "/x/y/fountains/rules").
std::string shorten_path(const std::string& path);
