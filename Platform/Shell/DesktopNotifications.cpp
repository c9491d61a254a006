// The bridge from shell notifications to the desktop's notification service.
// Everything that touches the bus runs on the bridge's own thread, in its
// GLib main context; the shell hands over snapshots and never waits.

#include "DesktopNotifications.h"

#include "Drawing/IconImpl.h"
#include "Drawing/TextUtf.h"
#include "ShellNotification.h"

#include <gio/gio.h>
#include <pthread.h>

#include <sys/stat.h>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Platform {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
// A call the service does not answer in this time is given up.
constexpr int kCallTimeoutMs = 3000;

// What the desktop is shown of one notification.
struct Message {
    std::string summary;
    std::string body;
    std::vector<std::string> actions;  // key, caption, key, caption ...
    std::uint8_t urgency = 1;
    bool silent = false;
    std::int32_t timeoutMs = -1;
    // The icon as straight (not premultiplied) RGBA rows.
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

using Key = std::pair<YOL_GUID, std::uint32_t>;

// One notification as the desktop knows it (bridge thread only).
struct Entry {
    std::uint32_t desktopId = 0;  // 0: none shown (yet)
    bool pending = false;         // a Notify call is under way
    bool resend = false;          // changed while the call was under way
    bool close = false;           // removed while the call was under way
    Message latest;
};

std::string Utf8(const std::u16string& text) {
    return Utf16ToUtf8(text.data(), text.size());
}

// Converts the icon to the straight RGBA that image-data expects. Each cairo pixel is a
// native-endian 32-bit word with alpha in the top byte and premultiplied colour below it, so each
// channel is divided back by alpha with rounding. For example, a = 128 and c = 64 give (64·255 +
// 64) / 128 = 128. A fully transparent pixel becomes 0,0,0,0. Without a picture, width, height and
// rgba stay empty, and NotifyParameters then sends no image.
void IconPixels(HICON icon, Message* m) {
    cairo_surface_t* picture = IconPicture(icon);
    if (!picture)
        return;
    cairo_surface_flush(picture);
    m->width = cairo_image_surface_get_width(picture);
    m->height = cairo_image_surface_get_height(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    const unsigned char* data = cairo_image_surface_get_data(picture);
    m->rgba.reserve(static_cast<std::size_t>(m->width) * m->height * 4);
    for (int y = 0; y < m->height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < m->width; ++x) {
            const std::uint32_t p = row[x];
            const std::uint32_t a = p >> 24;
            for (int shift : {16, 8, 0}) {
                const std::uint32_t c = (p >> shift) & 0xFF;
                m->rgba.push_back(static_cast<std::uint8_t>(a ? std::min<std::uint32_t>(255, (c * 255 + a / 2) / a) : 0));
            }
            m->rgba.push_back(static_cast<std::uint8_t>(a));
        }
    }
    cairo_surface_destroy(picture);
}

// Runs on the caller's thread (DesktopShow), so the bridge only ever gets this finished snapshot
// and never touches the ShellNotification or its icon.
Message MessageOf(const ShellNotification& n) {
    Message m;
    m.summary = Utf8(n.title);
    m.body = Utf8(HtmlToText(n.html));
    // Only the two soft keys are considered. Each enabled key with a caption adds its index as the
    // action key ("0" or "1"), which OnSignal maps back to PressNotificationKey.
    for (int i = 0; i < 2; ++i) {
        const ShellNotification::Key& key = n.keys[i];
        if (key.title.empty() || (key.flags & NOTIF_SOFTKEY_FLAGS_DISABLED))
            continue;
        m.actions.push_back(i == 0 ? "0" : "1");
        m.actions.push_back(Utf8(key.title));
    }
    m.urgency = (n.flags & SHNF_CRITICAL) ? 2 : 1;
    m.silent = (n.flags & SHNF_SILENT) != 0;
    // The desktop's 0 is "never expires", as our forever is.
    m.timeoutMs = n.duration == SHN_DURATION_FOREVER
                      ? 0
                      : static_cast<std::int32_t>(std::min<std::uint64_t>(std::uint64_t{n.duration} * 1000, INT32_MAX));
    // A duration of 5 becomes 5000 ms. Huge durations are clamped to INT32_MAX because the D-Bus
    // timeout argument is a signed 32-bit int.
    IconPixels(n.picture.get(), &m);
    return m;
}

// Builds the argument tuple for Notify: app name "Yol", the id to replace, an empty app icon,
// summary, body, the key/caption action list, hints and the timeout. A `replaces` of 0 asks the
// service for a new notification, while a non-zero id updates the one already shown. The result is
// a floating GVariant that g_dbus_connection_call consumes.
GVariant* NotifyParameters(const Message& m, std::uint32_t replaces) {
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    for (const std::string& a : m.actions)
        g_variant_builder_add(&actions, "s", a.c_str());
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(m.urgency));
    if (m.silent)
        g_variant_builder_add(&hints, "{sv}", "suppress-sound", g_variant_new_boolean(TRUE));
    if (!m.rgba.empty()) {
        // The image-data tuple is width, height, rowstride, has-alpha, bits per sample, channels,
        // bytes. The rowstride is width·4 because IconPixels packs the rows without padding.
        GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, m.rgba.data(), m.rgba.size(), 1);
        g_variant_builder_add(&hints, "{sv}", "image-data",
                              g_variant_new("(iiibii@ay)", m.width, m.height, m.width * 4, TRUE, 8, 4, bytes));
    }
    return g_variant_new("(susssasa{sv}i)", "Yol", replaces, "", m.summary.c_str(), m.body.c_str(), &actions, &hints,
                         m.timeoutMs);
}

