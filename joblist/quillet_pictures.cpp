// The program's pictures, drawn with plain pen and brush strokes (no
// smoothing, so that the mask colour never blends into an edge).
#include "joblist/quillet_pictures.h"

#include <iterator>

#include <wx/dcmemory.h>

#include "ui/wx_bitmap_button.h"

namespace {

// None of these may equal the mask colour (0, 255, 0), or the parts drawn in it would turn
// transparent; the tick's green (20, 140, 40) is distinct from it.
const wxColour kInk(40, 40, 40);
const wxColour kPaper(255, 255, 255);
const wxColour kGrey(150, 150, 150);
const wxColour kBlue(40, 90, 200);
const wxColour kRed(210, 30, 30);
const wxColour kYellow(240, 200, 60);
const wxColour kGreenTick(20, 140, 40);
const wxColour kBrick(200, 170, 120);

// The strip's pictures by image index.
constexpr Picture kTreeImages[QUILLET_TREE_IMAGE_COUNT] = {
    Picture::Folder,  Picture::Document,  Picture::Person,      Picture::Clock,   Picture::Printer,
    Picture::Magnifier, Picture::Lock,    Picture::Speaker,     Picture::Check,   Picture::Document,
    Picture::Cross,   Picture::Refresh,   Picture::NewDocument, Picture::Help,    Picture::Folder,
    Picture::Hospital, Picture::Person,   Picture::Clock,       Picture::Printer, Picture::Magnifier,
    Picture::Lock,    Picture::Speaker,   Picture::Check,       Picture::Cross,   Picture::Refresh,
    Picture::NewDocument, Picture::Help,  Picture::Folder,
};

// Both settings stay on the device context until they are changed again, also into the next
// picture. The pen is one pixel wide.
void Use(wxDC& dc, const wxColour& pen, const wxColour& brush)
{
    dc.SetPen(wxPen(pen));
    dc.SetBrush(wxBrush(brush));
}

// Covers x to x + 10 and y to y + 13, and leaves the ink pen and the paper brush set for the
// caller.
void Page(wxDC& dc, int x, int y)
{
    // The page's outline with its top right corner folded.
    const wxPoint outline[] = {{x, y}, {x + 7, y}, {x + 10, y + 3}, {x + 10, y + 13}, {x, y + 13}};
    Use(dc, kInk, kPaper);
    dc.DrawPolygon(int(std::size(outline)), outline);
    // A line's end point is not drawn, so the fold's corner pixel comes from the second line.
    dc.DrawLine(x + 7, y, x + 7, y + 3);
    dc.DrawLine(x + 7, y + 3, x + 10, y + 3);
}

// Draws in coordinates 0 to 15; DrawStrip has moved the origin and set the clipping. Each case
// must set the pen, and the brush for filled shapes, because the previous picture's are still in
// place. A picture without a case would leave its cell in the mask colour.
void Draw(wxDC& dc, Picture picture)
{
    switch (picture) {
    case Picture::Document:
        Page(dc, 3, 1);
        dc.SetPen(wxPen(kBlue));
        // Four lines, at y = 6, 8, 10 and 12, inside the page that Page placed at x 3 to 13.
        for (int y = 6; y <= 12; y += 2) dc.DrawLine(5, y, 12, y);
        break;
    case Picture::NewDocument:
        Page(dc, 2, 2);
        // A yellow star at the top right corner.
        Use(dc, kYellow, kYellow);
        // The four strokes cross at (12, 3). End points are not drawn, so the level stroke covers
        // x 9 to 15 and stays inside the picture.
        dc.DrawLine(12, 0, 12, 7);
        dc.DrawLine(9, 3, 16, 3);
        dc.DrawLine(10, 1, 15, 6);
        dc.DrawLine(14, 1, 9, 6);
        break;
    case Picture::Hospital:
        // A building with windows, a door and a red cross on its roof.
        Use(dc, kInk, kBrick);
        dc.DrawRectangle(1, 5, 14, 11);
        Use(dc, kInk, kPaper);
        for (int x : {3, 7, 11}) dc.DrawRectangle(x, 7, 2, 2);
        dc.DrawRectangle(6, 11, 4, 5);
        Use(dc, kRed, kRed);
        // The upright covers y 0 to 4 and so stands directly on the roof at y = 5.
        dc.DrawRectangle(7, 0, 2, 5);
        dc.DrawRectangle(5, 1, 6, 2);
        break;
    case Picture::Folder: {
        const wxPoint tab[] = {{1, 3}, {6, 3}, {7, 5}, {14, 5}, {14, 14}, {1, 14}};
        Use(dc, kInk, kYellow);
        dc.DrawPolygon(int(std::size(tab)), tab);
        dc.DrawLine(1, 6, 14, 6);
        break;
    }
    case Picture::Person:
        Use(dc, kInk, wxColour(240, 190, 150));
        dc.DrawCircle(8, 4, 3);
        Use(dc, kInk, kBlue);
        dc.DrawRoundedRectangle(3, 8, 10, 8, 3);
        break;
    case Picture::Clock:
        Use(dc, kInk, kPaper);
        dc.DrawCircle(8, 8, 7);
        dc.DrawLine(8, 8, 8, 3);
        dc.DrawLine(8, 8, 12, 10);
        break;
    case Picture::Printer:
        Use(dc, kInk, kPaper);
        dc.DrawRectangle(4, 1, 8, 5);
        Use(dc, kInk, kGrey);
        dc.DrawRectangle(1, 6, 14, 6);
        Use(dc, kInk, kPaper);
        // The lower sheet must follow the body: it covers the body's rows 10 and 11, so the paper
        // seems to come out of it.
        dc.DrawRectangle(4, 10, 8, 5);
        dc.SetPen(wxPen(kGreenTick));
        dc.DrawPoint(12, 8);
        break;
    case Picture::Magnifier:
        Use(dc, kInk, wxColour(200, 230, 250));
        dc.DrawCircle(6, 6, 5);
        dc.SetPen(wxPen(kInk, 3));
        dc.DrawLine(10, 10, 14, 14);
        break;
    case Picture::Lock:
        dc.SetPen(wxPen(kInk, 2));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        // Arcs run anticlockwise from the first point to the second, so right to left gives the
        // shackle's top. The transparent brush keeps the arc from being filled as a wedge.
        dc.DrawArc(12, 8, 4, 8, 8, 7);
        dc.DrawLine(4, 5, 4, 8);
        dc.DrawLine(12, 5, 12, 8);
        Use(dc, kInk, kYellow);
        dc.DrawRectangle(2, 8, 12, 8);
        break;
    case Picture::Speaker: {
        const wxPoint cone[] = {{1, 6}, {4, 6}, {8, 2}, {8, 14}, {4, 10}, {1, 10}};
        Use(dc, kInk, kGrey);
        dc.DrawPolygon(int(std::size(cone)), cone);
        dc.SetPen(wxPen(kInk));
        // The bars are 5, 9 and 13 pixels tall, all centred on y = 8.
        dc.DrawLine(10, 6, 10, 11);
        dc.DrawLine(12, 4, 12, 13);
        dc.DrawLine(14, 2, 14, 15);
        break;
    }
    case Picture::Check:
        dc.SetPen(wxPen(kGreenTick, 3));
        dc.DrawLine(2, 8, 6, 12);
        dc.DrawLine(6, 12, 14, 3);
        break;
    case Picture::Cross:
        dc.SetPen(wxPen(kRed, 3));
        dc.DrawLine(3, 3, 13, 13);
        dc.DrawLine(13, 3, 3, 13);
        break;
    case Picture::Refresh: {
        dc.SetPen(wxPen(kGreenTick, 2));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        // Anticlockwise again: right to left is the upper half of the circle, left to right the
        // lower half.
        dc.DrawArc(13, 8, 3, 8, 8, 8);
        dc.DrawArc(3, 8, 13, 8, 8, 8);
        const wxPoint upper[] = {{10, 8}, {15, 8}, {13, 11}};
        const wxPoint lower[] = {{1, 8}, {6, 8}, {3, 5}};
        // The arrowheads need a solid brush, since the transparent one would leave them hollow,
        // and the thinner pen keeps them from growing.
        Use(dc, kGreenTick, kGreenTick);
        dc.DrawPolygon(int(std::size(upper)), upper);
        dc.DrawPolygon(int(std::size(lower)), lower);
        break;
    }
    case Picture::Help:
        Use(dc, kBlue, kBlue);
        dc.DrawCircle(8, 8, 7);
        // A white question mark: the hook, its stem and its dot.
        dc.SetPen(wxPen(kPaper, 2));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawArc(5, 6, 10, 7, 8, 6);
        dc.DrawLine(8, 9, 8, 11);
        // A point takes only the pen's colour, not its width, so two of them make a dot as wide as
        // the stem.
        dc.DrawPoint(8, 13);
        dc.DrawPoint(9, 13);
        break;
    }
}

// The picture at index i takes x from 16 * i to 16 * i + 15. The count must be above zero, since a
// bitmap needs a width.
wxBitmap DrawStrip(const Picture* pictures, std::size_t count)
{
    wxBitmap strip(QUILLET_PICTURE_SIZE * int(count), QUILLET_PICTURE_SIZE, 24);
    wxMemoryDC dc(strip);
    // Every pixel that no picture touches keeps this colour and is what the mask later makes
    // transparent.
    dc.SetBackground(wxBrush(QUILLET_PICTURE_MASK));
    dc.Clear();
    for (std::size_t i = 0; i < count; ++i) {
        // Moves (0, 0) to the cell's left edge: image 15 starts at x = 240. The clipping then
        // stops thick strokes from running into the neighbouring cells.
        dc.SetDeviceOrigin(QUILLET_PICTURE_SIZE * int(i), 0);
        dc.SetClippingRegion(0, 0, QUILLET_PICTURE_SIZE, QUILLET_PICTURE_SIZE);
        Draw(dc, pictures[i]);
        // A new clipping region is intersected with the old one, so without this the second cell
        // and those after it would stay empty.
        dc.DestroyClippingRegion();
    }
    // The bitmap must leave the device context before it is used elsewhere.
    dc.SelectObject(wxNullBitmap);
    return strip;
}

}  // namespace

// The position here is the button's image index, so a change of order changes which picture a
// button shows.
const Picture g_toolbarPictures[] = {Picture::NewDocument, Picture::Printer, Picture::Help, Picture::Refresh};
const std::size_t g_toolbarPictures_count = std::size(g_toolbarPictures);

wxBitmap DrawTreeImageStrip() { return DrawStrip(kTreeImages, std::size(kTreeImages)); }

wxBitmap DrawToolbarStrip() { return DrawStrip(g_toolbarPictures, g_toolbarPictures_count); }

// Needs the toolkit started, because drawing uses its bitmaps and device contexts.
void RegisterQuilletPictures()
{
    RegisterBitmapResource(QUILLET_TREE_IMAGES_BITMAP, DrawTreeImageStrip());
    RegisterBitmapResource(QUILLET_TOOLBAR_BITMAP, DrawToolbarStrip());
}
