// The contact-list window over 5,000 contacts loaded into all four views: a
// full repaint of a 480 x 640 window at 192 dpi (off-screen bitmap, skin
// background, every visible row through the draw context, one block copy),
// and one scroll step (the bar message and the repaint it causes), per view.
//
// Reference, same run: the rows the window draws (recorded from the same
// tree at the same scroll position) painted with plain cairo and Pango calls
// into an image surface: background pattern, gradients, the skin's
// pictures scaled to 16 logical pixels and one text layout per caption. The
// difference is the cost of the window, its draw context and the drawing
// layer.

#include "ClViewsStage.h"
#include "CYolPath.h"
#include "CYolWMCL_Ctrl.h"
#include "CYolWMSkins_BkBrush.h"
#include "CYolWMSkins_ImageManager.h"
#include "Controls/ControlScrollBar.h"
#include "Drawing/Gdi.h"
#include "Shell/ShellScreen.h"
#include "SkinColors.h"
#include "SkinImages.h"
#include "WindowSystem/MessageQueue.h"
#include "WindowSystem/Window.h"
#include "WindowSystem/WindowGeometry.h"
#include "WindowSystem/WindowPaint.h"
#include "TextDrawingSuppressions.h"

#include <benchmark/benchmark.h>

#include <cairo.h>
#include <pango/pangocairo.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Client size of the window and of the reference's image surface, in device pixels.
constexpr int kWidth = 480;
constexpr int kHeight = 640;
const char* const kSkin = "Yol PDA skin";

// Host stub for the list control: it reports fixed settings, hands back the app window and skin
// brush that WindowStage fills in, and declines or ignores every dialog, menu and notification so
// no interaction runs inside a timed loop.
class BenchHost final : public UI_CL::MYolWMCL_CtrlHost {
public:
    HWND app = nullptr;
    HBRUSH background = nullptr;

    LOGFONTW ListFont() override {
        LOGFONTW font;
        // A negative LOGFONT height asks for a character height of 12 rather than a cell height.
        font.lfHeight = -12;
        return font;
    }
    bool DontShowIcons() override { return false; }
    bool DontSleep() override { return false; }
    bool FullScreen() override { return false; }
    HWND AppWindow() override { return app; }
    HBRUSH BackgroundBrush() override { return background; }
    void ResetIdleTimer() override {}
    UI_CL::TYolWMCL_MenuChoice PopupMenu(const CYolMenuInfo&, const RECT&, POINT, int, HWND, bool) override {
        return {};
    }
    bool AskName(HWND, bool, CYolString&) override { return false; }
    void EditAccount(unsigned int) override {}
    void AddContact(unsigned int, unsigned int) override {}
    void AddContactFrom(unsigned int, unsigned int) override {}
    bool ChooseMetaContact(unsigned int, unsigned int&) override { return false; }
    void ShowContactDetails(unsigned int) override {}
    bool ChooseFile(HWND, const CYolString&, CYolString&) override { return false; }
    void ShowHistory(unsigned int) override {}
    void RaiseAlert(int) override {}
    void ShowStatusNotification(unsigned int) override {}
};

LRESULT AppProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProc(hwnd, msg, wParam, lParam); }

// What the window draws, row by row, for the plain reference.
struct RecordedRow {
    // The kind decides which fixed x offsets, picture size and colours Paint uses for the row.
    enum Kind { Selection, Account, Group, Contact } kind;
    RECT rect;
    std::string text;
    std::string counter;
    std::vector<int> images;  // left to right: x offsets are fixed per kind
    // The three colours mean different things per kind: gradient top and bottom plus frame for a
    // selection, gradient plus text for an account, and the text colour (repeated) for groups and
    // contacts.
    Skins::TSkinColor top = Skins::SKIN_CLR_ACCOUNT_TOP;
    Skins::TSkinColor bottom = Skins::SKIN_CLR_ACCOUNT_BOTTOM;
    Skins::TSkinColor textColor = Skins::SKIN_CLR_TEXT;
};

