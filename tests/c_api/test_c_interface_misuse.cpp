// The C interface (kessarin/kessarin.h) as a careless or hostile caller
// uses it: NULL pointers and handles, sizes and counts out of range, a
// generation at the end of its range, cells written outside the states,
// sources in memory with NUL bytes or no bytes. Every such call must come
// back as a status with a message, leave the space as it was, and let the
// next call work; nothing may crash or read outside its arrays (the
// sanitizer build runs these too).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kessarin/kessarin.h"
#include "support/batch_runs.h"

namespace {

// Both paths live at namespace scope, so the lambdas below can use them without capturing, and the
// pointers that c_str() puts into a kessarin_source stay valid for the whole run.
const std::string RULE = std::string(KESSARIN_SOURCE_DIR) + "/examples/rulekess";
const std::string IMAGE = std::string(KESSARIN_SOURCE_DIR) + "/examples/13-2.img";
// The side and the cell count fix how the tests address cells: column x of row y is byte y * SIDE
// + x, and the last of the 40000 bytes is 39999, column 199 of row 199.
constexpr int32_t SIDE = 200;
constexpr size_t CELLS = SIDE * SIDE;

// A handle on the example rule, the example image placed and stepped 7
// generations from generation 3; closed at the end of its scope.
struct stepped_space {
    // Should the open fail, this stays NULL and the calls of the constructor report it, since each
    // of them refuses a NULL handle with KESSARIN_BAD_ARGUMENT.
    kessarin_space* space = nullptr;
    stepped_space() {
        // A source with a name but a NULL text and length 0 is read from the file of that name;
        // the tests that hand over a text in memory fill in the other two fields.
        kessarin_source rule = {RULE.c_str(), nullptr, 0};
        space = kessarin_open(SIDE, SIDE, &rule, nullptr);
        kessarin_source image = {IMAGE.c_str(), nullptr, 0};
        // These checks are EXPECT and not ASSERT because a fatal GoogleTest assertion returns from
        // its function with a value expression, which a constructor does not allow.
        EXPECT_EQ(kessarin_place(space, &image, 1), KESSARIN_OK);
        EXPECT_EQ(kessarin_set_generation(space, 3), KESSARIN_OK);
        // 3 + 7 leaves the space at generation 10, a number the tests below rely on: one sets it
        // again before each failing call, another expects it after refused steps.
        EXPECT_EQ(kessarin_step(space, 7, 2), KESSARIN_OK);
    }
    ~stepped_space() { kessarin_close(space); }
    // The struct owns its handle, so a copy would make two destructors close the same space.
    stepped_space(const stepped_space&) = delete;
    stepped_space& operator=(const stepped_space&) = delete;
};

// Everything a caller can read of a space, as one text.
std::string describe(kessarin_space* space) {
    // The cells must all be states 0 to 8 when this is called, because the counts, the rings and
    // the saved text are refused otherwise and the checks here fail. Its successful calls also
    // clear the message of the space, so a test has to read kessarin_last_error before it
    // describes.
    std::string text = "generation " + std::to_string(kessarin_generation(space)) + " changed " +
                       std::to_string(kessarin_changed(space)) + " counts";
    // Set to zero so that a refused call leaves defined numbers in the text and not whatever the
    // stack held.
    int64_t counts[KESSARIN_STATES] = {};
    EXPECT_EQ(kessarin_counts(space, counts), KESSARIN_OK) << kessarin_last_error(space);
    for (int64_t count : counts) text += " " + std::to_string(count);
    int64_t groups = 0, marked = 0;
    EXPECT_EQ(kessarin_rings(space, &groups, &marked), KESSARIN_OK);
    text += " rings " + std::to_string(groups) + " " + std::to_string(marked) + "\n";
    char* saved = nullptr;
    size_t length = 0;
    // Form 1 is the RLE text, whose #C comment carries the generation and the name of the rule
    // file; one test below searches the description for that comment.
    EXPECT_EQ(kessarin_save_text(space, 1, &saved, &length), KESSARIN_OK);
    // The length is passed explicitly, and "" stands in for a NULL pointer, so a refused save
    // appends nothing. The text is the caller's from here on and goes back through kessarin_free.
    text.append(saved != nullptr ? saved : "", length);
    kessarin_free(saved);
    const uint8_t* cells = kessarin_cells(space);
    // The cells are appended as raw bytes with an explicit size, 200 * 200 = 40000, because a
    // state 0 is a NUL byte and would end a C string. The pointer belongs to the space and is not
    // freed here.
    return text + std::string(reinterpret_cast<const char*>(cells), kessarin_width(space) * kessarin_height(space));
}

// Whether two descriptions are the same, told without printing them whole.
testing::AssertionResult same(const std::string& a, const std::string& b) {
    // std::string compares sizes and bytes, so NUL bytes among the cells count like any others.
    if (a == b) return testing::AssertionSuccess();
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    // When one text is only longer, the loop stops at the end of the shorter: "abc" against "abcd"
    // gives byte 3, with "" and "d" as excerpts. substr accepts a start equal to the size, so this
    // needs no case of its own. Forty bytes are shown because a description is more than 40000
    // long.
    return testing::AssertionFailure() << "they differ from byte " << at << " on: \"" << a.substr(at, 40) << "\" against \""
                                       << b.substr(at, 40) << "\"";
}

// A call as a test makes it, with the status it must return.
struct call_case {
    // Only the pointer is kept, so the name has to be a string literal or something else that
    // outlives the table.
    const char* name;
    kessarin_status status;
    // A std::function and not a plain function pointer, because some tables below capture paths by
    // reference.
    std::function<kessarin_status(kessarin_space*)> call;
};

// Calls that must fail, each on a space that had a successful call just
// before: the status, a message of their own, the space as it was, and
// the next call working.
const std::vector<call_case>& failing_calls() {
    // Built on the first call and kept until the program ends, so the reference returned stays
    // valid. Each entry gets one thing wrong and the rest right where it can, so that the status
    // has one cause. The step of INT64_MAX generations counts on the space being past generation
    // 0: from 10 it would run beyond the largest number, while from 0 it would just reach it.
    static const std::vector<call_case> calls = {
        {"place, count 0", KESSARIN_BAD_ARGUMENT,
         [](kessarin_space* s) { kessarin_source p = {IMAGE.c_str(), nullptr, 0}; return kessarin_place(s, &p, 0); }},
        {"place, count -1", KESSARIN_BAD_ARGUMENT,
         [](kessarin_space* s) { kessarin_source p = {IMAGE.c_str(), nullptr, 0}; return kessarin_place(s, &p, -1); }},
        {"place, count 5", KESSARIN_BAD_ARGUMENT,
         [](kessarin_space* s) {
             // All five sources are usable, which leaves the count as the only reason to refuse.
             kessarin_source p[5] = {};
             for (kessarin_source& one : p) one = {IMAGE.c_str(), nullptr, 0};
             return kessarin_place(s, p, 5);
         }},
        {"place, patterns NULL", KESSARIN_BAD_ARGUMENT, [](kessarin_space* s) { return kessarin_place(s, nullptr, 1); }},
        {"place, name NULL", KESSARIN_BAD_ARGUMENT,
         [](kessarin_space* s) { kessarin_source p = {nullptr, "1\n", 2}; return kessarin_place(s, &p, 1); }},
        {"place, second name NULL", KESSARIN_BAD_ARGUMENT,
         [](kessarin_space* s) {
             // The first source is good and only the second has no name, so the whole list has to
             // be checked before the first pattern touches a cell; otherwise the space would no
             // longer match its description.
             kessarin_source p[2] = {{IMAGE.c_str(), nullptr, 0}, {nullptr, nullptr, 0}};
             return kessarin_place(s, p, 2);
         }},
        {"place, NUL byte in an image", KESSARIN_BAD_CONTENT,
         [](kessarin_space* s) { kessarin_source p = {"n.img", "12\0003\n", 5}; return kessarin_place(s, &p, 1); }},
        {"place, NUL byte in an RLE", KESSARIN_BAD_CONTENT,
         [](kessarin_space* s) { kessarin_source p = {"n.rle", "x = 2, y = 1\nA\0A!\n", 18}; return kessarin_place(s, &p, 1); }},
        {"place, empty RLE", KESSARIN_BAD_CONTENT,
         [](kessarin_space* s) { kessarin_source p = {"e.rle", "", 0}; return kessarin_place(s, &p, 1); }},
        {"fill, density NaN", KESSARIN_BAD_ARGUMENT, [](kessarin_space* s) { return kessarin_random_fill(s, NAN, 0, 0, 1); }},
        {"fill, density -0.1", KESSARIN_BAD_ARGUMENT, [](kessarin_space* s) { return kessarin_random_fill(s, -0.1, 0, 0, 1); }},
        {"fill, density 1.5", KESSARIN_BAD_ARGUMENT, [](kessarin_space* s) { return kessarin_random_fill(s, 1.5, 0, 0, 1); }},
        {"fill, density infinite", KESSARIN_BAD_ARGUMENT,
         [](kessarin_space* s) { return kessarin_random_fill(s, INFINITY, 0, 0, 1); }},
        {"fill, region wider", KESSARIN_BAD_ARGUMENT,
         [](kessarin_space* s) { return kessarin_random_fill(s, 0.5, SIDE + 1, 5, 1); }},
        {"fill, region negative", KESSARIN_BAD_ARGUMENT, [](kessarin_space* s) { return kessarin_random_fill(s, 0.5, -4, -4, 1); }},
        {"fill, region 0 x 5", KESSARIN_BAD_ARGUMENT, [](kessarin_space* s) { return kessarin_random_fill(s, 0.5, 0, 5, 1); }},
        {"fill, region INT32_MIN", KESSARIN_BAD_ARGUMENT,
         [](kessarin_space* s) { return kessarin_random_fill(s, 0.5, INT32_MIN, INT32_MIN, 1); }},
        {"step, -1 generations", KESSARIN_BAD_ARGUMENT, [](kessarin_space* s) { return kessarin_step(s, -1, 1); }},
        {"step, INT64_MIN generations", KESSARIN_BAD_ARGUMENT, [](kessarin_space* s) { return kessarin_step(s, INT64_MIN, 1); }},
        {"step, past the largest generation", KESSARIN_BAD_ARGUMENT,
         [](kessarin_space* s) { return kessarin_step(s, INT64_MAX, 1); }},
        {"step, -1 threads", KESSARIN_BAD_ARGUMENT, [](kessarin_space* s) { return kessarin_step(s, 1, -1); }},
        {"step, INT32_MAX threads", KESSARIN_BAD_ARGUMENT, [](kessarin_space* s) { return kessarin_step(s, 1, INT32_MAX); }},
        {"set generation -1", KESSARIN_BAD_ARGUMENT, [](kessarin_space* s) { return kessarin_set_generation(s, -1); }},
        {"read cells, size 0", KESSARIN_BAD_ARGUMENT,
         [](kessarin_space* s) { uint8_t b[1]; return kessarin_read_cells(s, b, 0); }},
        {"read cells, size one short", KESSARIN_BAD_ARGUMENT,
         [](kessarin_space* s) { std::vector<uint8_t> b(CELLS); return kessarin_read_cells(s, b.data(), CELLS - 1); }},
        {"read cells, size SIZE_MAX", KESSARIN_BAD_ARGUMENT,
         [](kessarin_space* s) { std::vector<uint8_t> b(CELLS); return kessarin_read_cells(s, b.data(), SIZE_MAX); }},
        {"read cells, NULL", KESSARIN_BAD_ARGUMENT, [](kessarin_space* s) { return kessarin_read_cells(s, nullptr, CELLS); }},
        {"write cells, size one over", KESSARIN_BAD_ARGUMENT,
         [](kessarin_space* s) { std::vector<uint8_t> b(CELLS + 1); return kessarin_write_cells(s, b.data(), CELLS + 1); }},
        {"write cells, NULL", KESSARIN_BAD_ARGUMENT, [](kessarin_space* s) { return kessarin_write_cells(s, nullptr, CELLS); }},
        {"write cells, a 255", KESSARIN_BAD_ARGUMENT,
         [](kessarin_space* s) {
             // The only bad value is in the very last cell, 39999. A write that copied as it
             // checked would have replaced the 39999 cells before it by then, and the comparison
             // of the space would show it.
             std::vector<uint8_t> b(CELLS, 1);
             b[CELLS - 1] = 255;
             return kessarin_write_cells(s, b.data(), CELLS);
         }},
        {"counts, NULL", KESSARIN_BAD_ARGUMENT, [](kessarin_space* s) { return kessarin_counts(s, nullptr); }},
        {"ring marks, size one short", KESSARIN_BAD_ARGUMENT,
         [](kessarin_space* s) { std::vector<uint8_t> b(CELLS); return kessarin_ring_marks(s, b.data(), CELLS - 1); }},
        {"ring marks, NULL", KESSARIN_BAD_ARGUMENT, [](kessarin_space* s) { return kessarin_ring_marks(s, nullptr, CELLS); }},
        {"rings, groups NULL", KESSARIN_BAD_ARGUMENT,
         [](kessarin_space* s) { int64_t c; return kessarin_rings(s, nullptr, &c); }},
        {"rings, cells NULL", KESSARIN_BAD_ARGUMENT,
         [](kessarin_space* s) { int64_t g; return kessarin_rings(s, &g, nullptr); }},
        {"census, entries NULL", KESSARIN_BAD_ARGUMENT,
         [](kessarin_space* s) { return kessarin_census(s, nullptr, nullptr, 0, nullptr); }},
        {"census, sizes NULL with room", KESSARIN_BAD_ARGUMENT,
         [](kessarin_space* s) { int64_t c[2]; size_t e; return kessarin_census(s, nullptr, c, 2, &e); }},
        {"census, counts NULL with room", KESSARIN_BAD_ARGUMENT,
         [](kessarin_space* s) { int64_t z[2]; size_t e; return kessarin_census(s, z, nullptr, 2, &e); }},
        {"save, path NULL", KESSARIN_BAD_ARGUMENT, [](kessarin_space* s) { return kessarin_save(s, nullptr); }},
        {"save, no such folder", KESSARIN_FILE_ERROR,
         [](kessarin_space* s) { return kessarin_save(s, "/nonexistent-kessarin-folder/a.rle"); }},
        {"save text, text NULL", KESSARIN_BAD_ARGUMENT,
         [](kessarin_space* s) { size_t l; return kessarin_save_text(s, 0, nullptr, &l); }},
        {"save text, length NULL", KESSARIN_BAD_ARGUMENT,
         [](kessarin_space* s) { char* t; return kessarin_save_text(s, 1, &t, nullptr); }},
        {"export, path NULL", KESSARIN_BAD_ARGUMENT, [](kessarin_space* s) { return kessarin_export_rule(s, nullptr); }},
        {"export, no such folder", KESSARIN_FILE_ERROR,
         [](kessarin_space* s) { return kessarin_export_rule(s, "/nonexistent-kessarin-folder/table"); }},
    };
    return calls;
}

TEST(CInterfaceMisuse, FailedCallsSayWhyAndLeaveTheSpaceAsItWas) {
    // Two spaces made the same way: the failing calls go to one, and the twin shows what the other
    // should still be.
    stepped_space handle, twin;
    const std::string before = describe(twin.space);
    for (const call_case& c : failing_calls()) {
        // Sets the generation to the 10 it already has, which changes nothing in the description
        // but is a successful call and so empties the message. A message found after the next call
        // therefore comes from that call and not from the case before.
        ASSERT_EQ(kessarin_set_generation(handle.space, 10), KESSARIN_OK);
        EXPECT_STREQ(kessarin_last_error(handle.space), "");
        EXPECT_EQ(c.call(handle.space), c.status) << c.name;
        // Copied into a string at once, because the calls inside describe succeed and clear the
        // message held by the space.
        const std::string message = kessarin_last_error(handle.space);
        EXPECT_FALSE(message.empty()) << c.name << ": a failure without a message";
        EXPECT_EQ(message.back(), '\n') << c.name;
        EXPECT_TRUE(same(describe(handle.space), before)) << c.name;
    }
    // After all the refused calls both spaces go from generation 10 to 19. They use 3 threads and
    // 1, so the comparison also requires that the number of threads has no influence on the
    // result.
    ASSERT_EQ(kessarin_step(handle.space, 9, 3), KESSARIN_OK);
    ASSERT_EQ(kessarin_step(twin.space, 9, 1), KESSARIN_OK);
    EXPECT_TRUE(same(describe(handle.space), describe(twin.space)));
}

// Every call that returns a status clears the message of a failure before
// it when it succeeds.
TEST(CInterfaceMisuse, EverySuccessClearsTheMessage) {
    stepped_space handle;
    scratch_folder work;
    // The save and export lambdas capture these strings by reference, so they are declared before
    // the table and outlive it.
    const std::string saved = work.file("saved.rle"), table = work.file("table");
    // The calls run in this order on one handle, each on what the one before left. Each must leave
    // only states 0 to 8 behind, or the counts, rings, census and saves further down would be
    // refused.
    const std::vector<call_case> calls = {
        {"step 0", KESSARIN_OK, [](kessarin_space* s) { return kessarin_step(s, 0, 1); }},
        {"step 1", KESSARIN_OK, [](kessarin_space* s) { return kessarin_step(s, 1, 0); }},
        {"set generation", KESSARIN_OK, [](kessarin_space* s) { return kessarin_set_generation(s, 4); }},
        {"place", KESSARIN_OK,
         [](kessarin_space* s) { kessarin_source p = {IMAGE.c_str(), nullptr, 0}; return kessarin_place(s, &p, 1); }},
        {"fill", KESSARIN_OK, [](kessarin_space* s) { return kessarin_random_fill(s, 0.3, 10, 10, 2); }},
        {"read cells", KESSARIN_OK,
         [](kessarin_space* s) { std::vector<uint8_t> b(CELLS); return kessarin_read_cells(s, b.data(), CELLS); }},
        {"write cells", KESSARIN_OK,
         [](kessarin_space* s) { std::vector<uint8_t> b(CELLS, 2); return kessarin_write_cells(s, b.data(), CELLS); }},
        {"counts", KESSARIN_OK, [](kessarin_space* s) { int64_t c[KESSARIN_STATES]; return kessarin_counts(s, c); }},
        {"ring marks", KESSARIN_OK,
         [](kessarin_space* s) { std::vector<uint8_t> b(CELLS); return kessarin_ring_marks(s, b.data(), CELLS); }},
        {"rings", KESSARIN_OK, [](kessarin_space* s) { int64_t g, c; return kessarin_rings(s, &g, &c); }},
        {"census", KESSARIN_OK, [](kessarin_space* s) { size_t e; return kessarin_census(s, nullptr, nullptr, 0, &e); }},
        {"save", KESSARIN_OK, [&](kessarin_space* s) { return kessarin_save(s, saved.c_str()); }},
        {"save text", KESSARIN_OK,
         [](kessarin_space* s) {
             char* t = nullptr;
             size_t l = 0;
             // The status is kept so that the text can be freed before the lambda returns.
             kessarin_status status = kessarin_save_text(s, 0, &t, &l);
             kessarin_free(t);
             return status;
         }},
        {"export", KESSARIN_OK, [&](kessarin_space* s) { return kessarin_export_rule(s, table.c_str()); }},
    };
    for (const call_case& c : calls) {
        // Plants a message to be cleared. The 0 threads are acceptable, as the "step 1" entry
        // shows, so the -1 generations cause the failure. Both checks are ASSERT because without a
        // message in place the empty one after the call would prove nothing.
        ASSERT_EQ(kessarin_step(handle.space, -1, 0), KESSARIN_BAD_ARGUMENT);
        ASSERT_STRNE(kessarin_last_error(handle.space), "");
        EXPECT_EQ(c.call(handle.space), KESSARIN_OK) << c.name << ": " << kessarin_last_error(handle.space);
        EXPECT_STREQ(kessarin_last_error(handle.space), "") << c.name;
    }
}

// A NULL handle is refused by every call that returns a status, and gives
// 0, NULL or "" from the others.
TEST(CInterfaceMisuse, RefusesANullHandle) {
    // The arrays and out pointers are real ones, so that the missing handle is what each call has
    // to refuse. Nothing reads their values afterwards, which is why most are left unset.
    int64_t counts[KESSARIN_STATES], groups, cells;
    uint8_t bytes[1] = {0};
    size_t entries, length;
    char* text = nullptr;
    kessarin_source image = {IMAGE.c_str(), nullptr, 0};
    const kessarin_status statuses[] = {
        kessarin_set_generation(nullptr, 1),
        kessarin_step(nullptr, 1, 1),
        kessarin_place(nullptr, &image, 1),
        kessarin_random_fill(nullptr, 0.5, 0, 0, 1),
        kessarin_read_cells(nullptr, bytes, 1),
        kessarin_write_cells(nullptr, bytes, 1),
        kessarin_counts(nullptr, counts),
        kessarin_ring_marks(nullptr, bytes, 1),
        kessarin_rings(nullptr, &groups, &cells),
        kessarin_census(nullptr, nullptr, nullptr, 0, &entries),
        kessarin_save(nullptr, "never.img"),
        kessarin_save_text(nullptr, 0, &text, &length),
        kessarin_export_rule(nullptr, "never"),
    };
    for (kessarin_status status : statuses) EXPECT_EQ(status, KESSARIN_BAD_ARGUMENT);
    EXPECT_EQ(kessarin_width(nullptr), 0);
    EXPECT_EQ(kessarin_height(nullptr), 0);
    EXPECT_EQ(kessarin_generation(nullptr), 0);
    EXPECT_EQ(kessarin_changed(nullptr), 0);
    EXPECT_EQ(kessarin_cells(nullptr), nullptr);
    EXPECT_EQ(kessarin_edit_cells(nullptr), nullptr);
    EXPECT_STREQ(kessarin_last_error(nullptr), "");
    // Closing or freeing NULL must do nothing: the destructor of stepped_space and the end of
    // describe both rely on it when an open or a save has failed.
    kessarin_close(nullptr);
    kessarin_free(nullptr);

    kessarin_error error;
    // With no rule at all there is no space whose message could be read, so the reason comes back
    // in the kessarin_error. A NULL source is reported like one whose name is NULL.
    EXPECT_EQ(kessarin_open(10, 10, nullptr, &error), nullptr);
    EXPECT_EQ(error.status, KESSARIN_BAD_ARGUMENT);
    EXPECT_STREQ(error.message, "A source without a name.\n");
    // The error is optional: with NULL in its place the call still has to return NULL without
    // writing a reason anywhere.
    EXPECT_EQ(kessarin_open(10, 10, nullptr, nullptr), nullptr);
    uint8_t* read = nullptr;
    int32_t width = 0, height = 0;
    char* rule_name = nullptr;
    EXPECT_EQ(kessarin_read_rle(nullptr, &read, &width, &height, &rule_name, nullptr), KESSARIN_BAD_ARGUMENT);
    // A complete RLE of 16 bytes, 13 for the header line and 3 for "A!" with its newline, so that
    // the NULL place for the cells is the only thing wrong in the next call.
    kessarin_source rle = {"a.rle", "x = 1, y = 1\nA!\n", 16};
    EXPECT_EQ(kessarin_read_rle(&rle, nullptr, &width, &height, &rule_name, &error), KESSARIN_BAD_ARGUMENT);
    EXPECT_STRNE(error.message, "");
}

// Sizes that cannot be a space: a status and a message, never an
// allocation attempted.
TEST(CInterfaceMisuse, RefusesSizesThatCannotBeASpace) {
    // A rule that opens elsewhere in these tests, so the size is what gets refused.
    kessarin_source rule = {RULE.c_str(), nullptr, 0};
    struct size_case {
        int32_t width, height;
        kessarin_status status;
        const char* message;
    };
    // The last three are positive sizes that are too large. 32768 x 32768 is 1073741824 cells,
    // which still fits an int32_t, so a check that only looked for an overflowing 32-bit product
    // would let it through.
    const size_case cases[] = {
        {0, 0, KESSARIN_BAD_ARGUMENT, "A space of 0 x 0 cells: both must be 1 or more.\n"},
        {-1, 5, KESSARIN_BAD_ARGUMENT, "A space of -1 x 5 cells: both must be 1 or more.\n"},
        {INT32_MIN, INT32_MIN, KESSARIN_BAD_ARGUMENT,
         "A space of -2147483648 x -2147483648 cells: both must be 1 or more.\n"},
        {INT32_MAX, INT32_MAX, KESSARIN_NO_MEMORY, "Not enough memory for a space of 2147483647 x 2147483647 cells.\n"},
        {INT32_MAX, 1, KESSARIN_NO_MEMORY, "Not enough memory for a space of 2147483647 x 1 cells.\n"},
        {32768, 32768, KESSARIN_NO_MEMORY, "Not enough memory for a space of 32768 x 32768 cells.\n"},
    };
    for (const size_case& c : cases) {
        kessarin_error error;
        kessarin_space* space = kessarin_open(c.width, c.height, &rule, &error);
        EXPECT_EQ(space, nullptr) << c.width << " x " << c.height;
        // Does nothing for the expected NULL, and gives the memory back if a size was accepted
        // after all.
        kessarin_close(space);
        EXPECT_EQ(error.status, c.status);
        EXPECT_STREQ(error.message, c.message);
    }
}

// The generation counter ends at INT64_MAX: a step up to it works (and
// its RLE comment says so), a step past it is refused.
TEST(CInterfaceMisuse, KeepsTheGenerationANumber) {
    stepped_space handle, twin;
    // Starts two short of the end, so a step of 2 lands exactly on INT64_MAX.
    ASSERT_EQ(kessarin_set_generation(handle.space, INT64_MAX - 2), KESSARIN_OK);
    ASSERT_EQ(kessarin_step(handle.space, 2, 1), KESSARIN_OK);
    EXPECT_EQ(kessarin_generation(handle.space), INT64_MAX);
    // The twin takes the same 2 steps from generation 10 and is then moved to the end. The
    // descriptions can only match if the cells do not depend on the generation number and setting
    // it leaves the changed count alone.
    ASSERT_EQ(kessarin_step(twin.space, 2, 1), KESSARIN_OK);
    ASSERT_EQ(kessarin_set_generation(twin.space, INT64_MAX), KESSARIN_OK);
    const std::string at_end = describe(twin.space);
    EXPECT_TRUE(same(describe(handle.space), at_end));
    // The rule is named by the last part of its path, without the folders.
    EXPECT_NE(at_end.find("#C generation 9223372036854775807, rule file rulekess\n"), std::string::npos);
    // One generation more would overflow a signed 64-bit counter, so it has to be refused before
    // the sum is formed. The message is read next, before the step of 0 clears it.
    EXPECT_EQ(kessarin_step(handle.space, 1, 1), KESSARIN_BAD_ARGUMENT);
    EXPECT_STREQ(kessarin_last_error(handle.space),
                 "1 generations from generation 9223372036854775807 go past generation 9223372036854775807.\n");
    // A step of 0 stays at INT64_MAX and does not go past it, so even here it must succeed.
    EXPECT_EQ(kessarin_step(handle.space, 0, 1), KESSARIN_OK);
    EXPECT_TRUE(same(describe(handle.space), at_end));
}

// Cells written in place outside 0 to 8 (9 and 255): every call that
// reads the cells through the rule table or the states refuses them with
// the cell's place, the others see the cells as written, and once mended
// the space steps as one that was never wrong.
TEST(CInterfaceMisuse, CellsOutsideTheStatesAreRefusedUntilMended) {
    // The twin never gets a bad cell, and so gives both the expected description and the expected
    // changed count.
    stepped_space handle, twin;
    const std::string before = describe(twin.space);
    uint8_t* cells = kessarin_edit_cells(handle.space);
    // The old values are kept to mend the cells later. Byte 200 * 2 + 5 = 405 is column 5 of row
    // 2, which the message names as "Cell 5, 2", column first; byte 39999 is "Cell 199, 199".
    const uint8_t kept[] = {cells[SIDE * 2 + 5], cells[CELLS - 1]};
    // 9 is the first value past the states and 255 the largest a byte can hold, so both ends of
    // the bad range are tried.
    cells[SIDE * 2 + 5] = 9;
    cells[CELLS - 1] = 255;
    const int64_t changed = kessarin_changed(twin.space);
    // Writing cells in place does not count as a change: the number is still that of the last
    // step.
    EXPECT_EQ(kessarin_changed(handle.space), changed);
    scratch_folder work;
    const std::string saved = work.file("a.img");
    // A step of 0 is among them: although it computes no generation, it has to check the cells
    // like the others.
    const std::vector<call_case> refused = {
        {"step", KESSARIN_BAD_ARGUMENT, [](kessarin_space* s) { return kessarin_step(s, 1, 2); }},
        {"step 0", KESSARIN_BAD_ARGUMENT, [](kessarin_space* s) { return kessarin_step(s, 0, 1); }},
        {"counts", KESSARIN_BAD_ARGUMENT, [](kessarin_space* s) { int64_t c[KESSARIN_STATES]; return kessarin_counts(s, c); }},
        {"ring marks", KESSARIN_BAD_ARGUMENT,
         [](kessarin_space* s) { std::vector<uint8_t> b(CELLS); return kessarin_ring_marks(s, b.data(), CELLS); }},
        {"rings", KESSARIN_BAD_ARGUMENT, [](kessarin_space* s) { int64_t g, c; return kessarin_rings(s, &g, &c); }},
        {"census", KESSARIN_BAD_ARGUMENT, [](kessarin_space* s) { size_t e; return kessarin_census(s, nullptr, nullptr, 0, &e); }},
        {"save", KESSARIN_BAD_ARGUMENT, [&](kessarin_space* s) { return kessarin_save(s, saved.c_str()); }},
        {"save text", KESSARIN_BAD_ARGUMENT,
         [](kessarin_space* s) { char* t = nullptr; size_t l = 0; return kessarin_save_text(s, 1, &t, &l); }},
    };
    for (const call_case& c : refused) {
        EXPECT_EQ(c.call(handle.space), c.status) << c.name;
        // Two cells are wrong, and each call must name the first in row order, byte 405 before
        // byte 39999. That holds for the step on 2 threads too, whichever part of the space a
        // thread looks at.
        EXPECT_STREQ(kessarin_last_error(handle.space), "Cell 5, 2 holds 9, which is no state 0 to 8.\n") << c.name;
    }
    // The refused save must not have left even an empty file. This has to come before the export
    // below, which writes into the same folder.
    EXPECT_TRUE(work.list().empty());
    EXPECT_EQ(kessarin_generation(handle.space), 10);
    std::vector<uint8_t> copy(CELLS);
    ASSERT_EQ(kessarin_read_cells(handle.space, copy.data(), CELLS), KESSARIN_OK);
    EXPECT_EQ(copy[SIDE * 2 + 5], 9);
    EXPECT_EQ(copy[CELLS - 1], 255);
    EXPECT_EQ(kessarin_cells(handle.space)[CELLS - 1], 255);
    // The exported table comes from the rule and not from the cells, so bad cells do not stop it.
    EXPECT_EQ(kessarin_export_rule(handle.space, work.file("table").c_str()), KESSARIN_OK);

    // Only the first bad cell is mended, so the next refusal has to name the other one, at the far
    // end of the space.
    kessarin_edit_cells(handle.space)[SIDE * 2 + 5] = kept[0];
    EXPECT_EQ(kessarin_step(handle.space, 1, 2), KESSARIN_BAD_ARGUMENT);
    EXPECT_STREQ(kessarin_last_error(handle.space), "Cell 199, 199 holds 255, which is no state 0 to 8.\n");
    kessarin_edit_cells(handle.space)[CELLS - 1] = kept[1];
    // Possible only now that both cells are mended, since describe needs every cell to be a state.
    EXPECT_TRUE(same(describe(handle.space), before));
    ASSERT_EQ(kessarin_step(handle.space, 6, 2), KESSARIN_OK);
    ASSERT_EQ(kessarin_step(twin.space, 6, 1), KESSARIN_OK);
    EXPECT_TRUE(same(describe(handle.space), describe(twin.space)));

    // A placement or a write of cells replaces cells written wrong.
    kessarin_edit_cells(handle.space)[0] = 200;
    std::vector<uint8_t> ones(CELLS, 1);
    ASSERT_EQ(kessarin_write_cells(handle.space, ones.data(), CELLS), KESSARIN_OK);
    ASSERT_EQ(kessarin_write_cells(twin.space, ones.data(), CELLS), KESSARIN_OK);
    EXPECT_TRUE(same(describe(handle.space), describe(twin.space)));
    // The same for a placement. It has to replace cell 0 as well: if the 200 stayed there, the
    // counts inside describe would be refused.
    kessarin_edit_cells(handle.space)[0] = 200;
    kessarin_source image = {IMAGE.c_str(), nullptr, 0};
    ASSERT_EQ(kessarin_place(handle.space, &image, 1), KESSARIN_OK);
    ASSERT_EQ(kessarin_place(twin.space, &image, 1), KESSARIN_OK);
    EXPECT_TRUE(same(describe(handle.space), describe(twin.space)));
}

// A census with less room than there are sizes writes what fits and
// tells how many there are.
TEST(CInterfaceMisuse, CensusWritesNoMoreThanItsCapacity) {
    stepped_space handle;
    ASSERT_EQ(kessarin_step(handle.space, 40, 1), KESSARIN_OK);
    size_t entries = 0;
    // Two NULL arrays are allowed with a capacity of 0, and the call then only tells how many
    // sizes there are.
    ASSERT_EQ(kessarin_census(handle.space, nullptr, nullptr, 0, &entries), KESSARIN_OK);
    // With a single size a capacity of 1 would already hold everything, and the short census below
    // would test nothing.
    ASSERT_GE(entries, 2u);
    // One slot more than needed, filled with -7, which no real entry can be because sizes and
    // counts are above 0. With 2 entries there are 3 slots: a capacity of 1 may write slot 0 only,
    // and slot 1 must keep its -7.
    std::vector<int64_t> sizes(entries + 1, -7), counts(entries + 1, -7);
    size_t told = 0;
    ASSERT_EQ(kessarin_census(handle.space, sizes.data(), counts.data(), 1, &told), KESSARIN_OK);
    EXPECT_EQ(told, entries);
    EXPECT_GT(sizes[0], 0);
    EXPECT_GT(counts[0], 0);
    EXPECT_EQ(sizes[1], -7);
    EXPECT_EQ(counts[1], -7);
    // Now the capacity is one more than there are sizes, and the slot left over must keep its -7.
    ASSERT_EQ(kessarin_census(handle.space, sizes.data(), counts.data(), entries + 1, &told), KESSARIN_OK);
    EXPECT_EQ(told, entries);
    EXPECT_EQ(sizes[entries], -7);
}

// The same bytes read from memory and from a file give the same result:
// empty texts, NUL bytes, carriage returns, a Ctrl-Z.
TEST(CInterfaceMisuse, TextsInMemoryReadAsTheSameBytesInAFile) {
    scratch_folder work;
    // Texts with a NUL byte are given their length, since std::string would otherwise stop at it.
    // In "12\0003\n" the octal escape ends after three digits, so the bytes are 1, 2, NUL, 3 and a
    // newline: 5 in all.
    const std::vector<std::string> patterns = {
        std::string(),           std::string("12\0003\n", 5), std::string("1\r\n22\r\n"), std::string("12\x1a" "x\n"),
        std::string("1\n\n\n2\n")};
    const std::vector<std::string> rles = {std::string(), std::string("x = 2, y = 1\nA\0A!\n", 18),
                                           std::string("x = 2\0, y = 1\nAA!\n", 18), "x = 0, y = 0\n!\n",
                                           "#C a\r\nx = 2, y = 1\r\nAB!\r\n"};
    // Each text carries the file name it is read under, so image texts go in as .img and RLE texts
    // as .rle.
    std::vector<std::pair<std::string, std::string>> cases;
    for (const std::string& text : patterns) cases.push_back({"p.img", text});
    for (const std::string& text : rles) cases.push_back({"p.rle", text});
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string path = work.file(cases[i].first);
        write_file(path, cases[i].second);
        // New spaces for each case, so that nothing a former text placed can hide a difference.
        stepped_space from_memory, from_file;
        // The name is the path of the file, so a message that quotes it reads the same both ways.
        // For the empty text data() is still not NULL, and that is what sets an empty text in
        // memory apart from a request to read the file.
        kessarin_source memory = {path.c_str(), cases[i].second.data(), cases[i].second.size()};
        kessarin_source file = {path.c_str(), nullptr, 0};
        // The two results are compared with each other and not with a fixed status: what matters
        // is that both ways agree, whether the text is accepted or refused.
        EXPECT_EQ(kessarin_place(from_memory.space, &memory, 1), kessarin_place(from_file.space, &file, 1)) << i;
        // Read before the descriptions, which clear the messages. One side is made a std::string
        // so that the characters are compared and not the two pointers.
        EXPECT_EQ(std::string(kessarin_last_error(from_memory.space)), kessarin_last_error(from_file.space)) << i;
        EXPECT_TRUE(same(describe(from_memory.space), describe(from_file.space))) << i;
    }
    const std::vector<std::string> rules = {std::string(), std::string("01234\0005\n", 8), "01234\r\n5\r\n"};
    for (const std::string& text : rules) {
        const std::string path = work.file("rule");
        write_file(path, text);
        kessarin_source memory = {path.c_str(), text.data(), text.size()};
        kessarin_source file = {path.c_str(), nullptr, 0};
        // Both errors are compared whether or not the opens succeed, so kessarin_open has to fill
        // them in on success too.
        kessarin_error memory_error, file_error;
        kessarin_space* a = kessarin_open(20, 20, &memory, &memory_error);
        kessarin_space* b = kessarin_open(20, 20, &file, &file_error);
        // Two spaces never share an address, so only whether each open gave one can be compared.
        EXPECT_EQ(a == nullptr, b == nullptr);
        EXPECT_EQ(memory_error.status, file_error.status);
        EXPECT_STREQ(memory_error.message, file_error.message);
        kessarin_close(a);
        kessarin_close(b);
    }
}

}  // namespace
