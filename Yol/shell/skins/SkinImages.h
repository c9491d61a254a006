#pragma once
// The numbering of the skin's built-in pictures, shared by everything that
// draws, and the file each id is read from in the skin folder.

#include "CYolString.h"

namespace Skins {

enum TSkinImage : int {
    SKIN_IMG_NONE = -1,
    SKIN_IMG_STATHOME = 0,
    SKIN_IMG_STATWORK = 1,
    SKIN_IMG_STAWAY = 2,
    SKIN_IMG_STDEPRESSION = 3,
    SKIN_IMG_STDND = 4,
    SKIN_IMG_STEVIL = 5,
    SKIN_IMG_STFREEFORCHAT = 6,
    SKIN_IMG_STINVIS = 7,
    SKIN_IMG_STLUNCH = 8,
    SKIN_IMG_STNA = 9,
    SKIN_IMG_STOCCUPIED = 10,
    SKIN_IMG_METASTCONNECT = 11,
    SKIN_IMG_METASTOFFLINE = 12,
    SKIN_IMG_METASTONLINE = 13,
    SKIN_IMG_METASTNIL = 14,
    SKIN_IMG_METASTIFA = 15,
    SKIN_IMG_CL_CLOSE_ALL_GROUPS = 16,
    SKIN_IMG_CL_CREATE_NEW_GROUP = 17,
    SKIN_IMG_CL_ADDCONTACT = 18,
    SKIN_IMG_CL_DELETE_CONTACT = 19,
    SKIN_IMG_CL_DELETE_GROUP = 20,
    SKIN_IMG_CL_GROUP_CLOSED = 21,
    SKIN_IMG_CL_GROUP_OPENED = 22,
    SKIN_IMG_CL_GROUP_UP = 23,
    SKIN_IMG_CL_GROUP_DOWN = 24,
    SKIN_IMG_CL_MOVE_TO_GROUP = 25,
    SKIN_IMG_CL_MOVE_TO_METACONTACT = 26,
    SKIN_IMG_CL_MSG_IM = 27,
    SKIN_IMG_CL_MSG_IM_OUT = 28,
    SKIN_IMG_CL_MSG_IM_OUT_ACK = 29,
    SKIN_IMG_CL_MSG_IM_OFFLINE = 30,
    SKIN_IMG_PROTO_AUTHREQUEST = 31,
    SKIN_IMG_CL_MSG_SEND = 32,
    SKIN_IMG_CL_OPEN_ALL_GROUPS = 33,
    SKIN_IMG_CL_RENAME_CONTACT = 34,
    SKIN_IMG_CL_RENAME_GROUP = 35,
    SKIN_IMG_CL_ROOT_CLOSED = 36,
    SKIN_IMG_CL_ROOT_OPENED = 37,
    SKIN_IMG_CL_USER_DETS = 38,
    SKIN_IMG_CL_HISTORY = 39,
    SKIN_IMG_CL_COPY = 40,
    SKIN_IMG_CL_ACCOUNT_SETTINGS = 41,
    SKIN_IMG_MW_BACKGROUND = 42,
    SKIN_IMG_MW_QUOTE = 43,
    SKIN_IMG_MW_REPLY = 44,
    SKIN_IMG_MW_CUT = 45,
    SKIN_IMG_MW_PASTE = 46,
    SKIN_IMG_MW_SMILES = 47,
    SKIN_IMG_MW_CLEAR = 48,
    SKIN_IMG_MW_CLOSE_TAB = 49,
    SKIN_IMG_MW_CLOSE_MSGWND = 50,
    SKIN_IMG_MW_RIGHT_ARROW = 51,
    SKIN_IMG_MW_LEFT_ARROW = 52,
    SKIN_IMG_MW_CONTACT_TYPING = 53,
    SKIN_IMG_PREF_CONTACTS = 54,
    SKIN_IMG_PREF_EVENTS = 55,
    SKIN_IMG_PREF_ANTISPAM = 56,
    SKIN_IMG_PREF_SOUNDS = 57,
    SKIN_IMG_PREF_INTERFACE = 58,
    SKIN_IMG_PREF_HARDWARE = 59,
    SKIN_IMG_PREF_ACCOUNTS = 60,
    SKIN_IMG_CMN_CONNECT = 61,
    SKIN_IMG_MISC_EMPTY = 62,
    SKIN_IMG_MISC_INFO = 63,
    SKIN_IMG_MISC_EMAIL = 64,
    SKIN_IMG_MISC_UPDATE = 65,
    SKIN_IMG_MISC_SAVE_AS = 66,
    SKIN_IMG_MISC_DELETE = 67,
    SKIN_IMG_MISC_WARNING = 68,
    SKIN_IMG_MISC_OPEN_FOLDER = 69,
    SKIN_IMG_MISC_TICK = 70,
    SKIN_IMG_MISC_FILE_RECEIVE = 71,
    SKIN_IMG_SPLASH = 72,
    SKIN_IMG_MMENU_QUIT = 73,
    SKIN_IMG_MMENU_ABOUT = 74,
    SKIN_IMG_MMENU_PREFS = 75,
    SKIN_IMG_MMENU_FILES = 76,
    SKIN_IMG_MMENU_HIDE_GROUPS = 77,
    SKIN_IMG_MMENU_SHOW_GROUPS = 78,
    SKIN_IMG_MMENU_SHOW_ALL = 79,
    SKIN_IMG_MMENU_SHOW_ONLINE = 80,
    SKIN_IMG_MMENU_SOUNDON = 81,
    SKIN_IMG_MMENU_SOUNDOFF = 82,
    SKIN_IMG_MMENU_DETAILS = 83,
    SKIN_IMG_MMENU_FIND = 84,
    SKIN_IMG_XSTATUS_MODE = 85,
    SKIN_IMG_XSTATUS_NONE = 86,
    SKIN_IMG_XSTATUS_ANGRY = 87,
    SKIN_IMG_XSTATUS_DUCK = 88,
    SKIN_IMG_XSTATUS_TIRED = 89,
    SKIN_IMG_XSTATUS_PARTY = 90,
    SKIN_IMG_XSTATUS_BEER = 91,
    SKIN_IMG_XSTATUS_THINKING = 92,
    SKIN_IMG_XSTATUS_EATING = 93,
    SKIN_IMG_XSTATUS_TV = 94,
    SKIN_IMG_XSTATUS_FRIENDS = 95,
    SKIN_IMG_XSTATUS_COFFEE = 96,
    SKIN_IMG_XSTATUS_MUSIC = 97,
    SKIN_IMG_XSTATUS_BUSINESS = 98,
    SKIN_IMG_XSTATUS_CAMERA = 99,
    SKIN_IMG_XSTATUS_FUNNY = 100,
    SKIN_IMG_XSTATUS_PHONE = 101,
    SKIN_IMG_XSTATUS_GAMES = 102,
    SKIN_IMG_XSTATUS_COLLEGE = 103,
    SKIN_IMG_XSTATUS_SHOPPING = 104,
    SKIN_IMG_XSTATUS_SICK = 105,
    SKIN_IMG_XSTATUS_SLEEPING = 106,
    SKIN_IMG_XSTATUS_SURFING = 107,
    SKIN_IMG_XSTATUS_AT = 108,
    SKIN_IMG_XSTATUS_ENGINEERING = 109,
    SKIN_IMG_XSTATUS_TYPING = 110,
    SKIN_IMG_XSTATUS_CHINA1 = 111,
    SKIN_IMG_XSTATUS_CHINA2 = 112,
    SKIN_IMG_XSTATUS_CHINA3 = 113,
    SKIN_IMG_XSTATUS_CHINA4 = 114,
    SKIN_IMG_XSTATUS_CHINA5 = 115,
    SKIN_IMG_XSTATUS_DE1 = 116,
    SKIN_IMG_XSTATUS_DE2 = 117,
    SKIN_IMG_XSTATUS_DE3 = 118,
    SKIN_IMG_XSTATUS_RU_SEARCH = 119,
    SKIN_IMG_XSTATUS_RU_LOVE = 120,
    SKIN_IMG_XSTATUS_RU_JOURNAL = 121,
    SKIN_IMG_COUNT = 122
};

// The file name of a built-in image; null for any other id.
const char16_t* GetSkinImageFileName(int id);

// "Skins/<skin>/<file>" of the data folder when the user's pack of that
// name is there, else of the program folder, matched ignoring letter case
// when the exact spelling is not there ("\" in the file name counts as
// "/"). A file named "../../<name>" is <name> of the data folder.
CYolString GetSkinFilePath(const CYolString& skinName, const CYolString& fileName);

// The skin the program ships, "Yol PDA skin": the preferences' default, and
// where a picture that the chosen skin lacks is taken from.
const char16_t* GetDefaultSkinName();
// The file in the program's own default skin (never a user's pack of that
// name), matched ignoring letter case as above; empty for a file of the data
// folder ("../../<name>"), which no skin holds.
CYolString GetDefaultSkinFilePath(const CYolString& fileName);

}  // namespace Skins