// The session bus's address, without starting one.
std::string SessionAddress() {
    // Only an address that already exists is returned: an empty variable falls through, and the
    // runtime-dir socket is used only if stat finds a socket. An empty result makes Connection
    // give up instead of letting GIO start or look for another bus.
    if (const char* env = std::getenv("DBUS_SESSION_BUS_ADDRESS"); env && *env)
        return env;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        const std::string socket = std::string(runtime) + "/bus";
        struct stat st {};
        if (stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
            return "unix:path=" + socket;
    }
    return {};
}

class Bridge {
public:
    // The bridge lives until the program ends; its thread is joined then at
    // the latest.
    static Bridge& Get() {
        static Bridge bridge;
        return bridge;
    }

    ~Bridge() {
        End();
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }

    // Runs `job` on the bridge's thread (started when there is none); it
    // counts as outstanding until it calls Done (directly or from a call's
    // reply).
    void Post(std::function<void()> job) {
        {
            std::lock_guard<std::mutex> lock(m_);
            ++outstanding_;
        }
        Start();
        auto* heap = new std::function<void()>(std::move(job));
        g_main_context_invoke_full(
            context_, G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                (*static_cast<std::function<void()>*>(data))();
                return G_SOURCE_REMOVE;
            },
            heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    }

    // Wakes WaitIdle when the last job or D-Bus call is finished. Each increment in Post, Send and
    // Close is matched by exactly one call here.
    void Done() {
        std::lock_guard<std::mutex> lock(m_);
        if (--outstanding_ == 0)
            idle_.notify_all();
    }

    // Returns false if jobs or calls are still outstanding after timeoutMs.
    bool WaitIdle(int timeoutMs) {
        std::unique_lock<std::mutex> lock(m_);
        return idle_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return outstanding_ == 0; });
    }

    // ---- On the bridge's thread ----

    void Configure(bool enabled, std::string address) {
        // Disconnecting first drops the old bus's entries and bumps generation_, so replies still
        // arriving from the old bus are ignored. Clearing triedConnect_ lets the next Send connect
        // with the new settings.
        Disconnect();
        enabled_ = enabled;
        explicitAddress_ = std::move(address);
        triedConnect_ = false;
    }

    void Show(const Key& key, Message message, bool popUp) {
        // Without popUp, only notifications the desktop already knows are updated. A notification
        // never shown there stays local.
        if (!popUp && !entries_.count(key))
            return;
        Entry& e = entries_[key];
        e.latest = std::move(message);
        // A newer Show cancels a Remove that was waiting for a pending Notify.
        e.close = false;
        // Only one Notify per key is in flight at a time. Further changes just mark resend, and
        // OnNotified then sends the newest `latest` with the id the service returned.
        if (e.pending) {
            e.resend = true;
            return;
        }
        Send(key, e);
    }

    void Remove(const Key& key) {
        auto it = entries_.find(key);
        if (it == entries_.end())
            return;
        // The desktop id is not known yet, so closing is deferred to OnNotified.
        if (it->second.pending) {
            it->second.close = true;
            return;
        }
        // An id of 0 means the desktop shows nothing (never answered, or the desktop closed it),
        // so only the local entry goes.
        if (it->second.desktopId)
            Close(it->second.desktopId);
        entries_.erase(it);
    }

    // Lets the calls under way answer or time out, forgets the bus and what
    // it shows, ends the thread and joins it.
    void End() {
        // Holding threadLock_ blocks Start, and with it any Post, until the thread is joined. A
        // new thread can therefore only start afterwards, reusing context_ and loop_.
        std::lock_guard<std::mutex> hold(threadLock_);
        if (!thread_.joinable())
            return;
        // kCallTimeoutMs plus a margin gives every call already sent time to answer or time out
        // before the bus is dropped. If the wait fails, the result is ignored and shutdown goes
        // ahead.
        WaitIdle(kCallTimeoutMs + 1000);
        g_main_context_invoke(
            context_,
            [](gpointer data) -> gboolean {
                auto* b = static_cast<Bridge*>(data);
                b->Disconnect();
                // enabled_ and explicitAddress_ are kept, so the next notification reconnects to
                // the bus last chosen.
                b->triedConnect_ = false;
                g_main_loop_quit(b->loop_);
                return G_SOURCE_REMOVE;
            },
            this);
        thread_.join();
    }

