/*
 * Finds the runs of a message's text that become links or smiley pictures. Links are added first,
 * in order. Then each non-empty code of each smiley in the current set is searched in turn, and
 * every match that overlaps no kept run is inserted at its sorted place, until the smiley limit is
 * reached. As a result, links win over codes inside them, and among smileys the earlier smiley and
 * code in the set win.
 */
#include "CYolWMMW_HistCtrl.h"

#include "CYolWMSmile_Set.h"
#include "WebLinks.h"

#include <string_view>

namespace MW {

namespace {

using TParseItem = CYolWMMW_HistCtrl::TParseItem;

// Puts the run in its place by start, unless it overlaps a run already
// there.
bool Accept(CYolArray<TParseItem>& runs, const TParseItem& run)
{
    // Stops at the first run that starts at or after the new run's end; since runs are sorted and
    // apart, only the run just before can overlap. Example: with [0,5) and [10,14), the run [6,9)
    // gets place 1, and run 0 ends at 5, which is not past 6, so it is inserted.
    const int end = run.start + run.length;
    int place = 0;
    while (place < runs.Count() && runs[place].start < end)
        ++place;
    if (place > 0 && runs[place - 1].start + runs[place - 1].length > run.start)
        return false;
    runs.InsertAt(place, run);
    return true;
}

// The links come sorted and apart, before any smiley.
void FindLinks(std::u16string_view text, CYolArray<TParseItem>& runs)
{
    for (const TWebLink& link : FindWebLinks(text))
        runs.Add(TParseItem{TParseItem::ELinkRun, link.start, link.length, -1, -1});
}

// Answers false once the limit is reached.
bool FindCode(std::u16string_view text, std::u16string_view code, int smile, int codeIndex, int limit, int& found,
              CYolArray<TParseItem>& runs)
{
    // After a kept match the search resumes past it. After a rejected one it resumes one character
    // on, so an occurrence starting inside the rejected one is still tried.
    std::size_t from = 0;
    for (std::size_t at = text.find(code, from); at != std::u16string_view::npos; at = text.find(code, from)) {
        const TParseItem run{TParseItem::ESmile, static_cast<int>(at), static_cast<int>(code.size()), smile,
                             codeIndex};
        if (Accept(runs, run)) {
            // The count runs across all codes and smileys; only kept matches count.
            if (++found >= limit)
                return false;
            from = at + code.size();
        } else {
            from = at + 1;
        }
    }
    return true;
}

void FindSmileys(std::u16string_view text, int limit, CYolArray<TParseItem>& runs)
{
    const Smile::CYolWMSmile_Set* set = Smile::CYolWMSmile_Set::Current();
    // A limit of zero or less, or no loaded set, leaves only the links.
    if (limit <= 0 || set == nullptr || !set->IsLoaded())
        return;
    int found = 0;
    for (int s = 0; s < set->Count(); ++s) {
        const CYolArray<CYolString>& codes = set->Get(s)->Codes();
        for (int c = 0; c < codes.Count(); ++c) {
            // An empty code would match everywhere and nowhere.
            if (codes[c].Length() == 0)
                continue;
            const std::u16string_view code(codes[c].c_str(), static_cast<std::size_t>(codes[c].Length()));
            if (!FindCode(text, code, s, c, limit, found, runs))
                return;
        }
    }
}

} // namespace

void CYolWMMW_HistCtrl::ParseText(const CYolString& text, int smileLimit, CYolArray<TParseItem>& runs)
{
    // Any runs the caller passed in are dropped first.
    runs.Clear();
    runs.SetGrowStep(10);
    const std::u16string_view chars(text.c_str(), static_cast<std::size_t>(text.Length()));
    FindLinks(chars, runs);
    FindSmileys(chars, smileLimit, runs);
}

} // namespace MW
