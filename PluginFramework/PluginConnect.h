#pragma once
// What a plug-in's connection answers when it is asked to open, besides the
// sockets service's own error codes (which pass through unchanged). The
// numbers reach the program as the result of the account's commands.

namespace PluginConnect {
enum Result : int {
    Started = 0,     // the connect is under way; its outcome comes as a socket event
    NoService = -3,  // there is no sockets service
    NoSocket = -4,   // the service gave no socket
};
}  // namespace PluginConnect
