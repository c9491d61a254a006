// The shell-notification model.

#include "ShellNotification.h"

#include "DesktopNotifications.h"
#include "ShellImpl.h"
#include "WindowSystem/MessageQueue.h"
#include "WindowSystem/Window.h"

#include <algorithm>
#include <mutex>

using namespace Platform;

namespace {

// lastSerial only grows, so serials are never reused and the first is 1, leaving 0 to mean none.
struct Notifications {
    std::mutex m;
    std::vector<ShellNotification> list;
    std::uint32_t lastSerial = 0;
};

Notifications& TheNotifications()
{
    // Allocated once and never deleted, so the model stays usable while other statics are
    // destroyed at exit.
    static Notifications* notifications = new Notifications;
    return *notifications;
}

std::u16string Text(const char16_t* text)
{
    return text ? std::u16string(text) : std::u16string();
}

// (clsid, id) is the key: SHNotificationAdd refuses a second notification with the same pair.
std::vector<ShellNotification>::iterator Find(std::vector<ShellNotification>& list, const YOL_GUID& clsid,
                                              std::uint32_t id)
{
    return std::find_if(list.begin(), list.end(),
                        [&](const ShellNotification& n) { return n.clsid == clsid && n.id == id; });
}

// Always takes both keys; a null title becomes empty, which ApplyKey treats as no key.
void TakeKeys(ShellNotification& n, const SHNOTIFICATIONDATA& data)
{
    for (int i = 0; i < 2; ++i) {
        n.keys[i].title = Text(data.rgskn[i].pszTitle);
        n.keys[i].command = data.rgskn[i].skc.wpCmd;
        n.keys[i].flags = data.rgskn[i].skc.grfFlags;
    }
}

// Makes `it` the bubble; any other bubble goes to the tray. Lock held.
void PopUp(std::vector<ShellNotification>& list, std::vector<ShellNotification>::iterator it)
{
    // At most one notification has bubble set at a time; clearing all flags first keeps that true.
    for (ShellNotification& n : list)
        n.bubble = false;
    it->bubble = true;
}

} // namespace

LRESULT SHNotificationAdd(const SHNOTIFICATIONDATA* data)
{
    if (!data)
        return SHN_INVALID;
    {
        Notifications& all = TheNotifications();
        std::lock_guard<std::mutex> lock(all.m);
        // A duplicate (clsid, id) is refused without changing the existing notification.
        if (Find(all.list, data->clsid, data->dwID) != all.list.end())
            return SHN_EXISTS;
        ShellNotification n;
        n.clsid = data->clsid;
        n.id = data->dwID;
        n.priority = data->npPriority;
        n.duration = data->csDuration;
        n.icon = data->hicon;
        n.picture = IconCopy(data->hicon);
        n.flags = data->grfFlags;
        n.sink = data->hwndSink;
        n.html = Text(data->pszHTML);
        n.title = Text(data->pszTitle);
        n.lParam = data->lParam;
        TakeKeys(n, *data);
        n.todayKey = Text(data->pszTodaySK);
        n.todayExec = Text(data->pszTodayExec);
        // Serials start at 1 and increase by one per add.
        n.serial = ++all.lastSerial;
        all.list.push_back(std::move(n));
        // SHNF_STRAIGHTTOTRAY keeps the new notification in the area; otherwise it displaces any
        // bubble.
        if (!(data->grfFlags & SHNF_STRAIGHTTOTRAY)) {
            PopUp(all.list, all.list.end() - 1);
            DesktopShow(all.list.back(), true);
        }
    }
    // Outside the notification lock, once the model holds the change.
    SyncBubble(true);
    return SHN_OK;
}

LRESULT SHNotificationUpdate(std::uint32_t mask, const SHNOTIFICATIONDATA* data)
{
    if (!data)
        return SHN_INVALID;
    bool restart = false;
    {
        Notifications& all = TheNotifications();
        std::lock_guard<std::mutex> lock(all.m);
        auto it = Find(all.list, data->clsid, data->dwID);
        if (it == all.list.end())
            return SHN_NOT_FOUND;
        if (mask & SHNUM_PRIORITY)
            it->priority = data->npPriority;
        // Only a duration change on the notification that is the bubble restarts its timer.
        if (mask & SHNUM_DURATION) {
            it->duration = data->csDuration;
            restart = it->bubble;
        }
        if (mask & SHNUM_ICON) {
            it->icon = data->hicon;
            it->picture = IconCopy(data->hicon);
        }
        if (mask & SHNUM_HTML)
            it->html = Text(data->pszHTML);
        if (mask & SHNUM_TITLE)
            it->title = Text(data->pszTitle);
        if (mask & SHNUM_SOFTKEYS)
            TakeKeys(*it, *data);
        if (mask & SHNUM_FLAGS) {
            it->flags = data->grfFlags;
            // Clearing SHNF_STRAIGHTTOTRAY on a notification in the area pops it up as the bubble
            // with a fresh timer.
            if (!(it->flags & SHNF_STRAIGHTTOTRAY) && !it->bubble) {
                PopUp(all.list, it);
                restart = true;
            }
        }
        // The desktop copy follows every update, shown as bubble or not as the flag now says.
        DesktopShow(*it, it->bubble);
    }
    SyncBubble(restart);
    return SHN_OK;
}