// Draw context that paints nothing and stores each call as a RecordedRow in call order, so the
// plain reference can replay exactly the rows the window would draw at a given scroll position.
class RowRecorder final : public CL::CYol_CLDrawContext {
public:
    std::vector<RecordedRow> rows;

    void DrawSelection(int top, int left, int bottom, int right) override {
        rows.push_back({RecordedRow::Selection, RECT{left, top, right, bottom}, {}, {}, {}, Skins::SKIN_CLR_SEL_TOP,
                        Skins::SKIN_CLR_SEL_BOTTOM, Skins::SKIN_CLR_SEL_FRAME});
    }
    // images[0] is the expander picture; the caller's picture ids follow it and Paint draws them
    // at one shared x.
    void DrawAccountRow(int top, int left, int bottom, int right, bool expanded,
                        const CYolArray<unsigned int>& picture, const CYolString& caption, bool) override {
        std::vector<int> images{expanded ? Skins::SKIN_IMG_CL_ROOT_OPENED : Skins::SKIN_IMG_CL_ROOT_CLOSED};
        for (unsigned int id : picture)
            images.push_back(static_cast<int>(id));
        rows.push_back({RecordedRow::Account, RECT{left, top, right, bottom}, caption.ToUtf8(), {}, images,
                        Skins::SKIN_CLR_ACCOUNT_TOP, Skins::SKIN_CLR_ACCOUNT_BOTTOM, Skins::SKIN_CLR_ACCOUNT_TEXT});
    }
    void DrawGroupRow(int top, int left, int bottom, int right, bool expanded, const CYolString& caption, bool,
                      int online, int total) override {
        // -1 means the count is absent: online 3 of total 10 gives "3/10", online -1 with total 10
        // gives "10", online 3 with total -1 gives "3", and both -1 give an empty counter that
        // Paint skips.
        std::string counter = online == -1 ? (total == -1 ? "" : std::to_string(total))
                                           : std::to_string(online) + (total == -1 ? "" : "/" + std::to_string(total));
        rows.push_back({RecordedRow::Group, RECT{left, top, right, bottom}, caption.ToUtf8(), counter,
                        {expanded ? Skins::SKIN_IMG_CL_GROUP_OPENED : Skins::SKIN_IMG_CL_GROUP_CLOSED},
                        Skins::SKIN_CLR_GROUP_TEXT, Skins::SKIN_CLR_GROUP_TEXT, Skins::SKIN_CLR_GROUP_TEXT});
    }
    void DrawContactRow(int top, int left, int bottom, int right, const CL::CYol_CLContactRow& row) override {
        std::vector<int> images;
        for (unsigned int id : CL::ContactFirstColumn(row, 0))
            images.push_back(static_cast<int>(id));
        // No-group status wins over online status when choosing the contact's colour.
        Skins::TSkinColor color = row.inNoGroup ? Skins::SKIN_CLR_CONTACT_NOGROUP
                                  : row.online  ? Skins::SKIN_CLR_CONTACT_ONLINE
                                                : Skins::SKIN_CLR_CONTACT_OFFLINE;
        rows.push_back({RecordedRow::Contact, RECT{left, top, right, bottom}, row.name.ToUtf8(), {}, images, color,
                        color, color});
    }
};

// The program folder with the default skin, the 5,000 contacts in the four
// views, and the window showing them.
struct WindowStage {
    // The contact data is shared with the other benchmarks through ClBench::TheStage; declaration
    // order matters because members are built top to bottom and destroyed bottom to top, so ctrl,
    // which is given views, host and images, goes before them.
    ClBench::Stage& data = ClBench::TheStage(ClBench::kWindowContacts);
    CL::CYol_CLRootItem views;
    Skins::CYolWMSkins_ImageManager images{[] { return CYolString::FromUtf8(kSkin); }};
    Skins::CYolWMSkins_BkBrush brush;
    BenchHost host;
    std::unique_ptr<UI_CL::CYolWMCL_Ctrl> ctrl;

