/*
 * Renames combo box entries that were set from string ids. Each recorded entry is first checked
 * against the text it was given, then deleted and reinserted with the new text at the same index.
 * Entries that no longer match, or whose box is gone, are left out of the list, and entries
 * appended during the walk are kept unrenamed.
 */
#include "YolComboEntries.h"

#include "Controls/ControlCombo.h"
#include "WindowSystem/MessageQueue.h"
#include "WindowSystem/Window.h"

#include <algorithm>
#include <vector>

namespace UI {

namespace {

CYolString ComboEntryText(HWND combo, int index)
{
    // The length is asked first so the buffer can be one larger for the terminator. A negative
    // answer (CB_ERR) or an empty copy gives an empty string, and the copied count is capped at
    // the announced length.
    const LRESULT length = SendMessage(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0)
        return CYolString();
    std::vector<char16_t> buffer(static_cast<size_t>(length) + 1);
    const LRESULT got =
        SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer.data()));
    return got > 0 ? CYolString(buffer.data(), static_cast<int>(std::min(got, length))) : CYolString();
}

// False when the entry is no longer the one set.
bool RelabelComboEntry(TComboLabel& entry, const CYolString& text)
{
    if (!(ComboEntryText(entry.combo, entry.index) == entry.text))
        return false;
    if (text == entry.text)
        return true;
    const WPARAM at = static_cast<WPARAM>(entry.index);
    const LRESULT selected = SendMessage(entry.combo, CB_GETCURSEL, 0, 0);
    const LRESULT data = SendMessage(entry.combo, CB_GETITEMDATA, at, 0);
    // The box has no rename message, so the entry is deleted and reinserted. The selection and
    // item data are read before the delete because deleting loses them.
    SendMessage(entry.combo, CB_DELETESTRING, at, 0);
    // An insert that fails or lands at another index means the entry is no longer where it was
    // recorded, so it is dropped.
    if (SendMessage(entry.combo, CB_INSERTSTRING, at, reinterpret_cast<LPARAM>(text.c_str())) != entry.index)
        return false;
    SendMessage(entry.combo, CB_SETITEMDATA, at, data);
    if (selected != CB_ERR)
        SendMessage(entry.combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    entry.text = text;
    return true;
}

} // namespace

void RelabelComboEntries(std::vector<TComboLabel>& entries, const std::function<CYolString(int)>& text)
{
    std::vector<TComboLabel> walked;
    // The list is swapped out before the walk because renaming sends messages whose handlers may
    // append to `entries`. Whatever they add is appended after the kept ones.
    walked.swap(entries);
    std::vector<TComboLabel> kept;
    for (TComboLabel& entry : walked)
        if (IsWindow(entry.combo) && RelabelComboEntry(entry, text(entry.stringId)))
            kept.push_back(std::move(entry));
    kept.insert(kept.end(), entries.begin(), entries.end());
    entries = std::move(kept);
}

} // namespace UI
