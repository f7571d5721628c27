// The class kessarin.Space: one engine handle, its cells as a numpy view,
// and every call of the C interface on a space, each under the space's
// lock. Argument checks that the C interface does not make (shapes, the
// sign of n and threads) are made here.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <optional>
#include <vector>

#include "binding.h"

namespace {

constexpr const char* SPACE_DOC = R"(A space of the nine-state automaton: a torus of width x height cells.

Space(width, height, rule) makes a space of cells all 0 at generation 0,
with the rule file rule read and completed as the programs complete it.
rule is a path (str, bytes or os.PathLike) or the rule file's text: a
str or bytes that holds a line end is a text. A rule that cannot be read
raises kessarin.FileError, one that is not a rule file
kessarin.ContentError, a size below 1 x 1 kessarin.ArgumentError, and a
space too large for memory kessarin.NoMemoryError.

Typical use:

    space = kessarin.Space(200, 200, "examples/rulekess")
    space.place("examples/13-2.img")
    space.step(100)
    space.counts()        # the nine state counts of generation 100
    space.cells[10, 20]   # the state of row 10, column 20

A space may be used from any thread, one call at a time: a second
thread's call waits for the first to end. step() lets other threads run
while it computes.)";

constexpr const char* CELLS_DOC = R"(The current generation as a numpy uint8 array of shape (height, width).

The array is a view of the engine's cells, not a copy: writes into it
are seen by the next step (each cell must then be 0 to 8, otherwise that
step raises kessarin.ArgumentError). Read it again after each step,
place() or random_fill(): the engine keeps two planes and exchanges them
at each step, and an array got before a step shows the other plane
afterwards. Assigning an array of that shape (space.cells = a) copies
it in.)";

constexpr const char* STEP_DOC = R"(step(n: int = 1, threads: int | None = None) -> None

Computes n generations (0 or more) on threads threads.

threads=None lets the engine choose (the usable cores, fitted to the size
of the space); the results are the same for every thread count. The GIL
is released while the generations are computed, so other Python threads
run meanwhile. Ctrl-C (KeyboardInterrupt) ends the step between two
generations: the space is then at a whole generation, and generation
tells which.)";

// Takes the Python object rather than a python_space&, because the array needs that object as its
// base. With a base given, pybind11 wraps the engine's memory instead of copying it. The strides
// put rows width bytes apart and cells one byte apart: in a space 200 wide, cells[10, 20] is byte
// 10 * 200 + 20 = 2020 of the plane.
py::array_t<uint8_t> cells_view(py::object self) {
    python_space& space = self.cast<python_space&>();
    space_lock lock(space);
    const py::ssize_t width = kessarin_width(space.handle);
    const py::ssize_t height = kessarin_height(space.handle);
    uint8_t* cells = kessarin_edit_cells(space.handle);
    // self as the base: the array keeps the space, and so its planes, alive.
    return py::array_t<uint8_t>({height, width}, {width, py::ssize_t{1}}, cells, self);
}

// The c_style and forcecast flags make pybind11 hand over one contiguous row-major block of uint8:
// a transposed, sliced or differently typed array arrives as a converted copy. That is what lets
// cells.data() go to the engine as a flat buffer.
void set_cells(python_space& space, py::array_t<uint8_t, py::array::c_style | py::array::forcecast> cells) {
    space_lock lock(space);
    const py::ssize_t width = kessarin_width(space.handle);
    const py::ssize_t height = kessarin_height(space.handle);
    // The number of dimensions is tested first, since asking a one-dimensional array for shape(1)
    // would raise pybind11's own index error. Comparing the sizes alone would not do: a 100 x 400
    // array has the 40000 cells of a 200 x 200 space, but its rows would land in the wrong places.
    if (cells.ndim() != 2 || cells.shape(0) != height || cells.shape(1) != width) {
        raise_argument_error("cells: an array of shape (" + std::to_string(height) + ", " + std::to_string(width) +
                             ") is needed");
    }
    check_status(space, kessarin_write_cells(space.handle, cells.data(), static_cast<size_t>(cells.size())));
}

// The arguments are read before the lock is taken, because reading an os.PathLike runs its Python
// __fspath__. The mutex is not recursive, so an __fspath__ that used this same space would wait
// for ever if the lock were already held. The number of patterns is left to the engine to judge.
void place(python_space& space, py::args patterns) {
    std::vector<source_argument> arguments;
    std::vector<kessarin_source> sources;
    for (size_t i = 0; i < patterns.size(); ++i) {
        // Texts are numbered from 1 for the engine's messages: a second argument that is an image
        // text is "<pattern 2>", and one that starts with an "x = ..." header is "<pattern
        // 2>.rle", which is how the engine knows to read it as RLE.
        arguments.push_back(read_source_argument(patterns[i], "<pattern " + std::to_string(i + 1) + ">"));
    }
    // Needs a loop of its own: each source points into the strings of its argument, and a
    // push_back that makes the vector grow moves those strings, which would leave earlier pointers
    // dangling. From here on arguments must not change until kessarin_place returns.
    for (const source_argument& argument : arguments) sources.push_back(argument.source());
    space_lock lock(space);
    check_status(space, kessarin_place(space.handle, sources.data(), static_cast<int>(sources.size())));
}

