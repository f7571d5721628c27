// The module kessarin._kessarin: the class Space (binding_space.cpp) and
// the calls that need no space of the caller's: the version, reading an
// RLE file into an array, and exporting a rule table.
#include <pybind11/numpy.h>

#include "binding.h"

namespace {

// An RLE file as (cells, rule name): the cells a uint8 array of its
// header's y rows and x columns, owned by the array (no copy).
py::tuple read_rle(py::handle text_or_path) {
    source_argument argument = read_source_argument(text_or_path, "<text>", false);
    kessarin_source source = argument.source();
    uint8_t* cells = nullptr;
    int32_t width = 0, height = 0;
    char* rule_name = nullptr;
    kessarin_error error{};
    kessarin_status status = kessarin_read_rle(&source, &cells, &width, &height, &rule_name, &error);
    if (status != KESSARIN_OK) raise_kessarin_error(status, error.message);
    py::str name(rule_name != nullptr ? rule_name : "");
    kessarin_free(rule_name);
    py::capsule owner(cells, [](void* memory) { kessarin_free(memory); });
    py::array_t<uint8_t> array({py::ssize_t{height}, py::ssize_t{width}}, {py::ssize_t{width}, py::ssize_t{1}}, cells,
                               owner);
    return py::make_tuple(array, name);
}

// The completed table of rule, written as kessarin-batch --export-rule
// writes it, through a space of one cell that holds the rule.
void export_rule(py::handle rule, py::handle path) {
    source_argument argument = read_source_argument(rule, "<rule>");
    std::string name = read_path_argument(path);
    kessarin_source source = argument.source();
    kessarin_error error{};
    kessarin_space* space = kessarin_open(1, 1, &source, &error);
    if (space == nullptr) raise_kessarin_error(error.status, error.message);
    kessarin_status status = kessarin_export_rule(space, name.c_str());
    std::string message = kessarin_last_error(space);
    kessarin_close(space);
    if (status != KESSARIN_OK) raise_kessarin_error(status, message.c_str());
}

}  // namespace

PYBIND11_MODULE(_kessarin, module) {
    module.doc() = "The engine of kessarin, bound over its C interface; use the package kessarin.";
    py::options options;
    options.disable_function_signatures();
    module.def("version", &kessarin_version, "version() -> str\n\nThe library's version, MAJOR.MINOR.PATCH.");
    define_space(module);
    module.def("read_rle", &read_rle, py::arg("text_or_path"),
               R"(read_rle(text_or_path: str | bytes | os.PathLike) -> tuple[numpy.ndarray, str]

Reads an RLE file: a path, or the file's text (a str or bytes that holds a line end).

Returns (cells, rule_name): cells a numpy uint8 array of the header's y
rows and x columns (the cells the file leaves out are 0), rule_name the
header's rule name ("" when it names none). A file that cannot be read
raises kessarin.FileError, a text that is not RLE kessarin.ContentError.)");
    module.def("export_rule", &export_rule, py::arg("rule"), py::arg("path"),
               R"(export_rule(rule: str | bytes | os.PathLike, path: str | bytes | os.PathLike) -> None

Writes the completed table of rule into path, as kessarin-batch --export-rule does.

rule is a rule file's path or its text (a str or bytes that holds a line
end). The table is in the rule-table format of general viewers, under the
name of path without its folders and ".rule".)");
}
