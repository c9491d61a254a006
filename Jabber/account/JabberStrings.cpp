/*
 * Holds the plug-in's English texts as UTF-8 strings and hands one out by string id. The table has
 * exactly kJabberStringCount entries and its positions are the ids: JabberStrOffline (13) reads
 * "Offline" and JabberStrStreamConflict (94) reads the signed-in-elsewhere text. An entry may
 * therefore be reworded in place, but inserting or removing one shifts every later id out of step
 * with JabberStringId and with every language pack. Texts repeated under two ids, such as "Server"
 * at 21 and 26 or "About" at 44 and 70, stay separate so that a pack can word them differently in
 * each place.
 */
#include "JabberStrings.h"

#include "PluginHelpers.h"

namespace {

// UTF-8. Ids 15, 80 and 81 are kept free so that the packs' numbering stays
// the same; nothing of this plug-in shows them.
const char* const kStrings[kJabberStringCount] = {
    "@ Home",                       // 0
    "@ Work",                       // 1
    "Away",                         // 2
    "Connection",                   // 3
    "Depression",                   // 4
    "Do not disturb",               // 5
    "Evil",                         // 6
    "Free for chat",                // 7
    "Invisible for all",            // 8
    "Invisible",                    // 9
    "Lunch",                        // 10
    "Not available",                // 11
    "Occupied",                     // 12
    "Offline",                      // 13
    "Online",                       // 14
    nullptr,                        // 15
    "Account",                      // 16
    "Password",                     // 17
    "Show password",                // 18
    "Save password",                // 19
    "Resource",                     // 20
    "Server",                       // 21
    "Port",                         // 22
    "Use SSL",                      // 23
    "Expert",                       // 24
    "Manually specify connection host",  // 25
    "Server",                       // 26
    "Port",                         // 27
    "Enable stream compression",    // 28
    "Sending file via proxy server",  // 29
    "Proxy server",                 // 30
    "Advanced",                     // 31
    "Display email notifications",  // 32
    "Show email button",            // 33
    "Show clients icons",           // 34
    "Request authorization",        // 35
    "Grant authorization",          // 36
    "Revoke authorization",         // 37
    "General",                      // 38
    "Home",                         // 39
    "Work",                         // 40
    "Company",                      // 41
    "Phones",                       // 42
    "Personal",                     // 43
    "About",                        // 44
    "Account name",                 // 45
    "Display name",                 // 46
    "First name",                   // 47
    "Middle name",                  // 48
    "Last name",                    // 49
    "Country",                      // 50
    "City",                         // 51
    "State",                        // 52
    "Zip",                          // 53
    "Street",                       // 54
    "Email",                        // 55
    "Company name",                 // 56
    "Div/dept",                     // 57
    "Position",                     // 58
    "Home phone",                   // 59
    "Home fax",                     // 60
    "Cellular",                     // 61
    "Work phone",                   // 62
    "Work fax",                     // 63
    "Gender",                       // 64
    "Female",                       // 65
    "Male",                         // 66
    "Age",                          // 67
    "Home page",                    // 68
    "Birthday",                     // 69
    "About",                        // 70
    "Note on user",                 // 71
    "By JID",                       // 72
    "By Email",                     // 73
    "Global",                       // 74
    "Nickname",                     // 75
    "Acc.: <account>\r\nE-mail received\r\nFrom: <name>\r\nSubject: <subject>",  // 76
    "Mailbox",                      // 77
    "Open Inbox",                   // 78
    "Invalid account name or password",  // 79
    nullptr,                        // 80
    nullptr,                        // 81
    "A message from <contact> was too large to receive and has been dropped.",  // 82
    "A message too large to receive has been dropped.",  // 83
    "The port must be a number from 1 to 65535",  // 84
    "The server offers no sign-in method this program supports",  // 85
    "The contact list on the server is too large to load",  // 86
    "The server does not answer",  // 87
    "Enter your name in Account, or your whole address, such as alice@example.org",  // 88
    "Enter the server in Server: the part of your address after \"@\"",  // 89
    "The address in Account is on another server than the one in Server: leave Server empty or enter the same "
    "server there. Another host to connect to is set on the Expert page.",  // 90
    "An address has one \"@\": enter the name before it in Account and the server after it in Server, or the "
    "whole address in Account alone",  // 91
    "The server could not read what the program sent",  // 92
    "The server did not accept a namespace prefix the program sent",  // 93
    "The account signed in elsewhere with the same resource",  // 94
    "The server closed the connection after a long silence",  // 95
    "The server no longer serves the account's domain",  // 96
    "The server does not serve the account's domain",  // 97
    "The server found an address missing or wrong in what the program sent",  // 98
    "The server had an internal error",  // 99
    "The server did not accept the address the program sent from",  // 100
    "The server did not accept the program's stream namespace",  // 101
    "The server found invalid XML in what the program sent",  // 102
    "The server wanted the account signed in first",  // 103
    "The server found broken XML in what the program sent",  // 104
    "The server ended the connection under its rules",  // 105
    "The server could not reach another server it needs",  // 106
    "The server asked the program to connect again",  // 107
    "The server is too busy to serve the account now",  // 108
    "The server does not accept a kind of XML the program sent",  // 109
    "The server sent the account to another server",  // 110
    "The server is shutting down",  // 111
    "The server ended the connection",  // 112
    "The server does not accept the program's character encoding",  // 113
    "The server needs a feature the program does not offer",  // 114
    "The server does not accept a kind of element the program sent",  // 115
    "The server does not speak the program's XMPP version",  // 116
    "This server has no user directory to search",  // 117
    "The server's user directory refused the search",  // 118
    "The server sent what the program cannot read",  // 119
    "Enter the whole address, such as bob@example.org: a name, \"@\" and a server, without blanks",  // 120
    "The server of this address cannot be reached",  // 121
    "The server closed the connection",  // 122
    "The server would not look this address up",  // 123
};

}  // namespace

// Passes the whole table to the shared helper, which does the lookup. By this function's declared
// contract it answers false with `out` untouched for an id outside 0-123 or one of the null
// entries 15, 80 and 81. Example: id 77 yields "Mailbox", id 80 yields false.
bool JabberDefaultUiString(int id, CYolString& out) {
    return Protocols::GetDefaultUiString(kStrings, id, out);
}