LRESULT SHNotificationRemove(const YOL_GUID* clsid, std::uint32_t id)
{
    if (!clsid)
        return SHN_INVALID;
    {
        Notifications& all = TheNotifications();
        std::lock_guard<std::mutex> lock(all.m);
        auto it = Find(all.list, *clsid, id);
        if (it == all.list.end())
            return SHN_NOT_FOUND;
        all.list.erase(it);
    }
    // Done after the lock is released, with the caller's clsid and id, as the erased entry is
    // gone.
    DesktopRemove(*clsid, id);
    SyncBubble(false);
    return SHN_OK;
}

LRESULT SHNotificationGetData(const YOL_GUID* clsid, std::uint32_t id, SHNOTIFICATIONDATA* data)
{
    if (!clsid || !data)
        return SHN_INVALID;
    Notifications& all = TheNotifications();
    std::lock_guard<std::mutex> lock(all.m);
    auto it = Find(all.list, *clsid, id);
    if (it == all.list.end())
        return SHN_NOT_FOUND;
    *data = SHNOTIFICATIONDATA{};
    data->dwID = it->id;
    data->npPriority = it->priority;
    data->csDuration = it->duration;
    data->hicon = it->icon;
    data->grfFlags = it->flags;
    data->clsid = it->clsid;
    data->hwndSink = it->sink;
    data->pszHTML = it->html.c_str();
    data->pszTitle = it->title.c_str();
    data->lParam = it->lParam;
    for (int i = 0; i < 2; ++i) {
        data->rgskn[i].pszTitle = it->keys[i].title.c_str();
        data->rgskn[i].skc.wpCmd = it->keys[i].command;
        data->rgskn[i].skc.grfFlags = it->keys[i].flags;
    }
    data->pszTodaySK = it->todayKey.c_str();
    data->pszTodayExec = it->todayExec.c_str();
    return SHN_OK;
}

