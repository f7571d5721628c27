// The kit's value types: colours, the bitmap font record and the records of
// text options and framed-box colours. The settings record holds these, so
// they live apart from the kit's operations (grx.h): code that only keeps
// them needs no graphics at all.
#pragma once

#include <cstdint>

// A colour value as the kit hands it out; meaningful only until the next
// change of mode.
typedef int32_t GrColor;

// A bitmap font: each glyph is height rows of one byte, the leftmost pixel
// in the highest bit.
struct GrFont {
    int32_t width;          // width of every glyph, in pixels (at most 8)
    int32_t height;         // height of every glyph, in pixels
    int32_t proportional;   // 0 for a fixed-width font
    const uint8_t* glyphs;  // 256 glyphs of height bytes each
};

// How GrDrawString draws: the font, the colours, and one byte each for the
// character type (0: one byte a character), the direction (0: left to
// right) and the alignments (0: the top left corner at the given point).
struct GrTextOption {
    const GrFont* txo_font;
    GrColor txo_fgcolor;
    GrColor txo_bgcolor;
    char txo_chrtype;
    char txo_direct;
    char txo_xalign;
    char txo_yalign;
};

// Colours of GrFramedBox: the interior, then the four edges.
struct GrFBoxColors {
    GrColor fbx_intcolor;
    GrColor fbx_topcolor;
    GrColor fbx_rightcolor;
    GrColor fbx_bottomcolor;
    GrColor fbx_leftcolor;
};
