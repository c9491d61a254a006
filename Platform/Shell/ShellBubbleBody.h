#pragma once
// A notification bubble's body laid out for a width: its words and pictures
// flow left to right and wrap at the edge by the rule every place that
// wraps text keeps (Drawing/LineBreak.h), each line as high as its highest
// piece, the pieces centred on it. Measured with the font selected into
// the context it is made with.
//
// The bubble grows to show the whole body; a body taller than the screen
// is fitted to what room there is, and the last line that shows then ends
// in an ellipsis, so that the cut never looks like the end of the text.
// The cut falls before a whole character, never inside a surrogate pair.

#include "Drawing/GdiTypes.h"
#include "ShellNotification.h"
#include "YolTypes.h"

#include <cstddef>
#include <string>
#include <vector>

namespace Platform {

class YOL_API BubbleBody {
public:
    // Pictures the drawer does not know are left out, and so is every
    // picture without a drawer.
    BubbleBody(HDC hdc, const std::u16string& html, const BubblePictureDrawer& pictures, int width);

    // Every line's height together.
    int Height() const;
    // Keeps the lines that show whole within `height` (the first one in any
    // case); when some go, the last one kept ends in an ellipsis.
    void FitTo(HDC hdc, int height);
    void Draw(HDC hdc, POINT topLeft) const;
    // What each line shows, a picture as its source in brackets.
    std::vector<std::u16string> Lines() const;

private:
    // A word (with the space or hyphen a line may end after), a part of a
    // word wider than the body, or a picture, as wide and high as it shows.
    // fit is the width that must fit on a line: a word's trailing spaces
    // may hang past the edge.
    struct Piece {
        std::u16string word;
        std::u16string picture;
        SIZE size{0, 0};
        int fit = 0;
        bool lineBreak = false;
    };
    struct Line {
        std::size_t first = 0;
        std::size_t end = 0;
        int height = 0;
    };

    void AddText(HDC hdc, const std::u16string& text);
    void AddWord(HDC hdc, const std::u16string& word, bool lineBreak);
    void BreakLines(HDC hdc);
    void EndInEllipsis(HDC hdc, Line& line);

    BubblePictureDrawer pictures;
    int width;
    std::vector<Piece> pieces;
    std::vector<Line> lines;
};

} // namespace Platform
