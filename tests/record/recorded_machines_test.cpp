// Recording invented machines through the recording host: every identifier of their answers leaves
// the profile, each replaced consistently, and the redacted profile still replays what was shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/host.h"
#include "platform/replay/replay_host.h"
#include "record/record.h"
#include "record/step_outputs.h"
#include "support/temp_dir.h"

namespace pexlo {
namespace {

using testing_support::TempDir;

struct Identifier {
    const char* kind;
    const char* original;
};

struct RecordedMachine {
    const char* fixture;  // tests/fixtures/record/{fixture}.json
    std::vector<Identifier> identifiers;
};

// Every original value that the machines' answers hold, by kind (in paths, JSON texts, command output,
// WMI instances, files, the environment).
const RecordedMachine MACHINES[] = {
    {"windows-identifiers",
     {{"user name (user folder)", "ada"},
      {"computer name", "ADA-NB-0042"},
      {"computer name", "VQ-NB14-0815"},
      {"domain name", "corp-qx.example"},
      {"serial number", "VQSSD-0000-1111-2222"},
      {"serial number", "VQHDD-3333"},
      {"MAC address", "02-00-5E-10-00-01"},
      {"BSSID", "02:00:5e:aa:bb:cc"},
      {"SSID", "HomeNet"},
      {"SSID", "Imagined Cafe Guest"},
      {"IPv4 address", "192.0.2.23"},
      {"UUID", "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c"}}},
    {"linux-identifiers",
     {{"user name (user folder)", "mira"},
      {"computer name", "aster-nb14"},
      {"domain name", "corp-qx.example"},
      {"serial number", "QX7R2K9M4P"},
      {"serial number", "CVN512A0000417"},
      {"MAC address", "02:00:5e:10:00:41"},
      {"BSSID", "02:00:5e:10:00:01"},
      {"SSID", "Lindenhof-5G"},
      {"IPv4 address", "192.0.2.41"},
      {"IPv6 address", "fe80::5eff:fe10:41"}}},
};

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Where the value occurs as a word, without regard to case, and for a MAC in any of its spellings.
bool holds(const std::string& profile, std::string value) {
    const auto text = lowered(profile);
    value = lowered(value);
    std::vector<std::string> spellings = {value};
    if (value.size() == 17 && (value[2] == ':' || value[2] == '-')) {
        std::string bare;
        for (const char c : value) {
            if (c != ':' && c != '-') bare.push_back(c);
        }
        auto colons = value, dashes = value;
        std::replace(colons.begin(), colons.end(), '-', ':');
        std::replace(dashes.begin(), dashes.end(), ':', '-');
        spellings = {colons, dashes, bare};
    }
    // As a whole word: "ada" is no part of "adapter".
    const auto word_at = [&](const std::string& s, std::size_t pos) {
        const auto end = pos + s.size();
        return (pos == 0 || !std::isalnum(static_cast<unsigned char>(text[pos - 1]))) &&
               (end >= text.size() || !std::isalnum(static_cast<unsigned char>(text[end])));
    };
    return std::any_of(spellings.begin(), spellings.end(), [&](const std::string& s) {
        for (auto pos = text.find(s); pos != std::string::npos; pos = text.find(s, pos + 1)) {
            if (word_at(s, pos)) return true;
        }
        return false;
    });
}

struct Recording {
    record::RecordResult result;
    std::string text;
    nlohmann::ordered_json profile;
};

Recording record_fixture(const TempDir& dir, const char* fixture, bool redact) {
    const platform::ScopedHost machine(
        platform::ReplayHost::from_file(std::string(PEXLO_FIXTURES_DIR) + "/record/" + fixture + ".json"));
    Recording recording;
    const auto file = dir / (redact ? "redacted.json" : "kept.json");
    recording.result = record::record_machine_profile(file, {.redact = redact});
    recording.text = platform::read_file(file).value_or("");
    if (!recording.text.empty()) recording.profile = nlohmann::ordered_json::parse(recording.text);
    return recording;
}

TEST(RecordedMachines, NoIdentifierIsLeftAndTheRedactedProfileReplaysTheRecordedRun) {
    for (const auto& machine : MACHINES) {
        SCOPED_TRACE(machine.fixture);
        const TempDir dir;
        const auto kept = record_fixture(dir, machine.fixture, false);
        ASSERT_TRUE(kept.result.ok) << kept.result.error_text;
        EXPECT_EQ(kept.profile["redacted"], false);
        const auto redacted = record_fixture(dir, machine.fixture, true);
        ASSERT_TRUE(redacted.result.ok) << redacted.result.error_text;
        EXPECT_EQ(redacted.profile["redacted"], true);
        EXPECT_TRUE(redacted.profile["redaction"]["kinds"].is_array());

        for (const auto& [kind, original] : machine.identifiers) {
            SCOPED_TRACE(std::string(kind) + " " + original);
            // The value was asked and answered, and so would have left the machine.
            EXPECT_TRUE(holds(kept.text, original));
            EXPECT_FALSE(holds(redacted.text, original));
            for (const auto& output : redacted.result.outputs) {
                EXPECT_FALSE(holds(output.text + output.report, original)) << output.step;
            }
        }

        // The redacted profile answers the questions of the run it recorded.
        const platform::ScopedHost replay(platform::ReplayHost::from_file(dir / "redacted.json"));
        testing_support::expect_same_outputs(redacted.result.outputs, record::run_record_steps());
    }
}

// One value, one placeholder, wherever the machine told it.
TEST(RecordedMachines, TheSameValueHasTheSamePlaceholderInEveryAnswer) {
    const TempDir dir;
    const auto linux_machine = record_fixture(dir, "linux-identifiers", true);
    ASSERT_TRUE(linux_machine.result.ok) << linux_machine.result.error_text;
    const auto& profile = linux_machine.profile;
    const auto home = profile.value("home", std::string());
    EXPECT_TRUE(home.starts_with("/home/") && home != "/home/mira") << home;
    EXPECT_EQ("/home/" + profile["env"].value("USER", std::string()), home);
    const auto node = profile["platform"].value("node", std::string());
    EXPECT_NE(node, "aster-nb14");
    EXPECT_EQ(profile["files"].value("/proc/sys/kernel/hostname", std::string()), node + "\n");

    const auto windows_machine = record_fixture(dir, "windows-identifiers", true);
    ASSERT_TRUE(windows_machine.result.ok) << windows_machine.result.error_text;
    const auto& windows = windows_machine.profile;
    const auto windows_home = windows.value("home", std::string());
    EXPECT_TRUE(windows_home.starts_with("C:\\Users\\") && windows_home != "C:\\Users\\ada") << windows_home;
    // The platform's node and the host name that ipconfig prints are one name.
    const auto windows_node = windows["platform"].value("node", std::string());
    EXPECT_NE(windows_node, "VQ-NB14-0815");
    EXPECT_NE(windows_machine.text.find("Host Name . . . . . . . . . . . . : " + windows_node),
              std::string::npos);
}

}  // namespace
}  // namespace pexlo
