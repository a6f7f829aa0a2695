// The scan data documents beside the stored reports.
#include <fmt/format.h>

#include <filesystem>
#include <system_error>

#include "history/history.h"
#include "history/history_file.h"
#include "platform/files.h"

namespace pexlo::history {

namespace fs = std::filesystem;

namespace scan_data_files {

// "{stem}.unreadable-20270102-030405.json", numbered when taken.
fs::path kept_aside_name(const fs::path& file) {
    // The free name is searched beside the original, so the later rename stays within one folder.
    // For "a_1.json" the tries are "a_1.unreadable-20270102-030405.json", then the same with "-2",
    // and so on.
    const auto now = local_now();
    const auto stem = fmt::format("{}.unreadable-{:04}{:02}{:02}-{:02}{:02}{:02}", detail::path_utf8(file.stem()),
                                  now.year, now.month, now.day, now.hour, now.minute, now.second);
    std::error_code ec;
    for (int n = 1;; ++n) {
        auto candidate = file.parent_path() / detail::utf8_path(n == 1 ? stem + ".json" : fmt::format("{}-{}.json", stem, n));
        // symlink_status looks at the link itself, so a link whose target is gone still counts as
        // taken and is not replaced by the rename.
        if (!fs::exists(fs::symlink_status(candidate, ec))) return candidate;
    }
}

// The state and the error are set whether or not the move works. A failed rename is not reported;
// kept_as is then left unset and the file stays where it was.
ScanDataRead unusable(const fs::path& file, std::string error) {
    ScanDataRead read;
    read.state = ScanDataRead::State::Unusable;
    read.error = std::move(error);
    // Only a file of the reports folder is moved: an edited history cannot rename files elsewhere.
    if (is_in_reports_dir(detail::path_utf8(file))) {
        const auto copy = kept_aside_name(file);
        std::error_code ec;
        fs::rename(file, copy, ec);
        if (!ec) read.kept_as = detail::path_utf8(copy);
    }
    return read;
}

}  // namespace scan_data_files

// Swaps the last extension or adds one: "reports/a_1.html" and "reports/a_1" both give
// "reports/a_1.json".
std::string data_file_of(std::string_view report_file) {
    return detail::path_utf8(detail::utf8_path(report_file).replace_extension(".json"));
}

ScanDataRead read_scan_data(std::string_view report_file) {
    try {
        const auto file = detail::utf8_path(data_file_of(report_file));
        const auto capped = platform::read_file_capped(file, MAX_SCAN_DATA_BYTES);
        switch (capped.state) {
            case platform::CappedRead::State::Missing: return {};
            case platform::CappedRead::State::TooLarge:
                return scan_data_files::unusable(file, "the scan data file is too large (" +
                                                           platform::size_for_message(capped.size) + "; at most " +
                                                           platform::size_for_message(MAX_SCAN_DATA_BYTES) + " is read)");
            case platform::CappedRead::State::Unreadable:
                return scan_data_files::unusable(file, "the scan data file cannot be read");
            case platform::CappedRead::State::Read: break;
        }
        auto document = nlohmann::ordered_json::parse(capped.content, nullptr, /*allow_exceptions=*/false);
        // With exceptions off, malformed text parses to a discarded value, which is no object
        // either. Broken JSON and a valid document such as [1] therefore end here alike and are
        // kept aside.
        if (!document.is_object()) return scan_data_files::unusable(file, "the scan data file holds no JSON object");
        ScanDataRead read;
        read.state = ScanDataRead::State::Read;
        read.document = std::move(document);
        return read;
    } catch (const std::exception& e) {
        // Exceptions become an Unusable result too, but this branch does no renaming itself.
        ScanDataRead read;
        read.state = ScanDataRead::State::Unusable;
        read.error = e.what();
        return read;
    }
}

}  // namespace pexlo::history
