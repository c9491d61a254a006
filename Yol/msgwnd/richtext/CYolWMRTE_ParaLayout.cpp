#include "CYolWMRTE_ParaLayout.h"

#include "Drawing/LineBreak.h"

#include <algorithm>
#include <optional>

namespace RTE {

namespace {

constexpr int kSliceGrowStep = 10;

} // namespace

// Places the runs of one paragraph line by line. x is the pen on the
// current line, lineTop the current line's top; the slices of the current
// line are those from lineFirst on.
//
// A line ends where the shared rule lets it (Drawing/LineBreak.h: after a
// space, or after a hyphen between words), also where that place lies in
// an earlier run of the line, and before or after a picture. A word, or a
// link, is cut only when it alone fills a line; a space hangs past the
// edge rather than open the next line.
class CYolWMRTE_ParaLayout::CBreaker {
public:
    CBreaker(CYolArray<CYolWMRTE_ParaLayoutSlice*>& slices, int width, const char16_t* text, int textLength)
        : m_slices(slices), m_width(width), m_text(text), m_textLength(textLength)
    {
    }

    void Picture(const TFormat& run)
    {
        SIZE size{0, 0};
        if (run.picture != nullptr)
            run.picture->GetSize(&size);
        // A picture wider than the line stays at the start of one.
        if (m_x + size.cx > m_width && !LineEmpty())
            CloseLine();
        Add(run.start, 1, run.picture, run.kind, size.cx, size.cy);
        m_x += size.cx;
        m_break = TBreak{m_slices.Count() - 1, run.start, m_x};
    }

    void Text(const TFormat& run, HFONT font, MTextMeasurer& measurer)
    {
        const int n = run.length;
        if (n <= 0)
            return;
        std::vector<int> e(n);
        int h = 0;
        measurer.Measure(font, m_text + run.start, n, e.data(), &h);
        int c = 0;
        int lastBreak = -1;
        const auto base = [&] { return c > 0 ? e[c - 1] : 0; };
        for (int i = 0; i < n; ++i) {
            const char16_t ch = m_text[run.start + i];
            if (ch == kLineSeparator) {
                // The separator itself belongs to no slice.
                Add(run.start + c, i - c, nullptr, run.kind, i > c ? e[i - 1] - base() : 0, h);
                c = i + 1;
                CloseLine();
                continue;
            }
            while (!Platform::IsBreakingSpace(ch) && m_x + e[i] - base() > m_width && !(i == c && LineEmpty())) {
                if (lastBreak >= c) {
                    Add(run.start + c, lastBreak - c + 1, nullptr, run.kind, e[lastBreak] - base(), h);
                    c = lastBreak + 1;
                    CloseLine();
                } else if (m_break) {
                    BreakEarlier();
                } else if (const int cut = i - (Platform::IsLowSurrogate(ch) ? 1 : 0); cut > c) {
                    // A word wider than the line is cut, never inside a
                    // surrogate pair.
                    Add(run.start + c, cut - c, nullptr, run.kind, e[cut - 1] - base(), h);
                    c = cut;
                    CloseLine();
                } else if (i > c && LineEmpty()) {
                    // A pair alone wider than the line stays whole on it.
                    break;
                } else {
                    // The word began in an earlier run and fills the line.
                    CloseLine();
                }
            }
            if (run.kind != kLinkKind && Platform::LineMayEndAfter(m_text, m_textLength, run.start + i))
                lastBreak = i;
        }
        if (c < n) {
            Add(run.start + c, n - c, nullptr, run.kind, e[n - 1] - base(), h);
            if (lastBreak >= c)
                m_break = TBreak{m_slices.Count() - 1, run.start + lastBreak, m_x + e[lastBreak] - base()};
            m_x += e[n - 1] - base();
        }
    }

    // An empty line for a paragraph that has nothing to show, so that the
    // caret still has a place in it.
    void EmptyLine(int kind, HFONT font, MTextMeasurer& measurer)
    {
        int h = 0;
        measurer.Measure(font, u"", 0, nullptr, &h);
        Add(0, 0, nullptr, kind, 0, h);
    }

    // The pieces of a line are centred on one another, each inside the
    // line: an odd height rounds up, not out past the line's bottom. A line
    // without slices takes no room.
    void CloseLine() { CloseLine(m_slices.Count()); }

