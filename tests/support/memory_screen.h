// The fixture of the drawing tests: the kit on its memory driver, with a
// temporary folder for shots and shoot(), which writes the screen as a
// shot and reads it back as plain pixels. Tests derive from it and enter a
// graphics mode themselves; a SetUp of their own calls this one first.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/screen.h"
#include "support/temp_folder.h"

class memory_screen_test : public testing::Test {
  protected:
    // Selects the memory driver for the graphics modes the test enters.
    void SetUp() override;

    // The screen as it is now, written to name in the folder (a new name
    // for each shot when name is empty) and read back.
    screen_image shoot(const std::string& name = "");

    temp_folder folder;
    int shots = 0;  // the shots taken so far
};
