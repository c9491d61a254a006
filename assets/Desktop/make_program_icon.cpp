// Draws the program's icon for the desktop's icon theme: a blue speech
// bubble holding three coloured dots (the three networks in one list), as
// <output folder>/<size>x<size>/apps/yol.png for each size a theme looks
// for. Drawn as paths, so each size is sharp.
//
//   make_program_icon <output folder>

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

void Rgb(cairo_t* cr, unsigned value) {
    cairo_set_source_rgb(cr, ((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0);
}

// On a 16 x 16 grid, scaled to the size.
void Draw(cairo_t* cr, int size) {
    cairo_scale(cr, size / 16.0, size / 16.0);
    const double r = 3.0;
    cairo_new_path(cr);
    cairo_arc(cr, 1 + r, 1 + r, r, kPi, 1.5 * kPi);
    cairo_arc(cr, 15 - r, 1 + r, r, 1.5 * kPi, 2 * kPi);
    cairo_arc(cr, 15 - r, 12 - r, r, 0, 0.5 * kPi);
    cairo_line_to(cr, 7, 12);
    cairo_line_to(cr, 3.5, 15);
    cairo_line_to(cr, 4, 12);
    cairo_arc(cr, 1 + r, 12 - r, r, 0.5 * kPi, kPi);
    cairo_close_path(cr);
    Rgb(cr, 0x2F7BD6);
    cairo_fill_preserve(cr);
    Rgb(cr, 0x1D4F8C);
    cairo_set_line_width(cr, size <= 24 ? 16.0 / size : 0.5);
    cairo_stroke(cr);
    const unsigned dots[] = {0x3AAA35, 0xF2C12E, 0xD83A34};
    for (int i = 0; i < 3; ++i) {
        cairo_new_path(cr);
        cairo_arc(cr, 4.5 + 3.5 * i, 6.5, 1.4, 0, 2 * kPi);
        Rgb(cr, dots[i]);
        cairo_fill(cr);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_program_icon <output folder>\n");
        return 2;
    }
    for (int size : kSizes) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        const std::filesystem::path folder = std::filesystem::path(argv[1]) / name / "apps";
        std::filesystem::create_directories(folder);
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
        cairo_t* cr = cairo_create(surface);
        Draw(cr, size);
        cairo_destroy(cr);
        const std::string file = (folder / "yol.png").string();
        const cairo_status_t status = cairo_surface_write_to_png(surface, file.c_str());
        cairo_surface_destroy(surface);
        if (status != CAIRO_STATUS_SUCCESS) {
            std::fprintf(stderr, "make_program_icon: cannot write %s\n", file.c_str());
            return 1;
        }
    }
    return 0;
}