    int Bottom() const { return m_lineTop; }

private:
    // A place on the current line where it may end: after character ch,
    // the end of slice `slice` or inside it, with the pen at x after it.
    struct TBreak {
        int slice;
        int ch;
        int x;
    };

    bool LineEmpty() const { return m_lineFirst == m_slices.Count() && m_x == 0; }

    // Closes the line at the slices before `end`; those from `end` on open
    // the next one.
    void CloseLine(int end)
    {
        int tallest = 0;
        for (int i = m_lineFirst; i < end; ++i)
            tallest = std::max(tallest, m_slices[i]->height);
        for (int i = m_lineFirst; i < end; ++i)
            m_slices[i]->y = m_lineTop + (tallest - m_slices[i]->height) / 2;
        m_lineTop += tallest;
        m_lineFirst = end;
        m_x = 0;
        m_break.reset();
    }

    // The line ends at the place an earlier run left: the slice holding it
    // is split there, and what follows moves to the next line, where the
    // current run's part goes on after it.
    void BreakEarlier()
    {
        const TBreak at = *m_break;
        CYolWMRTE_ParaLayoutSlice* held = m_slices[at.slice];
        if (!held->IsPicture() && at.ch + 1 < held->End()) {
            auto* rest = new CYolWMRTE_ParaLayoutSlice(*held);
            rest->start = at.ch + 1;
            rest->length = held->End() - rest->start;
            rest->x = at.x;
            rest->width = held->x + held->width - at.x;
            held->length = at.ch + 1 - held->start;
            held->width = at.x - held->x;
            m_slices.InsertAt(at.slice + 1, rest);
        }
        const int pen = m_x;
        CloseLine(at.slice + 1);
        for (int i = m_lineFirst; i < m_slices.Count(); ++i) {
            m_slices[i]->x -= at.x;
            m_slices[i]->y = m_lineTop;
        }
        m_x = pen - at.x;
    }

    void Add(int start, int length, CRTEPicture* picture, int kind, int width, int height)
    {
        auto* slice = new CYolWMRTE_ParaLayoutSlice;
        slice->start = start;
        slice->length = length;
        slice->picture = picture;
        slice->kind = kind;
        slice->x = m_x;
        slice->y = m_lineTop;
        slice->width = width;
        slice->height = height;
        m_slices.Add(slice);
    }

    CYolArray<CYolWMRTE_ParaLayoutSlice*>& m_slices;
    int m_width;
    const char16_t* m_text;
    int m_textLength;
    int m_x = 0;
    int m_lineTop = 0;
    int m_lineFirst = 0;
    std::optional<TBreak> m_break;
};

CYolWMRTE_ParaLayout::CYolWMRTE_ParaLayout(int index, MParaLayoutObserver* observer)
    : m_index(index), m_observer(observer)
{
    m_slices.SetGrowStep(kSliceGrowStep);
}

CYolWMRTE_ParaLayout::~CYolWMRTE_ParaLayout()
{
    DeleteSlices();
}

void CYolWMRTE_ParaLayout::DeleteSlices()
{
    for (CYolWMRTE_ParaLayoutSlice* slice : m_slices)
        delete slice;
    m_slices.Clear();
}

void CYolWMRTE_ParaLayout::Layout()
{
    DeleteSlices();
    const char16_t* text = m_observer->GetParaText(m_index);
    const CYolArray<TFormat>& formats = m_observer->GetParaFormats(m_index);
    MTextMeasurer& measurer = m_observer->GetMeasurer();
    int textLength = 0;
    while (text != nullptr && text[textLength] != 0)
        ++textLength;
    CBreaker breaker(m_slices, m_observer->GetWidth(), text, textLength);
    for (TFormat run : formats) {
        // Runs past the text would read beyond it.
        if (run.start < 0 || run.start >= textLength)
            break;
        run.length = std::min(run.length, textLength - run.start);
        if (run.IsPicture()) {
            breaker.Picture(run);
            continue;
        }
        HFONT font = nullptr;
        m_observer->GetPartFont(font, run.kind);
        breaker.Text(run, font, measurer);
    }
    if (m_slices.Count() == 0 && formats.Count() > 0) {
        HFONT font = nullptr;
        m_observer->GetPartFont(font, formats[0].kind);
        breaker.EmptyLine(formats[0].kind, font, measurer);
    }
    breaker.CloseLine();
    m_height = breaker.Bottom();
}

} // namespace RTE
