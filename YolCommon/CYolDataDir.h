#pragma once
// Which folder holds the user's data, decided once at start, and the user's
// download folder for received files.
//
// The choice, first match wins: the folder named on the command line, the
// one in YOL_DATA_DIR, the folder of the executable when a settings.yol
// lies beside it (a program folder laid out the old way, whose data must
// not be left behind), $XDG_DATA_HOME/yol, ~/.local/share/yol. The choice
// is a pure function of what it is given, so each rule is tested without
// touching the real environment.

#include "YolTypes.h"

#include <string>

class YOL_API CYolDataDir {
public:
    // The environment variable that names the data folder.
    static constexpr const char* kEnvironment = "YOL_DATA_DIR";
    // The command-line option that names it ("--data-dir FOLDER" or
    // "--data-dir=FOLDER").
    static constexpr const char* kOption = "--data-dir";

    enum class Source { Option, Environment, ProgramFolder, XdgDataHome, Home, None };

    struct Inputs {
        std::string option;         // the command line's folder, empty when not given
        std::string environment;    // YOL_DATA_DIR
        std::string executableDir;  // with or without its trailing "/"
        bool settingsBesideExecutable = false;
        std::string xdgDataHome;
        std::string home;
    };
    struct Choice {
        std::string folder;  // absolute when the inputs were, with a trailing "/"; empty for None
        Source source = Source::None;
    };

    static Choice Choose(const Inputs& inputs);
    // The inputs from this process's environment and executable.
    static Inputs FromEnvironment(const std::string& option);

    // Creates the folder and the folders above it as needed; the folder
    // itself is made owner-only (0700) when this call creates it. False,
    // with the reason in `error`, when it is not a folder afterwards.
    static bool Prepare(const std::string& folder, std::string& error);

    // The folder named by XDG_DOWNLOAD_DIR in the user-dirs.dirs text
    // (`"$HOME/..."` or an absolute path, as xdg-user-dir reads it); else
    // home + "/Downloads". A setting that names the home folder itself
    // counts as none, as that is what the file means by "disabled".
    static std::string DownloadDir(const std::string& userDirsText, const std::string& home);
    // The same from this user's ~/.config/user-dirs.dirs ($XDG_CONFIG_HOME).
    static std::string UserDownloadDir();
};
