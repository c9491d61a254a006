#include "MrimConnection.h"

#include <algorithm>

namespace {

bool IsHostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

}  // namespace

bool ParseRedirectText(std::string_view text, CYolString& host, unsigned int& port) {
    size_t end = text.find_first_of("\r\n", 0);
    if (end != std::string_view::npos)
        text = text.substr(0, end);
    size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 >= text.size())
        return false;
    std::string_view name = text.substr(0, colon);
    std::string_view digits = text.substr(colon + 1);
    if (!std::all_of(name.begin(), name.end(), IsHostCharacter) || digits.size() > 5)
        return false;
    unsigned int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<unsigned int>(c - '0');
    }
    if (value == 0 || value > 65535)
        return false;
    host = CYolString::FromUtf8(name);
    port = value;
    return true;
}

int MrimConnection::Open(unsigned int owner, const CYolString& host, unsigned int port, bool isRedirect) {
    redirectText.clear();
    const int result = PluginFramedConnection::Open(owner, host, port);
    redirect = result == 0 && isRedirect;
    return result;
}

MrimConnection::ReadResult MrimConnection::OnData(int byteCount) {
    if (!IsRedirect())
        return PluginFramedConnection::OnData(byteCount);
    // The redirector answers with one write: what this event brought is the
    // whole text, whether or not a line end closes it and whether or not the
    // redirector hangs up afterwards.
    const ReadResult result = Read(byteCount, [this](std::string_view bytes) {
        redirectText.append(bytes);
        return redirectText.size() <= kMaxRedirectText;
    });
    if (result == ReadResult::Ok && byteCount > 0 && IsRedirect() && !FinishRedirect())
        return ReadResult::Broken;
    return result;
}

bool MrimConnection::OnRedirectClosed() { return !IsRedirect() || FinishRedirect(); }

// A first connection that closes before it says anything names no server:
// a lost connection, not an unreadable one.
bool MrimConnection::FinishRedirect() {
    CYolString host;
    unsigned int port = 0;
    const bool valid = ParseRedirectText(redirectText, host, port);
    Drop();
    if (!valid && !redirectText.empty())
        return false;
    reader.OnRedirect(valid, host, port);
    return true;
}
