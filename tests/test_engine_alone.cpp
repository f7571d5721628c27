// The engine without the window: kessarin_engine_step, a program linked
// against kessarin_engine alone, steps the example patterns with
// step_generation and saves with write_image; the full program on the
// memory driver steps the same files one left click a generation and saves
// with the "s" key. Both saves must be the same, byte for byte: a front end
// built on the engine sees the generations the window shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/files.h"
#include "support/program_folder.h"

namespace {

struct engine_case {
    const char* what;
    const char* rules;   // under examples/
    const char* images;  // under examples/, joined by commas
    const char* width;
    const char* height;
    int generations;
};

const engine_case ENGINE_CASES[] = {
    {"the first generation as placed", "rulekess", "13-2.img", "200", "200", 0},
    {"the default pair for a while", "rulekess", "13-2.img", "200", "200", 150},
    {"four images at their four centres", "rulekess",
     "parity/pattern.img,fountains/pattern.img,fountains/pattern.img,parity/pattern.img", "130", "60", 120},
    {"the parity rule's copies across the edges", "parity/rules", "parity/pattern.img", "61", "37", 64},
    {"the fountains", "fountains/rules", "fountains/pattern.img", "120", "90", 200},
};

// Copies the named files of examples/ into the folder as name0, name1, ...
// and returns the new names joined by commas.
std::string copy_examples(const program_folder& folder, const std::string& names, const std::string& stem) {
    std::string copied;
    size_t start = 0;
    for (int i = 0; start <= names.size(); ++i) {
        size_t comma = names.find(',', start);
        if (comma == std::string::npos) comma = names.size();
        const std::string name = stem + std::to_string(i);
        folder.write(name, read_file(std::string(KESSARIN_SOURCE_DIR) + "/examples/" + names.substr(start, comma - start)));
        copied += (copied.empty() ? "" : ",") + name;
        start = comma + 1;
    }
    return copied;
}

TEST(EngineAlone, StepsAndSavesAsTheFullProgramDoes) {
    for (const engine_case& c : ENGINE_CASES) {
        SCOPED_TRACE(c.what);
        program_folder folder;
        const std::string rules = copy_examples(folder, c.rules, "rules");
        const std::string images = copy_examples(folder, c.images, "image");

        std::string events;
        for (int i = 0; i < c.generations; ++i) events += "left\n";
        folder.write("events", events + "key s\nend\n");
        program_result window = folder.run({"-rule", rules, "-image", images, "-space", c.width, c.height, "-pixel", "1"},
                                           "window.img\nk");
        ASSERT_EQ(window.exit_status, 0) << window.error;

        program_result engine = run_binary(KESSARIN_ENGINE_STEP,
                                            {rules, images, c.width, c.height, std::to_string(c.generations), "engine.img"},
                                            "", {}, folder.folder.path());
        ASSERT_EQ(engine.exit_status, 0) << engine.error;
        EXPECT_EQ(engine.output, "");
        EXPECT_EQ(engine.error, "");

        const std::string saved = folder.read("engine.img");
        const size_t lines = std::stoul(c.height), columns = std::stoul(c.width);
        EXPECT_EQ(saved.size(), lines * (columns + 1));
        EXPECT_NE(saved.find_first_not_of(" \n"), std::string::npos) << "the space is empty";
        EXPECT_EQ(saved, folder.read("window.img"));
    }
}

// The window places an RLE file of its -image list as the same pattern
// written as an image file: the one placement of both programs.
TEST(EngineAlone, TheWindowReadsRleFilesInItsImageList) {
    program_folder folder;
    folder.write("rules", read_file(std::string(KESSARIN_SOURCE_DIR) + "/examples/rulekess"));
    folder.write("dot.img", "123\n4 5\n 6\n");
    folder.write("dot.rle", "#C the same three rows\nx = 3, y = 3\nABC$D.E$bF!\n");
    folder.write("other.img", "77\n");
    folder.write("events", "key s\nend\n");
    std::string saves[2];
    const char* lists[2] = {"dot.img,other.img", "dot.rle,other.img"};
    for (int i = 0; i < 2; ++i) {
        program_result window =
            folder.run({"-rule", "rules", "-image", lists[i], "-space", "20", "10", "-pixel", "1"}, "window.img\nk");
        ASSERT_EQ(window.exit_status, 0) << window.error;
        saves[i] = folder.read("window.img");
    }
    EXPECT_NE(saves[0].find('6'), std::string::npos);
    EXPECT_EQ(saves[1], saves[0]);
}

TEST(EngineAlone, WrongArgumentsAreRefusedWithTheUsage) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {}, {"rules", "image", "10", "10", "5"}, {"rules", "image", "0", "10", "5", "out"},
             {"rules", "image", "10", "x", "5", "out"}, {"rules", "image", "10", "10", "-1", "out"}}) {
        program_result result = run_binary(KESSARIN_ENGINE_STEP, args);
        EXPECT_EQ(result.exit_status, 2);
        EXPECT_TRUE(result.error.starts_with("usage: ")) << result.error;
    }
}

}  // namespace
