/*
 * Turns directory and package listings into software entries of one shape, and merges and orders
 * lists of such entries. Both parsers go line by line and build through entry, so add_unique and
 * sort_by_name can read "name" as a string without testing for it.
 */
#include "engine/collectors/software_sources.h"

#include <algorithm>
#include <unordered_set>

#include "probe/text.h"

namespace pexlo::engine {

using namespace probe;
namespace {

// Owned words, as the entries keep them.
std::vector<std::string> words_of(std::string_view line) {
    const auto words = split_words(line);
    return {words.begin(), words.end()};
}

Json entry(std::string name, std::string version, std::string publisher, std::string install_date,
           std::string_view source) {
    return Json{{"name", std::move(name)},
                {"version", std::move(version)},
                {"publisher", std::move(publisher)},
                {"install_date", std::move(install_date)},
                {"source", source}};
}

}  // namespace

Json parse_application_folder(std::string_view output, std::string_view publisher, std::string_view source) {
    Json entries = Json::array();
    for (const auto line : split_lines(output)) {
        const auto words = words_of(line);
        // ls -la prints eight columns before the name, so the "total" line and other short lines
        // drop out here.
        if (words.size() < 9 || !contains(words.back(), ".app")) continue;
        auto name = words.back();
        // The search resumes where the text was erased, because what followed has moved there:
        // "A.app.app" becomes "A.app", then "A".
        for (auto at = name.find(".app"); at != std::string::npos; at = name.find(".app", at))
            name.erase(at, 4);
        // Words 5 to 7 are the date columns, such as "Jan 5 2024".
        entries.push_back(entry(std::move(name), "N/A", std::string(publisher),
                                words[5] + " " + words[6] + " " + words[7], source));
    }
    return entries;
}

Json parse_homebrew_formulas(std::string_view output) {
    Json entries = Json::array();
    for (const auto line : split_lines(output)) {
        auto name = trim(line);
        if (!name.empty()) entries.push_back(entry(std::move(name), "N/A", "Homebrew", "N/A", "Homebrew"));
    }
    return entries;
}

void add_unique(Json& software, const Json& entries) {
    std::unordered_set<std::string> seen;
    for (const auto& known : software) seen.insert(known["name"].get<std::string>());
    for (const auto& candidate : entries) {
        // insert tells whether the name was new, so repeats within entries are dropped too. Names
        // compare exactly, case included.
        if (seen.insert(candidate["name"].get<std::string>()).second) software.push_back(candidate);
    }
}

void sort_by_name(Json& software) {
    std::vector<std::pair<std::string, Json>> keyed;
    keyed.reserve(software.size());
    // std::move is just a cast here; the item is moved while the pair is built, after lower has
    // read its name.
    for (auto& item : software) keyed.emplace_back(lower(item["name"].get<std::string>()), std::move(item));
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    software = Json::array();
    for (auto& [key, item] : keyed) software.push_back(std::move(item));
}

}  // namespace pexlo::engine
