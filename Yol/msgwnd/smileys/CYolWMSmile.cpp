/*
 * Turns a decoded GIF into per-frame device bitmaps and draws any frame together with the frames
 * it is built on. Load rejects pictures that are too large or that their frames do not fill. For
 * each frame it records the bitmap, transparent colour, delay, offset, and a base index worked out
 * by BaseOf. DrawFrame follows the bases back to a frame that stands alone and then blits them
 * bottom-up through Blit. A process-wide atomic flag chooses screen-scaled or one-pixel-per-pixel
 * output, and both GetSize and Blit read it.
 */
#include "CYolWMSmile.h"

#include "Drawing/GifDecode.h"

#include "CYolPath.h"
#include "Shell/ShellScreen.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace Smile {

namespace {

std::atomic<bool> g_scaleSmile{true};

// The disposal that decides frame e's base: that of the frame before it,
// with "unspecified" meaning "keep" and "restore previous" meaning "clear"
// while there is no frame before the previous one.
int BaseOf(const TGifImage& gif, int e) {
    // GIF disposal codes: 0 unspecified, 1 keep, 2 restore background, 3 restore previous. Frame 0
    // is treated as if it followed a cleared screen.
    int d = e == 0 ? 2 : gif.frames[static_cast<std::size_t>(e - 1)]->disposal;
    if (d == 0 && e > 0)
        d = 1;
    if (d == 3 && e < 2)
        d = 2;
    // Traces: frame 2 with disposal 1 gives frame 3 the base 2, and with disposal 3 it gives base
    // 1. Frame 0 with disposal 3 gives frame 1 the base -1.
    return d == 1 ? e - 1 : (d == 3 ? e - 2 : -1);
}

// A smiley's size is the GIF's logical screen, which its frames must fill
// out to the right and bottom edges, and which must stay a smiley's size.
bool IsSmileSized(const TGifImage& gif) {
    if (gif.width < 1 || gif.height < 1 || gif.width > CYolWMSmile::kMaxSide || gif.height > CYolWMSmile::kMaxSide)
        return false;
    int right = 0;
    int bottom = 0;
    // Frames with no area are skipped. Example: a 20x20 GIF with frames (0,0,20,18) and
    // (5,18,10,2) reaches right 20 and bottom 20, so it passes.
    for (const auto& frame : gif.frames) {
        if (frame->width <= 0 || frame->height <= 0)
            continue;
        right = std::max(right, frame->left + frame->width);
        bottom = std::max(bottom, frame->top + frame->height);
    }
    return right == gif.width && bottom == gif.height;
}

HBITMAP MakeBitmap(const TGifFrame& f) {
    // A frame with no area gets no bitmap, which Load records as a null bitmap.
    if (f.width <= 0 || f.height <= 0)
        return nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, f.width, f.height);
    if (bitmap != nullptr) {
        HGDIOBJ old = SelectObject(dc, bitmap);
        const int rows = SetDIBitsToDevice(dc, 0, 0, static_cast<std::uint32_t>(f.width),
                                           static_cast<std::uint32_t>(f.height), 0, 0, 0,
                                           static_cast<UINT>(f.height), f.pixels.data(), f.Info(), DIB_RGB_COLORS);
        SelectObject(dc, old);
        // The bitmap is kept only when every row was set. Otherwise it is deleted and null is
        // returned, and on success the caller owns it.
        if (rows != f.height) {
            DeleteObject(bitmap);
            bitmap = nullptr;
        }
    }
    DeleteDC(dc);
    return bitmap;
}

} // namespace

void SetScaleSmile(bool on) {
    g_scaleSmile = on;
}

bool ScaleSmile() {
    return g_scaleSmile;
}

CYolWMSmile::CYolWMSmile(const CYolString& path, const CYolArray<CYolString>& texts) : file(path), codes(texts) {
    codes.SetGrowStep(10);
    frames.SetGrowStep(10);
    Load();
}

