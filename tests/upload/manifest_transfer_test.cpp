// The manifest shown before an upload against what the server on 127.0.0.1 then received: every copy,
// every method, the same files and fields with the same sizes in bytes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "engine/upload_step.h"
#include "peers.h"
#include "upload/ui_copy.h"

namespace pexlo::upload::testing {
namespace {

using namespace std::string_literals;

// Multi-byte characters, a zero byte and bytes that are no UTF-8: a count of characters or a text-mode
// transfer would differ from the bytes.
const std::string MANIFEST_REPORT = "<html>Prüfbericht \xe2\x9c\x93\r\n\0\xff</html>\n"s;

// The common form for what was printed, logged and received. Bringing all three into it lets a
// single comparison of vectors check kind, name, size and order.
struct PrintedEntry {
    bool file = false;
    std::string name;
    std::uint64_t bytes = 0;
    bool operator==(const PrintedEntry&) const = default;
};

// GoogleTest finds this operator through the type's namespace and uses it to show entries readably
// when a comparison fails.
std::ostream& operator<<(std::ostream& out, const PrintedEntry& entry) {
    return out << (entry.file ? "file " : "field ") << entry.name << " " << entry.bytes;
}

// The entries of the one manifest among the printed lines.
std::vector<PrintedEntry> printed_manifest(const std::vector<std::string>& lines) {
    // The name part is greedy, so a name may itself contain a colon: the last ": number bytes" on
    // the line is taken as the size.
    static const std::regex entry(R"(   (File|Field) (.+): ([0-9]+) bytes)");
    std::vector<PrintedEntry> out;
    bool inside = false;
    for (const auto& line : lines) {
        if (line.starts_with("What will be sent (")) {
            EXPECT_FALSE(inside) << "two manifests";
            inside = true;
            continue;
        }
        if (!inside) continue;
        std::smatch match;
        // The "Total" line is neither File nor Field, so it ends the manifest. A file line whose
        // size is not yet known would end it as well.
        if (!std::regex_match(line, match, entry)) break;
        out.push_back({match[1] == "File", match[2], std::stoull(match[3])});
    }
    return out;
}

// Files go before fields, as in the printed manifest, because the vectors are compared in order.
// Sizes have to be numbers: a null size cannot be converted and throws.
std::vector<PrintedEntry> logged_manifest(const Json& manifest) {
    std::vector<PrintedEntry> out;
    for (const auto& file : manifest["files"]) out.push_back({true, file["name"], file["bytes"]});
    for (const auto& field : manifest["fields"]) out.push_back({false, field["name"], field["bytes"]});
    return out;
}

// What the HTTP server recorded of one request, as manifest entries in the order they came.
std::vector<PrintedEntry> received_by_http(const Json& request) {
    std::vector<PrintedEntry> out;
    for (const auto& file : request["files"]) out.push_back({true, file["filename"], file["size"]});
    // The length of a JSON string in memory is its UTF-8 length, so this counts bytes and not
    // characters. For files the size noted by the server is used.
    for (const auto& [name, value] : request["fields"].items())
        out.push_back({false, name, value.get<std::string>().size()});
    return out;
}

// The files the FTP server holds, as manifest entries.
std::vector<PrintedEntry> received_by_ftp(const fs::path& root) {
    std::vector<PrintedEntry> out;
    // The iterator gives files in no fixed order, so comparing this result with a manifest is
    // reliable for a single file, which is what an FTP upload sends.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) out.push_back({true, entry.path().filename().string(), entry.file_size()});
    }
    return out;
}

enum class Copy { Interface, Engine };

class ManifestTransfer : public UploadWorld {
  protected:
    // A machine whose texts are not all ASCII, so that field sizes in bytes and in characters differ.
    Json system_info() const {
        // The model text is 20 bytes but 17 characters long, since the umlaut takes two bytes and
        // the trademark sign three. A manifest that counted characters would therefore differ from
        // one that counts bytes.
        return Json{{"computer_name", "QA-Bench 7"}, {"serial_number", "VQ-TEST-4711"},
                    {"os_version", "Windows 11 Pro"}, {"manufacturer", "Vorquil Gerätebau"},
                    {"model", "Pexlo Prüfstand \xe2\x84\xa2"}};
    }

