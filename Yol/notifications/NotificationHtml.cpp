/*
 * Turns text into the HTML of a notification body. Escape replaces &, <, > and " with character
 * references and line breaks with <br>, and can record each inserted part and where each source
 * character landed. MessageToHtml uses those records to keep links and inserted parts whole while
 * it swaps smiley codes for picture markup. FormatUiText fills printf-like placeholders with ready
 * strings, in order.
 */
#include "NotificationHtml.h"

#include "WebLinks.h"

#include <algorithm>

namespace Alert {

namespace {

constexpr char16_t kImgHead[] = u"<img src=\"file:\\\\";
constexpr char16_t kImgTail[] = u"\" style=\"vertical-align:middle\" border=\"0\" />";

// An inserted part. A character reference stands for one character of the
// text, so a code that holds that character may cover it whole; no code may
// cut into it or touch a break or a picture.
struct Range {
    // Offset and length in the escaped output.
    size_t begin;
    size_t length;
    // True for a character reference, false for a <br>, a link or a picture.
    bool reference;
};

// The text escaped, with every inserted part recorded as a range no code
// may touch, and where each character of the text (and its end) went.
std::u16string Escape(const std::u16string& text, std::vector<Range>* kept, std::vector<size_t>* places) {
    static const struct {
        char16_t ch;
        const char16_t* entity;
    } kEntities[] = {{u'&', u"&amp;"}, {u'<', u"&lt;"}, {u'>', u"&gt;"}, {u'"', u"&quot;"}};
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Every character gets an entry, both halves of a CRLF included, so text indices map
        // straight in: "a\r\nb" gives places 0,1,1,5 and the end 6.
        if (places != nullptr)
            places->push_back(out.size());
        const char16_t c = text[i];
        std::u16string entity;
        for (const auto& e : kEntities)
            if (e.ch == c)
                entity = e.entity;
        // A CRLF pair becomes one <br>; a lone \r is copied as it is.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            ++i;
            if (places != nullptr)
                places->push_back(out.size());
            entity = u"<br>";
        } else if (c == u'\n') {
            entity = u"<br>";
        }
        if (entity.empty()) {
            out += c;
            continue;
        }
        if (kept != nullptr)
            kept->push_back(Range{out.size(), entity.size(), entity[0] == u'&'});
        out += entity;
    }
    if (places != nullptr)
        places->push_back(out.size());
    return out;
}

bool Overlaps(const std::vector<Range>& kept, size_t at, size_t length, size_t& after) {
    for (const Range& r : kept) {
        // A reference lying wholly inside the candidate match does not block it; any other
        // intersection of the half-open ranges does, and `after` gives the end of the first one
        // found.
        const bool covered = r.reference && at <= r.begin && r.begin + r.length <= at + length;
        if (at < r.begin + r.length && r.begin < at + length && !covered) {
            after = r.begin + r.length;
            return true;
        }
    }
    return false;
}

}  // namespace

std::u16string TextToHtml(const std::u16string& text) { return Escape(text, nullptr, nullptr); }

std::u16string MessageToHtml(const std::u16string& text, const std::vector<TSmiley>& smileys) {
    std::vector<Range> kept;
    std::vector<size_t> places;
    std::u16string html = Escape(text, &kept, &places);
    // A link is an address, whatever codes it holds.
    for (const TWebLink& link : FindWebLinks(text)) {
        // Link positions index the raw text; places has size()+1 entries, so an end equal to the
        // text length still maps.
        const size_t begin = places[static_cast<size_t>(link.start)];
        kept.push_back(Range{begin, places[static_cast<size_t>(link.start + link.length)] - begin, false});
    }
    int replaced = 0;
    for (const TSmiley& smiley : smileys) {
        const std::u16string markup = kImgHead + TextToHtml(smiley.path) + kImgTail;
        for (const std::u16string& rawCode : smiley.codes) {
            // Codes are escaped like the text so they match it: ":>" is searched as ":&gt;", which
            // covers that reference whole.
            const std::u16string code = TextToHtml(rawCode);
            // Empty codes are skipped. The count is shared by all smileys, so the cap is per body.
            for (size_t at = 0; !code.empty() && replaced < kMaxSmileysPerBody;) {
                at = html.find(code, at);
                if (at == html.npos)
                    break;
                size_t after = 0;
                if (Overlaps(kept, at, code.size(), after)) {
                    // max keeps the search moving even when the blocking range ends before `at`.
                    at = std::max(after, at + 1);
                    continue;
                }
                html.replace(at, code.size(), markup);
                // References the code covered went with it; ranges behind move.
                kept.erase(std::remove_if(kept.begin(), kept.end(),
                                          [&](const Range& r) { return r.begin >= at && r.begin < at + code.size(); }),
                           kept.end());
                // Ranges behind the match shift by the markup's length minus the code's. Those
                // starting at `at` were removed just above.
                for (Range& r : kept)
                    if (r.begin > at)
                        r.begin = r.begin - code.size() + markup.size();
                // The inserted tag is protected, so a later code cannot match inside its path or
                // attributes.
                kept.push_back(Range{at, markup.size(), false});
                at += markup.size();
                ++replaced;
            }
        }
    }
    return html;
}

std::u16string FormatUiText(const std::u16string& format, const std::vector<std::u16string>& values) {
    static const std::u16string kSpecs[] = {u"%.1lf", u"%d", u"%s"};
    std::u16string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size();) {
        // "%%" is checked first, so "%%d" yields a literal "%d".
        if (format.compare(i, 2, u"%%") == 0) {
            out += u'%';
            i += 2;
            continue;
        }
        bool taken = false;
        for (const std::u16string& spec : kSpecs) {
            if (format.compare(i, spec.size(), spec) == 0) {
                // A placeholder with no value left is dropped: "%d of %s" with {"3"} gives "3 of
                // ".
                if (next < values.size())
                    out += values[next];
                ++next;
                i += spec.size();
                taken = true;
                break;
            }
        }
        if (!taken)
            out += format[i++];
    }
    return out;
}

}  // namespace Alert
