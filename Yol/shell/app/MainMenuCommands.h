#pragma once
// Command ids of the main menu below the per-account ones: what the menu's
// entries carry and what the control socket's "toggle" makes.

namespace UI::MainMenuCmd {

enum : int { ToggleOffline = 10, ToggleMode = 11, ToggleSound = 12, Preferences = 13, FileTransfers = 14,
             Quit = 15, MyDetails = 16, FindUsers = 17, AddContact = 18 };

}  // namespace UI::MainMenuCmd
