// What every binding needs: the exceptions raised for the engine's
// statuses, the arguments that name files or hold their text, and the
// lock of a space.
#include <cstring>

#include "binding.h"

namespace {

// The class of kessarin._errors for a status of the C interface.
const char* error_class_name(kessarin_status status) {
    switch (status) {
        case KESSARIN_FILE_ERROR: return "FileError";
        case KESSARIN_BAD_CONTENT: return "ContentError";
        case KESSARIN_NO_MEMORY: return "NoMemoryError";
        case KESSARIN_NO_THREADS: return "NoThreadsError";
        case KESSARIN_BAD_ARGUMENT: return "ArgumentError";
        default: return "Error";
    }
}

// Raises kessarin._errors.class_name with text (bytes of any encoding:
// file names in messages need not be UTF-8).
[[noreturn]] void raise_error_class(const char* class_name, std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    py::object error_class = py::module_::import("kessarin._errors").attr(class_name);
    py::object message = py::reinterpret_steal<py::object>(
        PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "backslashreplace"));
    if (!message) throw py::error_already_set();
    PyErr_SetObject(error_class.ptr(), message.ptr());
    throw py::error_already_set();
}

// Whether text is an RLE file's text: its first line that is not a #
// line (blanks before it allowed) is a header "x = ...".
bool looks_like_rle(const std::string& text) {
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        size_t first = text.find_first_not_of(" \t\r", at);
        if (first < end) {
            if (text[first] == '#') {
                at = end + 1;
                continue;
            }
            if (text[first] != 'x') return false;
            size_t next = text.find_first_not_of(" \t", first + 1);
            return next < end && text[next] == '=';
        }
        at = end + 1;
    }
    return false;
}

// The bytes of a str, bytes or os.PathLike value, and whether it was one.
bool read_bytes_or_path(py::handle value, std::string* bytes, bool* was_path_like) {
    *was_path_like = false;
    py::object object = py::reinterpret_borrow<py::object>(value);
    if (!py::isinstance<py::str>(object) && !py::isinstance<py::bytes>(object)) {
        if (!py::hasattr(object, "__fspath__")) return false;
        object = py::module_::import("os").attr("fspath")(object);
        *was_path_like = true;
    }
    if (py::isinstance<py::str>(object)) object = py::module_::import("os").attr("fsencode")(object);
    *bytes = object.cast<std::string>();
    return true;
}

}  // namespace

void raise_kessarin_error(kessarin_status status, const char* message) {
    raise_error_class(error_class_name(status), message != nullptr ? message : "");
}

void raise_argument_error(const std::string& message) { raise_error_class("ArgumentError", message); }

kessarin_source source_argument::source() const {
    kessarin_source result{};
    result.name = name.c_str();
    result.text = is_text ? text.data() : nullptr;
    result.length = is_text ? text.size() : 0;
    return result;
}

source_argument read_source_argument(py::handle value, const std::string& text_name, bool name_rle) {
    source_argument argument;
    std::string bytes;
    bool path_like = false;
    if (!read_bytes_or_path(value, &bytes, &path_like)) {
        throw py::type_error("expected a path (str, bytes or os.PathLike) or a file's text, not " +
                             std::string(py::str(py::type::of(value).attr("__name__"))));
    }
    if (!path_like && bytes.find('\n') != std::string::npos) {
        argument.is_text = true;
        argument.name = text_name + (name_rle && looks_like_rle(bytes) ? ".rle" : "");
        argument.text = std::move(bytes);
    } else {
        argument.name = std::move(bytes);
    }
    return argument;
}

std::string read_path_argument(py::handle value) {
    std::string bytes;
    bool path_like = false;
    if (!read_bytes_or_path(value, &bytes, &path_like)) {
        throw py::type_error("expected a path (str, bytes or os.PathLike), not " +
                             std::string(py::str(py::type::of(value).attr("__name__"))));
    }
    return bytes;
}

space_lock::space_lock(python_space& space) : lock_(space.mutex, std::try_to_lock) {
    if (lock_.owns_lock()) return;
    py::gil_scoped_release release;
    lock_.lock();
}

void check_status(const python_space& space, kessarin_status status) {
    if (status != KESSARIN_OK) raise_kessarin_error(status, kessarin_last_error(space.handle));
}