private:
    Bridge() {
        context_ = g_main_context_new();
        loop_ = g_main_loop_new(context_, FALSE);
    }

    void Start() {
        std::lock_guard<std::mutex> hold(threadLock_);
        if (thread_.joinable())
            return;
        thread_ = std::thread([this] {
            pthread_setname_np(pthread_self(), DesktopNotificationsThread);
            // Making context_ the thread default means GDBus delivers call replies and signal
            // callbacks on this thread. Those callbacks use entries_ without locking.
            g_main_context_push_thread_default(context_);
            g_main_loop_run(loop_);
            g_main_context_pop_thread_default(context_);
        });
    }

    GDBusConnection* Connection() {
        if (!enabled_)
            return nullptr;
        // One connection attempt is made per Configure or End. After a failure, triedConnect_
        // stays true and every Send or Close returns early until the next Configure.
        if (!bus_ && !triedConnect_) {
            triedConnect_ = true;
            const std::string address = explicitAddress_.empty() ? SessionAddress() : explicitAddress_;
            if (address.empty())
                return nullptr;
            GError* error = nullptr;
            bus_ = g_dbus_connection_new_for_address_sync(
                address.c_str(),
                static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, &error);
            if (error)
                g_error_free(error);
            if (bus_) {
                // Otherwise GIO's default for this connection would end the process when the bus
                // goes away.
                g_dbus_connection_set_exit_on_close(bus_, FALSE);
                // Listens for the service's signals by interface and object path, from any sender,
                // with this Bridge as user data. The subscription is removed in Disconnect.
                subscription_ = g_dbus_connection_signal_subscribe(bus_, nullptr, kInterface, nullptr, kPath, nullptr,
                                                                   G_DBUS_SIGNAL_FLAGS_NONE, &Bridge::OnSignal, this,
                                                                   nullptr);
            }
        }
        return bus_;
    }

    void Disconnect() {
        if (bus_) {
            g_dbus_connection_signal_unsubscribe(bus_, subscription_);
            g_dbus_connection_close(bus_, nullptr, nullptr, nullptr);
            g_object_unref(bus_);
            bus_ = nullptr;
        }
        // The generation changes even when there was no bus. Any Call from before this point is
        // then treated as stale by OnNotified.
        ++generation_;
        entries_.clear();
    }

    // The context handed to OnNotified. The key is copied because the entry may be erased before
    // the reply arrives.
    struct Call {
        Bridge* bridge;
        Key key;
        unsigned generation;
    };

    void Send(const Key& key, Entry& e) {
        GDBusConnection* bus = Connection();
        if (!bus)
            return;
        e.pending = true;
        // Cleared here because this call sends the current `latest`. Only changes made after this
        // point need another Send.
        e.resend = false;
        {
            std::lock_guard<std::mutex> lock(m_);
            ++outstanding_;
        }
        // Replaces the notification's desktopId, or creates a new one when it is 0. The reply's
        // single uint32 is the id the service assigns.
        g_dbus_connection_call(bus, kService, kPath, kInterface, "Notify", NotifyParameters(e.latest, e.desktopId),
                               G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr,
                               &Bridge::OnNotified, new Call{this, key, generation_});
    }

    void Close(std::uint32_t desktopId) {
        GDBusConnection* bus = Connection();
        if (!bus)
            return;
        {
            std::lock_guard<std::mutex> lock(m_);
            ++outstanding_;
        }
        g_dbus_connection_call(bus, kService, kPath, kInterface, "CloseNotification", g_variant_new("(u)", desktopId),
                               nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &Bridge::OnClosed, this);
    }

    // Always ends with Done, even for stale generations or erased entries, so the outstanding
    // count stays balanced.
    static void OnNotified(GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Call> call(static_cast<Call*>(data));
        Bridge& b = *call->bridge;
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        std::uint32_t id = 0;
        if (reply) {
            g_variant_get(reply, "(u)", &id);
            g_variant_unref(reply);
        }
        if (error)
            g_error_free(error);
        if (call->generation == b.generation_) {
            auto it = b.entries_.find(call->key);
            if (it != b.entries_.end()) {
                Entry& e = it->second;
                e.pending = false;
                // A failed or timed-out call yields id 0 and keeps the earlier desktopId.
                if (id)
                    e.desktopId = id;
                // A Remove that arrived while the call was pending is carried out now that the id
                // is known.
                if (e.close) {
                    if (e.desktopId)
                        b.Close(e.desktopId);
                    b.entries_.erase(it);
                } else if (e.resend) {
                    b.Send(call->key, e);
                }
            }
        }
        b.Done();
    }

    // The reply carries nothing of use. Errors are dropped and only the outstanding count is
    // settled.
    static void OnClosed(GObject* source, GAsyncResult* result, gpointer data) {
        GError* error = nullptr;
        if (GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error))
            g_variant_unref(reply);
        if (error)
            g_error_free(error);
        static_cast<Bridge*>(data)->Done();
    }

    static void OnSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                         GVariant* parameters, gpointer data) {
        Bridge& b = *static_cast<Bridge*>(data);
        const std::string name = signal;
        if (name == "ActionInvoked" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
            std::uint32_t id = 0;
            const gchar* action = nullptr;
            g_variant_get(parameters, "(u&s)", &id, &action);
            const std::string key = action;
            // The first entry whose desktopId matches gets the press. Action keys other than "0"
            // and "1" are ignored.
            for (const auto& [k, e] : b.entries_) {
                if (e.desktopId == id && (key == "0" || key == "1")) {
                    PressNotificationKey(k.first, k.second, key == "0" ? 0 : 1);
                    break;
                }
            }
        } else if (name == "NotificationClosed" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
            std::uint32_t id = 0;
            std::uint32_t reason = 0;
            g_variant_get(parameters, "(uu)", &id, &reason);
            // Gone from the desktop; a later change shows it anew.
            for (auto& [k, e] : b.entries_) {
                // Resetting to 0 makes the next Show send Notify with replaces 0, so a new bubble
                // appears on the desktop. The close reason is not used.
                if (e.desktopId == id)
                    e.desktopId = 0;
            }
        }
    }

    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    // Locked by Start and End only.
    std::mutex threadLock_;  // starting and joining thread_
    std::thread thread_;

    // Guards outstanding_ and is the mutex idle_ waits with.
    std::mutex m_;
    std::condition_variable idle_;
    // Jobs posted but not finished, plus D-Bus calls not yet answered.
    int outstanding_ = 0;

    // Bridge thread only.
    bool enabled_ = true;
    bool triedConnect_ = false;
    std::string explicitAddress_;
    GDBusConnection* bus_ = nullptr;
    guint subscription_ = 0;
    // Incremented by every Disconnect. Calls stamped with an older value no longer match any
    // entry.
    unsigned generation_ = 0;
    // Keyed by the notification's clsid and id.
    std::map<Key, Entry> entries_;
};

} // namespace