namespace Platform {

std::vector<ShellNotification> GetShellNotifications()
{
    Notifications& all = TheNotifications();
    std::lock_guard<std::mutex> lock(all.m);
    // Returns a copy, so callers read it without the lock.
    return all.list;
}

bool BubbleNotification(ShellNotification* out)
{
    Notifications& all = TheNotifications();
    std::lock_guard<std::mutex> lock(all.m);
    for (const ShellNotification& n : all.list) {
        if (n.bubble) {
            *out = n;
            return true;
        }
    }
    return false;
}

std::uint32_t BubbleSerial()
{
    Notifications& all = TheNotifications();
    std::lock_guard<std::mutex> lock(all.m);
    for (const ShellNotification& n : all.list)
        if (n.bubble)
            return n.serial;
    return 0;
}

namespace {

// Applies the soft key `index` of the notification: what it does to the
// notification, and the sink, command and notification id to tell. False
// when the key is missing or disabled. Lock held.
bool ApplyKey(std::vector<ShellNotification>& list, std::vector<ShellNotification>::iterator it, int index,
              HWND* sink, WPARAM* command, std::uint32_t* id)
{
    // A key with no title, or marked disabled, does nothing and tells no one.
    const ShellNotification::Key& key = it->keys[index];
    if (key.title.empty() || (key.flags & NOTIF_SOFTKEY_FLAGS_DISABLED))
        return false;
    *sink = it->sink;
    *command = key.command;
    *id = it->id;
    // STAYOPEN leaves the notification as it is, HIDE only sends it to the area, and any other key
    // removes it, desktop copy included. After the erase `it` must not be used.
    if (key.flags & NOTIF_SOFTKEY_FLAGS_STAYOPEN) {
        // stays as it is
    } else if (key.flags & NOTIF_SOFTKEY_FLAGS_HIDE) {
        it->bubble = false;
    } else {
        DesktopRemove(it->clsid, it->id);
        list.erase(it);
    }
    return true;
}

} // namespace

void PressBubbleKey(int index)
{
    // Only the two soft keys, 0 and 1, exist.
    if (index < 0 || index > 1)
        return;
    HWND sink = nullptr;
    WPARAM command = 0;
    std::uint32_t pressed = 0;
    {
        Notifications& all = TheNotifications();
        std::lock_guard<std::mutex> lock(all.m);
        auto it = std::find_if(all.list.begin(), all.list.end(), [](const ShellNotification& n) { return n.bubble; });
        // Acts on the notification that is the bubble; nothing happens when none is.
        if (it == all.list.end() || !ApplyKey(all.list, it, index, &sink, &command, &pressed))
            return;
    }
    SyncBubble(false);
    // The sink gets the key's command as wParam and the notification's id as lParam, posted after
    // the model and bubble are updated.
    PostMessage(sink, WM_COMMAND, command, static_cast<LPARAM>(pressed));
}

void PressNotificationKey(const YOL_GUID& clsid, std::uint32_t id, int index)
{
    if (index < 0 || index > 1)
        return;
    HWND sink = nullptr;
    WPARAM command = 0;
    std::uint32_t pressed = 0;
    {
        Notifications& all = TheNotifications();
        std::lock_guard<std::mutex> lock(all.m);
        auto it = Find(all.list, clsid, id);
        if (it == all.list.end() || !ApplyKey(all.list, it, index, &sink, &command, &pressed))
            return;
    }
    // The bubble belongs to the thread that made it.
    RequestBubbleSync();
    PostMessage(sink, WM_COMMAND, command, static_cast<LPARAM>(pressed));
}

void ToggleTrayBubble(std::uint32_t serial)
{
    bool shown = false;
    {
        Notifications& all = TheNotifications();
        std::lock_guard<std::mutex> lock(all.m);
        auto it = std::find_if(all.list.begin(), all.list.end(),
                               [serial](const ShellNotification& n) { return n.serial == serial; });
        if (it == all.list.end())
            return;
        // A tap on the bubble's own mark sends it back to the area; any other makes it the bubble
        // and marks it seen as it comes.
        shown = !it->bubble;
        if (shown)
            PopUp(all.list, it);
        else
            it->bubble = false;
    }
    if (shown)
        BubbleCalledUp(serial);
    SyncBubbleOnItsThread(true);
}

bool TrayKeyTarget(HWND* sink, std::uint32_t* serial)
{
    Notifications& all = TheNotifications();
    std::lock_guard<std::mutex> lock(all.m);
    if (all.list.empty())
        return false;
    // Steps through the list in order: nothing shown → the first, else the next; on the last, the
    // same serial again, which ToggleTrayBubble turns into putting it back.
    auto it = std::find_if(all.list.begin(), all.list.end(), [](const ShellNotification& n) { return n.bubble; });
    // After the last one, the same one again: its bubble goes back.
    if (it == all.list.end())
        it = all.list.begin();
    else if (it + 1 != all.list.end())
        ++it;
    *sink = it->sink;
    *serial = it->serial;
    return true;
}

// All notifications stay in the list; only the bubble flag goes, so the timed-out one remains in
// the area.
void BubbleTimedOut()
{
    {
        Notifications& all = TheNotifications();
        std::lock_guard<std::mutex> lock(all.m);
        for (ShellNotification& n : all.list)
            n.bubble = false;
    }
    SyncBubble(false);
}

std::u16string HtmlToText(const std::u16string& html)
{
    static const struct {
        const char16_t* name;
        char16_t ch;
    } kEntities[] = {{u"lt", u'<'}, {u"gt", u'>'}, {u"amp", u'&'}, {u"quot", u'"'}, {u"apos", u'\''},
                     {u"nbsp", 0x00A0}};
    std::u16string out;
    // Tags are dropped, except br, p and /p, which become line breaks; character references are
    // decoded; anything else is copied.
    for (size_t i = 0; i < html.size();) {
        const char16_t c = html[i];
        if (c == u'<') {
            const size_t end = html.find(u'>', i);
            // A '<' with no later '>' ends the text there; the rest is dropped.
            if (end == std::u16string::npos)
                break;
            std::u16string tag = html.substr(i + 1, end - i - 1);
            for (char16_t& t : tag)
                t = (t >= u'A' && t <= u'Z') ? static_cast<char16_t>(t - u'A' + u'a') : t;
            // The tag name ends at a space, '/' or tab, so "<BR/>" is read as br after
            // lowercasing.
            const size_t nameEnd = tag.find_first_of(u" /\t");
            const std::u16string name = tag.substr(0, nameEnd);
            if (name == u"br" || name == u"p" || name == u"/p")
                out += u'\n';
            i = end + 1;
        } else if (c == u'&') {
            const size_t end = html.find(u';', i);
            bool decoded = false;
            // Only a ';' at most 8 characters after the '&' ends a reference, e.g. "&nbsp;" has
            // its ';' 5 further on.
            if (end != std::u16string::npos && end - i <= 8) {
                const std::u16string ref = html.substr(i + 1, end - i - 1);
                if (!ref.empty() && ref[0] == u'#') {
                    const bool hex = ref.size() > 1 && (ref[1] == u'x' || ref[1] == u'X');
                    unsigned long value = 0;
                    // A numeric reference needs at least one digit after "#" or "#x"; one
                    // non-digit makes the whole reference literal.
                    bool digits = ref.size() > (hex ? 2u : 1u);
                    for (size_t k = hex ? 2 : 1; k < ref.size() && digits; ++k) {
                        const char16_t d = ref[k];
                        int v = (d >= u'0' && d <= u'9') ? d - u'0'
                                : hex && d >= u'a' && d <= u'f' ? d - u'a' + 10
                                : hex && d >= u'A' && d <= u'F' ? d - u'A' + 10
                                                               : -1;
                        digits = v >= 0;
                        value = value * (hex ? 16 : 10) + static_cast<unsigned long>(v < 0 ? 0 : v);
                    }
                    // Zero and values from 0xD800 up are not decoded, so every decoded value fits
                    // one char16_t and never forms a surrogate; e.g. "&#x41;" and "&#65;" both
                    // give 'A'.
                    if (digits && value > 0 && value < 0xD800) {
                        out += static_cast<char16_t>(value);
                        decoded = true;
                    }
                } else {
                    for (const auto& e : kEntities) {
                        if (ref == e.name) {
                            out += e.ch;
                            decoded = true;
                            break;
                        }
                    }
                }
            }
            if (decoded) {
                i = end + 1;
            } else {
                // An unknown or malformed reference keeps its '&' and the text after it as it
                // stands.
                out += c;
                ++i;
            }
        } else if (c == u'\r' || c == u'\n') {
            // Line breaks in HTML source are blanks.
            if (out.empty() || out.back() != u' ')
                out += u' ';
            ++i;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

namespace {

// Where the next <img tag starts at or after `from`, in any case.
size_t FindPictureTag(const std::u16string& html, size_t from)
{
    for (size_t at = html.find(u'<', from); at != std::u16string::npos; at = html.find(u'<', at + 1)) {
        static const char16_t kName[] = u"img";
        size_t k = 0;
        // OR-ing 0x20 lowers ASCII capitals, so "<IMG" and "<img" match alike.
        while (k < 3 && at + 1 + k < html.size() && (html[at + 1 + k] | 0x20) == kName[k])
            ++k;
        // The name must be followed by a space, '/' or '>', so a longer tag such as "<image" is
        // not taken.
        if (k == 3 && at + 4 < html.size() && (html[at + 4] == u' ' || html[at + 4] == u'/' || html[at + 4] == u'>'))
            return at;
    }
    return std::u16string::npos;
}

// The quoted value of src="..." inside a tag, still encoded.
std::u16string SourceOf(const std::u16string& tag)
{
    // Only a double-quoted, lowercase src= is found; any other form yields an empty source.
    const size_t at = tag.find(u"src=\"");
    if (at == std::u16string::npos)
        return std::u16string();
    const size_t start = at + 5;
    const size_t end = tag.find(u'"', start);
    return end == std::u16string::npos ? std::u16string() : tag.substr(start, end - start);
}

// A lock of its own, apart from the notification lock, so setting or copying the drawer never
// waits on the model.
std::mutex g_pictureLock;
BubblePictureDrawer g_pictureDrawer;

} // namespace

std::vector<HtmlRun> HtmlToRuns(const std::u16string& html)
{
    std::vector<HtmlRun> runs;
    size_t from = 0;
    // Text and picture runs alternate, and the list always ends with a text run: n pictures give
    // 2n + 1 runs, of which text runs may be empty.
    for (size_t at = FindPictureTag(html, from); at != std::u16string::npos; at = FindPictureTag(html, from)) {
        const size_t end = html.find(u'>', at);
        // An <img with no closing '>' stops the search; the rest goes into the last text run,
        // where HtmlToText drops it from that '<' on.
        if (end == std::u16string::npos)
            break;
        runs.push_back({false, HtmlToText(html.substr(from, at - from))});
        // The source is decoded as text, so references in it such as "&amp;" are turned into
        // characters.
        runs.push_back({true, HtmlToText(SourceOf(html.substr(at, end - at)))});
        from = end + 1;
    }
    runs.push_back({false, HtmlToText(html.substr(from))});
    return runs;
}

void SetBubblePictureDrawer(BubblePictureDrawer drawer)
{
    std::lock_guard<std::mutex> lock(g_pictureLock);
    g_pictureDrawer = std::move(drawer);
}

BubblePictureDrawer BubblePictures()
{
    std::lock_guard<std::mutex> lock(g_pictureLock);
    // A copy is returned so the caller draws pictures without the lock held.
    return g_pictureDrawer;
}

} // namespace Platform
