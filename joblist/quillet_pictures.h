// The job-list program's pictures, drawn here in 16 by 16 pixels: the
// report tree's image strip (bitmap 272: 28 images on the mask colour green,
// the site root showing image 15, reports and "Audit Access" image 9) and
// the toolbar's buttons (bitmap 128: New, Print, Help Contents, Refresh).
#pragma once

#include <cstddef>

#include <wx/bitmap.h>

enum class Picture {
    Document,     // a page with a folded corner and lines of text
    Hospital,     // a building with a red cross
    Folder,
    Person,
    Clock,
    Printer,
    Magnifier,
    Lock,
    Speaker,
    Check,
    Cross,
    Refresh,      // two arrows turning round
    NewDocument,  // a blank page with a star
    Help,         // a question mark in a blue disc
};

constexpr unsigned QUILLET_TREE_IMAGES_BITMAP = 272;
constexpr unsigned QUILLET_TOOLBAR_BITMAP = 128;
constexpr int QUILLET_TREE_IMAGE_COUNT = 28;
constexpr int QUILLET_PICTURE_SIZE = 16;

// The strips' mask colour.
const wxColour QUILLET_PICTURE_MASK(0, 255, 0);
// The report tree's strip: QUILLET_TREE_IMAGE_COUNT pictures side by side.
wxBitmap DrawTreeImageStrip();
// The toolbar's strip, one picture per button in the toolbar's order.
wxBitmap DrawToolbarStrip();
extern const Picture g_toolbarPictures[];
extern const std::size_t g_toolbarPictures_count;
// Registers both strips as the program's bitmaps 272 and 128.
void RegisterQuilletPictures();
