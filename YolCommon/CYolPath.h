#pragma once
// CYolPath: the fixed layout of the program's folders and small path helpers.
//
// Every folder name ends in one "/" so that names concatenate without
// thinking about separators. Two folders divide the work:
// - the program folder holds what the program is made of and never writes:
//   Protos/ and Langs/ (AppDir), and the packs it ships, Skins/, Smilies/,
//   Alerts/ (ShareDir). In a build both are the folder of the executable;
//   installed under a prefix they are <prefix>/lib/yol/ and
//   <prefix>/share/yol/ beside <prefix>/bin/.
// - the data folder holds what the user's use of it writes: settings.yol,
//   History/, BuddyIcons/, the update download and the packs the user adds.
//   The program names it at start (see CYolDataDir.h); until then it is the
//   program folder, the handheld's single folder, which is what tests that
//   set one folder for everything rely on.
// A pack is looked up by name in the data folder first, then in the
// program's.
//
// Paths that came from the handheld (stored settings, packs) may carry "\"
// separators; the extract helpers accept both, and ToSlashes converts.

#include "CYolArray.h"
#include "CYolString.h"
#include "YolTypes.h"

#include <initializer_list>
#include <string>

class YOL_API CYolPath {
public:
    // Folder names relative to the program folder, and a few fixed names.
    static const char16_t* ProtosDir() { return u"Protos/"; }
    static const char16_t* HistDir() { return u"History/"; }
    static const char16_t* SkinsDir() { return u"Skins/"; }
    static const char16_t* ClientsDir() { return u"Clients/"; }
    static const char16_t* SmiliesDir() { return u"Smilies/"; }
    static const char16_t* AlertsDir() { return u"Alerts/"; }
    static const char16_t* LangsDir() { return u"Langs/"; }
    static const char16_t* Sep() { return u"/"; }
    static const char16_t* Ast() { return u"*"; }
    static const char16_t* ColorFileExt() { return u".ycl"; }
    static const char16_t* SmileDefFile() { return u"_define.ini"; }
    static const char16_t* AlertDefFile() { return u"_alerts.ini"; }

    // The program folder with its trailing "/", found from /proc/self/exe at
    // the first call and kept, unless SetProgramDir or SetAppDir chose one.
    static CYolString AppDir();
    // Where the shipped packs are: AppDir in a build, share/yol/ when
    // installed.
    static CYolString ShareDir();
    // The user's data folder with its trailing "/"; the program folder until
    // SetDataDir names one.
    static CYolString DataDir();
    // One folder for program files and data alike, as on the handheld, for
    // the rest of the process; a missing trailing "/" is added. An empty
    // folder makes the next calls look at the executable again and forget
    // the data folder.
    static void SetAppDir(const CYolString& folder);
    // Only the program folder (AppDir and ShareDir); the data folder stays.
    static void SetProgramDir(const CYolString& folder);
    // Only the data folder; empty: the program folder again.
    static void SetDataDir(const CYolString& folder);

    // The running executable's file and folder ("/" at the end), whatever
    // folders were set.
    static CYolString ExecutablePath();
    static CYolString ExecutableDir();

    // The folder of pack `name` of a kind (SkinsDir, SmiliesDir, AlertsDir),
    // with its trailing "/": the data folder's when it holds one by that name
    // (letter case forgiven), else the program's (ShareDir; AppDir for
    // LangsDir), whether it exists or not.
    static CYolString PackDir(const char16_t* kind, const CYolString& name);
    // The folders holding packs of a kind, the data folder's first; one when
    // both folders are the same.
    static CYolArray<CYolString> PackRoots(const char16_t* kind);

    // AppDir + "Protos/".
    static CYolString GetProtosDir();
    // DataDir + "History/".
    static CYolString GetHistDir();
    // AppDir + "Langs/".
    static CYolString GetLangsDir();
    // AppDir + "Protos/" + name + "/"; length -1 reads the name up to its 0.
    static CYolString GetProtoDir(const char16_t* name, int length = -1);
    static CYolString GetProtoDir(const CYolString& name);

    // Writes DataDir followed by each const char16_t* argument up to a null
    // pointer into `out`, 0-terminated; returns the characters written
    // without the terminator. When the whole text and its terminator do not
    // fit in `capacity` characters, writes an empty text and returns 0.
    static int Path(char16_t* out, int capacity, ...);
    // The same as a string: DataDir followed by the parts.
    static CYolString Path(std::initializer_list<CYolString> parts);

    // The text after the last separator ("/" or "\"); the whole text when
    // there is none.
    static CYolString ExtractFileNameFromPath(const CYolString& path);
    // The text up to and including the last separator; empty when there is
    // none.
    static CYolString ExtractFilePath(const CYolString& path);

    // The path with every "\" turned into "/".
    static CYolString ToSlashes(const CYolString& path);

    // Finds an existing file or folder for `path`, forgiving letter case: the
    // path itself when it exists; otherwise, component by component (after
    // turning "\" into "/"), the exact name when the folder holds it, else
    // the name that matches ignoring case (the first in byte order when
    // several do). False, with `resolved` untouched, when some component
    // has no match.
    static bool ResolveCaseInsensitive(const CYolString& path, CYolString& resolved);

    // File-system form of a path (UTF-8) and back. A name that is not valid
    // UTF-8 cannot round-trip; FromNative then gives the empty string.
    static std::string ToNative(const CYolString& path);
    static CYolString FromNative(const std::string& path);
};