    // Sets the program folder the skin is read from and the 480 x 640 screen at 192 dpi, loads the
    // 5,000 contacts into the four views, builds the skin brush, then creates a plain popup app
    // window and the list control as its child.
    WindowStage() {
        CYolPath::SetAppDir(CYolString::FromUtf8(YOL_PROGRAM_FOLDER));
        Platform::SetScreen(kWidth, kHeight, 192, 192);
        ClBench::LoadViews(views, data, ClBench::kWindowContacts);
        brush.Create(images);
        WNDCLASS wc;
        wc.lpfnWndProc = AppProc;
        wc.lpszClassName = u"BenchApp";
        RegisterClass(&wc);
        host.app = CreateWindowEx(0, u"BenchApp", u"", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr, nullptr,
                                  nullptr, nullptr);
        // The brush exists only after Create, so the host gets it here, before the control is
        // built.
        host.background = brush.GetBrush();
        ctrl = std::make_unique<UI_CL::CYolWMCL_Ctrl>(views, nullptr, host, images);
        ctrl->Create(WS_VISIBLE, RECT{0, 0, kWidth, kHeight}, host.app);
        // Handles the messages that creation queued, so they are not processed inside the first
        // timed iteration.
        Platform::PumpMessages();
    }

    CL::CYol_CLItem* View(int index) {
        // The order matches kViewNames and the 0 to 3 benchmark arguments.
        CL::CYol_CLItem* all[] = {views.grouped, views.flat, views.groupedMeta, views.flatMeta};
        return all[index];
    }

    void Show(int index) {
        ctrl->ShowView(View(index));
        UpdateWindow(ctrl->GetWindow());
    }

    RECT Client() {
        RECT client{};
        GetClientRect(ctrl->GetWindow(), &client);
        return client;
    }

    // Draws one view into a RowRecorder sized like the control's client area, with its origin
    // shifted up by position pixels, so the recorded rects are in window coordinates for that
    // scroll offset.
    std::vector<RecordedRow> Record(int index, int position) {
        RowRecorder recorder;
        RECT client = Client();
        recorder.width = client.right;
        recorder.height = client.bottom;
        recorder.yOrigin = -position;
        // The views stay locked while the tree is walked and released when held goes out of scope
        // after the draw.
        auto held = views.Lock();
        View(index)->Draw(recorder, 0, -position, client.right, true);
        return recorder.rows;
    }
};

WindowStage& TheWindow() {
    // Built on first use and kept for the whole run, so every benchmark shares one window and none
    // pays for loading or creation in its timing.
    static WindowStage stage;
    return stage;
}

const char* const kViewNames[] = {"grouped", "flat", "grouped meta", "flat meta"};

void BM_WindowFullRepaint(benchmark::State& state) {
    WindowStage& stage = TheWindow();
    int view = static_cast<int>(state.range(0));
    stage.Show(view);
    HWND window = stage.ctrl->GetWindow();
    for (auto _ : state) {
        // Invalidates the whole client area without erasing it; UpdateWindow then delivers the
        // paint message at once, so each iteration is one full repaint.
        InvalidateRect(window, nullptr, false);
        UpdateWindow(window);
    }
    state.SetLabel(kViewNames[view]);
}

void BM_WindowScrollStep(benchmark::State& state) {
    WindowStage& stage = TheWindow();
    int view = static_cast<int>(state.range(0));
    stage.Show(view);
    HWND window = stage.ctrl->GetWindow();
    // Alternating down and up keeps the list moving between two neighbouring positions, so the
    // step never stalls at the end of the list and every iteration scrolls and repaints.
    bool down = true;
    for (auto _ : state) {
        SendMessage(window, WM_VSCROLL, down ? SB_LINEDOWN : SB_LINEUP, 0);
        UpdateWindow(window);
        down = !down;
    }
    state.SetLabel(kViewNames[view]);
}

// ------------------------------------------------------------ plain reference

