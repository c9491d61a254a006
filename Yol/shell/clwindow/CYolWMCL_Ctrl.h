#pragma once
// UI_CL::CYolWMCL_Ctrl: the contact-list window. It shows one view tree of
// the view set, paints it double-buffered through CYolWMCL_DrawContext,
// scrolls it, turns keys, taps and drags into selection changes and item
// activations, opens item menus and carries out the item commands.
//
// Threads: the window and everything it does run on the UI thread (the
// thread that called Create). The trees change on the events-queue thread,
// which calls Invalidate and the blink timer calls while it holds the view
// set's lock: those are posted to the window and carried out here. The
// window takes the lock around every paint, hit test, key and menu build,
// and never holds it while anything waits for the user: the pop-up menu,
// the dialogs of the item commands, a plug-in's entry, the chat an
// activation opens. While the lock is held the queue thread cannot hand the
// trees a single change, and every event behind that one (messages,
// presence) waits with it. So a choice is taken under the lock only as far
// as the trees go: the row names the id it stands for, and the command runs
// on that id once the lock is released (see WhenFree).

#include "CYol_CLRootItem.h"
#include "MYolWMCL_CLCtrlObserver.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Skins {
class CYolWMSkins_ImageManager;
}

namespace UI_CL {

inline constexpr char16_t kCLWindowClass[] = u"Contact List Wnd Class";

// Timer ids of the window.
inline constexpr std::uintptr_t kBlinkTimer = 1;
inline constexpr std::uintptr_t kSelectionTimer = 2;
inline constexpr std::uintptr_t kKeepAwakeTimer = 3;
inline constexpr std::uintptr_t kRepaintTimer = 4;
// The shortest time between two paints for changes that come from the
// trees' thread (see TakeChanges).
inline constexpr std::uint32_t kRepaintGapMs = 40;

class CYolWMCL_Ctrl : public CL::CYol_CLCtrlBase {
public:
    // Shows the grouped view until ShowView picks another.
    CYolWMCL_Ctrl(CL::CYol_CLRootItem& views, MYolWMCL_CLCtrlObserver* observer, MYolWMCL_CtrlHost& host,
                  Skins::CYolWMSkins_ImageManager& images);
    ~CYolWMCL_Ctrl() override;

    // False only when the window class cannot be registered.
    bool Create(std::uint32_t style, const RECT& rect, HWND parent);
    HWND GetWindow() const { return window.load(); }
    void ShowView(CL::CYol_CLItem* viewRoot);

    void SetFont(const LOGFONTW& font);
    void SetItemsPerRow(int n);
    // Call with the view set locked (every window handler does).
    void SetSelection(CL::CYol_CLItem* item, bool rememberColumn);
    // A command took the chosen row's item into the contact or meta contact
    // of that model id (a join): its row is chosen once the trees show it.
    // On the UI thread, with the view set free.
    void FollowRow(unsigned int modelId);
    void UpdateScrollRange();
    void ShowItemMenu(const RECT& bounds, POINT anchor, int align);
    // The chosen row's kind as the right soft key names it; empty for none.
    // On the UI thread, also while a menu choice's dialog keeps the rows.
    CYolString SelectedCaption();
    int ScrollPos() const;
    int RowHeight() const { return rowHeight; }
    // Where the row is drawn, in client coordinates: above or below the
    // client area when it is scrolled out of sight. Call with the view set
    // locked.
    RECT RowRect(const CL::CYol_CLItem& item) const;
    // Lays out and paints now what the trees changed since the last paint,
    // rather than when the next paint of a burst of changes is due (a
    // picture of the screen).
    void FlushRepaint();

