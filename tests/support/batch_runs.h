// What the tests of the batch tool share: a temporary folder that is
// removed with everything in it when the test ends (also when it fails)
// and lists what it holds, runs of the kessarin-batch binary in such a folder, and the paths of the
// examples. Included by tests/test_batch_*.cpp only, whose programs know
// where the binary is (KESSARIN_BATCH_BINARY).
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

// A fresh folder of its own for one test (a temp_folder: removed with
// everything in it when the test ends, also when it fails).
struct scratch_folder {
    temp_folder folder;
    const std::string& path = folder.path();
    std::string file(const std::string& name) const { return folder / name; }
    // The names in the folder, sorted.
    std::vector<std::string> list() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

// A file of the examples folder of the source tree.
inline std::string example_file(const std::string& relative) {
    return std::string(KESSARIN_SOURCE_DIR) + "/examples/" + relative;
}

// The environment of every run: in a sanitized build, the libraries under
// the plot keep some memory to the end by design (lsan-plotting.supp).
inline std::vector<std::pair<std::string, std::string>> get_batch_environment() {
#ifdef KESSARIN_SANITIZED
    return {{"LSAN_OPTIONS", "print_suppressions=0:suppressions=" KESSARIN_SOURCE_DIR
                                     "/tests/support/lsan-plotting.supp"}};
#else
    return {};
#endif
}

// Runs kessarin-batch with args in folder, standard input empty.
inline program_result run_batch_tool(const std::vector<std::string>& args, const std::string& folder) {
    return run_binary(KESSARIN_BATCH_BINARY, args, "", get_batch_environment(), folder);
}

// The lines of a text, without their line ends.
inline std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}
