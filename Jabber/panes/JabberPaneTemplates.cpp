// Laid out in dialog units for the pane area of the handheld's portrait
// screen: a label over each field, check boxes with their label beside.

#include "JabberPaneTemplates.h"

#include "Controls/Control.h"
#include "Controls/ControlButton.h"
#include "Controls/ControlCombo.h"
#include "Controls/ControlDatePicker.h"
#include "Controls/ControlEdit.h"
#include "Controls/ControlStatic.h"
#include "PluginHelpers.h"
#include "PluginPaneTemplates.h"
#include "WindowSystem/DialogTemplate.h"
#include "WindowSystem/Window.h"

#include <initializer_list>
#include <vector>

namespace {

// Tells AddRow how to lay a row out. Edit, Password, ReadOnly, Combo and Date share the
// label-over-field layout and differ only in the field's class or style.
enum class RowKind { Edit, Password, ReadOnly, Check, Combo, Date, Memo, ReadOnlyMemo };

// One field: its label's id, its control's id and how it is shown.
struct Row {
    RowKind kind;
    int label;
    int control;
};

// Style of every single-line edit field; Password and ReadOnly rows each add one flag to it.
constexpr std::uint32_t kEditStyle = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;

// Appends a row's items at vertical position y, in dialog units, and moves y past them, so rows
// stack in the order given. Every item starts 4 units from the left and spans at most 142 units.
void AddRow(std::vector<DialogItemTemplate>& items, const Row& row, int& y) {
    constexpr int left = 4;
    constexpr int width = 142;
    switch (row.kind) {
    // The 10-unit box sits at the left, and its label sits 14 units to the right and 1 unit lower
    // to line up with it. The row takes 13 units.
    case RowKind::Check:
        items.push_back({WC_BUTTON, row.control, left, y, 10, 10, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, u""});
        items.push_back({WC_STATIC, row.label, left + 14, y + 1, width - 14, 10, WS_VISIBLE, u""});
        y += 13;
        return;
    case RowKind::Memo:
    // A 10-unit label is followed by a 40-unit multi-line edit starting at y + 11, with a vertical
    // scroll bar. Since 11 + 40 = 51, this leaves 4 units before the next row at y + 55.
    case RowKind::ReadOnlyMemo: {
        const std::uint32_t readOnly = row.kind == RowKind::ReadOnlyMemo ? ES_READONLY : 0;
        items.push_back({WC_STATIC, row.label, left, y, width, 10, WS_VISIBLE, u""});
        items.push_back({WC_EDIT, row.control, left, y + 11, width, 40,
                         WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | ES_MULTILINE | readOnly, u""});
        y += 55;
        return;
    }
    default:
        break;
    }
    // The remaining kinds use a 9-unit label and then a 12-unit field starting at y + 10, so each
    // row takes 24 units. Five such rows, as on the Phones page, move y by 120.
    items.push_back({WC_STATIC, row.label, left, y, width, 9, WS_VISIBLE, u""});
    DialogItemTemplate field{WC_EDIT, row.control, left, y + 10, width, 12, kEditStyle, u""};
    // A combo replaces the edit entirely; its height of 60 covers the dropped-down list, not just
    // the closed box. The date picker's DTS_SHOWNONE gives it the none state that the Personal
    // page sets when there is no birthday to show.
    if (row.kind == RowKind::Password)
        field.style |= ES_PASSWORD;
    else if (row.kind == RowKind::ReadOnly)
        field.style |= ES_READONLY;
    else if (row.kind == RowKind::Combo)
        field = {WC_COMBOBOX, row.control, left, y + 10, width, 60, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, u""};
    else if (row.kind == RowKind::Date)
        field = {DATETIMEPICK_CLASS, row.control, left, y + 10, width, 12,
                 WS_VISIBLE | WS_TABSTOP | DTS_SHOWNONE, u""};
    items.push_back(field);
    y += 24;
}

// Builds a template from rows; the callback passes each row, the template's item list and the
// running y to AddRow.
DialogTemplate Pane(std::initializer_list<Row> rows) {
    return PluginPane(rows, [](DialogTemplate& t, const Row& row, int& y) { AddRow(t.items, row, y); });
}

// The details pages come as editing and viewing twins with the same ids.
RowKind Field(bool edit) { return edit ? RowKind::Edit : RowKind::ReadOnly; }

// The login row is read-only on both twins. Middle name (1006) comes before last name (1005), as
// in the General page's field table.
DialogTemplate General(bool edit) {
    return Pane({{RowKind::ReadOnly, 1030, 1002}, {Field(edit), 1031, 1003}, {Field(edit), 1032, 1004},
                 {Field(edit), 1034, 1006}, {Field(edit), 1033, 1005}});
}

DialogTemplate Home(bool edit) {
    return Pane({{Field(edit), 1034, 1006}, {Field(edit), 1036, 1008}, {Field(edit), 1035, 1007},
                 {Field(edit), 1037, 1009}, {Field(edit), 1038, 1010}, {Field(edit), 1039, 1060}});
}

DialogTemplate Work(bool edit) {
    return Pane({{Field(edit), 1039, 1011}, {Field(edit), 1041, 1013}, {Field(edit), 1040, 1012},
                 {Field(edit), 1042, 1014}, {Field(edit), 1043, 1015}, {Field(edit), 1058, 1059}});
}

DialogTemplate Company(bool edit) {
    return Pane({{Field(edit), 1044, 1016}, {Field(edit), 1045, 1017}, {Field(edit), 1046, 1018}});
}

DialogTemplate Phones(bool edit) {
    return Pane({{Field(edit), 1047, 1019}, {Field(edit), 1048, 1020}, {Field(edit), 1049, 1021},
                 {Field(edit), 1050, 1022}, {Field(edit), 1051, 1023}});
}

// The twins differ here. Editing has a gender combo, a home page edit and a birthday picker;
// viewing shows four read-only rows, and one of them (1025) exists only on the viewing page.
DialogTemplate Personal(bool edit) {
    if (edit)
        return Pane({{RowKind::Combo, 1052, 1024}, {RowKind::Edit, 1054, 1026}, {RowKind::Date, 1055, 1027}});
    return Pane({{RowKind::ReadOnly, 1052, 1024}, {RowKind::ReadOnly, 1053, 1025}, {RowKind::ReadOnly, 1054, 1026},
                 {RowKind::ReadOnly, 1055, 1027}});
}

// The note row (1029) stays an editable memo on the viewing page too, since the note is the one
// value a contact's details page stores back.
DialogTemplate About(bool edit) {
    return Pane({{edit ? RowKind::Memo : RowKind::ReadOnlyMemo, 1056, 1028}, {RowKind::Memo, 1057, 1029}});
}

// Pairs each template id with a lambda that builds its template.
const PluginPaneTemplate kTemplates[] = {
    {kAccountPaneTemplate,
     [] {
         // The account page has eight rows, three of them check boxes, so y advances by 5 × 24 + 3
         // × 13 = 159 units.
         return Pane({{RowKind::Edit, 1001, 1015}, {RowKind::Password, 1002, 1016}, {RowKind::Check, 1007, 1017},
                      {RowKind::Check, 1008, 1018}, {RowKind::Edit, 1003, 1019}, {RowKind::Edit, 1004, 1020},
                      {RowKind::Edit, 1005, 1021}, {RowKind::Check, 1009, 1022}});
     }},
    {kExpertPaneTemplate,
     [] {
         return Pane({{RowKind::Check, 1008, 1006}, {RowKind::Edit, 1004, 1020}, {RowKind::Edit, 1005, 1021},
                      {RowKind::Check, 1009, 1007}, {RowKind::Check, 1012, 1010}, {RowKind::Edit, 1011, 1022}});
     }},
    {kAdvancedPaneTemplate,
     [] { return Pane({{RowKind::Check, 1062, 1061}, {RowKind::Check, 1064, 1063}, {RowKind::Check, 1068, 1067}}); }},
    {kViewGeneralTemplate, [] { return General(false); }},
    {kViewHomeTemplate, [] { return Home(false); }},
    {kViewWorkTemplate, [] { return Work(false); }},
    {kViewCompanyTemplate, [] { return Company(false); }},
    {kViewPhonesTemplate, [] { return Phones(false); }},
    {kViewPersonalTemplate, [] { return Personal(false); }},
    {kViewAboutTemplate, [] { return About(false); }},
    {kEditGeneralTemplate, [] { return General(true); }},
    {kEditHomeTemplate, [] { return Home(true); }},
    {kEditWorkTemplate, [] { return Work(true); }},
    {kEditCompanyTemplate, [] { return Company(true); }},
    {kEditPhonesTemplate, [] { return Phones(true); }},
    {kEditPersonalTemplate, [] { return Personal(true); }},
    {kEditAboutTemplate, [] { return About(true); }},
    {kSearchByJidTemplate, [] { return Pane({{RowKind::Edit, 1106, 1107}}); }},
    {kSearchByEmailTemplate, [] { return Pane({{RowKind::Edit, 1108, 1109}}); }},
    {kSearchGlobalTemplate,
     [] {
         return Pane({{RowKind::Edit, 1111, 1112}, {RowKind::Edit, 1113, 1114}, {RowKind::Edit, 1115, 1116},
                      {RowKind::Edit, 1119, 1117}});
     }},
};

}  // namespace

// The function-local static is constructed on the first call only, so later calls register nothing
// more; C++ makes that first construction happen once even with concurrent callers.
void EnsureJabberPaneTemplates() { static const PluginPaneTemplates registration(kTemplates); }
