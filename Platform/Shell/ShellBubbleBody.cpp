/*
 * Lays out a notification's HTML body as a flat list of pieces (words, parts of overlong words,
 * pictures and bare line breaks), groups them into lines no wider than the body, and can cut those
 * lines to a height so that they end in an ellipsis. The constructor builds the pieces through
 * AddText and AddWord, then BreakLines forms the lines. Height sums the line heights, FitTo trims
 * the lines, and Draw and Lines both walk the same pieces line by line. A picture is measured by
 * calling the drawer with a null DC and drawn by calling it with the real one.
 */
#include "ShellBubbleBody.h"

#include "Drawing/Gdi.h"
#include "Drawing/LineBreak.h"

#include <algorithm>

namespace Platform {

namespace {

constexpr char16_t kEllipsis[] = u"\u2026";

bool EndsParagraph(char16_t ch) { return ch == u'\n' || ch == u'\r'; }

} // namespace

BubbleBody::BubbleBody(HDC hdc, const std::u16string& html, const BubblePictureDrawer& drawer, int bodyWidth)
    : pictures(drawer), width(std::max(0, bodyWidth))
{
    // Without a drawer, the whole body is taken as plain text. A negative width is treated as 0.
    if (!pictures) {
        AddText(hdc, HtmlToText(html));
    } else {
        for (const HtmlRun& run : HtmlToRuns(html)) {
            if (!run.picture) {
                AddText(hdc, run.text);
                continue;
            }
            Piece piece;
            piece.picture = run.text;
            // A picture whose drawer call fails to measure it is left out.
            if (pictures(run.text, nullptr, POINT{0, 0}, piece.size)) {
                piece.fit = piece.size.cx;
                pieces.push_back(piece);
            }
        }
    }
    BreakLines(hdc);
}

// A text run becomes words, each ending where a line may end; a line break
// ("\r\n" as one) ends the word before it.
void BubbleBody::AddText(HDC hdc, const std::u16string& text)
{
    std::size_t start = 0;
    // The loop runs one past the end so that the last word is flushed. Text "\n\n" gives two bare
    // break pieces and then an empty final word that adds nothing.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size();
        const bool lineBreak = !end && EndsParagraph(text[i]);
        if (!end && !lineBreak && !LineMayEndAfter(text.c_str(), text.size(), i))
            continue;
        // A break character is left out of the word. Otherwise the character at i, where a line
        // may end, closes the word.
        const std::size_t stop = end || lineBreak ? i : i + 1;
        AddWord(hdc, text.substr(start, stop - start), lineBreak);
        if (lineBreak && text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
}

void BubbleBody::AddWord(HDC hdc, const std::u16string& word, bool lineBreak)
{
    if (word.empty()) {
        if (lineBreak) {
            Piece piece;
            piece.lineBreak = true;
            pieces.push_back(piece);
        }
        return;
    }
    std::vector<int> extents(word.size());
    SIZE size{0, 0};
    // extents[k] is the width of the word's first k + 1 units.
    GetTextExtentExPoint(hdc, word.c_str(), static_cast<int>(word.size()), 0, nullptr, extents.data(), &size);
    // A word wider than the whole body is cut where the body ends: its
    // parts each fill a line.
    const std::vector<TextLine> parts = WrapLines(word.c_str(), word.size(), extents.data(), width);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        Piece piece;
        piece.word = word.substr(parts[i].start, parts[i].length);
        // Widths are measured from the part's own start. For "ab " with extents 6, 12, 16, size is
        // 16 and fit is 12, so trailing spaces may hang past the line's end.
        const int left = parts[i].start > 0 ? extents[parts[i].start - 1] : 0;
        std::size_t inked = parts[i].length;
        while (inked > 0 && IsBreakingSpace(piece.word[inked - 1]))
            --inked;
        piece.size = {extents[parts[i].start + parts[i].length - 1] - left, size.cy};
        piece.fit = inked > 0 ? extents[parts[i].start + inked - 1] - left : 0;
        // Every part but the last ends its line. The last part carries the caller's break.
        piece.lineBreak = i + 1 < parts.size() || lineBreak;
        pieces.push_back(piece);
    }
}

void BubbleBody::BreakLines(HDC hdc)
{
    SIZE blank{0, 0};
    // The height of "M" gives lines with no text, such as a bare break, their height.
    GetTextExtentPoint32(hdc, u"M", 1, &blank);
    for (std::size_t first = 0; first < pieces.size();) {
        Line line;
        line.first = first;
        line.end = first;
        line.height = blank.cy;
        int used = 0;
        // A line always takes its first piece, even one wider than the body. Later pieces join
        // while used plus their fit stays within the width, and used then grows by their full
        // size.
        while (line.end < pieces.size() && (line.end == first || used + pieces[line.end].fit <= width)) {
            used += pieces[line.end].size.cx;
            line.height = std::max(line.height, static_cast<int>(pieces[line.end].size.cy));
            if (pieces[line.end++].lineBreak)
                break;
        }
        lines.push_back(line);
        first = line.end;
    }
}

int BubbleBody::Height() const
{
    int height = 0;
    for (const Line& line : lines)
        height += line.height;
    return height;
}

void BubbleBody::FitTo(HDC hdc, int height)
{
    std::size_t kept = 0;
    // At least one line is kept, even when it is taller than the height allowed.
    for (int used = 0; kept < lines.size() && (kept == 0 || used + lines[kept].height <= height); ++kept)
        used += lines[kept].height;
    if (kept == lines.size())
        return;
    lines.resize(kept);
    EndInEllipsis(hdc, lines.back());
}

// What of the line fits before the ellipsis stays: whole pieces, then the
// characters of a word that fit; the spaces after the last word go, so
// that the ellipsis follows it.
void BubbleBody::EndInEllipsis(HDC hdc, Line& line)
{
    SIZE dots{0, 0};
    GetTextExtentPoint32(hdc, kEllipsis, 1, &dots);
    const int room = width - dots.cx;
    int used = 0;
    std::size_t end = line.first;
    while (end < line.end && used + pieces[end].size.cx <= room)
        used += pieces[end++].size.cx;
    if (end < line.end && pieces[end].picture.empty() && !pieces[end].word.empty()) {
        Piece& cut = pieces[end];
        std::vector<int> extents(cut.word.size());
        GetTextExtentExPoint(hdc, cut.word.c_str(), static_cast<int>(cut.word.size()), 0, nullptr, extents.data(),
                             nullptr);
        std::size_t units = 0;
        while (units < cut.word.size() && extents[units] <= room - used)
            ++units;
        // The cut never lands between the two halves of a surrogate pair.
        if (units > 0 && units < cut.word.size() && IsLowSurrogate(cut.word[units]))
            --units;
        // When not one unit fits, the word is dropped and the ellipsis follows the previous piece.
        if (units > 0) {
            cut.word.resize(units);
            cut.size.cx = extents[units - 1];
            ++end;
        }
    }
    // This line is now the last one, so every piece after it belongs to dropped lines and is
    // discarded.
    pieces.resize(end);
    if (end > line.first && pieces.back().picture.empty()) {
        std::u16string& word = pieces.back().word;
        while (!word.empty() && IsBreakingSpace(word.back()))
            word.pop_back();
        SIZE trimmed{0, 0};
        // The trimmed word is measured again, so the ellipsis sits right after the last inked
        // character.
        GetTextExtentPoint32(hdc, word.c_str(), static_cast<int>(word.size()), &trimmed);
        pieces.back().size.cx = trimmed.cx;
    }
    Piece ellipsis;
    ellipsis.word = kEllipsis;
    ellipsis.size = dots;
    ellipsis.fit = dots.cx;
    pieces.push_back(ellipsis);
    line.end = pieces.size();
}

void BubbleBody::Draw(HDC hdc, POINT topLeft) const
{
    int y = topLeft.y;
    for (const Line& line : lines) {
        int x = topLeft.x;
        for (std::size_t k = line.first; k < line.end; ++k) {
            const Piece& piece = pieces[k];
            // Each piece is centred vertically within its line's height.
            const int top = y + (line.height - piece.size.cy) / 2;
            if (!piece.picture.empty()) {
                SIZE size = piece.size;
                pictures(piece.picture, hdc, POINT{x, top}, size);
            } else {
                ExtTextOut(hdc, x, top, 0, nullptr, piece.word.c_str(), static_cast<UINT>(piece.word.size()), nullptr);
            }
            x += piece.size.cx;
        }
        y += line.height;
    }
}

std::vector<std::u16string> BubbleBody::Lines() const
{
    std::vector<std::u16string> shown;
    for (const Line& line : lines) {
        std::u16string text;
        for (std::size_t k = line.first; k < line.end; ++k)
            text += pieces[k].picture.empty() ? pieces[k].word : u"[" + pieces[k].picture + u"]";
        shown.push_back(text);
    }
    return shown;
}

} // namespace Platform