void random_fill(python_space& space, double density, std::optional<std::pair<int32_t, int32_t>> region,
                 uint64_t seed) {
    int32_t region_width = region ? region->first : 0;
    int32_t region_height = region ? region->second : 0;
    // No region reaches the engine as 0 x 0, so a region given with a side below 1 has to be
    // refused here, or (0, 0) could not be told from None. Density is passed on unchecked.
    if (region && (region_width < 1 || region_height < 1)) {
        raise_argument_error("Region " + std::to_string(region_width) + " x " + std::to_string(region_height) +
                             ": both sides must be 1 or more.");
    }
    space_lock lock(space);
    check_status(space, kessarin_random_fill(space.handle, density, region_width, region_height, seed));
}

void step(python_space& space, int64_t n, std::optional<int32_t> threads) {
    // threads=None is the C interface's 0; a 0 given is a mistake.
    if (threads && *threads < 1) {
        raise_argument_error(std::to_string(*threads) + " threads: there must be 1 or more, or None.");
    }
    // Held for all n generations, not chunk by chunk, so another thread's locked call on this
    // space sees the state before or after the step, not one between. That thread waits without
    // the GIL, which the stepping thread must get back after each chunk.
    space_lock lock(space);
    // An exception from here, KeyboardInterrupt included, releases the lock on its way out but
    // undoes no finished chunk. Chunks start at 1 and double while they are quick, so Ctrl-C
    // noticed after the third (1 + 2 + 4) leaves the space 7 generations on.
    step_space(space, n, threads ? *threads : 0);
}

// The engine writes straight into a new numpy array, so unlike the cells view a result keeps its
// numbers when the space moves on.
py::array_t<int64_t> counts(python_space& space) {
    py::array_t<int64_t> result(KESSARIN_STATES);
    space_lock lock(space);
    check_status(space, kessarin_counts(space.handle, result.mutable_data()));
    return result;
}

py::array_t<bool> ring_marks(python_space& space) {
    space_lock lock(space);
    const py::ssize_t width = kessarin_width(space.handle);
    const py::ssize_t height = kessarin_height(space.handle);
    // numpy's bool is one byte, 0 or 1: the marks go straight into it.
    py::array_t<bool> marks({height, width});
    // The size counts elements, which equals the bytes of the buffer only because each mark takes
    // one byte.
    check_status(space, kessarin_ring_marks(space.handle, reinterpret_cast<uint8_t*>(marks.mutable_data()),
                                            static_cast<size_t>(marks.size())));
    return marks;
}

py::tuple rings(python_space& space) {
    int64_t groups = 0, cells = 0;
    space_lock lock(space);
    check_status(space, kessarin_rings(space.handle, &groups, &cells));
    return py::make_tuple(groups, cells);
}

// Calls the engine twice: first with no arrays and a capacity of 0, to learn the number of
// entries, then with vectors of that length. One lock spans both calls, so no other thread's step
// can change the rings in between. Two groups of 8 cells and one of 12 give sizes {8, 12} and
// numbers {2, 1}, hence {8: 2, 12: 1}.
py::dict census(python_space& space) {
    space_lock lock(space);
    size_t entries = 0;
    check_status(space, kessarin_census(space.handle, nullptr, nullptr, 0, &entries));
    std::vector<int64_t> sizes(entries), numbers(entries);
    check_status(space, kessarin_census(space.handle, sizes.data(), numbers.data(), entries, &entries));
    py::dict result;
    // The second call sets entries again, so the loop is bounded by the vectors' length as well. A
    // dict keeps insertion order, so the rising order of the keys is the order in which the engine
    // filled sizes.
    for (size_t i = 0; i < entries && i < sizes.size(); ++i) result[py::int_(sizes[i])] = py::int_(numbers[i]);
    return result;
}

py::str to_rle(python_space& space) {
    char* text = nullptr;
    size_t length = 0;
    space_lock lock(space);
    check_status(space, kessarin_save_text(space.handle, 1, &text, &length));
    // Copies the text into a Python string, so the engine's buffer can be released on the next
    // line. It must go back through kessarin_free, not free or delete.
    py::str result(text, length);
    kessarin_free(text);
    return result;
}

// The factory behind Space(...). pybind11 keeps the returned unique_ptr as the object's holder, so
// the handle is closed when the Python object dies. No lock is needed, as no other thread can know
// the space yet.
std::unique_ptr<python_space> open_space(int32_t width, int32_t height, py::object rule) {
    source_argument argument = read_source_argument(rule, "<rule>");
    kessarin_source source = argument.source();
    kessarin_error error{};
    auto space = std::make_unique<python_space>();
    space->handle = kessarin_open(width, height, &source, &error);
    // Without a handle there is no space to ask for its last error, so check_status cannot serve
    // here and the message comes from the error struct.
    if (space->handle == nullptr) raise_kessarin_error(error.status, error.message);
    return space;
}

