/*
 * Merges the system's and the user's autostart entries into one list. read_autostart notes the
 * session's desktops, lists both folders into a map keyed by file name, then has
 * read_desktop_entry parse the text of each file left in it. The system folder must come first,
 * since a later path overwrites an earlier one of the same name. What cannot be read goes to the
 * unread list and the rest carries on. Whether an entry starts is asked separately, through
 * starts_in.
 */
#include "diagnostics/scenarios/linux/autostart.h"

#include <map>

#include "platform/files.h"
#include "platform/host.h"
#include "platform/machine_files.h"
#include "probe/text.h"

namespace pexlo::scenarios::linux_autostart {

namespace {

// Empty parts are dropped, so "GNOME;KDE;" gives two parts and an empty value none. After the last
// separator find gives npos; std::min turns it into the size, and end + 1 then ends the loop.
std::vector<std::string> split_on(std::string_view value, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= value.size()) {
        const auto end = std::min(value.find(separator, start), value.size());
        if (auto part = probe::trim(value.substr(start, end - start)); !part.empty()) parts.push_back(std::move(part));
        start = end + 1;
    }
    return parts;
}

std::string user_config_folder() {
    auto& host = platform::host();
    // An empty variable counts as unset, as the XDG base directory specification asks.
    if (const auto configured = host.env("XDG_CONFIG_HOME"); configured && !configured->empty()) return *configured;
    return platform::machine_path(platform::path_to_utf8(host.home_directory()), ".config");
}

}  // namespace

AutostartEntry read_desktop_entry(std::string_view text) {
    AutostartEntry entry;
    bool in_entry = false;
    for (const auto raw : probe::split_lines(text)) {
        const auto line = probe::trim_view(raw);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // Other groups, such as "[Desktop Action new]", can have a Name and Exec of their own;
            // the flag keeps them from overwriting the entry's.
            in_entry = line == "[Desktop Entry]";
            continue;
        }
        // Only the first '=' splits, so "Exec=env A=1 tracker" keeps "env A=1 tracker" whole.
        const auto equals = line.find('=');
        if (!in_entry || equals == std::string_view::npos) continue;
        const auto key = probe::trim(line.substr(0, equals));
        const auto value = probe::trim(line.substr(equals + 1));
        if (key == "Name") entry.name = value;
        if (key == "Exec") entry.exec = value;
        if (key == "Hidden" && probe::lower(value) == "true") entry.hidden = true;
        if (key == "X-GNOME-Autostart-enabled" && probe::lower(value) == "false") entry.hidden = true;
        if (key == "OnlyShowIn") entry.only_in = split_on(value, ';');
        if (key == "NotShowIn") entry.not_in = split_on(value, ';');
    }
    return entry;
}

bool AutostartEntry::starts_in(const std::vector<std::string>& desktops) const {
    if (hidden) return false;
    const auto named = [&](const std::vector<std::string>& list) {
        for (const auto& desktop : desktops) {
            for (const auto& listed : list) {
                if (probe::iequals(desktop, listed)) return true;
            }
        }
        return false;
    };
    // NotShowIn is asked first, so a desktop named in both lists does not start the entry.
    if (named(not_in)) return false;
    // Without a known desktop an OnlyShowIn entry may start or not: it counts.
    return only_in.empty() || desktops.empty() || named(only_in);
}

std::vector<std::string> current_desktops() {
    return split_on(platform::host().env("XDG_CURRENT_DESKTOP").value_or(""), ':');
}

Autostart read_autostart() {
    Autostart found;
    found.desktops = current_desktops();
    std::map<std::string, std::string> files;  // file name -> path, the user's last
    for (const auto& folder :
         {std::string("/etc/xdg/autostart"), platform::machine_path(user_config_folder(), "autostart")}) {
        const auto listing = platform::list_machine_folder(folder);
        if (listing.status == platform::DirectoryListing::Status::NotFound) continue;
        if (listing.status != platform::DirectoryListing::Status::Listed) {
            found.unread.push_back({"startup programs in " + folder, components::folder_unreadable(folder, listing), true});
            continue;
        }
        for (const auto& name : listing.names) {
            // A user's file takes the system file's place even when it only says Hidden=true; that
            // is how a user switches a system entry off.
            if (name.ends_with(".desktop")) files[name] = platform::machine_path(folder, name);
        }
    }
    for (const auto& [name, path] : files) {
        const auto read = platform::read_machine_file(path);
        // The map holds one path per name, so an unreadable user file is reported and the system's
        // file it replaced is not used instead.
        if (!read.ok()) {
            found.unread.push_back({path, components::file_unreadable(read), false});
            continue;
        }
        auto entry = read_desktop_entry(read.text);
        entry.file = name;
        entry.path = path;
        found.entries.push_back(std::move(entry));
    }
    return found;
}

}  // namespace pexlo::scenarios::linux_autostart