    // Uploads the way the copy's caller does, the manifest printed first.
    void upload_with(Copy copy, const Json& config) {
        // The config has to be on disk before the upload starts, because neither of the two entry
        // points called here takes it as an argument.
        write_config(config);
        const auto report = write_report("PEXLO_Manifest.html", MANIFEST_REPORT);
        if (copy == Copy::Engine) {
            // The engine's upload step gets its go-ahead from this variable; the interface
            // function is called directly without one.
            set_env("PEXLO_AUTO_UPLOAD", "1");
            engine::run_upload_step(report, "full", system_info());
        } else {
            ui_copy::upload_report_to_server(report, "custom_component_scan", system_info());
        }
    }
};

TEST_F(ManifestTransfer, HttpManifestIsWhatTheServerReceived) {
    for (const Copy copy : {Copy::Interface, Copy::Engine}) {
        SCOPED_TRACE(copy == Copy::Engine ? "engine" : "interface");
        HttpPeer peer(peer_ / (copy == Copy::Engine ? "http-engine" : "http-ui"),
                      Json::array({Json{{"status", 200}, {"body", "{}"}}}));
        Json config = default_server_config("http", true);
        config["upload_url"] = peer.url();
        config["api_key"] = API_KEY;
        // The captured output grows over both rounds of the loop. Remembering its length lets the
        // slice below hold just this round's lines, and so one manifest.
        const auto before = printed_lines().size();
        upload_with(copy, config);

        const auto lines = printed_lines();
        const auto printed = printed_manifest({lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end()});
        const auto requests = peer.requests();
        // The local variable named printed hides the fixture's method of that name, so the method
        // has to be called through this->.
        ASSERT_EQ(requests.size(), 1u) << this->printed();
        // The order counts as well: the server's record must list the fields in the order in which
        // the manifest announced them.
        EXPECT_EQ(printed, received_by_http(requests[0])) << this->printed();
        EXPECT_EQ(printed.front().bytes, MANIFEST_REPORT.size());

        // The two copies write to different log files, so the entry to compare is picked by the
        // copy that ran.
        const auto log = copy == Copy::Engine ? log_of("diagnosis_logs/upload_history.json").front()
                                              : log_of("upload_log.json").back();
        ASSERT_TRUE(log.contains("manifest"));
        EXPECT_EQ(logged_manifest(log["manifest"]), printed);
        EXPECT_EQ(log["manifest"]["destination"], peer.url());
        EXPECT_EQ(log["manifest"]["identifiers_removed"], false);
    }
}

TEST_F(ManifestTransfer, FtpManifestIsWhatTheServerReceived) {
    for (const Copy copy : {Copy::Interface, Copy::Engine}) {
        SCOPED_TRACE(copy == Copy::Engine ? "engine" : "interface");
        FtpPeer peer(peer_ / (copy == Copy::Engine ? "ftp-engine" : "ftp-ui"));
        Json config = default_server_config("ftp", true);
        // For FTP the server's address comes in through ftp_settings, and upload_url is left as
        // the defaults have it.
        config["ftp_settings"] = peer.settings();
        const auto before = printed_lines().size();
        upload_with(copy, config);

        const auto lines = printed_lines();
        const auto printed = printed_manifest({lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end()});
        EXPECT_EQ(printed, received_by_ftp(peer.root())) << this->printed();
        ASSERT_EQ(printed.size(), 1u);  // FTP sends the file and nothing else
        EXPECT_EQ(printed.front().bytes, MANIFEST_REPORT.size());
    }
    // The interface copy logs its FTP uploads, with the manifest.
    const auto log = log_of("upload_log.json");
    // Both copies have uploaded by now, yet there is one entry, so the engine's FTP upload adds
    // nothing to this file.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["manifest"]["method"], "FTP");
    // The port differs from run to run and is matched as digits. The whole text has to match, so a
    // user name or password in front of the host would fail here.
    EXPECT_THAT(log[0]["manifest"]["destination"].get<std::string>(),
                ::testing::MatchesRegex("ftp://127\\.0\\.0\\.1:[0-9]+/Reports/"));
}

// An imagined machine's identifiers, as a component check prints them and as the full scan's system
// section holds them.
const std::vector<std::string> ORIGINALS = {"VQ-TEST-4711", "QA-Bench 7",  "QA_Bench_7",       "qa.tester",
                                            "VQLAB",        "QA-Lab-Guest", "02:00:5e:10:00:01", "02-00-5E-10-00-01",
                                            "203.0.113.77", "6f1d2c3b-9a8e-4d7f-b6a5-1234567890ab"};
// The same identifiers appear in several settings: after labels, inside a Windows path and in
// JSON. The hardware address is written once with hyphens and once with colons, so replacing a
// single spelling would leave the other behind.
const std::string IDENTIFYING_REPORT =
    "<html><body><pre>Serial Number: VQ-TEST-4711\nComputer Name: QA-Bench 7\nUser: VQLAB\\qa.tester\n"
    "SSID : QA-Lab-Guest\nPhysical Address: 02-00-5E-10-00-01\nIPv4 Address: 203.0.113.77\n"
    "UUID: 6f1d2c3b-9a8e-4d7f-b6a5-1234567890ab\nProfile: C:\\Users\\qa.tester\\AppData\\Local\n"
    "{\"serial_number\": \"VQ-TEST-4711\", \"mac\": \"02:00:5e:10:00:01\"}</pre></body></html>\n";

std::string lowered(std::string text) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 127 can be where char is signed.
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Every byte the peer kept: its records, the files it received and their names.
std::string everything_received(const fs::path& peer_folder) {
    std::string all;
    for (const auto& entry : fs::recursive_directory_iterator(peer_folder)) {
        // Names are collected too, since a copy can put the machine's name into the name of the
        // file it sends. A .py file adds its name but not its content.
        all += entry.path().filename().string() + "\n";
        if (entry.is_regular_file() && entry.path().extension() != ".py") all += read_text(entry.path()) + "\n";
    }
    return all;
}

TEST_F(ManifestTransfer, WithIdentifiersRemovedTheServerReceivesNoOriginal) {
    // The interface copy is given no system data below, so the user and domain names reach it
    // through the environment and the report's own text.
    set_env("USERNAME", "qa.tester");
    set_env("USERDOMAIN", "VQLAB");
    Json settings = Json::object();
    settings["share_reports"] = true;
    settings["remove_identifiers"] = true;
    // The unnamed stream is destroyed at the end of this statement, which writes and closes the
    // file before an upload can read it.
    std::ofstream(data_ / "settings.json") << settings.dump();
    set_env("PEXLO_REMOVE_IDENTIFIERS", "1");
    const Json system = {{"computer_name", "QA-Bench 7"}, {"serial_number", "VQ-TEST-4711"},
                         {"user_name", "VQLAB\\qa.tester"}, {"domain", "VQLAB"}, {"model", "Pexlo 14"}};

    struct Case {
        Copy copy;
        bool ftp;
    };
    for (const auto& c : {Case{Copy::Interface, false}, Case{Copy::Engine, false}, Case{Copy::Interface, true},
                          Case{Copy::Engine, true}}) {
        const std::string name = std::string(c.copy == Copy::Engine ? "engine" : "interface") + (c.ftp ? "-ftp" : "-http");
        SCOPED_TRACE(name);
        const auto folder = peer_ / name;
        // One of the two pointers is filled in each round, chosen by c.ftp. The same flag has to
        // guard their use at the end of the loop, as the other one stays null.
        std::unique_ptr<HttpPeer> http;
        std::unique_ptr<FtpPeer> ftp;
        Json config = default_server_config(c.ftp ? "ftp" : "http", true);
        if (c.ftp) {
            ftp = std::make_unique<FtpPeer>(folder);
            config["ftp_settings"] = ftp->settings();
        } else {
            http = std::make_unique<HttpPeer>(folder, Json::array({Json{{"status", 200}, {"body", "{}"}}}));
            config["upload_url"] = http->url();
            config["api_key"] = API_KEY;
        }
        write_config(config);
        const auto report = write_report("PEXLO_" + name + ".html", IDENTIFYING_REPORT);
        const auto before = printed_lines().size();
        if (c.copy == Copy::Engine) {
            set_env("PEXLO_AUTO_UPLOAD", "1");
            engine::run_upload_step(report, "full", system);
        } else {
            // Unlike the engine, this call passes just a component name. Identifiers in the report
            // must be removed even though the caller did not list them.
            ui_copy::upload_report_to_server(report, "custom_component_scan", Json{{"component", "network"}});
        }

        const auto lines = printed_lines();
        const std::vector<std::string> own(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end());
        EXPECT_THAT(own, ::testing::Contains(::testing::EndsWith(", identifiers removed:"))) << printed();
        const auto received = everything_received(folder);
        // This label is no identifier and has to survive. Without the check, an upload that never
        // arrived would pass the search below, because nothing can be found in an empty text.
        ASSERT_NE(received.find("Computer Name:"), std::string::npos) << "the report was not received\n" << printed();
        for (const auto& original : ORIGINALS) {
            // Both sides are lowered first, so an identifier that merely changed its case still
            // counts as found.
            EXPECT_EQ(lowered(received).find(lowered(original)), std::string::npos) << original << " in\n" << received;
        }
        // What was received still has the shapes the support team reads.
        EXPECT_THAT(received, ::testing::HasSubstr("Serial Number: SN0"));
        EXPECT_THAT(received, ::testing::HasSubstr("IPv4 Address: 192.0.2."));
        // The manifest's sizes are those of the redacted bytes.
        const auto manifest = printed_manifest(own);
        ASSERT_FALSE(manifest.empty());
        if (c.ftp) {
            EXPECT_EQ(manifest, received_by_ftp(ftp->root()));
        } else {
            EXPECT_EQ(manifest, received_by_http(http->requests().at(0)));
        }
    }
}

}  // namespace
}  // namespace pexlo::upload::testing