std::string describe(python_space& space) {
    space_lock lock(space);
    return "<kessarin.Space " + std::to_string(kessarin_width(space.handle)) + " x " +
           std::to_string(kessarin_height(space.handle)) + " at generation " +
           std::to_string(kessarin_generation(space.handle)) + ">";
}

}  // namespace

void define_space(py::module_& module) {
    // Signatures are written at the top of each docstring, in Python's
    // terms rather than pybind11's.
    py::options options;
    // Destroying options restores the earlier settings, so it has to stay alive until the last def
    // below.
    options.disable_function_signatures();
    py::class_<python_space> space(module, "Space", SPACE_DOC);
    space.def(py::init(&open_space), py::arg("width"), py::arg("height"), py::arg("rule"),
              "Space(width: int, height: int, rule: str | bytes | os.PathLike)\n\nSee help(kessarin.Space).");
    // Read without the lock, unlike generation, so it answers at once even while another thread's
    // step is running.
    space.def_property_readonly("width", [](python_space& s) { return kessarin_width(s.handle); },
                                "Cells in a row (int).");
    space.def_property_readonly("height", [](python_space& s) { return kessarin_height(s.handle); },
                                "Rows of cells (int).");
    space.def_property(
        "generation",
        [](python_space& s) {
            space_lock lock(s);
            return kessarin_generation(s.handle);
        },
        [](python_space& s, int64_t generation) {
            space_lock lock(s);
            check_status(s, kessarin_set_generation(s.handle, generation));
        },
        "The generation number of the current cells (int): 0 at first, moved on by each\n"
        "step; may be set (the programs' begin time).");
    space.def("place", &place,
              R"(place(*patterns: str | bytes | os.PathLike) -> None

Sets every cell to 0, then places one to four image files or RLE files.

Each pattern is a path or the file's text (a str or bytes that holds a
line end). A path whose name ends in ".rle", and a text whose first line
that is not a # line is an "x = ..." header, is read as RLE; anything
else as an image file. They go to the fixed centres, as kessarin -image
and kessarin-batch --image place them: one at the centre of the space;
two to four at the centres of the upper left, lower right, upper right
and lower left quarters. On failure the cells are as before.)");
    space.def("random_fill", &random_fill, py::arg("density"), py::arg("region") = py::none(),
              py::arg("seed") = 1,
              R"(random_fill(density: float, region: tuple[int, int] | None = None, seed: int = 1) -> None

Sets every cell to 0, then fills a centred region at random.

density is from 0 to 1; region is (width, height) or None for the whole
space; seed is 0 to 2**64-1. The cells are exactly those of
kessarin-batch --random density --region WxH --seed seed.)");
    // Only assigning the whole property reaches set_cells. An item assignment such as
    // space.cells[1, 2] = 3 calls the getter and writes into the plane through the view, with no
    // check on this side.
    space.def_property("cells", &cells_view, &set_cells, CELLS_DOC);
    space.def("step", &step, py::arg("n") = 1, py::arg("threads") = py::none(), STEP_DOC);
    space.def("counts", &counts,
              "counts() -> numpy.ndarray\n\n"
              "The number of cells in each state, as a numpy int64 array of nine:\n"
              "counts()[s] for state s.");
    space.def_property_readonly(
        "changed",
        [](python_space& s) {
            space_lock lock(s);
            return kessarin_changed(s.handle);
        },
        "The cells that the last step changed (int; 0 before the first), as\n"
        "kessarin-batch's changed column.");
    space.def("ring_marks", &ring_marks, R"(ring_marks() -> numpy.ndarray

The cells that ring highlighting marks (closed rings of states 2 and 3,
each cell of a ring with exactly two such edge neighbours), as a numpy
bool array of shape (height, width).)");
    space.def("rings", &rings, R"(rings() -> tuple[int, int]

The ring groups and their cells, (groups, cells): the marked cells joined
through their four edge neighbours, across the torus's edges too, as
kessarin-batch's rings and ring_cells columns.)");
    space.def("census", &census, R"(census() -> dict[int, int]

The census of the ring groups: a dict from each group size present (its
marked cells), in rising order, to the number of groups of that size, as
kessarin-batch --census writes it; {} without rings.)");
    space.def(
        "save",
        [](python_space& s, py::object path) {
            // Read before locking for the same reason as in place: __fspath__ may run Python code
            // that uses this space.
            std::string name = read_path_argument(path);
            space_lock lock(s);
            check_status(s, kessarin_save(s.handle, name.c_str()));
        },
        py::arg("path"), R"(save(path: str | bytes | os.PathLike) -> None

Saves the current cells into the file path as kessarin-batch --save does:
RLE when the name ends in ".rle", an image file otherwise. The file is
written whole or not at all; one that cannot be written raises
kessarin.FileError.)");
    space.def("to_rle", &to_rle, "to_rle() -> str\n\nThe current cells as the text of an RLE file, as save() writes one.");
    // No __str__ is defined, so print and str() show this text too, for example "<kessarin.Space
    // 200 x 200 at generation 100>".
    space.def("__repr__", &describe);
}
