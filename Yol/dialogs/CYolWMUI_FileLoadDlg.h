#pragma once
// The file-transfers window: one line per transfer of any account in a
// drop-down list, and the progress of the selected one with a button that
// cancels it while it runs and clears its row once it ended. One modeless
// window, made on first need and kept hidden when not shown; the
// application feeds it every file-transfer progress report. A row whose
// transfer failed shows below the button why, when the report said it, and
// stays until the user clears it; other finished rows stay until the window
// is hidden. A new transfer of the same file takes a finished row over.
// Hidden again, it hands the keys back to the window it came forward over.
//
// UI thread only.

#include "CYolArray.h"
#include "CYolWMUI_SkinnedDlg.h"
#include "MYolWMUI_FileLoadHost.h"
#include "ProtocolRecords.h"

namespace UI {

class CYolWMUI_FileLoadDlg : public CYolWMUI_SkinnedDlg<CYolWMUI_BigDlg> {
public:
    enum TRowState : unsigned int { ERunning = 0, ECompleted = 1, ETerminated = 2, EFailed = 3 };

    struct TFileLoadInfo {
        unsigned int contactId = 0;
        CYolString fileName;
        unsigned int outgoing = 0;
        unsigned int state = ERunning;
        unsigned int totalSize = 0;
        unsigned int doneSize = 0;
        // Why the transfer failed, as its report said.
        CYolString reason;
    };

    // The host serves every window made afterwards and must outlive it.
    static void SetHost(MYolWMUI_FileLoadHost* host);
    // false: hides the window and drops the finished rows but the failed
    // ones; true: shows it, or the "No file transfers" warning when there
    // is no row.
    static void Show(bool show);
    // A report that would bring the window forward leaves it where it is
    // without `comeForward` (the user is in a menu or dialog). True when the
    // report ended a row that ran, or listed a transfer that ended unlisted;
    // false for a late report of a row that had ended already.
    static bool HandleTransferEvent(const Protocols::FTProgress& progress, bool comeForward = true);
    // Program shutdown: the window goes.
    static void Destroy();
    // The window, null before the first use and after Destroy.
    static CYolWMUI_FileLoadDlg* Instance();

    // The status line of a running row: the sizes in b, Kb or Mb; and the
    // bar's position 0-100.
    static CYolString SizeText(unsigned int done, unsigned int total);
    static int ProgressPercent(unsigned int done, unsigned int total);

    const CYolArray<TFileLoadInfo>& Rows() const { return m_rows; }
    int Selected() const { return m_selected; }
    // What the window shows: the list's line of row `index` ("login <--
    // name"), and the status text of the selected row.
    CYolString Line(int index) const;
    CYolString StatusText() const;
    CYolString ReasonText() const;

    bool OnTransferEvent(const Protocols::FTProgress& progress, bool comeForward = true);

    void OnInitDialog() override;
    void OnCommand(unsigned short code, unsigned short id, HWND control) override;
    void OnClose() override;
    int GetSoftKeyCap(TSoftKey key, CYolString& caption) override;
    void OnSoftKey(TSoftKey key) override;
    TCommandButton GetCommandButton() override { return ECancelButton; }
    void OnCommandButton() override;

private:
    explicit CYolWMUI_FileLoadDlg(MYolWMUI_FileLoadHost& host);
    static CYolWMUI_FileLoadDlg* Make();

    void Hide();
    void ShowWindowNow();
    void Select(int index);
    void UpdateDisplay();
    // Cancels the selected row's transfer while it runs; clears its row
    // once it ended.
    void CancelOrClearSelected();
    void DropFinishedRows();
    int FindRow(unsigned int contactId, const CYolString& fileName) const;
    void AddRow(const Protocols::FTProgress& progress, bool comeForward);
    void RemoveRow(int index);
    void RestartRow(int index, const Protocols::FTProgress& progress, bool comeForward);

    MYolWMUI_FileLoadHost& m_host;
    CYolArray<TFileLoadInfo> m_rows;
    int m_selected = -1;
    // The window in front when this one came forward.
    HWND m_cameOver = nullptr;
};

} // namespace UI
