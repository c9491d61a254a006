/*
 * Maps each built-in image id to its file name and turns a skin's file name into a full path. The
 * id table is checked at compile time to hold exactly SKIN_IMG_COUNT names, so its order must
 * follow the TSkinImage numbering. A file name starting with the data-folder prefix is looked up
 * in the data folder; any other name is looked up in the skin's folder. Each path is then matched
 * ignoring letter case, and returned as built when that matching fails.
 */
#include "SkinImages.h"

#include "CYolPath.h"
#include "XStatusImages.h"

namespace Skins {

namespace {

// Entry i is the file of image id i for ids 0 to 84, so inserting or moving a name shifts every
// later id.
constexpr const char16_t* kFileNamesBefore[] = {
    u"yol_stathome.png",
    u"yol_statwork.png",
    u"yol_staway.png",
    u"yol_stdepression.png",
    u"yol_stdnd.png",
    u"yol_stevil.png",
    u"yol_stfreeforchat.png",
    u"yol_stinvis.png",
    u"yol_stlunch.png",
    u"yol_stna.png",
    u"yol_stoccupied.png",
    u"yol_metastconnect.png",
    u"yol_metastoffline.png",
    u"yol_metastonline.png",
    u"yol_metastnil.png",
    u"yol_metastifa.png",
    u"yol_cl_close_all_groups.png",
    u"yol_cl_create_new_group.png",
    u"yol_cl_addcontact.png",
    u"yol_cl_delete_contact.png",
    u"yol_cl_delete_group.png",
    u"yol_cl_group_closed.png",
    u"yol_cl_group_opened.png",
    u"yol_cl_group_up.png",
    u"yol_cl_group_down.png",
    u"yol_cl_move_to_group.png",
    u"yol_cl_move_to_metacontact.png",
    u"yol_cl_msg_im.png",
    u"yol_cl_msg_im_out.png",
    u"yol_cl_msg_im_out_ack.png",
    u"yol_cl_msg_im_offline.png",
    u"proto_authrequest.png",
    u"yol_cl_msg_send.png",
    u"yol_cl_open_all_groups.png",
    u"yol_cl_rename_contact.png",
    u"yol_cl_rename_group.png",
    u"yol_cl_root_closed.png",
    u"yol_cl_root_opened.png",
    u"yol_cl_user_dets.png",
    u"yol_cl_history.png",
    u"yol_cl_copy.png",
    u"yol_cl_account_settings.png",
    u"yol_mw_background.png",
    u"yol_mw_quote.png",
    u"yol_mw_reply.png",
    u"yol_mw_cut.png",
    u"yol_mw_paste.png",
    u"yol_mw_smiles.png",
    u"yol_mw_clear.png",
    u"yol_mw_close_tab.png",
    u"yol_mw_close_msgwnd.png",
    u"yol_mw_right_arrow.png",
    u"yol_mw_left_arrow.png",
    u"yol_mw_contact_typing.png",
    u"yol_pref_contacts.png",
    u"yol_pref_events.png",
    u"yol_pref_antispam.png",
    u"yol_pref_sounds.png",
    u"yol_pref_interface.png",
    u"yol_pref_hardware.png",
    u"yol_pref_accounts.png",
    u"yol_cmn_connect.png",
    u"yol_misc_empty.png",
    u"yol_misc_info.png",
    u"yol_misc_email.png",
    u"yol_misc_update.png",
    u"yol_misc_save_as.png",
    u"yol_misc_delete.png",
    u"yol_misc_warning.png",
    u"yol_misc_open_folder.png",
    u"yol_misc_tick.png",
    u"yol_misc_file_receive.png",
    u"yol_splash.png",
    u"yol_mmenu_quit.png",
    u"yol_mmenu_about.png",
    u"yol_mmenu_prefs.png",
    u"yol_mmenu_files.png",
    u"yol_mmenu_hide_groups.png",
    u"yol_mmenu_show_groups.png",
    u"yol_mmenu_show_all.png",
    u"yol_mmenu_show_online.png",
    u"yol_mmenu_soundon.png",
    u"yol_mmenu_soundoff.png",
    u"yol_mmenu_details.png",
    u"yol_mmenu_find.png",
};
// XStatusImages::ImageFilesWith builds the full table from these names; the static_assert below
// stops the build unless it holds one name per id.
constexpr auto kFileNames = XStatusImages::ImageFilesWith(kFileNamesBefore);
static_assert(kFileNames.size() == SKIN_IMG_COUNT);

}  // namespace

const char16_t* GetSkinImageFileName(int id) {
    // Negative ids, including SKIN_IMG_NONE (-1), and ids from SKIN_IMG_COUNT up give null instead
    // of reading past the table.
    return id >= 0 && id < SKIN_IMG_COUNT ? kFileNames[id] : nullptr;
}

namespace {

// "Skins/<skin>/../../" is the top of the handheld's single folder, where
// the data the program writes (buddy icons) lies: the data folder.
const CYolString& DataFolderPrefix() {
    static const CYolString top(u"../../");
    return top;
}

bool IsInDataFolder(const CYolString& file) {
    const CYolString& top = DataFolderPrefix();
    // The name must have at least one character after the prefix, so "../../" on its own does not
    // count as a data-folder file; the comparison is exact and case-sensitive.
    return file.Length() > top.Length() && file.Substring(0, top.Length()) == top;
}

// Skins copied from the handheld may spell their names in any case.
CYolString Resolved(const CYolString& path) {
    CYolString resolved;
    // When no spelling matches, the path is returned unchanged, so callers always get a path,
    // which may not exist.
    return CYolPath::ResolveCaseInsensitive(path, resolved) ? resolved : path;
}

}  // namespace

CYolString GetSkinFilePath(const CYolString& skinName, const CYolString& fileName) {
    // Backslashes become slashes first, so "..\..\x.png" is recognized as a data-folder name.
    const CYolString file = CYolPath::ToSlashes(fileName);
    const int top = DataFolderPrefix().Length();
    // Example: "../../Icons/a.png" has a prefix of length 6, so "Icons/a.png" is appended to
    // DataDir().
    return Resolved(IsInDataFolder(file) ? CYolPath::DataDir() + file.Substring(top, file.Length() - top)
                                         : CYolPath::PackDir(CYolPath::SkinsDir(), skinName) + file);
}

const char16_t* GetDefaultSkinName() { return u"Yol PDA skin"; }

CYolString GetDefaultSkinFilePath(const CYolString& fileName) {
    const CYolString file = CYolPath::ToSlashes(fileName);
    // No skin holds a data-folder file, so an empty path is returned instead of a path into the
    // shared default skin.
    if (IsInDataFolder(file))
        return CYolString();
    return Resolved(CYolPath::ShareDir() + CYolPath::SkinsDir() + GetDefaultSkinName() + CYolPath::Sep() + file);
}

}  // namespace Skins
