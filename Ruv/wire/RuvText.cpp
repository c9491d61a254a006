/*
 * Converts text between the protocol's encodings and the client's strings, and normalises screen
 * names. Names compare and key with spaces removed and letters lowered. Incoming bytes decode as
 * UTF-8, the YOL_CP_1251 code page or big-endian UCS-2. HTML-wrapped messages are stripped to
 * plain text, and long texts are cut at UTF-16 unit limits without splitting a surrogate pair.
 */
#include "RuvText.h"

#include "CYolTimeZone.h"
#include "YolTypes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

namespace RuvText {

namespace {

// The tag is left open before '>' so the body tag may carry attributes.
constexpr std::u16string_view kHtmlStart = u"<HTML><BODY";
constexpr std::u16string_view kHtmlEnd = u"</BODY></HTML>";

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

// How many of the `step` units from `at` make whole characters.
size_t WholeUnits(std::u16string_view units, size_t at, size_t step) {
    // The chunk shrinks by one only when it stops short of the end on a high surrogate, which
    // keeps the pair together. Example: step 3 from 0 over "ab" plus a pair gives 2. Because count
    // must exceed 1 before it shrinks, at least one unit is taken, so callers always advance.
    size_t count = std::min(step, units.size() - at);
    if (at + count < units.size() && count > 1 && IsHighSurrogate(units[at + count - 1]))
        --count;
    return count;
}

// Well-formed UTF-8: shortest forms only, no surrogates, nothing past
// U+10FFFF.
bool IsUtf8(std::string_view bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
        const auto lead = static_cast<uint8_t>(bytes[at]);
        size_t extra = 0;
        uint32_t low = 0;
        uint32_t code = 0;
        if (lead < 0x80) {
            ++at;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            // C0 and C1 are excluded as lead bytes, since they could only start an overlong
            // two-byte form.
            extra = 1, low = 0x80, code = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2, low = 0x800, code = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3, low = 0x10000, code = lead & 0x07u;
        } else {
            return false;
        }
        // The lead and all its continuation bytes must be there: with 2 bytes left, a three-byte
        // lead fails.
        if (bytes.size() - at <= extra)
            return false;
        for (size_t i = 1; i <= extra; ++i) {
            const auto next = static_cast<uint8_t>(bytes[at + i]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = code << 6 | (next & 0x3Fu);
        }
        // This catches the remaining overlong forms and out-of-range values. E0 80 80 gives 0,
        // below 0x800; ED A0 80 gives the surrogate 0xD800; F4 90 80 80 gives 0x110000.
        if (code < low || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        at += extra + 1;
    }
    return true;
}

CYolString Text(std::u16string_view units) {
    // An empty view yields the default string rather than one built from zero units.
    return units.empty() ? CYolString() : CYolString(units.data(), static_cast<int>(units.size()));
}

// Tag bodies that stand for a line break; every other tag is dropped.
bool IsBreakTag(std::u16string_view inner) { return inner == u"br" || inner == u"hr"; }

}  // namespace

CYolString NormalName(const CYolString& name) {
    std::u16string units;
    // Example: "Ab Cd" becomes "abcd".
    for (char16_t unit : name.ToU16())
        if (unit != u' ')
            units.push_back(unit);
    CYolString out = Text(units);
    out.ToLower();
    return out;
}

bool SameName(const CYolString& a, const CYolString& b) {
    // Walks both in step, without copies: list look-ups run this per item.
    const char16_t* x = a.c_str();
    const char16_t* y = b.c_str();
    for (;;) {
        while (*x == u' ')
            ++x;
        while (*y == u' ')
            ++y;
        // The walk ends when either name runs out, and the names match only if both did. Example:
        // "A b" and "ab " match.
        if (*x == 0 || *y == 0)
            return *x == *y;
        char16_t left = *x++;
        char16_t right = *y++;
        CYolString::ToLow(&left, 1);
        CYolString::ToLow(&right, 1);
        if (left != right)
            return false;
    }
}

std::u16string NameKey(const CYolString& name) {
    std::u16string key;
    AppendNameKey(name, key);
    return key;
}

void AppendNameKey(const CYolString& name, std::u16string& out) {
    // Written a piece at a time through a buffer on the stack, not a unit
    // at a time into the string: every buddy of a big list has its key
    // made. The key ends at a 0 unit, as the name's C form does. ASCII
    // letters fold here, the rest as the string's own lower-casing folds
    // them.
    char16_t piece[64];
    size_t kept = 0;
    for (const char16_t* unit = name.c_str(); *unit != 0; ++unit) {
        if (*unit == u' ')
            continue;
        if (*unit >= 0x80)
            piece[kept++] = CYolString::ToLowerChar(*unit);
        else
            piece[kept++] = *unit >= u'A' && *unit <= u'Z' ? static_cast<char16_t>(*unit + 0x20) : *unit;
        // When the 64-unit buffer is full, it is flushed to `out` and refilled.
        if (kept == std::size(piece)) {
            out.append(piece, kept);
            kept = 0;
        }
    }
    out.append(piece, kept);
}

CYolString FromAnsi(std::string_view bytes) {
    // Each byte is decoded through the YOL_CP_1251 code page.
    return bytes.empty() ? CYolString() : CYolString(bytes.data(), static_cast<int>(bytes.size()), YOL_CP_1251);
}

CYolString FromUtf8(std::string_view bytes) { return CYolString::FromUtf8(bytes); }

// Pure ASCII passes as UTF-8; only bytes that fail the check are read as YOL_CP_1251.
CYolString FromUtf8OrAnsi(std::string_view bytes) { return IsUtf8(bytes) ? FromUtf8(bytes) : FromAnsi(bytes); }

CYolString FromUcs2(std::string_view bytes) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    // Units are read as big-endian pairs, and a trailing odd byte is dropped. Example: 00 41 04 10
    // gives "A" then U+0410.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        units.push_back(static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) << 8 | static_cast<uint8_t>(bytes[i + 1])));
    return Text(units);
}

std::string ToUcs2(const CYolString& text) {
    std::string out;
    for (char16_t unit : text.ToU16()) {
        // The paragraph separator U+2029 is sent as a line feed; every other unit goes out
        // big-endian as it is.
        if (unit == 0x2029)
            unit = 0x000A;
        out.push_back(static_cast<char>(unit >> 8));
        out.push_back(static_cast<char>(unit & 0xFF));
    }
    return out;
}

std::u16string DecodeEntities(std::u16string_view text) {
    static constexpr std::array<std::pair<std::u16string_view, char16_t>, 4> kEntities{{
        {u"&quot;", u'"'}, {u"&amp;", u'&'}, {u"&gt;", u'>'}, {u"&lt;", u'<'}}};
    std::u16string out;
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        bool decoded = false;
        // Only these four entities decode, and any other '&' stays as written. The scan makes one
        // pass, so "&amp;lt;" becomes "&lt;", not "<".
        if (text[at] == u'&') {
            for (const auto& [entity, character] : kEntities) {
                if (text.substr(at, entity.size()) == entity) {
                    out.push_back(character);
                    at += entity.size();
                    decoded = true;
                    break;
                }
            }
        }
        if (!decoded)
            out.push_back(text[at++]);
    }
    return out;
}

