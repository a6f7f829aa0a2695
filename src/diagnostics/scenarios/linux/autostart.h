// The desktop session's XDG autostart entries (.desktop files in /etc/xdg/autostart and the user's
// ~/.config/autostart), read once for the slow-boot scenario and the full scan of further checks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/components/unchecked.h"

namespace pexlo::scenarios::linux_autostart {

struct AutostartEntry {
    std::string file;  // "tracker.desktop"
    std::string path;  // the file it came from
    std::string name, exec;
    bool hidden = false;  // Hidden=true or X-GNOME-Autostart-enabled=false: switched off
    std::vector<std::string> only_in, not_in;
    // Whether the session of these desktops (XDG_CURRENT_DESKTOP's parts) starts it; with no desktop
    // known, every entry that is on.
    bool starts_in(const std::vector<std::string>& desktops) const;
};

AutostartEntry read_desktop_entry(std::string_view text);

// The parts of XDG_CURRENT_DESKTOP ("ubuntu:GNOME" -> "ubuntu", "GNOME").
std::vector<std::string> current_desktops();

struct Autostart {
    std::vector<AutostartEntry> entries;  // by file name; a user's file replaces the system's of that name
    std::vector<std::string> desktops;    // the session's, as current_desktops() gives them
    struct Unread {
        std::string what;  // "startup programs in /etc/xdg/autostart", or the file's path
        components::Unchecked why;
        bool folder = false;  // a whole folder, not one file
    };
    std::vector<Unread> unread;  // folders that could not be listed, files that could not be read
};

Autostart read_autostart();

}  // namespace pexlo::scenarios::linux_autostart
