// The title reads "rule R, images A, B, space WxH" or "rule R, random P
// in WxH, seed S, space WxH", with ", from time T" when T is not 0.
#include "batch/plot_title.h"

#include <cstdio>
#include <filesystem>

#include "batch/valid_utf8.h"

namespace {

// The image list with each name shortened, ", " between them.
std::string shorten_image_list(const std::string& list) {
    std::string shown;
    size_t start = 0;
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        if (!shown.empty()) shown += ", ";
        shown += shorten_path(list.substr(start, comma - start));
        start = comma + 1;
    }
    return shown;
}

}  // namespace

std::string shorten_path(const std::string& path) {
    std::filesystem::path whole(path);
    std::string name = whole.filename().string();
    std::string folder = whole.parent_path().filename().string();
    if (folder.empty() || folder == "." || folder == ".." || folder == "/") return name;
    return folder + "/" + name;
}

std::string make_plot_title(const batch_options* options) {
    std::string title = "rule " + shorten_path(options->rule_file);
    char text[160];
    if (options->random_fill) {
        const int32_t width = options->region_width > 0 ? options->region_width : options->space_width;
        const int32_t height = options->region_height > 0 ? options->region_height : options->space_height;
        std::snprintf(text, sizeof text, ", random %g in %dx%d, seed %llu", options->density, width, height,
                      static_cast<unsigned long long>(options->seed));
        title += text;
    } else {
        title += (options->image_files.find(',') == std::string::npos ? ", image " : ", images ") +
                 shorten_image_list(options->image_files);
    }
    std::snprintf(text, sizeof text, ", space %dx%d", options->space_width, options->space_height);
    title += text;
    if (options->begin != 0) title += ", from time " + std::to_string(options->begin);
    // Valid UTF-8 for PLplot, whatever bytes the file names hold.
    return make_valid_utf8(title);
}
