// Shots of the graphics kit's screen: the pixels as they stand, written as
// PNG when the file name ends in ".png" and as binary PPM (P6) otherwise.
// The memory driver's "shot" line writes them, and tests read them back.
#pragma once

// Writes the current screen to path. When there is no screen yet or the file
// cannot be written it writes "GRX shot: ..." to standard error and ends the
// process with status 1.
void write_screen_shot(const char* path);