struct PlainPainter {
    // The members depend on each other in declaration order (the context on the surface, the
    // layout on the context); the destructor releases them in reverse.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    cairo_pattern_t* background = nullptr;
    std::map<int, cairo_surface_t*> pictures;
    // Two device pixels per logical pixel, matching 192 dpi against the usual 96; every offset and
    // size in Paint is multiplied by it.
    int scale = 2;

    PlainPainter() {
        PangoFontDescription* description = pango_font_description_from_string("DejaVu Sans");
        // 12 logical pixels at scale 2 is 24 device pixels, given in Pango units.
        pango_font_description_set_absolute_size(description, 12.0 * scale * PANGO_SCALE);
        pango_layout_set_font_description(layout, description);
        pango_font_description_free(description);
        pango_layout_set_single_paragraph_mode(layout, TRUE);
        // Together with the width set in Text, a caption that is too long is cut with an ellipsis
        // at the row's right edge instead of wrapping.
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        // The background tile is kept in the pictures cache, so the destructor frees it along with
        // the other pictures.
        cairo_surface_t* tile = Load(Skins::SKIN_IMG_MW_BACKGROUND);
        background = cairo_pattern_create_for_surface(tile);
        cairo_pattern_set_extend(background, CAIRO_EXTEND_REPEAT);
    }
    ~PlainPainter() {
        cairo_pattern_destroy(background);
        for (auto& picture : pictures)
            cairo_surface_destroy(picture.second);
        g_object_unref(layout);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }

    // Each picture is read from disk once per painter and cached by skin id; a failed load is
    // cached as well, so it is not retried, and Picture checks the surface status before drawing.
    cairo_surface_t* Load(int id) {
        auto it = pictures.find(id);
        if (it != pictures.end())
            return it->second;
        std::string path = std::string(YOL_PROGRAM_FOLDER) + "/Skins/" + kSkin + "/" +
                           CYolString(Skins::GetSkinImageFileName(id)).ToUtf8();
        cairo_surface_t* picture = cairo_image_surface_create_from_png(path.c_str());
        pictures[id] = picture;
        return picture;
    }