CYolString Unwrap(const CYolString& text) {
    const std::u16string whole = text.ToU16();
    const std::u16string_view all(whole);
    // Only text that begins exactly with "<HTML><BODY" and ends with "</BODY></HTML>", in that
    // case, is unwrapped; anything else comes back unchanged.
    if (all.size() < kHtmlStart.size() + kHtmlEnd.size() || all.substr(0, kHtmlStart.size()) != kHtmlStart ||
        all.substr(all.size() - kHtmlEnd.size()) != kHtmlEnd)
        return text;
    const size_t open = all.find(u'>', kHtmlStart.size());
    // The body tag's '>' must come before the closing tags; otherwise the text is returned as it
    // came.
    if (open == std::u16string_view::npos || open + 1 > all.size() - kHtmlEnd.size())
        return text;
    const std::u16string_view body = all.substr(open + 1, all.size() - kHtmlEnd.size() - open - 1);
    // One pass: text is copied, a tag is skipped (or becomes a line break)
    // and the scan goes on after it, so the work stays linear.
    std::u16string stripped;
    stripped.reserve(body.size());
    size_t at = 0;
    while (at < body.size()) {
        const size_t tag = body.find(u'<', at);
        const size_t close = tag == std::u16string_view::npos ? tag : body.find(u'>', tag + 1);
        // A '<' with no '>' after it is kept as written, together with all text after it.
        if (close == std::u16string_view::npos) {
            stripped.append(body.substr(at));
            break;
        }
        stripped.append(body.substr(at, tag - at));
        // The tag body must equal "br" or "hr" exactly, so "<br/>" or "<BR>" is dropped like any
        // other tag.
        if (IsBreakTag(body.substr(tag + 1, close - tag - 1)))
            stripped.append(u"\r\n");
        at = close + 1;
    }
    // Entities decode after tags are stripped, so "&lt;b&gt;" survives as the text "<b>".
    return Text(DecodeEntities(stripped));
}

std::vector<CYolString> Chunks(const CYolString& text, int limit) {
    std::vector<CYolString> out;
    const std::u16string units = text.ToU16();
    // A limit below 2 is taken as 2, so a chunk can always hold a whole surrogate pair. Example:
    // "abcde" at limit 2 gives "ab", "cd", "e"; empty text gives no chunks.
    const size_t step = static_cast<size_t>(limit > 1 ? limit : 2);
    size_t at = 0;
    while (at < units.size()) {
        const size_t count = WholeUnits(units, at, step);
        out.push_back(Text(std::u16string_view(units).substr(at, count)));
        at += count;
    }
    return out;
}

CYolString Truncated(const CYolString& text, int limit) {
    if (text.Length() <= limit)
        return text;
    const std::u16string units = text.ToU16();
    // The same floor of 2 applies here. A cut that would end on a high surrogate drops it, so the
    // result may be one unit shorter than the limit.
    return Text(std::u16string_view(units).substr(0, WholeUnits(units, 0, static_cast<size_t>(limit > 1 ? limit : 2))));
}

CYolString OfflineMessage(const CYolString& label, const std::tm* sent, const CYolString& text) {
    char when[128] = {};
    // With no time, or when formatting fails, the parentheses stay empty: the result is "label
    // ()", then CR LF, then the text.
    if (sent != nullptr && CYolTimeZone::Format(when, sizeof when, "%c", *sent) == 0)
        when[0] = 0;
    CYolString shown = label;
    shown += u" (";
    shown += CYolString::FromUtf8(when);
    shown += u")\r\n";
    shown += text;
    return shown;
}

}  // namespace RuvText
