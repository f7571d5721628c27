// kessarin_read_rle: an RLE file read into bytes of its own size. The
// engine's RLE reader places a pattern into a space; the pattern's size
// and rule name are taken from its header here, and the reader then places
// it into a space of exactly that size.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "capi/library_call.h"
#include "images/rle_file.h"
#include "space/cell_space.h"
#include "system/text_file.h"

namespace {

// What the header tells, when it reads as "x = W, y = H[, rule = NAME]".
struct rle_header {
    int64_t width = -1;
    int64_t height = -1;
    std::string rule_name;
};

constexpr int64_t LARGEST_SIDE = INT32_MAX;

// The first line that is neither blank nor a "#" line, read as the
// engine's reader reads text.
std::string read_header_line(text_file* file) {
    std::string line;
    for (int c; (c = read_text_byte(file)) != EOF;) {
        if (c != '\n') {
            line.push_back(static_cast<char>(c));
            continue;
        }
        if (line.find_first_not_of(" \t\v\f") != std::string::npos && line[0] != '#') return line;
        line.clear();
    }
    return line.find_first_not_of(" \t\v\f") != std::string::npos && line[0] != '#' ? line : "";
}

// Reads "word = number" from *at on; -1 when it is not there.
int64_t take_number(const std::string& line, size_t* at, const char* word) {
    auto skip = [&] { while (*at < line.size() && std::strchr(" \t\v\f", line[*at]) != nullptr && line[*at]) ++*at; };
    skip();
    size_t length = std::strlen(word);
    if (line.compare(*at, length, word) != 0) return -1;
    *at += length;
    skip();
    if (*at >= line.size() || line[*at] != '=') return -1;
    ++*at;
    skip();
    int64_t value = 0;
    size_t start = *at;
    for (; *at < line.size() && line[*at] >= '0' && line[*at] <= '9'; ++*at) {
        value = value * 10 + (line[*at] - '0');
        if (value > LARGEST_SIDE) return -1;
    }
    skip();
    return *at == start ? -1 : value;
}

// The header of source; width -1 when it cannot be read so.
rle_header read_rle_header(const text_source* source) {
    rle_header header;
    text_file file;
    if (!open_text_file(&file, source)) return header;
    const std::string line = read_header_line(&file);
    close_text_file(&file);
    size_t at = 0;
    int64_t width = take_number(line, &at, "x");
    if (width < 0 || at >= line.size() || line[at] != ',') return header;
    ++at;
    int64_t height = take_number(line, &at, "y");
    if (height < 0) return header;
    size_t rule = line.find("rule", at);
    if (at < line.size() && line[at] == ',' && rule != std::string::npos) {
        size_t equals = line.find('=', rule);
        if (equals != std::string::npos) {
            size_t first = line.find_first_not_of(" \t\v\f", equals + 1);
            size_t last = line.find_last_not_of(" \t\v\f");
            if (first != std::string::npos && last >= first) header.rule_name = line.substr(first, last - first + 1);
        }
    }
    header.width = width;
    header.height = height;
    return header;
}

// Places source into plane, a space of info's size; 0 with error filled
// in when the engine's reader refuses it.
int place_rle(const cell_space* info, std::vector<cell_state>* plane, const text_source* source,
              engine_error* error) {
    plane->assign(static_cast<size_t>(info->space_width) * static_cast<size_t>(info->space_height), 0);
    return load_rle(info, plane->data(), info->space_width / 2, info->space_height / 2, source, error);
}

}  // namespace

extern "C" kessarin_status kessarin_read_rle(const kessarin_source* source, uint8_t** cells, int32_t* width,
                                              int32_t* height, char** rule_name, kessarin_error* error) {
    std::string message;
    kessarin_status status = KESSARIN_BAD_ARGUMENT;
    if (cells == nullptr || width == nullptr || height == nullptr || rule_name == nullptr) {
        fail_call(&message, status, "kessarin_read_rle needs somewhere to put the pattern.\n");
    } else {
        *cells = nullptr;
        *rule_name = nullptr;
        *width = *height = 0;
        text_source text;
        status = take_source(source, &text, &message);
        if (status == KESSARIN_OK) {
            status = run_library_call(&message, [&] {
                rle_header header = read_rle_header(&text);
                // A header that does not read so: a space of 1 x 1, where
                // the engine's reader tells what is wrong with the file.
                const cell_space info = make_cell_space_size(header.width > 0 ? static_cast<int32_t>(header.width) : 1,
                                                             header.height > 0 ? static_cast<int32_t>(header.height) : 1);
                if (static_cast<int64_t>(info.space_width) * info.space_height > INT32_MAX) {
                    return fail_call(&message, KESSARIN_NO_MEMORY, "Not enough memory for a pattern of %d x %d cells.\n",
                                     info.space_width, info.space_height);
                }
                std::vector<cell_state> plane;
                engine_error failure;
                if (!place_rle(&info, &plane, &text, &failure)) return take_engine_error(&message, &failure);
                if (header.width < 0) {
                    return fail_call(&message, KESSARIN_BAD_CONTENT, "RLE file \"%s\": no header is read.\n", text.name);
                }
                const size_t size = static_cast<size_t>(header.width) * static_cast<size_t>(header.height);
                *cells = static_cast<uint8_t*>(std::malloc(size > 0 ? size : 1));
                *rule_name = static_cast<char*>(std::malloc(header.rule_name.size() + 1));
                if (*cells == nullptr || *rule_name == nullptr) throw std::bad_alloc();
                for (size_t i = 0; i < size; ++i) (*cells)[i] = static_cast<uint8_t>(plane[i]);
                std::memcpy(*rule_name, header.rule_name.c_str(), header.rule_name.size() + 1);
                *width = static_cast<int32_t>(header.width);
                *height = static_cast<int32_t>(header.height);
                return KESSARIN_OK;
            });
        }
        if (status != KESSARIN_OK) {
            std::free(*cells);
            std::free(*rule_name);
            *cells = nullptr;
            *rule_name = nullptr;
        }
    }
    if (error != nullptr) {
        error->status = status;
        std::snprintf(error->message, sizeof error->message, "%s", message.c_str());
    }
    return status;
}