    void Color(COLORREF c) { cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0); }

    // Scales the picture, whatever its pixel size, to a size x size square: a 16 x 16 file drawn
    // at size 32 is doubled, a 32 x 32 file is drawn unscaled.
    void Picture(int id, double x, double y, double size) {
        cairo_surface_t* picture = id < 0 ? nullptr : Load(id);
        if (picture == nullptr || cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS)
            return;
        int w = cairo_image_surface_get_width(picture);
        int h = cairo_image_surface_get_height(picture);
        if (w == 0 || h == 0)
            return;
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_scale(cr, size / w, size / h);
        cairo_set_source_surface(cr, picture, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
    }

    // Lays out text from x to the rect's right edge, centres it vertically and returns where it
    // ends; for a row spanning 40 to 80 with text 28 high it starts at y = 46.
    double Text(const std::string& text, double x, const RECT& r, COLORREF color) {
        pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
        pango_layout_set_width(layout, static_cast<int>((r.right - x) * PANGO_SCALE));
        int width = 0;
        int height = 0;
        pango_layout_get_pixel_size(layout, &width, &height);
        Color(color);
        cairo_move_to(cr, x, r.top + (r.bottom - r.top - height) / 2.0);
        pango_cairo_show_layout(cr, layout);
        return x + width;
    }

    void Gradient(const RECT& r, COLORREF from, COLORREF to) {
        // Vertical gradient from the rect's top edge to its bottom edge.
        cairo_pattern_t* pattern = cairo_pattern_create_linear(0, r.top, 0, r.bottom);
        cairo_pattern_add_color_stop_rgb(pattern, 0, GetRValue(from) / 255.0, GetGValue(from) / 255.0,
                                         GetBValue(from) / 255.0);
        cairo_pattern_add_color_stop_rgb(pattern, 1, GetRValue(to) / 255.0, GetGValue(to) / 255.0,
                                         GetBValue(to) / 255.0);
        cairo_set_source(cr, pattern);
        cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
        cairo_fill(cr);
        cairo_pattern_destroy(pattern);
    }

    // Fills the whole surface with the tiled background, then replays the rows in the order the
    // window drew them, so overlapping rows stack the same way.
    void Paint(const std::vector<RecordedRow>& rows) {
        cairo_set_source(cr, background);
        cairo_paint(cr);
        for (const RecordedRow& row : rows) {
            const RECT& r = row.rect;
            double middle = (r.top + r.bottom) / 2.0;
            double icon = 16.0 * scale;
            switch (row.kind) {
                case RecordedRow::Selection:
                    Gradient(r, Skins::GetSkinColor(row.top), Skins::GetSkinColor(row.bottom));
                    Color(Skins::GetSkinColor(row.textColor));
                    // The half-pixel inset places a one-pixel line on pixel centres, so the frame
                    // covers exactly one pixel row per edge rather than blurring over two.
                    cairo_rectangle(cr, r.left + 0.5, r.top + 0.5, r.right - r.left - 1, r.bottom - r.top - 1);
                    cairo_set_line_width(cr, 1);
                    cairo_stroke(cr);
                    break;
                case RecordedRow::Account:
                    Gradient(r, Skins::GetSkinColor(row.top), Skins::GetSkinColor(row.bottom));
                    // The expander is 14 logical pixels at x 3; the account pictures follow at x
                    // 20 and the caption at x 37.
                    Picture(row.images[0], r.left + 3 * scale, middle - 7 * scale, 14.0 * scale);
                    for (size_t i = 1; i < row.images.size(); ++i)
                        Picture(row.images[i], r.left + 20 * scale, middle - icon / 2, icon);
                    Text(row.text, r.left + 37 * scale, r, Skins::GetSkinColor(row.textColor));
                    break;
                case RecordedRow::Group: {
                    Picture(row.images[0], r.left + 3 * scale, middle - icon / 2, icon);
                    double end = Text(row.text, r.left + 22 * scale, r, Skins::GetSkinColor(row.textColor));
                    // The counter follows the caption with a 4 logical pixel gap, in the group
                    // online colour.
                    if (!row.counter.empty())
                        Text(row.counter, end + 4 * scale, r, Skins::GetSkinColor(Skins::SKIN_CLR_GROUP_ONLINE));
                    break;
                }
                case RecordedRow::Contact:
                    // All contact pictures share one x, so later ones are drawn over earlier ones.
                    for (int id : row.images)
                        Picture(id, r.left + 3 * scale, middle - icon / 2, icon);
                    Text(row.text, r.left + 22 * scale, r, Skins::GetSkinColor(row.textColor));
                    break;
            }
        }
        // The flush finishes cairo's pending drawing, and reading one pixel byte keeps the
        // compiler from treating the painting as unused.
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface)[1000]);
    }
};

void BM_PlainFullRepaint(benchmark::State& state) {
    WindowStage& stage = TheWindow();
    int view = static_cast<int>(state.range(0));
    // Rows are recorded once at the top of the list outside the loop, so only painting is timed.
    std::vector<RecordedRow> rows = stage.Record(view, 0);
    PlainPainter painter;
    for (auto _ : state)
        painter.Paint(rows);
    state.SetLabel(kViewNames[view]);
}

void BM_PlainScrollStep(benchmark::State& state) {
    WindowStage& stage = TheWindow();
    int view = static_cast<int>(state.range(0));
    // The two positions are the top and 20 logical pixels scaled to the screen; which starts at 1,
    // so the first paint is at the scrolled one and later iterations alternate like the window's
    // down and up steps.
    std::vector<RecordedRow> at[] = {stage.Record(view, 0), stage.Record(view, Platform::ScaleY(20))};
    PlainPainter painter;
    int which = 1;
    for (auto _ : state) {
        painter.Paint(at[which]);
        which = 1 - which;
    }
    state.SetLabel(kViewNames[view]);
}

}  // namespace

// DenseRange(0, 3) runs each benchmark for view indices 0, 1, 2 and 3, named by kViewNames.
BENCHMARK(BM_WindowFullRepaint)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainFullRepaint)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WindowScrollStep)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainScrollStep)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
