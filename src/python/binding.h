// The extension module kessarin._kessarin: pybind11 over the engine's C
// interface (kessarin/kessarin.h) and nothing else of the engine. The
// Python package kessarin (kessarin/__init__.py) re-exports what it
// defines. Start reading at binding_module.cpp; the class Space is in
// binding_space.cpp, its step in binding_step.cpp.
#pragma once

#include <kessarin/kessarin.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <mutex>
#include <string>

namespace py = pybind11;

// Raises the kessarin.Error subclass that status stands for (kessarin._errors),
// with message, the programs' message, as its text without the line end.
[[noreturn]] void raise_kessarin_error(kessarin_status status, const char* message);

// Raises kessarin.ArgumentError with message: a bad argument found on the
// Python side, before the engine is called.
[[noreturn]] void raise_argument_error(const std::string& message);

// A rule or pattern argument of a Python call: a path (str, bytes or
// os.PathLike) or the file's text (a str or bytes that holds a line end),
// with the bytes it names or holds kept for the call.
struct source_argument {
    std::string name;  // the file name, or text_name for a text
    std::string text;  // the text; empty for a file
    bool is_text = false;
    // The C interface's view of it, valid while this object lives.
    kessarin_source source() const;
};

// Reads value as a source argument. A text is named text_name in the
// engine's messages, with ".rle" added when name_rle is set and it is an
// RLE text (its first line that is not a # line begins with "x" and "="),
// since the engine tells RLE from image files by the name. Raises
// TypeError for any other type.
source_argument read_source_argument(py::handle value, const std::string& text_name, bool name_rle = true);

// A file name argument (str, bytes or os.PathLike) as the bytes the file
// system takes.
std::string read_path_argument(py::handle value);

// One space of the engine, owned by one Python object of kessarin.Space.
// The mutex keeps a second Python thread out of the handle while a step
// runs with the GIL released.
struct python_space {
    kessarin_space* handle = nullptr;
    std::mutex mutex;
    python_space() = default;
    python_space(const python_space&) = delete;
    python_space& operator=(const python_space&) = delete;
    ~python_space() { kessarin_close(handle); }
};

// Holds a space's mutex for the length of a call. Waits for it, when
// another thread has it, with the GIL released, so that the other thread
// can finish.
class space_lock {
public:
    explicit space_lock(python_space& space);
private:
    std::unique_lock<std::mutex> lock_;
};

// Raises the space's last error for status when it is not KESSARIN_OK.
void check_status(const python_space& space, kessarin_status status);

// Steps the space n generations on threads threads (0: the engine's
// choice), in chunks with the GIL released, checking for signals between
// chunks: Ctrl-C raises KeyboardInterrupt with the space at a whole
// generation. Called by Space.step with the space's lock held.
void step_space(python_space& space, int64_t n, int32_t threads);

// Called once by the module's definition.
void define_space(py::module_& module);
