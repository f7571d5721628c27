// The drawing tests' fixture on the memory screen (memory_screen.h).
#include "support/memory_screen.h"

#include <cstdlib>

#include "display/graphics_kit/screen_shot.h"

void memory_screen_test::SetUp() { setenv("GRX20DRV", "memory", 1); }

screen_image memory_screen_test::shoot(const std::string& name) {
    const std::string path = folder / (name.empty() ? "shot" + std::to_string(shots) + ".ppm" : name);
    ++shots;
    write_screen_shot(path.c_str());
    return read_screen_shot(path);
}