void UseDesktopNotificationBus(const std::string& address) {
    Bridge& b = Bridge::Get();
    // The address is copied into the job because the caller's string may be gone before the job
    // runs. b refers to the function-local static.
    b.Post([&b, address] {
        b.Configure(true, address);
        b.Done();
    });
}

void StopDesktopNotifications() {
    Bridge& b = Bridge::Get();
    b.Post([&b] {
        b.Configure(false, {});
        b.Done();
    });
}

void EndDesktopNotifications() { Bridge::Get().End(); }

bool WaitDesktopNotificationsIdle(int timeoutMs) {
    return Bridge::Get().WaitIdle(timeoutMs);
}

void DesktopShow(const ShellNotification& n, bool popUp) {
    Bridge& b = Bridge::Get();
    // MessageOf runs here on the caller's thread, so the icon is read before the call returns.
    b.Post([&b, key = Key{n.clsid, n.id}, message = MessageOf(n), popUp]() mutable {
        b.Show(key, std::move(message), popUp);
        b.Done();
    });
}

void DesktopRemove(const YOL_GUID& clsid, std::uint32_t id) {
    Bridge& b = Bridge::Get();
    b.Post([&b, key = Key{clsid, id}] {
        b.Remove(key);
        b.Done();
    });
}

} // namespace Platform
