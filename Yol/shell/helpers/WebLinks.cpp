#include "WebLinks.h"

#include <cwctype>
#include <locale.h>

namespace {

constexpr std::u16string_view kHttp = u"http://";
constexpr std::u16string_view kLinkPrefixes[] = {kHttp, u"https://", u"www."};

// White space by the Unicode classes, the same whatever locale the process
// runs in.
bool IsSpace(char16_t c) {
    static const locale_t classes = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    // Without the UTF-8 C locale, only the ASCII space and tab through carriage return count as
    // white space.
    if (classes == static_cast<locale_t>(nullptr))
        return c == u' ' || (c >= u'\t' && c <= u'\r');
    return iswspace_l(static_cast<wint_t>(c), classes) != 0;
}

std::size_t LinkEnd(std::u16string_view text, std::size_t start) {
    std::size_t end = start;
    while (end < text.size() && text[end] != u',' && !IsSpace(text[end]))
        ++end;
    return end;
}

// Puts the link in its place by start, unless it overlaps one already there.
bool Accept(std::vector<TWebLink>& links, const TWebLink& link) {
    auto place = links.begin();
    while (place != links.end() && place->start < link.start + link.length)
        ++place;
    if (place != links.begin() && (place - 1)->start + (place - 1)->length > link.start)
        return false;
    links.insert(place, link);
    return true;
}

}  // namespace

std::vector<TWebLink> FindWebLinks(std::u16string_view text) {
    std::vector<TWebLink> links;
    for (std::u16string_view prefix : kLinkPrefixes) {
        std::size_t from = 0;
        for (std::size_t at = text.find(prefix, from); at != std::u16string_view::npos; at = text.find(prefix, from)) {
            const std::size_t end = LinkEnd(text, at);
            const bool taken = Accept(links, TWebLink{static_cast<int>(at), static_cast<int>(end - at)});
            // After a link is taken, the search resumes at its end. After a refusal it resumes one
            // character on, so the same hit is never found twice.
            from = taken ? end : at + 1;
        }
    }
    return links;
}

CYolString WebLinkAddress(std::u16string_view link) {
    const CYolString text(link.data(), static_cast<int>(link.size()));
    if (link.starts_with(u"www."))
        return CYolString(kHttp.data(), static_cast<int>(kHttp.size())) + text;
    return text;
}
