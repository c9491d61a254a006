// Draws the default skin's pictures: every built-in picture as a PNG in the
// folder given on the command line. Icons are drawn on a 16 x 16 grid at
// twice that size, so they stay sharp on a 192 dpi screen and scale down
// cleanly to 96 dpi.
//
//   make_default_skin <output folder>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Device pixels per grid unit. WriteIcon scales each context by this, so a 16-unit icon becomes a
// 32 x 32 PNG, and line widths given in grid units double along with it.
constexpr int kIconScale = 2;

// A colour whose channels lie in 0..1, the range cairo_set_source_rgba expects. Values built by
// Hex always stay inside that range.
struct Rgb {
    double r, g, b;
};

// Splits a 0xRRGGBB number into three channels and divides each byte by 255. For example,
// Hex(0x80FF00) gives r = 128/255 ≈ 0.502, g = 1.0 and b = 0.0. Bits above the low 24 are masked
// away, and constexpr lets the palette below be computed at compile time.
constexpr Rgb Hex(unsigned value) {
    return {((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0};
}

// The shared palette. The shapes below pass kInk to FillStroke as their outline colour, and most
// glyphs set on coloured badges and discs use kWhite.
const Rgb kInk = Hex(0x33404D);
const Rgb kWhite = Hex(0xFFFFFF);
const Rgb kRed = Hex(0xD83A34);
const Rgb kGreen = Hex(0x3AAA35);
const Rgb kBlue = Hex(0x2F7BD6);
const Rgb kYellow = Hex(0xF2C12E);
const Rgb kOrange = Hex(0xF08A24);
const Rgb kGrey = Hex(0x9AA3AB);
const Rgb kPaper = Hex(0xFBFBF7);
const Rgb kFolder = Hex(0xE8B64C);

using Painter = std::function<void(cairo_t*)>;

// Fills and strokes below pick their colour through this helper. alpha defaults to opaque, and no
// caller shown passes another value.
void Set(cairo_t* cr, const Rgb& c, double alpha = 1.0) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

// Fills the current path but keeps it, so a following Stroke can outline the same shape. A caller
// that only fills must clear the path itself with cairo_new_path; otherwise the next fill or
// stroke would paint the kept shape again together with whatever is added to it.
void Fill(cairo_t* cr, const Rgb& c) {
    Set(cr, c);
    cairo_fill_preserve(cr);
}

// Sets the colour and width, then strokes. Stroking consumes the path, so the next shape starts
// empty. The width is in user units, so 1.0 at kIconScale 2 is a 2-pixel line.
void Stroke(cairo_t* cr, const Rgb& c, double width) {
    Set(cr, c);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

// Draws a body plus its outline. The order matters: stroking first would clear the path and leave
// nothing to fill, and filling afterwards would cover the inner half of the outline.
void FillStroke(cairo_t* cr, const Rgb& fill, const Rgb& line, double width = 1.0) {
    Fill(cr, fill);
    Stroke(cr, line, width);
}

// new_sub_path drops the current point, so the circle is not joined by a straight segment to the
// end of the previous sub-path. Several circles can therefore be collected and filled in one call,
// as Face does with its eyes.
void Circle(cairo_t* cr, double x, double y, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, r, 0, 2 * kPi);
}

// Builds the rectangle clockwise from the top-right corner, one quarter-arc per corner. cairo_arc
// joins each arc to the previous one with a straight edge, and those edges form the sides. r must
// not exceed half of w or h. Example: RoundRect(1.5, 3.5, 13, 9, 1) puts the corner centres at
// (13.5, 4.5), (13.5, 11.5), (2.5, 11.5) and (2.5, 4.5).
void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

// Strokes one segment immediately.
void Line(cairo_t* cr, double x1, double y1, double x2, double y2, const Rgb& c, double width) {
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
    // The round cap is stored in the context, so it also applies to every later stroke in the same
    // picture, not only to this line.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    Stroke(cr, c, width);
}

// Takes flat x, y pairs. The first pair starts a new sub-path, each later pair adds a straight
// edge, and closing joins back to the start. The list must hold at least one pair, and an odd
// trailing number is ignored by the i + 1 < size test. Because the path starts with move_to, two
// calls in a row give two sub-paths that one fill covers.
void Polygon(cairo_t* cr, std::initializer_list<double> xy) {
    const double* p = xy.begin();
    cairo_move_to(cr, p[0], p[1]);
    for (std::size_t i = 2; i + 1 < xy.size(); i += 2)
        cairo_line_to(cr, p[i], p[i + 1]);
    cairo_close_path(cr);
}

// ---- Shapes the icons are made of (16 x 16 grid) -------------------------

void Dot(cairo_t* cr, const Rgb& c) {
    // Draws a shaded disc of radius 6.5 that nearly fills the 16-unit cell. The radial gradient
    // runs from a small circle up and left of centre, at (6, 5.5), out to the rim, so the disc
    // looks lit from the top left.
    Circle(cr, 8, 8, 6.5);
    cairo_pattern_t* shade = cairo_pattern_create_radial(6, 5.5, 1, 8, 8, 7);
    // The inner stop lifts each channel by 0.35 and clamps it at 1: a channel of 0.2 starts at
    // 0.55, and one of 0.8 starts at 1.0. The outer stop is the plain colour.
    cairo_pattern_add_color_stop_rgba(shade, 0, std::min(1.0, c.r + 0.35), std::min(1.0, c.g + 0.35),
                                      std::min(1.0, c.b + 0.35), 1);
    cairo_pattern_add_color_stop_rgba(shade, 1, c.r, c.g, c.b, 1);
    cairo_set_source(cr, shade);
    // The fill keeps the circle so that the dark rim below can be stroked on the same path.
    cairo_fill_preserve(cr);
    // The pattern is released once the fill is done. Stroke then replaces the source, so nothing
    // uses the pattern afterwards.
    cairo_pattern_destroy(shade);
    Stroke(cr, Hex(0x2A2A2A), 0.7);
}

// Draws a tick in grid coordinates: down from (3.5, 8.5) to (6.5, 11.5), then up to (12.5, 4.5).
// Callers that place it on a badge translate by (8, 8) and scale by 0.5. That maps the three
// points to (9.75, 12.25), (11.25, 13.75) and (14.25, 10.25), all inside the badge disc centred at
// (12, 12).
void Check(cairo_t* cr, const Rgb& c, double width = 2.2) {
    cairo_move_to(cr, 3.5, 8.5);
    cairo_line_to(cr, 6.5, 11.5);
    cairo_line_to(cr, 12.5, 4.5);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    Stroke(cr, c, width);
}

// Draws two diagonals of half-length r through (cx, cy). Because both go through Line, both get
// round caps.
void Cross(cairo_t* cr, double cx, double cy, double r, const Rgb& c, double width) {
    Line(cr, cx - r, cy - r, cx + r, cy + r, c, width);
    Line(cr, cx + r, cy - r, cx - r, cy + r, c, width);
}

void Plus(cairo_t* cr, double cx, double cy, double r, const Rgb& c, double width) {
    Line(cr, cx - r, cy, cx + r, cy, c, width);
    Line(cr, cx, cy - r, cx, cy + r, c, width);
}

// Takes the same arguments as Plus, so the two can replace each other at any call site, but it
// draws only the horizontal bar.
void Minus(cairo_t* cr, double cx, double cy, double r, const Rgb& c, double width) {
    Line(cr, cx - r, cy, cx + r, cy, c, width);
}

// Draws the small disc in the lower-right quarter that carries a status glyph. The Plus, Minus,
// Cross and Question calls at (12, 12) are sized to fit its radius of 3.6. The white rim keeps the
// badge apart from the picture underneath.
void Badge(cairo_t* cr, const Rgb& c) {
    Circle(cr, 12, 12, 3.6);
    FillStroke(cr, c, kWhite, 0.8);
}

void Envelope(cairo_t* cr, const Rgb& body) {
    // Draws a 13 x 9 body with slightly rounded corners. The flap that follows is a V from near
    // the top corners down to (8, 8.8), stroked without a fill.
    RoundRect(cr, 1.5, 3.5, 13, 9, 1);
    FillStroke(cr, body, kInk);
    cairo_move_to(cr, 1.8, 4);
    cairo_line_to(cr, 8, 8.8);
    cairo_line_to(cr, 14.2, 4);
    Stroke(cr, kInk, 1);
}

void Folder(cairo_t* cr, bool open) {
    // Draws the back of the folder with its tab: the top edge rises from x 1.5 to 6, then steps
    // down to y 5.5.
    Polygon(cr, {1.5, 4, 6, 4, 7.5, 5.5, 14.5, 5.5, 14.5, 13, 1.5, 13});
    FillStroke(cr, kFolder, Hex(0x8A6414));
    if (open) {
        // The front flap of an open folder is a parallelogram. It sits further right at its top
        // edge (3.5 to 15.5) than at its bottom (1.5 to 13.5), so it looks tilted forward over the
        // back.
        Polygon(cr, {3.5, 8, 15.5, 8, 13.5, 13, 1.5, 13});
        FillStroke(cr, Hex(0xF6D37F), Hex(0x8A6414));
    }
}

// Draws a head and shoulders at scale s around (x, y). With x 7, y 7 and s 1, the head is centred
// at (7, 4.2) with radius 2.5 and ends at y 6.7. The shoulders span x 2.5 to 11.5, from y 7 down
// to 11.5, leaving a 0.3 gap under the head.
void Person(cairo_t* cr, double x, double y, double s, const Rgb& c) {
    Circle(cr, x, y - 2.8 * s, 2.5 * s);
    FillStroke(cr, c, kInk, 0.8);
    cairo_new_sub_path(cr);
    // Angles from kPi to 2 kPi sweep over the top half of the circle because y points down.
    // Closing the path then draws the flat bottom edge.
    cairo_arc(cr, x, y + 4.5 * s, 4.5 * s, kPi, 2 * kPi);
    cairo_close_path(cr);
    FillStroke(cr, c, kInk, 0.8);
}

void Page(cairo_t* cr, double x, double y) {
    // Draws a 10 x 13 sheet whose top-right corner is cut 3 units in each direction.
    Polygon(cr, {x, y, x + 7, y, x + 10, y + 3, x + 10, y + 13, x, y + 13});
    FillStroke(cr, kPaper, kInk);
    // Text lines fall at y + 5, y + 7.5 and y + 10. The next would be y + 12.5, which fails the
    // test, so a page always shows three lines.
    for (double ly = y + 5; ly < y + 12; ly += 2.5)
        Line(cr, x + 2, ly, x + 8, ly, kGrey, 0.8);
}

// The arrow is built around the origin with its tip at (6, 0), pointing right, and then rotated
// about the cell centre. An angle of 0 points right, kPi / 2 down, -kPi / 2 up and kPi left.
void Arrow(cairo_t* cr, double angle, const Rgb& c) {
    cairo_save(cr);
    cairo_translate(cr, 8, 8);
    cairo_rotate(cr, angle);
    Polygon(cr, {6, 0, 0, -5.5, 0, -2.5, -6, -2.5, -6, 2.5, 0, 2.5, 0, 5.5});
    // cairo keeps the path in device space once it is built, so restoring the transform keeps the
    // rotated shape. The outline is stroked in the caller's user space, so a caller that scaled
    // the context first also gets a scaled outline width.
    cairo_restore(cr);
    FillStroke(cr, c, kInk, 0.8);
}

void Triangle(cairo_t* cr, bool open, const Rgb& c) {
    // An open group's triangle points down and a closed one points right.
    if (open)
        Polygon(cr, {3, 5, 13, 5, 8, 12});
    else
        Polygon(cr, {5, 3, 12, 8, 5, 13});
    FillStroke(cr, c, kInk, 0.8);
}

// mouth is the vertical offset of both Bezier control points from the mouth ends at y 10. A
// positive value bows the curve down into a smile, a negative one bows it up into a frown, and 0
// keeps it straight. For example, 3 puts the controls at y 13, and the curve's middle then lies at
// (10 + 3·13 + 3·13 + 10) / 8 = 12.25.
void Face(cairo_t* cr, const Rgb& c, double mouth) {
    Circle(cr, 8, 8, 6.5);
    FillStroke(cr, c, kInk, 0.8);
    // Both eyes become sub-paths of one path and take a single fill.
    Circle(cr, 5.8, 6.3, 0.9);
    Circle(cr, 10.2, 6.3, 0.9);
    Set(cr, kInk);
    cairo_fill(cr);
    cairo_move_to(cr, 4.8, 10);
    cairo_curve_to(cr, 6.5, 10 + mouth, 9.5, 10 + mouth, 11.2, 10);
    Stroke(cr, kInk, 1);
}

void Gear(cairo_t* cr, const Rgb& c) {
    // Any path left over from the caller is discarded, so the outline starts cleanly at i = 0.
    cairo_new_path(cr);
    // Sixteen points, 22.5 degrees apart, alternate between radius 7 and radius 5.2. This gives
    // eight teeth, one at each even i.
    for (int i = 0; i < 16; ++i) {
        const double a = i * kPi / 8;
        const double r = i % 2 == 0 ? 7 : 5.2;
        const double x = 8 + r * std::cos(a), y = 8 + r * std::sin(a);
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
    // The hub circle goes into the same path as the outline. The even-odd rule then leaves it
    // unfilled as a hole. The rule stays set for the rest of that picture, for example the
    // PlusBadge drawn after the gear, where a single circle fills the same either way.
    Circle(cr, 8, 8, 2.2);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    FillStroke(cr, c, kInk, 0.8);
}

void Speaker(cairo_t* cr) {
    // Draws a box and cone in one polygon. The cone's mouth spans x 8.5 from y 2.5 to 13.5.
    Polygon(cr, {1.5, 6, 4.5, 6, 8.5, 2.5, 8.5, 13.5, 4.5, 10, 1.5, 10});
    FillStroke(cr, kGrey, kInk, 0.9);
}

// A speaker with two sound waves.
void SoundingSpeaker(cairo_t* cr, const Rgb& waves, double width) {
    Speaker(cr);
    // Both waves are arcs centred on the cone's mouth at (8.5, 8), sweeping a quarter turn to its
    // right. cairo_arc would join a line from any current point, so the path is emptied first.
    // Each Stroke then clears the path again before the second arc.
    cairo_new_path(cr);
    cairo_arc(cr, 8.5, 8, 3.5, -kPi / 4, kPi / 4);
    Stroke(cr, waves, width);
    cairo_arc(cr, 8.5, 8, 6, -kPi / 4, kPi / 4);
    Stroke(cr, waves, width);
}

void Pencil(cairo_t* cr, double dx, double dy) {
    cairo_save(cr);
    cairo_translate(cr, dx, dy);
    // The offset applies only while the path is built. Restoring before the fill and outline
    // changes nothing here, because a translation leaves line widths as they are.
    Polygon(cr, {3, 13, 3.5, 10.5, 11, 3, 13, 5, 5.5, 12.5});
    cairo_restore(cr);
    FillStroke(cr, kYellow, kInk, 0.8);
}

void Magnifier(cairo_t* cr) {
    // Draws the lens in the upper left. The handle starts at (9.6, 9.6), about 4.38 units from the
    // lens centre, just past its 4.2 radius, so it begins at the rim.
    Circle(cr, 6.5, 6.5, 4.2);
    FillStroke(cr, Hex(0xCFE6FA), kInk, 1.4);
    Line(cr, 9.6, 9.6, 14, 14, kInk, 2.4);
}

void Clock(cairo_t* cr, const Rgb& face) {
    Circle(cr, 8, 8, 6.5);
    FillStroke(cr, face, kInk, 1);
    // Two hands from the centre: one straight up to y 4, one down and to the right to (11, 9.5).
    Line(cr, 8, 8, 8, 4, kInk, 1.2);
    Line(cr, 8, 8, 11, 9.5, kInk, 1.2);
}

void Heart(cairo_t* cr, const Rgb& c) {
    // Draws the heart from its bottom tip at (8, 14). Two curves form each lobe, and they meet at
    // the notch at (8, 6).
    cairo_move_to(cr, 8, 14);
    cairo_curve_to(cr, 1, 9, 1, 3, 5, 3);
    cairo_curve_to(cr, 7, 3, 8, 5, 8, 6);
    cairo_curve_to(cr, 8, 5, 9, 3, 11, 3);
    cairo_curve_to(cr, 15, 3, 15, 9, 8, 14);
    cairo_close_path(cr);
    FillStroke(cr, c, kInk, 0.8);
}

void Book(cairo_t* cr, const Rgb& c) {
    RoundRect(cr, 3, 1.5, 10, 13, 1);
    FillStroke(cr, c, kInk);
    // Draws the spine as a line at x 5 just inside the cover's top and bottom edges. A short white
    // title bar sits to its right.
    Line(cr, 5, 1.8, 5, 14.2, kInk, 0.8);
    Line(cr, 7, 5, 11, 5, kWhite, 1);
}

void Cup(cairo_t* cr, const Rgb& body, const Rgb& drink) {
    // Draws the body as a trapezoid, 8 wide at the rim and 6 at the base.
    Polygon(cr, {3, 5, 11, 5, 10, 14, 4, 14});
    FillStroke(cr, body, kInk);
    Polygon(cr, {3.4, 6.5, 10.6, 6.5, 10.5, 7.5, 3.5, 7.5});
    // The drink is a thin band just under the rim, filled without an outline.
    Fill(cr, drink);
    // Fill keeps the band's path, so it is dropped here. Otherwise the handle arc would be joined
    // to it and stroked with it.
    cairo_new_path(cr);
    // The handle is the right half of a small circle, from -kPi / 2 to kPi / 2.
    cairo_arc(cr, 11.5, 9.5, 2.2, -kPi / 2, kPi / 2);
    Stroke(cr, kInk, 1.2);
}

void Lantern(cairo_t* cr, int dots) {
    RoundRect(cr, 3, 3, 10, 11, 4);
    FillStroke(cr, kRed, Hex(0x7A1410), 0.9);
    Line(cr, 8, 0.8, 8, 3, kInk, 1);
    for (int i = 0; i < dots; ++i) {
        // Spreads the dots evenly between x 4.8 and 11.2: three dots fall at 4.8, 8.0 and 11.2,
        // and five at 4.8, 6.4, 8.0, 9.6 and 11.2. A single dot is centred at 8.0, and that case
        // is split off so the (dots - 1) divisor is never zero. A count of 0 draws no dots.
        Circle(cr, dots == 1 ? 8.0 : 4.8 + i * 6.4 / (dots - 1), 8.5, 0.9);
        Set(cr, kYellow);
        cairo_fill(cr);
    }
}

void Flag(cairo_t* cr, Rgb a, Rgb b, Rgb c) {
    const Rgb stripes[3] = {a, b, c};
    // Three stripes, each 3.5 tall, are stacked from y 3 to 13.5 and filled without outlines, so
    // no lines appear between them.
    for (int i = 0; i < 3; ++i) {
        cairo_rectangle(cr, 1.5, 3 + i * 3.5, 13, 3.5);
        Set(cr, stripes[i]);
        cairo_fill(cr);
    }
    // One frame drawn around all three stripes outlines the whole flag.
    cairo_rectangle(cr, 1.5, 3, 13, 10.5);
    Stroke(cr, kInk, 0.6);
}

// The defaults serve the plain @ picture, and AtMark passes a heavier line and smaller radius. The
// picture has an inner ring of radius 2.4, an outer arc from 0 to 1.7 kPi that leaves a gap at the
// upper right, and a stem at x 10.4 from y 6 to 9.5.
void AtSign(cairo_t* cr, const Rgb& c = kBlue, double width = 1.4, double radius = 6) {
    Circle(cr, 8, 8, 2.4);
    Stroke(cr, c, width);
    cairo_new_path(cr);
    cairo_arc(cr, 8, 8, radius, 0, 1.7 * kPi);
    Stroke(cr, c, width);
    Line(cr, 10.4, 6, 10.4, 9.5, c, width);
    cairo_new_path(cr);
    // arc_negative runs from kPi down to 0 and passes below the centre at (12, 11.1). The hook
    // therefore starts at (10.4, 9.5), the stem's lower end, and curls round to (13.6, 9.5).
    cairo_arc_negative(cr, 12, 9.5, 1.6, kPi, 0);
    Stroke(cr, c, width);
}

// A white "i" on a coloured disc.
void InfoSign(cairo_t* cr, const Rgb& disc, const Rgb& rim) {
    Circle(cr, 8, 8, 6.5);
    FillStroke(cr, disc, rim, 0.8);
    // The stem runs from y 7 to 11.5, and the dot above it is centred at y 4.6, leaving a gap
    // between them.
    Line(cr, 8, 7, 8, 11.5, kWhite, 1.8);
    Circle(cr, 8, 4.6, 1.1);
    Set(cr, kWhite);
    cairo_fill(cr);
}

void Zz(cairo_t* cr, double x, double y, double s) {
    // Draws a Z of side s with its top-left corner at (x, y): a top bar, a diagonal back to the
    // left, and a bottom bar. The stroke is open.
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x + s, y);
    cairo_line_to(cr, x, y + s);
    cairo_line_to(cr, x + s, y + s);
    Stroke(cr, kBlue, 1.2);
}

// ---- The pictures by file name ---------------------------------------------

struct Icon {
    // The file name inside the output folder, joined to it as-is by WriteIcon.
    std::string file;
    // Draws the picture on the 16-unit grid. WriteIcon calls it once on a fresh context, so no
    // drawing state carries over from one picture to the next.
    Painter paint;
};

// ---- The networks' marks and their status pictures -------------------------

// A mark is drawn in one colour, so the status can recolour it.
using Mark = void (*)(cairo_t*, const Rgb&);

// Ruv: a five-petalled flower.
void FlowerMark(cairo_t* cr, const Rgb& c) {
    // Draws five petal circles at radius 4 from the centre, 72 degrees apart, starting straight
    // up. Adjacent petal centres lie 4.7 apart, less than two radii, so the petals overlap. Each
    // is filled and outlined before the next, so a later petal covers part of an earlier outline.
    // The yellow centre is drawn last, over the petals' inner ends.
    for (int i = 0; i < 5; ++i) {
        const double a = -kPi / 2 + i * 2 * kPi / 5;
        Circle(cr, 8 + 4 * std::cos(a), 8 + 4 * std::sin(a), 2.9);
        FillStroke(cr, c, kInk, 0.6);
    }
    Circle(cr, 8, 8, 2.1);
    FillStroke(cr, kYellow, kInk, 0.6);
}

// AIM contacts of a Ruv account: a leaning triangle with a head.
void RunnerMark(cairo_t* cr, const Rgb& c) {
    // Draws a leaning triangle with a notch cut into its base at (8.2, 11.5). The head circle sits
    // above the triangle's top at (10, 2.6).
    Polygon(cr, {3, 14.5, 8.5, 4.5, 13, 14.5, 8.2, 11.5});
    FillStroke(cr, c, kInk, 0.7);
    Circle(cr, 10, 2.6, 1.8);
    FillStroke(cr, c, kInk, 0.6);
}

// Yol: the program's speech bubble with three dots.
void BubbleMark(cairo_t* cr, const Rgb& c) {
    // The bubble and its tail are two sub-paths, filled and outlined in one call.
    RoundRect(cr, 1.5, 2, 13, 9, 3);
    Polygon(cr, {4.5, 10.5, 4, 14.5, 8.5, 10.5});
    FillStroke(cr, c, kInk, 0.7);
    // The dots are drawn after the outline so they sit on top of the bubble.
    for (double x : {5.0, 8.0, 11.0}) {
        Circle(cr, x, 6.5, 1);
        Set(cr, kWhite);
        cairo_fill(cr);
    }
}

// XMPP: a light bulb.
void BulbMark(cairo_t* cr, const Rgb& c) {
    cairo_new_sub_path(cr);
    // The arc runs from 0.8 kPi to 2.2 kPi, that is from (3.95, 9.44) clockwise over the top to
    // (12.05, 9.44). The two lines then narrow it to a neck from x 6 to 10 at y 12, and closing
    // joins the left side.
    cairo_arc(cr, 8, 6.5, 5, 0.8 * kPi, 2.2 * kPi);
    cairo_line_to(cr, 10, 12);
    cairo_line_to(cr, 6, 12);
    cairo_close_path(cr);
    FillStroke(cr, c, kInk, 0.8);
    cairo_rectangle(cr, 6, 12.5, 4, 2.5);
    FillStroke(cr, kGrey, kInk, 0.6);
}

// Yandex: a disc with a white "Y".
void LetterYMark(cairo_t* cr, const Rgb& c) {
    Circle(cr, 8, 8, 6.5);
    FillStroke(cr, c, kInk, 0.7);
    cairo_move_to(cr, 5, 4);
    cairo_line_to(cr, 8, 8.5);
    cairo_line_to(cr, 11, 4);
    // move_to starts the stem as its own sub-path from the fork at (8, 8.5). The arms and stem
    // then take one stroke, and the join setting at its default.
    cairo_move_to(cr, 8, 8.5);
    cairo_line_to(cr, 8, 12.5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    Stroke(cr, kWhite, 1.8);
}

// Google Talk: a round balloon holding a "G".
void LetterGMark(cairo_t* cr, const Rgb& c) {
    // The balloon circle and its tail triangle form one path, so they share a single fill and
    // outline.
    Circle(cr, 8, 7.5, 6.5);
    Polygon(cr, {3, 11, 2, 15, 6.5, 13});
    FillStroke(cr, c, kInk, 0.7);
    cairo_new_path(cr);
    // The G's open arc runs from 0.15 kPi to 1.9 kPi, leaving its gap on the right. The bar then
    // reaches in from x 8.3 to 11 at the gap's height.
    cairo_arc(cr, 8, 7.5, 3.2, 0.15 * kPi, 1.9 * kPi);
    Stroke(cr, kWhite, 1.6);
    Line(cr, 8.3, 7.8, 11, 7.8, kWhite, 1.6);
}

// Live Journal: a pencil over a page.
void JournalMark(cairo_t* cr, const Rgb& c) {
    // Draws the page first. The pencil then crosses it diagonally and overhangs its right edge up
    // to x 15.
    RoundRect(cr, 2, 1.5, 10, 13, 1);
    FillStroke(cr, kPaper, kInk, 0.7);
    Polygon(cr, {5, 14, 5.5, 11.5, 13, 4, 15, 6, 7.5, 13.5});
    FillStroke(cr, c, kInk, 0.7);
}

// VKontakte: a rounded square with a white "V".
void LetterVMark(cairo_t* cr, const Rgb& c) {
    RoundRect(cr, 1.5, 1.5, 13, 13, 3);
    FillStroke(cr, c, kInk, 0.7);
    // Draws the V from both top corners of its area down to a point at (8, 11.5). Round joins
    // soften its tip.
    cairo_move_to(cr, 4.5, 4.5);
    cairo_line_to(cr, 8, 11.5);
    cairo_line_to(cr, 11.5, 4.5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    Stroke(cr, kWhite, 1.8);
}

// Zem (MRIM): a bold "@".
void AtMark(cairo_t* cr, const Rgb& c) {
    // A white disc without an outline sits behind the @ so it stands out on any background.
    Circle(cr, 8, 8, 7);
    Set(cr, kWhite);
    cairo_fill(cr);
    AtSign(cr, c, 1.8, 5.8);
}

// A white question mark on the badge.
void Question(cairo_t* cr) {
    cairo_new_path(cr);
    // The hook is an arc of radius 1.4 about (12, 11) from 1.1 kPi round over the top to 2.3 kPi.
    // A line then drops to (12, 12.8), and the dot sits at 14.3. Its bottom edge, at 14.85, stays
    // inside a badge centred at (12, 12) with radius 3.6.
    cairo_arc(cr, 12, 11, 1.4, 1.1 * kPi, 2.3 * kPi);
    cairo_line_to(cr, 12, 12.8);
    Stroke(cr, kWhite, 1);
    Circle(cr, 12, 14.3, 0.55);
    Set(cr, kWhite);
    cairo_fill(cr);
}

// The five pictures every network has per status: online in its own colour,
// offline grey, connecting yellow with the turning arc, invisible for all as
// a faded mark in a dashed ring, and not in the list grey with a question.
void AddNetworkStatuses(std::vector<Icon>& out, const std::string& prefix, Mark mark, Rgb online) {
    // Offline and not-in-list both paint the mark in this one grey, whatever the network's own
    // colour.
    const Rgb offline = Hex(0xB8BEC4);
    // Each painter captures the mark pointer and the colours by value. The painters run later, in
    // main, after this function has returned, so capturing locals such as offline by reference
    // would leave them dangling.
    out.push_back({prefix + "_stonline.png", [mark, online](cairo_t* cr) { mark(cr, online); }});
    out.push_back({prefix + "_stoffline.png", [mark, offline](cairo_t* cr) {
                       mark(cr, offline);
                       Badge(cr, kRed);
                       Minus(cr, 12, 12, 1.8, kWhite, 1.3);
                   }});
    out.push_back({prefix + "_stconnect.png", [mark](cairo_t* cr) {
                       // The connecting picture always paints the mark yellow rather than in the
                       // network's colour. The white three-quarter arc on a blue badge stands for
                       // the turning.
                       mark(cr, kYellow);
                       Badge(cr, kBlue);
                       cairo_new_path(cr);
                       cairo_arc(cr, 12, 12, 1.8, 0, 1.5 * kPi);
                       Stroke(cr, kWhite, 1);
                   }});
    out.push_back({prefix + "_stifa.png", [mark, online](cairo_t* cr) {
                       // The mark is drawn into an offscreen group and then painted once at 35
                       // percent. That fades the whole mark evenly; giving each fill and outline
                       // its own alpha would darken the places where they overlap.
                       cairo_push_group(cr);
                       mark(cr, online);
                       cairo_pop_group_to_source(cr);
                       cairo_paint_with_alpha(cr, 0.35);
                       Circle(cr, 8, 8, 7.2);
                       const double dash[] = {1.6, 1.2};
                       // Dashes of 1.6 on and 1.2 off. The dash is reset afterwards so later
                       // strokes in the picture are solid.
                       cairo_set_dash(cr, dash, 2, 0);
                       Stroke(cr, kInk, 0.9);
                       cairo_set_dash(cr, nullptr, 0, 0);
                   }});
    out.push_back({prefix + "_stnotinlist.png", [mark, offline](cairo_t* cr) {
                       mark(cr, offline);
                       Badge(cr, kOrange);
                       Question(cr);
                   }});
}

// An eye, open or struck through.
void Eye(cairo_t* cr, bool open) {
    // Draws the eye outline from two mirrored curves between its corners at (1, 8) and (15, 8),
    // filled white.
    cairo_move_to(cr, 1, 8);
    cairo_curve_to(cr, 4, 2.5, 12, 2.5, 15, 8);
    cairo_curve_to(cr, 12, 13.5, 4, 13.5, 1, 8);
    cairo_close_path(cr);
    FillStroke(cr, kWhite, kInk, 0.9);
    Circle(cr, 8, 8, 2.6);
    FillStroke(cr, open ? kBlue : kGrey, kInk, 0.6);
    // The strike-through runs from lower left to upper right, over both the white and the grey
    // iris.
    if (!open)
        Line(cr, 2.5, 13.5, 13.5, 2.5, kRed, 1.6);
}

// A red disc with a white bar: ignored.
void NoEntry(cairo_t* cr) {
    Circle(cr, 8, 8, 6.5);
    FillStroke(cr, kRed, Hex(0x7A1410), 0.8);
    // The bar's half-length of 3.8 leaves a margin of 2.7 to the disc's 6.5 rim on each side.
    Minus(cr, 8, 8, 3.8, kWhite, 2.2);
}

void PlusBadge(cairo_t* cr) {
    Badge(cr, kGreen);
    Plus(cr, 12, 12, 2, kWhite, 1.4);
}

// The shackle is the upper half of a circle of radius 1.8 about (x, y - 1.5). The body's top edge
// lies on that same y, so both arc ends rest on the body.
void Padlock(cairo_t* cr, double x, double y) {
    cairo_new_path(cr);
    cairo_arc(cr, x, y - 1.5, 1.8, kPi, 2 * kPi);
    Stroke(cr, kInk, 0.9);
    cairo_rectangle(cr, x - 2.6, y - 1.5, 5.2, 4.2);
    FillStroke(cr, kYellow, kInk, 0.7);
}

// Eight AddNetworkStatuses calls give forty pictures. After them come the single pictures: the
// runner set, marks shown alone, privacy and list states, and requests.
std::vector<Icon> NetworkIcons() {
    std::vector<Icon> out;
    AddNetworkStatuses(out, "ruv", FlowerMark, kGreen);
    AddNetworkStatuses(out, "zem", AtMark, kOrange);
    AddNetworkStatuses(out, "xmpxmpp", BulbMark, Hex(0x7CC242));
    AddNetworkStatuses(out, "xmpyol", BubbleMark, kBlue);
    AddNetworkStatuses(out, "xmpyandex", LetterYMark, Hex(0xE8322B));
    AddNetworkStatuses(out, "xmpgoogle", LetterGMark, Hex(0x3F8FE8));
    AddNetworkStatuses(out, "xmplj", JournalMark, Hex(0x2F6FA8));
    AddNetworkStatuses(out, "xmpvk", LetterVMark, Hex(0x4A76A8));
    // Matches the grey used in AddNetworkStatuses, so the runner's offline pictures look like the
    // other networks'.
    const Rgb offline = Hex(0xB8BEC4);
    // The runner set has only three states and paints online in yellow.
    out.push_back({"ruv_staimonline.png", [](cairo_t* cr) { RunnerMark(cr, kYellow); }});
    out.push_back({"ruv_staimoffline.png", [offline](cairo_t* cr) {
                       RunnerMark(cr, offline);
                       Badge(cr, kRed);
                       Minus(cr, 12, 12, 1.8, kWhite, 1.3);
                   }});
    out.push_back({"ruv_staimnotinlist.png", [offline](cairo_t* cr) {
                       RunnerMark(cr, offline);
                       Badge(cr, kOrange);
                       Question(cr);
                   }});
    // A contact on a Yol client: the flower behind the program's bubble.
    out.push_back({"ruv_styolonline.png", [](cairo_t* cr) {
                       // The flower is drawn at full size. translate(7, 7) and then scale(0.55)
                       // map the bubble's grid from 0..16 to 7..15.8, so it sits over the flower's
                       // lower-right part.
                       FlowerMark(cr, kGreen);
                       cairo_save(cr);
                       cairo_translate(cr, 7, 7);
                       cairo_scale(cr, 0.55, 0.55);
                       BubbleMark(cr, kBlue);
                       cairo_restore(cr);
                   }});
    out.push_back({"ruv_proto.png", [](cairo_t* cr) { FlowerMark(cr, kGreen); }});
    out.push_back({"zem_proto.png", [](cairo_t* cr) { AtMark(cr, kOrange); }});
    out.push_back({"zem_wakeup.png", [](cairo_t* cr) {
                       // Draws a yellow clock face centred slightly low at (8, 9), with two red
                       // bells on the upper corners at x 2.5 and 13.5.
                       Circle(cr, 8, 9, 5.5);
                       FillStroke(cr, kYellow, kInk, 0.9);
                       Line(cr, 8, 9, 8, 5.5, kInk, 1.2);
                       Line(cr, 8, 9, 10.5, 10.5, kInk, 1.2);
                       for (double x : {2.5, 13.5}) {
                           Circle(cr, x, 3.5, 2);
                           FillStroke(cr, kRed, kInk, 0.6);
                       }
                   }});
    // The privacy statuses: who may see us.
    out.push_back({"ruv_priv_st_vis4all.png", [](cairo_t* cr) { Eye(cr, true); }});
    out.push_back({"ruv_priv_st_vis4vis.png", [](cairo_t* cr) {
                       Eye(cr, true);
                       Badge(cr, kGreen);
                       // Uses the same translate-then-scale mapping as described at Check, so the
                       // tick lands on the green badge.
                       cairo_save(cr); cairo_translate(cr, 8, 8); cairo_scale(cr, 0.5, 0.5); Check(cr, kWhite, 2.6); cairo_restore(cr);
                   }});
    out.push_back({"ruv_priv_st_vis4all_except_invis.png", [](cairo_t* cr) {
                       Eye(cr, true);
                       Badge(cr, kRed);
                       Minus(cr, 12, 12, 1.8, kWhite, 1.3);
                   }});
    out.push_back({"ruv_priv_st_vis4cl.png", [](cairo_t* cr) {
                       Eye(cr, true);
                       // The person is shrunk to 0.55 from (7.5, 7.5). The head's grid centre at
                       // (8, 5.2) lands at (11.9, 10.36), over the lower right of the eye.
                       cairo_save(cr); cairo_translate(cr, 7.5, 7.5); cairo_scale(cr, 0.55, 0.55); Person(cr, 8, 8, 1, kGreen); cairo_restore(cr);
                   }});
    out.push_back({"ruv_priv_st_invis4all.png", [](cairo_t* cr) { Eye(cr, false); }});
    out.push_back({"ruv_check_status.png", [](cairo_t* cr) {
                       Dot(cr, kGreen);
                       // The magnifier at 0.7 from (5, 5) puts the lens centre at 5 + 6.5 × 0.7 =
                       // 9.55 over the status dot.
                       cairo_save(cr); cairo_translate(cr, 5, 5); cairo_scale(cr, 0.7, 0.7); Magnifier(cr); cairo_restore(cr);
                   }});
    // A contact's place in the privacy lists, and the commands that put it there.
    out.push_back({"proto_invislist.png", [](cairo_t* cr) { Eye(cr, true); }});
    out.push_back({"proto_ininvislist.png", [](cairo_t* cr) { Eye(cr, false); }});
    out.push_back({"proto_inignorelist.png", [](cairo_t* cr) { NoEntry(cr); }});
    out.push_back({"proto_addtovis.png", [](cairo_t* cr) { Eye(cr, true); PlusBadge(cr); }});
    out.push_back({"proto_addtoinvis.png", [](cairo_t* cr) { Eye(cr, false); PlusBadge(cr); }});
    out.push_back({"proto_addtoignore.png", [](cairo_t* cr) { NoEntry(cr); PlusBadge(cr); }});
    // The padlock body at (12, 12.5) spans x 9.4 to 14.6 and y 11 to 15.2, covering the person's
    // lower right.
    out.push_back({"proto_authrequired.png", [](cairo_t* cr) { Person(cr, 7, 7, 1, kGrey); Padlock(cr, 12, 12.5); }});
    out.push_back({"proto_authaccept.png", [](cairo_t* cr) {
                       Person(cr, 7, 7, 1, kBlue);
                       Badge(cr, kGreen);
                       cairo_save(cr); cairo_translate(cr, 8, 8); cairo_scale(cr, 0.5, 0.5); Check(cr, kWhite, 2.6); cairo_restore(cr);
                   }});
    out.push_back({"proto_authdecline.png", [](cairo_t* cr) {
                       Person(cr, 7, 7, 1, kBlue);
                       Badge(cr, kRed);
                       Cross(cr, 12, 12, 1.6, kWhite, 1.3);
                   }});
    out.push_back({"proto_optadvanced.png", [](cairo_t* cr) { Gear(cr, kOrange); PlusBadge(cr); }});
    out.push_back({"proto_balloon.png", [](cairo_t* cr) {
                       // The balloon and its tail are two sub-paths with one fill and outline. The
                       // tail points down toward the lower right.
                       RoundRect(cr, 1.5, 2, 13, 9.5, 4);
                       Polygon(cr, {10, 11, 12.5, 14.5, 6.5, 11});
                       FillStroke(cr, Hex(0xFFF6C8), kInk, 0.8);
                       Line(cr, 4.5, 5.5, 11.5, 5.5, kGrey, 1);
                       Line(cr, 4.5, 8, 9.5, 8, kGrey, 1);
                   }});
    out.push_back({"proto_mailboxempty.png", [](cairo_t* cr) { Envelope(cr, Hex(0xD5D9DD)); }});
    // The full mailbox uses a yellow envelope and adds a red badge with no glyph.
    out.push_back({"proto_mailboxfull.png", [](cairo_t* cr) { Envelope(cr, kYellow); Badge(cr, kRed); }});
    return out;
}

// Combines a shaded dot with an optional glyph drawn over it. Both are held by value inside the
// returned painter. A null glyph leaves an empty std::function, which tests false, so the result
// is a plain dot.
Painter StatusDot(Rgb c, Painter glyph = nullptr) {
    return [c, glyph](cairo_t* cr) {
        Dot(cr, c);
        if (glyph)
            glyph(cr);
    };
}

std::vector<Icon> Icons() {
    // One white bar painter is shared by the two status pictures that show it.
    auto bar = [](cairo_t* cr) { Minus(cr, 8, 8, 3.5, kWhite, 2.2); };
    return {
        {"yol_stathome.png", StatusDot(Hex(0x2BA59A), [](cairo_t* cr) {
             // Draws a house: a roof point at (8, 3.5), eaves a unit wider than the walls on each
             // side, and a base at y 11.5.
             Polygon(cr, {8, 3.5, 12, 7.5, 11, 7.5, 11, 11.5, 5, 11.5, 5, 7.5, 4, 7.5});
             Fill(cr, kWhite);
             // Fill keeps the house's path, and clearing it here stops the next fill or stroke in
             // the picture from reusing it.
             cairo_new_path(cr);
         })},
        {"yol_statwork.png", StatusDot(Hex(0x6C5BC9), [](cairo_t* cr) {
             // The case body is filled. The new path before the handle keeps it from being stroked
             // together with the body rectangle.
             cairo_rectangle(cr, 4, 6.5, 8, 5);
             Fill(cr, kWhite);
             cairo_new_path(cr);
             cairo_rectangle(cr, 6.5, 5, 3, 1.6);
             Stroke(cr, kWhite, 1);
         })},
        {"yol_staway.png", StatusDot(kYellow, [](cairo_t* cr) {
             Line(cr, 8, 8, 8, 4.2, kInk, 1.3);
             Line(cr, 8, 8, 10.8, 9.6, kInk, 1.3);
         })},
        {"yol_stdepression.png", StatusDot(Hex(0x6F8FAF), [](cairo_t* cr) {
             // The mouth's controls lie above its ends, so the curve rises to (11 + 3 × 8.5 + 3 ×
             // 8.5 + 11) / 8 = 9.125 and reads as a frown.
             cairo_move_to(cr, 5, 11);
             cairo_curve_to(cr, 6.5, 8.5, 9.5, 8.5, 11, 11);
             Stroke(cr, kWhite, 1.3);
             Circle(cr, 6, 6, 0.9);
             Circle(cr, 10, 6, 0.9);
             Set(cr, kWhite);
             cairo_fill(cr);
         })},
        {"yol_stdnd.png", StatusDot(kRed, bar)},
        {"yol_stevil.png", StatusDot(Hex(0x8E1B1B), [](cairo_t* cr) {
             // Both horns become sub-paths of one path and take one fill. Clearing the path
             // afterwards keeps them out of the mouth's stroke.
             Polygon(cr, {4, 3, 6.5, 6, 4.5, 6.5});
             Polygon(cr, {12, 3, 9.5, 6, 11.5, 6.5});
             Fill(cr, kYellow);
             cairo_new_path(cr);
             Line(cr, 5.5, 10.5, 10.5, 10.5, kWhite, 1.3);
         })},
        {"yol_stfreeforchat.png", StatusDot(kGreen, [](cairo_t* cr) {
             RoundRect(cr, 4, 4.5, 8, 5.5, 1.5);
             Polygon(cr, {6, 9.5, 6, 12, 8.5, 9.5});
             Fill(cr, kWhite);
             cairo_new_path(cr);
         })},
        {"yol_stinvis.png", [](cairo_t* cr) {
             // Draws no dot, only a dashed grey ring. The dash is reset after the stroke.
             Circle(cr, 8, 8, 6);
             const double dash[] = {2, 1.5};
             cairo_set_dash(cr, dash, 2, 0);
             Stroke(cr, kGrey, 1.6);
             cairo_set_dash(cr, nullptr, 0, 0);
         }},
        {"yol_stlunch.png", StatusDot(kOrange, [](cairo_t* cr) {
             // Two long strokes sit at x 6 and 10, with two short tines at x 5 and 7 either side
             // of the first one.
             Line(cr, 6, 4, 6, 12, kWhite, 1.2);
             Line(cr, 10, 4, 10, 12, kWhite, 1.2);
             Line(cr, 5, 4, 5, 7, kWhite, 0.8);
             Line(cr, 7, 4, 7, 7, kWhite, 0.8);
         })},
        {"yol_stna.png", StatusDot(Hex(0xE2612B), [](cairo_t* cr) { Cross(cr, 8, 8, 2.8, kWhite, 1.8); })},
        {"yol_stoccupied.png", StatusDot(Hex(0xA23C9A), bar)},
        {"yol_metastconnect.png", StatusDot(kYellow, [](cairo_t* cr) {
             // An empty path first, so the three-quarter arc does not start with a line from a
             // leftover current point.
             cairo_new_path(cr);
             cairo_arc(cr, 8, 8, 3.3, 0, 1.5 * kPi);
             Stroke(cr, kInk, 1.3);
         })},
        {"yol_metastoffline.png", StatusDot(kGrey)},
        {"yol_metastonline.png", StatusDot(kGreen)},
        {"yol_metastnil.png", [](cairo_t* cr) {
             // The empty state is a plain grey ring with no fill.
             Circle(cr, 8, 8, 6);
             Stroke(cr, kGrey, 1.2);
         }},
        {"yol_metastifa.png", StatusDot(Hex(0xC7CDD3), [](cairo_t* cr) { Minus(cr, 8, 8, 3.5, kInk, 1.6); })},
        {"yol_cl_close_all_groups.png", [](cairo_t* cr) { Folder(cr, false); Badge(cr, kRed); Minus(cr, 12, 12, 2, kWhite, 1.4); }},
        {"yol_cl_create_new_group.png", [](cairo_t* cr) { Folder(cr, false); Badge(cr, kGreen); Plus(cr, 12, 12, 2, kWhite, 1.4); }},
        {"yol_cl_addcontact.png", [](cairo_t* cr) { Person(cr, 7, 7, 1, kBlue); Badge(cr, kGreen); Plus(cr, 12, 12, 2, kWhite, 1.4); }},
        {"yol_cl_delete_contact.png", [](cairo_t* cr) { Person(cr, 7, 7, 1, kBlue); Badge(cr, kRed); Cross(cr, 12, 12, 1.6, kWhite, 1.3); }},
        {"yol_cl_delete_group.png", [](cairo_t* cr) { Folder(cr, false); Badge(cr, kRed); Cross(cr, 12, 12, 1.6, kWhite, 1.3); }},
        {"yol_cl_group_closed.png", [](cairo_t* cr) { Triangle(cr, false, kBlue); }},
        {"yol_cl_group_opened.png", [](cairo_t* cr) { Triangle(cr, true, kBlue); }},
        {"yol_cl_group_up.png", [](cairo_t* cr) { Arrow(cr, -kPi / 2, kBlue); }},
        {"yol_cl_group_down.png", [](cairo_t* cr) { Arrow(cr, kPi / 2, kBlue); }},
        {"yol_cl_move_to_group.png", [](cairo_t* cr) {
             Folder(cr, false);
             // Because scale comes before translate, the translation is in scaled units. The
             // arrow's centre lands at (1 + 8) × 0.6 = 5.4 and its tip at (1 + 8 + 6) × 0.6 = 9,
             // over the folder's upper left.
             cairo_save(cr); cairo_scale(cr, 0.6, 0.6); cairo_translate(cr, 1, 1); Arrow(cr, 0, kGreen); cairo_restore(cr);
         }},
        {"yol_cl_move_to_metacontact.png", [](cairo_t* cr) {
             // The grey person is drawn first, so the blue one in front covers part of it.
             Person(cr, 10, 7, 0.9, kGrey);
             Person(cr, 6.5, 8, 1, kBlue);
             // With the same scale-then-translate order, the arrow's centre lands at (14 + 8) ×
             // 0.5 = 11, in the lower right.
             cairo_save(cr); cairo_scale(cr, 0.5, 0.5); cairo_translate(cr, 14, 14); Arrow(cr, 0, kGreen); cairo_restore(cr);
         }},
        {"yol_cl_msg_im.png", [](cairo_t* cr) { Envelope(cr, kYellow); }},
        {"yol_cl_msg_im_out.png", [](cairo_t* cr) {
             Envelope(cr, kPaper);
             // The arrow's centre lands at (13 + 8) × 0.55 = 11.55, on the envelope's lower right.
             cairo_save(cr); cairo_scale(cr, 0.55, 0.55); cairo_translate(cr, 13, 13); Arrow(cr, 0, kBlue); cairo_restore(cr);
         }},
        {"yol_cl_msg_im_out_ack.png", [](cairo_t* cr) { Envelope(cr, kPaper); Badge(cr, kGreen); cairo_save(cr); cairo_translate(cr, 8, 8); cairo_scale(cr, 0.5, 0.5); Check(cr, kWhite, 2.6); cairo_restore(cr); }},
        {"yol_cl_msg_im_offline.png", [](cairo_t* cr) { Envelope(cr, Hex(0xD5D9DD)); }},
        {"proto_authrequest.png", [](cairo_t* cr) {
             // Draws its own question mark, placed higher than Question's: the dot at y 13.6 and
             // the hook centred at (12, 10.8).
             Person(cr, 7, 7, 1, kYellow);
             Badge(cr, kBlue);
             Set(cr, kWhite);
             Circle(cr, 12, 13.6, 0.6);
             cairo_fill(cr);
             cairo_new_path(cr);
             cairo_arc(cr, 12, 10.8, 1.3, kPi, 2.3 * kPi);
             Stroke(cr, kWhite, 0.9);
         }},
        {"yol_cl_msg_send.png", [](cairo_t* cr) {
             // A paper plane pointing up and right. The line from the fold at (7.5, 9.5) to the
             // nose marks its crease.
             Polygon(cr, {1.5, 7.5, 14.5, 2, 10, 14, 7.5, 9.5});
             FillStroke(cr, Hex(0xCFE6FA), kBlue);
             Line(cr, 7.5, 9.5, 14.5, 2, kBlue, 0.8);
         }},
        {"yol_cl_open_all_groups.png", [](cairo_t* cr) { Folder(cr, true); Badge(cr, kGreen); Plus(cr, 12, 12, 2, kWhite, 1.4); }},
        {"yol_cl_rename_contact.png", [](cairo_t* cr) { Person(cr, 6, 7, 0.9, kBlue); Pencil(cr, 2, 1); }},
        {"yol_cl_rename_group.png", [](cairo_t* cr) { Folder(cr, false); Pencil(cr, 2, 1); }},
        {"yol_cl_root_closed.png", [](cairo_t* cr) { Triangle(cr, false, kGreen); }},
        {"yol_cl_root_opened.png", [](cairo_t* cr) { Triangle(cr, true, kGreen); }},
        {"yol_cl_user_dets.png", [](cairo_t* cr) {
             // Draws a card with a person at 0.6 scale on its left and two grey text lines on its
             // right.
             RoundRect(cr, 1.5, 3, 13, 10, 1.5);
             FillStroke(cr, kPaper, kInk);
             Person(cr, 5, 8, 0.6, kBlue);
             Line(cr, 8.5, 6.5, 12.5, 6.5, kGrey, 1);
             Line(cr, 8.5, 9, 12.5, 9, kGrey, 1);
         }},
        {"yol_cl_history.png", [](cairo_t* cr) { Book(cr, Hex(0x8B5A2B)); cairo_save(cr); cairo_translate(cr, 7, 7); cairo_scale(cr, 0.55, 0.55); Clock(cr, kWhite); cairo_restore(cr); }},
        {"yol_cl_copy.png", [](cairo_t* cr) { Page(cr, 1.5, 1); Page(cr, 5, 2.5); }},
        {"yol_cl_account_settings.png", [](cairo_t* cr) { Gear(cr, kGrey); }},
        {"yol_mw_quote.png", [](cairo_t* cr) {
             // Each quote mark is a filled disc followed by a stroked tail curving down and left
             // from its right side. The path is cleared between them so the tail is not filled
             // along with the disc.
             for (double x : {3.0, 9.0}) {
                 Circle(cr, x + 2, 6, 2.3);
                 Fill(cr, kBlue);
                 cairo_new_path(cr);
                 cairo_move_to(cr, x + 4.2, 6.5);
                 cairo_curve_to(cr, x + 4, 10, x + 2, 11.5, x, 12);
                 Stroke(cr, kBlue, 1.4);
             }
         }},
        {"yol_mw_reply.png", [](cairo_t* cr) {
             // Draws the reply curve from the lower right, bending up to (5, 6). The arrowhead's
             // tip at (1.5, 6) continues the curve's end toward the left.
             cairo_move_to(cr, 13.5, 13);
             cairo_curve_to(cr, 13.5, 7, 10, 6, 5, 6);
             Stroke(cr, kBlue, 2.2);
             Polygon(cr, {1.5, 6, 6, 2, 6, 10});
             FillStroke(cr, kBlue, kBlue, 0.5);
         }},
        {"yol_mw_cut.png", [](cairo_t* cr) {
             // The two blades cross above the handles, and both handle rings take one fill and
             // outline.
             Line(cr, 5, 2, 10.5, 10, kInk, 1.3);
             Line(cr, 11, 2, 5.5, 10, kInk, 1.3);
             Circle(cr, 4.5, 12, 2.2);
             Circle(cr, 11.5, 12, 2.2);
             FillStroke(cr, kRed, kInk, 0.8);
         }},
        {"yol_mw_paste.png", [](cairo_t* cr) {
             // Draws the board first, then the clip at the top over it, and finally a page offset
             // to the lower right.
             RoundRect(cr, 2, 2.5, 10, 12.5, 1);
             FillStroke(cr, Hex(0xB58B52), kInk);
             cairo_rectangle(cr, 4.5, 1.5, 5, 2.5);
             FillStroke(cr, kGrey, kInk, 0.7);
             Page(cr, 6, 5.5);
         }},
        {"yol_mw_smiles.png", [](cairo_t* cr) { Face(cr, kYellow, 3); }},
        {"yol_mw_clear.png", [](cairo_t* cr) { Page(cr, 3, 1.5); Badge(cr, kRed); Cross(cr, 12, 12, 1.6, kWhite, 1.3); }},
        {"yol_mw_close_tab.png", [](cairo_t* cr) {
             RoundRect(cr, 1.5, 4, 13, 10, 1.5);
             FillStroke(cr, kPaper, kInk);
             // The cross sits at (8, 9), the centre of the tab's body, which runs from y 4 to 14.
             Cross(cr, 8, 9, 2.6, kRed, 1.8);
         }},
        {"yol_mw_close_msgwnd.png", [](cairo_t* cr) {
             RoundRect(cr, 1.5, 1.5, 13, 13, 2);
             FillStroke(cr, kRed, Hex(0x7A1410));
             Cross(cr, 8, 8, 3.2, kWhite, 2);
         }},
        {"yol_mw_right_arrow.png", [](cairo_t* cr) { Arrow(cr, 0, kBlue); }},
        {"yol_mw_left_arrow.png", [](cairo_t* cr) { Arrow(cr, kPi, kBlue); }},
        {"yol_mw_contact_typing.png", [](cairo_t* cr) {
             // The bubble and its tail form one path. Three blue dots are then drawn one by one
             // over the white fill.
             RoundRect(cr, 1.5, 2.5, 13, 8.5, 2.5);
             Polygon(cr, {4, 10.5, 4, 14, 8, 10.5});
             FillStroke(cr, kWhite, kInk);
             for (double x : {5.0, 8.0, 11.0}) {
                 Circle(cr, x, 6.8, 1);
                 Set(cr, kBlue);
                 cairo_fill(cr);
             }
         }},
        {"yol_pref_contacts.png", [](cairo_t* cr) { Person(cr, 10.5, 7, 0.85, kGrey); Person(cr, 6, 8, 1, kBlue); }},
        {"yol_pref_events.png", [](cairo_t* cr) {
             // Draws the bell body from two curves between the rim corners at (3, 12) and (13,
             // 12), meeting at the crown (8, 2.5). The clapper disc is drawn after it, so it
             // overlaps the rim.
             cairo_move_to(cr, 3, 12);
             cairo_curve_to(cr, 4.5, 10, 3.5, 3, 8, 2.5);
             cairo_curve_to(cr, 12.5, 3, 11.5, 10, 13, 12);
             cairo_close_path(cr);
             FillStroke(cr, kYellow, kInk);
             Circle(cr, 8, 13.3, 1.4);
             FillStroke(cr, kYellow, kInk, 0.8);
         }},
        {"yol_pref_antispam.png", [](cairo_t* cr) {
             // The shield's flat top rises to a point at (8, 1.5), and its sides curve down to a
             // point at (8, 14.5). The default-width tick is narrowed to 1.6 to fit inside.
             cairo_move_to(cr, 8, 1.5);
             cairo_line_to(cr, 14, 3.5);
             cairo_curve_to(cr, 14, 9, 12, 12.5, 8, 14.5);
             cairo_curve_to(cr, 4, 12.5, 2, 9, 2, 3.5);
             cairo_close_path(cr);
             FillStroke(cr, kGreen, kInk);
             Check(cr, kWhite, 1.6);
         }},
        {"yol_pref_sounds.png", [](cairo_t* cr) {
             SoundingSpeaker(cr, kInk, 1.1);
         }},
        {"yol_pref_interface.png", [](cairo_t* cr) {
             // Draws a window with a blue title band. The yellow block is filled without an
             // outline, and its path is cleared afterwards.
             RoundRect(cr, 1.5, 2.5, 13, 11, 1);
             FillStroke(cr, kWhite, kInk);
             cairo_rectangle(cr, 1.5, 2.5, 13, 3);
             FillStroke(cr, kBlue, kInk);
             cairo_rectangle(cr, 3.5, 7.5, 4, 4);
             Fill(cr, kYellow);
             cairo_new_path(cr);
         }},
        {"yol_pref_hardware.png", [](cairo_t* cr) {
             // The lines fall at p = 4.5, 6.8, 9.1 and 11.4, four each way, from 1.5 to 14.5. The
             // chip drawn over them covers 3.5 to 12.5, so only the pins outside it stay visible.
             for (double p = 4.5; p < 12; p += 2.3) {
                 Line(cr, p, 1.5, p, 14.5, kGrey, 1);
                 Line(cr, 1.5, p, 14.5, p, kGrey, 1);
             }
             cairo_rectangle(cr, 3.5, 3.5, 9, 9);
             FillStroke(cr, kInk, kInk, 0.8);
         }},
        {"yol_pref_accounts.png", [](cairo_t* cr) {
             // The key's bow is a ring at (5, 8). The blade polygon starts inside the bow, at x 8,
             // with two teeth hanging below. The hole is drawn last, so it cuts through both.
             Circle(cr, 5, 8, 3.5);
             FillStroke(cr, kYellow, kInk);
             Polygon(cr, {8, 7, 14.5, 7, 14.5, 9, 13, 9, 13, 11, 11.5, 11, 11.5, 9, 8, 9});
             FillStroke(cr, kYellow, kInk, 0.8);
             Circle(cr, 4.2, 8, 1);
             Set(cr, kInk);
             cairo_fill(cr);
         }},
        {"yol_cmn_connect.png", [](cairo_t* cr) {
             // Draws the bolt as one zigzag polygon from its top at (9.5, 1) down to its point at
             // (6, 15).
             Polygon(cr, {9.5, 1, 3.5, 9, 7.5, 9, 6, 15, 12.5, 6.5, 8.5, 6.5});
             FillStroke(cr, kYellow, kInk, 0.8);
         }},
        {"yol_misc_empty.png", [](cairo_t*) {}},
        {"yol_misc_info.png", [](cairo_t* cr) { InfoSign(cr, kBlue, Hex(0x174A8A)); }},
        {"yol_misc_email.png", [](cairo_t* cr) { Envelope(cr, kWhite); }},
        {"yol_misc_update.png", [](cairo_t* cr) {
             cairo_new_path(cr);
             // The arc from 0.2 kPi to 1.8 kPi leaves a gap on the right. The arrowhead at the
             // upper right sits at the arc's end.
             cairo_arc(cr, 8, 8, 5, 0.2 * kPi, 1.8 * kPi);
             Stroke(cr, kGreen, 2);
             Polygon(cr, {14.5, 2.5, 14.5, 7.5, 9.5, 7.5});
             FillStroke(cr, kGreen, kGreen, 0.5);
         }},
        {"yol_misc_save_as.png", [](cairo_t* cr) {
             // Draws the disk body, then a white label at the top edge and a grey shutter at the
             // bottom, both outlined in the body's rim colour.
             RoundRect(cr, 1.5, 1.5, 13, 13, 1);
             FillStroke(cr, kBlue, Hex(0x174A8A));
             cairo_rectangle(cr, 4, 1.5, 8, 5);
             FillStroke(cr, kWhite, Hex(0x174A8A), 0.7);
             cairo_rectangle(cr, 4.5, 9, 7, 5.5);
             FillStroke(cr, kGrey, Hex(0x174A8A), 0.7);
         }},
        {"yol_misc_delete.png", [](cairo_t* cr) { Cross(cr, 8, 8, 5, kRed, 3); }},
        {"yol_misc_warning.png", [](cairo_t* cr) {
             // Draws the triangle first. The bar and dot are drawn in ink over its yellow fill.
             Polygon(cr, {8, 1.5, 15, 14, 1, 14});
             FillStroke(cr, kYellow, kInk);
             Line(cr, 8, 6, 8, 9.8, kInk, 1.8);
             Circle(cr, 8, 12, 1);
             Set(cr, kInk);
             cairo_fill(cr);
         }},
        {"yol_misc_open_folder.png", [](cairo_t* cr) { Folder(cr, true); }},
        {"yol_misc_tick.png", [](cairo_t* cr) { Check(cr, kGreen); }},
        {"yol_misc_file_receive.png", [](cairo_t* cr) {
             Page(cr, 1.5, 1.5);
             // The arrow points down, and its centre lands at (12 + 8) × 0.55 = 11 over the page's
             // lower right.
             cairo_save(cr); cairo_scale(cr, 0.55, 0.55); cairo_translate(cr, 12, 12); Arrow(cr, kPi / 2, kGreen); cairo_restore(cr);
         }},
        {"yol_mmenu_quit.png", [](cairo_t* cr) {
             cairo_new_path(cr);
             // The arc runs from -0.3 kPi clockwise through the bottom to 1.3 kPi, leaving a gap
             // of 0.4 kPi at the top. The stroke from (8, 1.5) to (8, 8) passes through that gap.
             cairo_arc(cr, 8, 8.5, 5.5, -0.3 * kPi, 1.3 * kPi);
             cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
             Stroke(cr, kRed, 2);
             Line(cr, 8, 1.5, 8, 8, kRed, 2);
         }},
        {"yol_mmenu_about.png", [](cairo_t* cr) { InfoSign(cr, kGreen, Hex(0x1D5E1A)); }},
        {"yol_mmenu_prefs.png", [](cairo_t* cr) { Gear(cr, kBlue); }},
        {"yol_mmenu_files.png", [](cairo_t* cr) { Page(cr, 1.5, 1); Page(cr, 4.5, 2.5); cairo_save(cr); cairo_scale(cr, 0.5, 0.5); cairo_translate(cr, 14, 14); Arrow(cr, kPi / 2, kGreen); cairo_restore(cr); }},
        {"yol_mmenu_hide_groups.png", [](cairo_t* cr) { Folder(cr, false); Badge(cr, kGrey); Minus(cr, 12, 12, 2, kWhite, 1.4); }},
        {"yol_mmenu_show_groups.png", [](cairo_t* cr) { Folder(cr, true); Badge(cr, kBlue); Plus(cr, 12, 12, 2, kWhite, 1.4); }},
        {"yol_mmenu_show_all.png", [](cairo_t* cr) { Person(cr, 10.5, 7, 0.85, kGrey); Person(cr, 6, 8, 1, kGreen); }},
        {"yol_mmenu_show_online.png", [](cairo_t* cr) { Person(cr, 7, 7, 1, kGreen); Badge(cr, kGreen); }},
        {"yol_mmenu_soundon.png", [](cairo_t* cr) {
             // Uses the same speaker as the sounds preference, with green, slightly heavier waves.
             SoundingSpeaker(cr, kGreen, 1.3);
         }},
        {"yol_mmenu_soundoff.png", [](cairo_t* cr) { Speaker(cr); Cross(cr, 12.3, 8, 2, kRed, 1.6); }},
        {"yol_mmenu_details.png", [](cairo_t* cr) { Person(cr, 8, 7, 1.1, kBlue); }},
        {"yol_mmenu_find.png", [](cairo_t* cr) { Magnifier(cr); }},
        {"xstatus_mode.png", [](cairo_t* cr) {
             // After new_path there is no current point, so the first cairo_line_to acts as a
             // move_to. The ten points alternate between radius 7 and 3 around (8, 8.5), which
             // makes a five-pointed star.
             cairo_new_path(cr);
             for (int i = 0; i < 10; ++i) {
                 const double a = -kPi / 2 + i * kPi / 5, r = i % 2 == 0 ? 7 : 3;
                 cairo_line_to(cr, 8 + r * std::cos(a), 8.5 + r * std::sin(a));
             }
             cairo_close_path(cr);
             FillStroke(cr, kYellow, kInk, 0.8);
         }},
        {"xstatus_none.png", [](cairo_t* cr) { Circle(cr, 8, 8, 5.5); Stroke(cr, kGrey, 1.5); Line(cr, 4.2, 11.8, 11.8, 4.2, kGrey, 1.5); }},
        {"xstatus_angry.png", [](cairo_t* cr) { Face(cr, kRed, -2.5); Line(cr, 4.5, 4, 7, 5.2, kInk, 1); Line(cr, 11.5, 4, 9, 5.2, kInk, 1); }},
        {"xstatus_duck.png", [](cairo_t* cr) {
             // Draws the body, then the head overlapping its upper right. The beak is drawn last,
             // so it covers the head's outline.
             Circle(cr, 7, 9.5, 5);
             FillStroke(cr, kYellow, kInk, 0.8);
             Circle(cr, 9, 4.5, 3);
             FillStroke(cr, kYellow, kInk, 0.8);
             Polygon(cr, {11.5, 4, 15, 5, 11.5, 6});
             FillStroke(cr, kOrange, kInk, 0.6);
         }},
        {"xstatus_tired.png", [](cairo_t* cr) { Face(cr, Hex(0xE6D3A3), 0); Zz(cr, 11, 1, 3); }},
        {"xstatus_party.png", [](cairo_t* cr) {
             // Draws a hat-like wedge from the lower left. Three confetti dots are scattered
             // around its tip.
             Polygon(cr, {2, 14, 6, 3, 13, 10});
             FillStroke(cr, Hex(0xB04FD1), kInk, 0.8);
             // The first tuple is spelled out with std::tuple so that the braced list deduces a
             // tuple type for all three. Structured bindings then split each tuple into x, y and
             // colour.
             for (auto [x, y, c] : {std::tuple{11.0, 3.0, kRed}, {14.0, 6.0, kGreen}, {9.0, 1.5, kBlue}}) {
                 Circle(cr, x, y, 1);
                 Set(cr, c);
                 cairo_fill(cr);
             }
         }},
        {"xstatus_beer.png", [](cairo_t* cr) { Cup(cr, Hex(0xF2B01E), kWhite); }},
        {"xstatus_thinking.png", [](cairo_t* cr) {
             // Three overlapping circles form one path. Filled and outlined together, they show
             // the cloud's outer edge and the arcs inside it. A small separate bubble sits at the
             // lower left.
             Circle(cr, 6, 7, 3.5);
             Circle(cr, 10, 6, 4);
             Circle(cr, 8, 9, 3.5);
             FillStroke(cr, kWhite, kInk, 0.8);
             Circle(cr, 3, 13, 1.2);
             FillStroke(cr, kWhite, kInk, 0.6);
         }},
        {"xstatus_eating.png", [](cairo_t* cr) {
             // Draws a white plate with a grey inner ring stroked without a fill.
             Circle(cr, 8, 8, 6.5);
             FillStroke(cr, kWhite, kInk, 0.8);
             Circle(cr, 8, 8, 4);
             Stroke(cr, kGrey, 0.8);
         }},
        {"xstatus_tv.png", [](cairo_t* cr) {
             // The screen is filled without an outline, and its path is cleared so the antenna
             // lines that follow start fresh.
             RoundRect(cr, 1.5, 4, 13, 9.5, 1.5);
             FillStroke(cr, kGrey, kInk);
             cairo_rectangle(cr, 3, 5.5, 10, 6.5);
             Fill(cr, kBlue);
             cairo_new_path(cr);
             Line(cr, 5.5, 1, 8, 4, kInk, 0.9);
             Line(cr, 10.5, 1, 8, 4, kInk, 0.9);
         }},
        {"xstatus_friends.png", [](cairo_t* cr) { Person(cr, 5, 8, 0.9, kOrange); Person(cr, 11, 8, 0.9, kGreen); }},
        {"xstatus_coffee.png", [](cairo_t* cr) { Cup(cr, kWhite, Hex(0x6B3E1E)); }},
        {"xstatus_music.png", [](cairo_t* cr) {
             // Both note heads take one fill. The stems and beam are a single polygon filled after
             // them, and each Fill's kept path is cleared before the next shape.
             Circle(cr, 4.5, 12, 2.2);
             Circle(cr, 11.5, 10.5, 2.2);
             Fill(cr, kInk);
             cairo_new_path(cr);
             Polygon(cr, {6, 12, 6, 3.5, 13.5, 2, 13.5, 10.5, 12.5, 10.5, 12.5, 4, 7, 5.2, 7, 12});
             Fill(cr, kInk);
             cairo_new_path(cr);
         }},
        {"xstatus_business.png", [](cairo_t* cr) {
             // Draws the case body filled, then the handle as an outlined rounded rectangle above
             // it.
             RoundRect(cr, 1.5, 5, 13, 9, 1.2);
             FillStroke(cr, Hex(0x7A4A22), kInk);
             RoundRect(cr, 5.5, 2.5, 5, 3, 1);
             Stroke(cr, kInk, 1);
         }},
        {"xstatus_camera.png", [](cairo_t* cr) {
             // Draws the body, the lens over it, and then the viewfinder block above, filled only,
             // with its path cleared afterwards.
             RoundRect(cr, 1.5, 4.5, 13, 9, 1.5);
             FillStroke(cr, kGrey, kInk);
             Circle(cr, 8, 9, 2.8);
             FillStroke(cr, kBlue, kInk, 0.8);
             cairo_rectangle(cr, 5, 2.5, 4, 2);
             Fill(cr, kInk);
             cairo_new_path(cr);
         }},
        {"xstatus_funny.png", [](cairo_t* cr) { Face(cr, kYellow, 4.5); }},
        {"xstatus_phone.png", [](cairo_t* cr) {
             // The body is filled and outlined in ink. The screen is then filled without an
             // outline, and its path is cleared.
             RoundRect(cr, 4.5, 1.5, 7, 13, 1.5);
             FillStroke(cr, kInk, kInk);
             cairo_rectangle(cr, 5.5, 3, 5, 8);
             Fill(cr, Hex(0x9FD3F5));
             cairo_new_path(cr);
         }},
        {"xstatus_games.png", [](cairo_t* cr) {
             // Draws a pad with a cross on the left and two red buttons, both taking one fill, on
             // the right.
             RoundRect(cr, 1, 5, 14, 7.5, 3);
             FillStroke(cr, kGrey, kInk);
             Plus(cr, 4.8, 8.7, 1.6, kInk, 1);
             Circle(cr, 10.5, 8, 0.9);
             Circle(cr, 12.2, 9.6, 0.9);
             Set(cr, kRed);
             cairo_fill(cr);
         }},
        {"xstatus_college.png", [](cairo_t* cr) {
             // Draws a diamond board over a cap body, both in ink. A yellow tassel line hangs from
             // the board's right corner.
             Polygon(cr, {8, 3, 15, 6.5, 8, 10, 1, 6.5});
             FillStroke(cr, kInk, kInk, 0.6);
             Polygon(cr, {4, 8.5, 12, 8.5, 12, 12, 8, 13.5, 4, 12});
             FillStroke(cr, kInk, kInk, 0.6);
             Line(cr, 14, 6.5, 14, 11, kYellow, 0.8);
         }},
        {"xstatus_shopping.png", [](cairo_t* cr) {
             // Draws the bag body, then its handle as the upper half-circle of radius 2.5 on the
             // bag's top edge.
             Polygon(cr, {3, 5.5, 13, 5.5, 12, 14.5, 4, 14.5});
             FillStroke(cr, kOrange, kInk);
             cairo_new_path(cr);
             cairo_arc(cr, 8, 5.5, 2.5, kPi, 2 * kPi);
             Stroke(cr, kInk, 1);
         }},
        {"xstatus_sick.png", [](cairo_t* cr) { Face(cr, Hex(0x9BD17A), -1.5); }},
        {"xstatus_sleeping.png", [](cairo_t* cr) { Zz(cr, 2, 8, 5); Zz(cr, 8, 3, 4); Zz(cr, 12.5, 0.8, 2.5); }},
        {"xstatus_surfing.png", [](cairo_t* cr) {
             // The wave's crest curls back at (11, 7), and the shape closes along the bottom edge
             // at y 15 before it is filled.
             cairo_move_to(cr, 1, 11);
             cairo_curve_to(cr, 4, 5, 9, 4, 11, 7);
             cairo_curve_to(cr, 9, 7, 8, 9, 10, 11);
             cairo_curve_to(cr, 12, 13, 14, 11, 15, 10);
             cairo_line_to(cr, 15, 15);
             cairo_line_to(cr, 1, 15);
             cairo_close_path(cr);
             FillStroke(cr, Hex(0x3FA6D8), Hex(0x1C5D80), 0.8);
         }},
        {"xstatus_@.png", [](cairo_t* cr) { AtSign(cr); }},
        {"xstatus_engineering.png", [](cairo_t* cr) {
             // Draws the handle first. The wrench head circle then covers its upper end, and the
             // white opening is drawn over the head.
             Line(cr, 4, 12, 10, 6, kGrey, 2.6);
             Circle(cr, 11, 5, 3.2);
             FillStroke(cr, kGrey, kInk, 0.8);
             Circle(cr, 12, 4, 1.3);
             Set(cr, kWhite);
             cairo_fill(cr);
         }},
        {"xstatus_typing.png", [](cairo_t* cr) {
             RoundRect(cr, 1, 5, 14, 7, 1);
             FillStroke(cr, kGrey, kInk);
             // Keys fall at x 2.8, 5.0, 7.2, 9.4 and 11.6 (13.8 fails the test) and at y 6.5 and
             // 8.7 (10.9 fails), which makes ten keys in two rows.
             for (double x = 2.8; x < 13; x += 2.2)
                 for (double y = 6.5; y < 10; y += 2.2) {
                     cairo_rectangle(cr, x, y, 1.4, 1.4);
                     Set(cr, kWhite);
                     cairo_fill(cr);
                 }
         }},
        {"xstatus_china1.png", [](cairo_t* cr) { Lantern(cr, 1); }},
        {"xstatus_china2.png", [](cairo_t* cr) { Lantern(cr, 2); }},
        {"xstatus_china3.png", [](cairo_t* cr) { Lantern(cr, 3); }},
        {"xstatus_china4.png", [](cairo_t* cr) { Lantern(cr, 4); }},
        {"xstatus_china5.png", [](cairo_t* cr) { Lantern(cr, 5); }},
        {"xstatus_de1.png", [](cairo_t* cr) { Flag(cr, Hex(0x1E1E1E), kRed, kYellow); }},
        {"xstatus_de2.png", [](cairo_t* cr) { Flag(cr, kBlue, kWhite, kRed); }},
        {"xstatus_de3.png", [](cairo_t* cr) { Flag(cr, kGreen, kWhite, kOrange); }},
        {"xstatus_ru_search.png", [](cairo_t* cr) { Magnifier(cr); }},
        {"xstatus_ru_love.png", [](cairo_t* cr) { Heart(cr, kRed); }},
        {"xstatus_ru_journal.png", [](cairo_t* cr) { Book(cr, kBlue); }},
    };
}

// Returns false when the PNG could not be written. The surface is released in either case.
bool WriteIcon(const std::string& folder, const Icon& icon) {
    const int side = 16 * kIconScale;
    // A new image surface starts fully transparent, so whatever a painter leaves untouched stays
    // clear. The painter that draws nothing yields a transparent 32 x 32 file.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
    cairo_t* cr = cairo_create(surface);
    // The scale lets each painter work in grid units, where 16 spans the whole side.
    cairo_scale(cr, kIconScale, kIconScale);
    // Round joins are the starting point for every picture. A painter may change them, but only
    // within its own context.
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    icon.paint(cr);
    // The context is finished with; the pixels live in the surface, which is written next.
    cairo_destroy(cr);
    // The file goes to folder + "/" + name. The folder is not created here, so it must already
    // exist.
    const bool ok = cairo_surface_write_to_png(surface, (folder + "/" + icon.file).c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

// The message windows' background: a soft, seamless paper tile.
bool WriteBackground(const std::string& folder) {
    // A 64-pixel tile drawn at one device pixel per unit, with no scaling. RGB24 has no alpha, so
    // the tile is fully opaque.
    const int side = 64;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, side, side);
    cairo_t* cr = cairo_create(surface);
    Set(cr, Hex(0xF7F9FC));
    cairo_paint(cr);
    Set(cr, Hex(0xEEF2F8));
    // Eight one-pixel lines fall at y 0, 8, ..., 56. Since 64 is a multiple of 8, the spacing
    // continues unbroken across the tile's edges when it repeats.
    for (int i = 0; i < side; i += 8) {
        cairo_rectangle(cr, 0, i, side, 1);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    const bool ok = cairo_surface_write_to_png(surface, (folder + "/yol_mw_background.png").c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

// The splash picture: the program's speech-bubble mark and its name drawn as
// strokes (no fonts needed at build time), on a 320 x 200 grid stored at
// 200 x 125 pixels. The splash shows it at that many logical pixels, which
// leaves a margin on the narrowest (240-pixel) screen.
bool WriteSplash(const std::string& folder) {
    // Drawing uses the 320 x 200 grid throughout. The surface is 320 × 0.625 = 200 by 200 × 0.625
    // = 125 pixels.
    const int width = 320, height = 200;
    const double scale = 0.625;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width * scale),
                                                          static_cast<int>(height * scale));
    cairo_t* cr = cairo_create(surface);
    // After this scale, grid coordinates land on the smaller surface, and line widths shrink with
    // them.
    cairo_scale(cr, scale, scale);
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, height);
    cairo_pattern_add_color_stop_rgb(sky, 0, 0.20, 0.48, 0.84);
    cairo_pattern_add_color_stop_rgb(sky, 1, 0.10, 0.27, 0.55);
    // The rounded corners of radius 18 leave the corners of the ARGB32 surface transparent.
    RoundRect(cr, 0, 0, width, height, 18);
    cairo_set_source(cr, sky);
    cairo_fill(cr);
    // The context holds its own reference to the gradient while it is the source. Releasing ours
    // after the fill leaves the drawing unchanged.
    cairo_pattern_destroy(sky);

    cairo_save(cr);
    // The bubble is drawn in icon grid units, translated to (28, 46) and scaled by 6.5. Its body
    // from 1 to 15 therefore spans 34.5 to 125.5 on the splash grid.
    cairo_translate(cr, 28, 46);
    cairo_scale(cr, 6.5, 6.5);
    RoundRect(cr, 1, 1, 14, 10, 3);
    Polygon(cr, {4, 10, 3.5, 15, 9, 10});
    Set(cr, kWhite);
    cairo_fill(cr);
    for (double x : {5.0, 8.0, 11.0}) {
        Circle(cr, x, 6, 1.1);
        Set(cr, kBlue);
        cairo_fill(cr);
    }
    cairo_restore(cr);

    // "Yol" as strokes.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // A width of 12 grid units becomes 7.5 pixels after the 0.625 scale.
    cairo_set_line_width(cr, 12);
    Set(cr, kWhite);
    // The first letter's arms meet at (170, 95). The second move_to starts the stem as its own
    // sub-path, so one stroke draws all three lines.
    cairo_move_to(cr, 150, 60);
    cairo_line_to(cr, 170, 95);
    cairo_line_to(cr, 190, 60);
    cairo_move_to(cr, 170, 95);
    cairo_line_to(cr, 170, 135);
    cairo_stroke(cr);
    // The second letter is a ring about (225, 115), stroked on its own.
    Circle(cr, 225, 115, 18);
    cairo_stroke(cr);
    cairo_move_to(cr, 270, 55);
    cairo_line_to(cr, 270, 135);
    cairo_stroke(cr);
    cairo_destroy(cr);
    const bool ok = cairo_surface_write_to_png(surface, (folder + "/yol_splash.png").c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

}  // namespace

// Exits with 2 on wrong usage, 1 if any picture could not be written, and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    // With &&, the splash is not attempted if the background fails. Either failure still turns the
    // final result into exit code 1.
    bool ok = WriteBackground(folder) && WriteSplash(folder);
    std::vector<Icon> icons = Icons();
    // The network pictures are moved onto the end of the main list, so one loop writes them all.
    for (Icon& icon : NetworkIcons())
        icons.push_back(std::move(icon));
    for (const Icon& icon : icons)
        ok = WriteIcon(folder, icon) && ok;
    if (!ok) {
        std::fprintf(stderr, "make_default_skin: could not write the pictures into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