CYolWMSmile::~CYolWMSmile() {
    for (const TFrame& f : frames)
        if (f.bitmap != nullptr)
            DeleteObject(f.bitmap);
}

void CYolWMSmile::Load() {
    TGifImage gif;
    if (LoadGif(gif, CYolPath::ToNative(file).c_str()) == 0 || !IsSmileSized(gif))
        return;
    const int count = static_cast<int>(gif.frames.size());
    // Every frame is stored, including those without a bitmap, so frame indices and bases still
    // match the GIF's.
    frames.Reserve(count);
    bool drawn = false;
    for (int e = 0; e < count; ++e) {
        const TGifFrame& g = *gif.frames[static_cast<std::size_t>(e)];
        TFrame f;
        f.bitmap = MakeBitmap(g);
        if (g.transparent >= 0) {
            const RGBQUAD& key = g.Palette()[g.transparent];
            f.transparent = RGB(key.rgbRed, key.rgbGreen, key.rgbBlue);
        }
        // Example: a GIF delay of 20 ms becomes 150 ms.
        f.delay = std::max(g.delay, kMinDelay);
        f.base = BaseOf(gif, e);
        f.x = g.left;
        f.y = g.top;
        f.width = g.width;
        f.height = g.height;
        drawn = drawn || f.bitmap != nullptr;
        frames.Add(f);
    }
    // With no drawable frame, the list is emptied and the size stays 0 x 0, so HasPicture is
    // false.
    if (!drawn) {
        frames.Clear();
        return;
    }
    size = SIZE{gif.width, gif.height};
}

void CYolWMSmile::GetSize(SIZE& out) const {
    // The logical screen size, scaled per axis while the flag is on.
    out = ScaleSmile() ? SIZE{Platform::ScaleX(size.cx), Platform::ScaleY(size.cy)} : size;
}

void CYolWMSmile::DrawFrame(int n, HDC hdc, POINT at) const {
    if (n < 0 || n >= frames.Count())
        return;
    // The frames to draw, topmost first: each frame's bases lie under it,
    // and a frame without a bitmap or base shows the frame before it.
    std::vector<int> chain;
    // Example: frame 0 has a bitmap and base -1, frame 1 has a bitmap and base 0, and frame 2 has
    // neither. For n = 2 the walk goes 2, then 1, then 0, collects [1, 0], and draws frame 0 and
    // then frame 1.
    for (int k = n; k >= 0;) {
        const TFrame& f = frames[k];
        if (f.bitmap != nullptr)
            chain.push_back(k);
        if (f.base >= 0)
            k = f.base;
        else if (f.bitmap == nullptr)
            k = k - 1;
        else
            break;
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        Blit(frames[*it], hdc, at);
}

void CYolWMSmile::Blit(const TFrame& f, HDC hdc, POINT at) const {
    const bool scaled = ScaleSmile();
    // The frame's offset is scaled together with its size, so partial frames stay aligned with the
    // scaled whole.
    const int x = at.x + (scaled ? Platform::ScaleX(f.x) : f.x);
    const int y = at.y + (scaled ? Platform::ScaleY(f.y) : f.y);
    const int w = scaled ? Platform::ScaleX(f.width) : f.width;
    const int h = scaled ? Platform::ScaleY(f.height) : f.height;
    HDC source = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(source, f.bitmap);
    // The transparent path stretches through the source and destination sizes. The opaque path
    // uses StretchBlt only when scaled, and otherwise BitBlt, with w and h equal to the frame's
    // own size.
    if (f.transparent != CLR_INVALID)
        TransparentImage(hdc, x, y, w, h, source, 0, 0, f.width, f.height, f.transparent);
    else if (scaled)
        StretchBlt(hdc, x, y, w, h, source, 0, 0, f.width, f.height, SRCCOPY);
    else
        BitBlt(hdc, x, y, w, h, source, 0, 0, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
}

} // namespace Smile