    // --- the control interface the trees and item menus call ---
    void Invalidate(bool relayout) override;
    void StartBlinkTimer() override;
    void StopBlinkTimer() override;
    void OnItemRemoving(CL::CYol_CLItem* item) override;
    void OnItemCollapsing(CL::CYol_CLItem* item) override;
    void EditAccount(unsigned int account) override;
    void NewGroup(unsigned int account) override;
    void RenameGroup(unsigned int group) override;
    void DeleteGroup(unsigned int group) override;
    void ActivateItem(unsigned int id, const Protocols::ContactStatusInfo& status) override;
    void CopyLogin(unsigned int contact) override;
    void AddContact(unsigned int account, unsigned int group) override;
    void AddContactToGroup(unsigned int account, unsigned int contact) override;
    void MoveContact(unsigned int contact) override;
    void RenameItem(unsigned int id) override;
    void ShowContactDetails(unsigned int contact) override;
    void DeleteContact(unsigned int id) override;
    void ActivateItem2(unsigned int id) override;
    void SendFile(unsigned int contact) override;
    void ShowHistory(unsigned int contact) override;
    void PostCommand(unsigned int contact, bool) override;

private:
    // Takes the view set's lock unless this thread's handler already holds
    // it. The outermost one, as it releases the lock, runs the work queued
    // for when the list is free.
    class Held {
    public:
        explicit Held(CYolWMCL_Ctrl& ctrl);
        ~Held();
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;

    private:
        CYolWMCL_Ctrl& ctrl;
        std::unique_lock<std::mutex> lock;
    };

    static LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    bool OnUiThread() const;
    // Runs `work` now, or, while this thread's handler holds the lock, as
    // soon as it releases it: for whatever may wait for the user.
    void WhenFree(std::function<void()> work);
    // True when the call is not for now: without a window it is dropped, off
    // the UI thread it is posted to the window as that message.
    bool Deferred(UINT message, WPARAM wParam);
    int ClientWidth() const;
    int ClientHeight() const;
    void ScrollTo(int position);
    // Scrolls as little as shows the item whole.
    void ScrollIntoView(const CL::CYol_CLItem& item);
    // The row under a client point; call with the view set locked.
    CL::CYol_CLItem* ItemAt(int x, int y) const;
    // The trees moved the selection off a row that went or hid: the
    // observer hears of it as of any other move.
    void SelectionMoved();
    // Chooses the followed row once the shown tree holds it; call with the
    // view set locked.
    void ChooseFollowedRow();
    void Paint();
    void OnKey(unsigned int key);
    void OnResize();
    void OnWheel(int delta);
    void OnHold(POINT screen);
    void OnPenDown(int x, int y);
    void OnPenMove(WPARAM flags, int y);
    void OnPenUp(int x);
    void OnContactOnline(unsigned int contact);
    void RestartSelectionTimer();
    void TakeChanges();
    void TakeChangesNow();

    CL::CYol_CLRootItem& views;
    MYolWMCL_CLCtrlObserver* observer;
    MYolWMCL_CtrlHost& host;
    Skins::CYolWMSkins_ImageManager& images;
    // Read by the queue thread's calls, which post to it; null once the
    // window is gone.
    std::atomic<HWND> window{nullptr};
    // The invalidation posted from the queue thread and not yet handled
    // (kInvalidatePosted), and whether any of the calls it stands for asked
    // for a relayout (kInvalidateRelayout): a list of thousands arriving
    // asks once per row, and the window lays out once for all of them.
    static constexpr unsigned kInvalidatePosted = 1, kInvalidateRelayout = 2;
    std::atomic<unsigned> pendingInvalidate{0};
    std::thread::id uiThread;
    bool uiHoldsLock = false;
    // WhenFree's work, in the order it was asked for.
    std::vector<std::function<void()>> afterLock;

    LOGFONTW font{};
    HFONT fontHandle = nullptr;
    int rowHeight = 0;
    int penDownX = 0;
    int lastPenY = 0;
    int penDownY = 0;
    bool penDown = false;
    bool menuShown = false;
    bool blinking = false;
    // The part of a wheel notch not scrolled yet.
    int wheelRest = 0;
    // When the window was last painted (the clock's ticks), and whether the
    // trees' changes are held back until kRepaintTimer.
    std::uint64_t lastPaintTick = 0;
    bool repaintHeld = false;
    // The item whose menu is up; cleared when the trees remove it meanwhile.
    CL::CYol_CLItem* menuItem = nullptr;
    // The model id whose row becomes the chosen one when it shows (0 none),
    // until the clock's tick followedUntil: a chosen row that the trees take
    // out is followed to where its item is put in anew (another group), and
    // a join to the meta contact that took the item. Any choice of the
    // user's ends it. Guarded by the view set's lock.
    unsigned int followedId = 0;
    std::uint64_t followedUntil = 0;
};

}  // namespace UI_CL
