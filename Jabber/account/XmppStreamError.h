#pragma once
// What the user is told of a stream error the server ends the session with:
// the condition in words, and the server's own text after it when it gave
// one ("The server is shutting down: Received SIGTERM").

#include "CYolString.h"

#include <functional>
#include <string_view>

class XmlNode;

namespace XmppStreamError {

// The string id that words the condition named `condition` (a child element
// of the stream error); the id of the plain "ended the connection" sentence
// for a name the table does not know.
int ConditionStringId(std::string_view condition);

// The sentence for the stream error element; `text` gives the plug-in's
// texts by string id.
CYolString Sentence(const XmlNode& error, const std::function<CYolString(int)>& text);

// `sentence` followed by ": " and the error element's own text (a stream's
// or a stanza's), trimmed; `sentence` alone when the error gives none.
CYolString WithServerText(CYolString sentence, const XmlNode& error);

// Whether the error says another session took over the account's resource:
// signing in again would only throw that one out in turn.
bool IsConflict(const XmlNode& error);

}  // namespace XmppStreamError
