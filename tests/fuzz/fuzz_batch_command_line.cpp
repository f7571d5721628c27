// Fuzz target of the batch tool's command line: the input is split into
// words at line feeds (one word a line), the tool's name is put first, and
// read_batch_options reads them. It must return with every setting within
// its limits, or end with status 0 (help or version asked for) or 2 (a
// usage error); any other end, or an exception that escapes, is a finding.
//
// The option reading tries one allocation of the whole space's size to see
// whether the process may have it. malloc is wrapped at link time so that a
// request beyond PROBE_LIMIT finds no memory, as it would under a limit on
// the address space, instead of running into the fuzzer's own limit.
#include <sched.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "batch/batch_options.h"
#include "batch/name_pattern.h"
#include "fuzz_support.h"
#include "terminal/console.h"

namespace {

// The largest allocation the option reading may have: 256 MiB, a space of
// some 16 million cells.
constexpr size_t PROBE_LIMIT = size_t{1} << 28;
// What a cell costs at least: two arrays of two 32-bit planes (the ring
// marks add more).
constexpr int64_t LEAST_BYTES_A_CELL = 16;

}  // namespace

extern "C" void* __real_malloc(size_t size);
extern "C" void* __wrap_malloc(size_t size) { return size > PROBE_LIMIT ? nullptr : __real_malloc(size); }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    require(std::freopen("/dev/null", "r", stdin) != nullptr, "standard input cannot be emptied");
    return 0;
}

namespace {

// A name is its default or the end of one of the words: the words "-r" and
// "NAME", "--rule=NAME" and "-rNAME" all give NAME.
bool is_default_or_from_words(const std::string& name, const char* default_name, const std::vector<std::string>& words) {
    if (name == default_name) return true;
    for (const std::string& word : words) {
        if (word.size() >= name.size() && word.compare(word.size() - name.size(), name.size(), name) == 0) return true;
    }
    return false;
}

// A pattern that was accepted gives a name for any generation, or says the
// name would be too long; a name holds the generation's digits.
void check_pattern(const name_pattern* pattern) {
    if (pattern->text.empty()) return;
    const int64_t generations[] = {0, 7, INT64_MAX};
    for (int64_t generation : generations) {
        char name[SAMPLE_NAME_SIZE];
        std::memset(name, 'z', sizeof name);
        int fits = format_sample_name(pattern, generation, name);
        require(fits == 0 || fits == 1, "format_sample_name gave neither 0 nor 1");
        if (!fits) continue;
        require(std::memchr(name, '\0', sizeof name) != nullptr, "a sample name without its end");
        require(generation != 7 || std::strchr(name, '7') != nullptr, "a sample name without the generation");
    }
}

void check_options(const batch_options* o, const std::vector<std::string>& words) {
    require(o->space_width >= 1 && o->space_height >= 1, "a space below 1 x 1");
    const int64_t cells = static_cast<int64_t>(o->space_width) * o->space_height;
    require(2 * cells <= INT32_MAX, "a space beyond the plane indices");
    require(cells * LEAST_BYTES_A_CELL <= static_cast<int64_t>(PROBE_LIMIT), "a space that no memory was found for");
    require(o->random_fill == 0 || o->random_fill == 1, "random_fill is no switch");
    require(o->density >= 0.0 && o->density <= 1.0, "a density outside 0 to 1");
    require(o->random_fill || (o->density == 0.0 && o->region_width == 0 && o->region_height == 0),
            "a density or region without --random");
    require((o->region_width == 0) == (o->region_height == 0), "a region with one side only");
    require(o->region_width <= o->space_width && o->region_height <= o->space_height, "a region larger than the space");
    require(o->region_width >= 0 && o->region_height >= 0, "a negative region");
    require(o->begin >= 0 && o->begin <= INT32_MAX, "a begin outside 0 to 2^31 - 1");
    require(o->generations >= 0 && o->generations <= INT64_MAX - o->begin, "a generation count that overflows");
    require(o->threads >= 1 && o->threads <= CPU_SETSIZE, "a thread count outside 1 to the CPU set size");
    require(o->every >= 1, "a sampling interval below 1");
    require(o->cell_pixels >= 1, "a cell of no pixels");
    require(o->png_pattern.text.empty() ||
                (static_cast<int64_t>(o->space_width) * o->cell_pixels <= INT32_MAX &&
                 static_cast<int64_t>(o->space_height) * o->cell_pixels <= INT32_MAX),
            "pictures wider than libpng takes");
    require(o->rings == 0 || o->rings == 1, "rings is no switch");
    require(o->quiet == 0 || o->quiet == 1, "quiet is no switch");
    require(is_default_or_from_words(o->rule_file, "rulekess", words), "a rule file name from nowhere");
    require(is_default_or_from_words(o->image_files, "13-2.img", words), "image file names from nowhere");
    require(is_default_or_from_words(o->stats_file, "", words), "a statistics file name from nowhere");
    require(is_default_or_from_words(o->plot_file, "", words), "a plot file name from nowhere");
    check_pattern(&o->save_pattern);
    check_pattern(&o->png_pattern);
}

// Whether any word may ask for the help or the version: an option word
// with an "h" (alone or among single-letter switches) or "--version".
bool may_ask_for_help(const std::vector<std::string>& words) {
    for (const std::string& word : words) {
        if (word.size() >= 2 && word[0] == '-' &&
            (word.find('h') != std::string::npos || word.find("version") != std::string::npos))
            return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> words;
    size_t start = 0;
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == '\n') {
            words.emplace_back(reinterpret_cast<const char*>(data) + start, i - start);
            start = i + 1;
        }
    }
    // Each word its own exactly sized copy, so that reading past a word's
    // end is caught by the address sanitizer. A NUL inside a word ends it,
    // as it would in a real argument.
    std::vector<std::vector<char>> copies;
    copies.push_back(std::vector<char>{'k', 'e', 's', 's', 'a', 'r', 'i', 'n', '-', 'b', 'a', 't', 'c', 'h', '\0'});
    for (std::string& word : words) {
        word = word.c_str();
        copies.emplace_back(word.begin(), word.end());
        copies.back().push_back('\0');
    }
    std::vector<char*> argv;
    for (auto& copy : copies) argv.push_back(copy.data());
    argv.push_back(nullptr);

    std::clearerr(stdin);
    begin_input();
    try {
        batch_options options;
        read_batch_options(&options, static_cast<int>(copies.size()), argv.data());
        check_options(&options, words);
    } catch (const process_end& end) {
        require(end.status == 2 || (end.status == 0 && may_ask_for_help(words)),
                "the command line ended with a status other than 2, or 0 for help");
    }
    close_leftover_files();
    return 0;
}
