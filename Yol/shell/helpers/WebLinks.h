#pragma once
// Web links in the text of a message, the same wherever a message shows (the
// chats, the notification bubbles): a link starts at "http://", "https://"
// or "www." and runs to the first white space, comma or the text's end.
// What lies inside a link is the link's: a smiley code there is part of the
// address, never a picture.

#include "CYolString.h"

#include <string_view>
#include <vector>

struct TWebLink {
    int start = 0;
    int length = 0;
};

// The links of the text, sorted by start, none overlapping another: the
// prefixes are looked for in the order above, and one found inside a link
// already taken (the "www." of "http://www.") starts no second link.
std::vector<TWebLink> FindWebLinks(std::u16string_view text);

// The address a link opens: a "www." link names no scheme and is given the
// web's, "http://"; any other is the link itself.
CYolString WebLinkAddress(std::u16string_view link);
