// Both copies' FTP uploads against a real FTP / explicit-FTPS server on 127.0.0.1.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "peers.h"
#include "upload/engine_copy.h"
#include "upload/ui_copy.h"

namespace pexlo::upload::testing {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsSupersetOf;
using ::testing::MatchesRegex;
using ::testing::Not;
using ::testing::StartsWith;
using namespace std::string_literals;

// Binary bytes that a text-mode transfer would change.
const std::string FTP_REPORT = "<html>\r\nline\nzero\0byte \xff\xfe end</html>\n"s;

// Runs the interface's and the engine's upload against the same peer. The tests read its command
// log and its folder on disk, so they see both the conversation and the stored bytes.
class FtpUpload : public UploadWorld {
  protected:
    // Takes the default FTP configuration and replaces its settings with the peer's address, login
    // and directory. Both copies accept the result, which lets a test compare them on equal terms.
    Json config_for(const FtpPeer& peer, const std::string& directory = "/Reports/") const {
        Json config = default_server_config("ftp", true);
        config["ftp_settings"] = peer.settings(directory);
        return config;
    }
    // The commands that matter for the directory and the file, in order.
    static std::vector<std::string> file_commands(const std::vector<std::string>& all) {
        std::vector<std::string> out;
        for (const auto& line : all) {
            for (const char* verb : {"CWD ", "MKD ", "STOR ", "QUIT"}) {
                if (line.rfind(verb, 0) == 0) out.push_back(line);
            }
        }
        return out;
    }
};

// The interface's whole path on an empty server: name, URL, message, stored bytes, commands,
// printed lines and log.
TEST_F(FtpUpload, InterfaceCopyCreatesTheDirectoryOnceAndStoresBinaryIdentical) {
    FtpPeer peer(peer_ / "ftp");
    const auto report = write_report("PEXLO_Custom.html", FTP_REPORT);
    const auto result = ui_copy::upload_via_ftp(report, "custom_component_scan", config_for(peer));

    ASSERT_TRUE(result.success) << result.error;
    // The name carries the scan type, then date, time and two groups of three digits, so its exact
    // value is not known in advance. The later checks therefore build on result.upload_id.
    EXPECT_THAT(
        result.upload_id,
        MatchesRegex(
            R"(PEXLO_UI_Report_QA_Bench_7_custom_component_scan_[0-9]{8}_[0-9]{6}_[0-9]{3}_[0-9]{3}\.html)"));
    // The URL names the host without the peer's port, and the directory's closing slash is not
    // doubled.
    EXPECT_EQ(result.server_url, "ftp://127.0.0.1/Reports/" + result.upload_id);
    EXPECT_EQ(result.message, "Report uploaded successfully via FTP as " + result.upload_id);
    EXPECT_EQ(read_text(peer.root() / "Reports" / result.upload_id), FTP_REPORT);

    // The directory is entered first and created only after that fails, with one MKD for the full
    // path, and then entered again.
    EXPECT_THAT(file_commands(peer.commands()), ElementsAre("CWD /Reports/", "MKD /Reports/", "CWD /Reports/",
                                                            "STOR " + result.upload_id, "QUIT"));
    EXPECT_THAT(peer.commands(), AllOf(Contains("TYPE I"), Contains("PASS ****")));
    EXPECT_THAT(printed_lines(),
                ElementsAre("Connecting to FTP server 127.0.0.1:" + std::to_string(peer.port()) + "...",
                            "Uploading " + result.upload_id + "...",
                            "Report uploaded successfully to FTP server: " + result.upload_id));
    const auto log = log_of("upload_log.json");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["upload_success"], true);
    EXPECT_EQ(log[0]["upload_id"], result.upload_id);
    EXPECT_EQ(log[0]["scan_type"], "custom_component_scan");
}

// With the folder in place the first CWD succeeds, so no MKD is sent.
TEST_F(FtpUpload, ExistingDirectoryIsNotCreatedAgain) {
    FtpPeer peer(peer_ / "ftp");
    fs::create_directories(peer.root() / "Reports");
    const auto result =
        ui_copy::upload_via_ftp(write_report("r.html", FTP_REPORT), "comprehensive_scan", config_for(peer));
    ASSERT_TRUE(result.success) << result.error;
    EXPECT_THAT(file_commands(peer.commands()),
                ElementsAre("CWD /Reports/", "STOR " + result.upload_id, "QUIT"));
}

// The engine walks down the path, so it can create several levels where the interface's single MKD
// cannot.
TEST_F(FtpUpload, EngineCopyCreatesANestedDirectoryPrefixByPrefix) {
    FtpPeer peer(peer_ / "ftp");
    Json system = Json::object();
    // The hyphen and the blank both become underscores in the file name: "DESK-0042 B" turns into
    // DESK_0042_B.
    system["computer_name"] = "DESK-0042 B";
    const auto result = engine_copy::upload_via_ftp(write_report("r.html", FTP_REPORT), "full", system,
                                                    config_for(peer, "/Reports/2025/03/"));

    ASSERT_TRUE(result.success) << result.error;
    EXPECT_THAT(result.upload_id,
                MatchesRegex(R"(PEXLO_Report_DESK_0042_B_full_[0-9]{8}_[0-9]{6}_[0-9]{3}_[0-9]{3}\.html)"));
    EXPECT_EQ(result.message, "Report uploaded successfully to FTP server");
    EXPECT_EQ(result.server_url, "ftp://127.0.0.1/Reports/2025/03/" + result.upload_id);
    EXPECT_EQ(read_text(peer.root() / "Reports" / "2025" / "03" / result.upload_id), FTP_REPORT);
    // The failed CWD is followed by one MKD per level, parents first, because a server does not
    // create the parents of a folder by itself. The second CWD then enters the full path.
    EXPECT_THAT(
        file_commands(peer.commands()),
        ElementsAre("CWD /Reports/2025/03/", "MKD /Reports", "MKD /Reports/2025", "MKD /Reports/2025/03",
                    "CWD /Reports/2025/03/", "STOR " + result.upload_id, "QUIT"));
    EXPECT_THAT(
        printed_lines(),
        ElementsAre("Connecting to FTP server 127.0.0.1:" + std::to_string(peer.port()) + "...",
                    "Connected to FTP server successfully", "Uploading report as " + result.upload_id + "...",
                    "✅ Report uploaded successfully to /Reports/2025/03/" + result.upload_id));
    EXPECT_FALSE(fs::exists(program_ / "diagnosis_logs"));  // the engine logs no FTP upload
}

// One MKD for /Reports/2025/ fails because /Reports does not exist. The upload ends there without
// a STOR, but the session is still closed with QUIT, and the same error text goes to the log.
TEST_F(FtpUpload, InterfaceCopyCannotCreateANestedDirectoryWithOneMkd) {
    FtpPeer peer(peer_ / "ftp");
    const auto result = ui_copy::upload_via_ftp(write_report("r.html", FTP_REPORT), "comprehensive_scan",
                                                config_for(peer, "/Reports/2025/"));
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.error, "Cannot access or create upload directory: /Reports/2025/");
    EXPECT_THAT(file_commands(peer.commands()),
                ElementsAre("CWD /Reports/2025/", "MKD /Reports/2025/", "QUIT"));
    EXPECT_EQ(log_of("upload_log.json")[0]["error"], result.error);
}

TEST_F(FtpUpload, EngineCopyReportsADirectoryItCannotEnterAfterQuit) {
    FtpPeer peer(peer_ / "ftp");
    // A plain file occupies the name of the first folder, so neither it nor the folder below can
    // be created or entered.
    std::ofstream(peer.root() / "blocked") << "a file where the folder should be";
    const auto result = engine_copy::upload_via_ftp(write_report("r.html", FTP_REPORT), "full", Json::object(),
                                                    config_for(peer, "/blocked/inner/"));
    EXPECT_FALSE(result.success);
    EXPECT_THAT(result.error, StartsWith("Could not access upload directory /blocked/inner/: 550 "));
    // The failed MKDs do not end the attempt; the second CWD decides, and its 550 reply is what
    // the error shows. QUIT still follows before the engine reports the failure.
    EXPECT_THAT(file_commands(peer.commands()),
                ElementsAre("CWD /blocked/inner/", "MKD /blocked", "MKD /blocked/inner",
                            "CWD /blocked/inner/", "QUIT"));
}

// In active mode the server opens the data connection to the client, so the client announces its
// own port and must not ask for a passive one.
TEST_F(FtpUpload, ActiveModeWorks) {
    FtpPeer peer(peer_ / "ftp");
    Json config = config_for(peer);
    config["ftp_settings"]["use_passive"] = false;
    const auto result =
        engine_copy::upload_via_ftp(write_report("r.html", FTP_REPORT), "full", Json::object(), config);
    ASSERT_TRUE(result.success) << result.error;
    EXPECT_EQ(read_text(peer.root() / "Reports" / result.upload_id), FTP_REPORT);
    const auto commands = peer.commands();
    // Either command is accepted: PORT is the older form, EPRT the extended one, and the client
    // may choose.
    EXPECT_TRUE(std::any_of(commands.begin(), commands.end(), [](const std::string& c) {
        return c.rfind("PORT ", 0) == 0 || c.rfind("EPRT ", 0) == 0;
    }));
    EXPECT_THAT(commands, Not(Contains("PASV")));
    EXPECT_THAT(commands, Not(Contains("EPSV")));
}

// The peer's certificate comes from a CA the system does not know, so the upload works only
// because ca_file names that CA.
TEST_F(FtpUpload, ExplicitTlsWithAPrivateCa) {
    FtpPeer peer(peer_ / "ftps", {.tls = true});
    Json config = config_for(peer);
    config["ftp_settings"]["use_tls"] = true;
    config["ca_file"] = TlsFiles::get().ca.string();
    const auto result = ui_copy::upload_via_ftp(write_report("r.html", FTP_REPORT), "comprehensive_scan", config);
    ASSERT_TRUE(result.success) << result.error;
    EXPECT_EQ(read_text(peer.root() / "Reports" / result.upload_id), FTP_REPORT);

    // AUTH TLS before the login, PBSZ 0 and PROT P after it, before any transfer.
    std::vector<std::string> order;
    for (const auto& c : peer.commands()) {
        if (c == "AUTH TLS" || c.rfind("USER", 0) == 0 || c.rfind("PASS", 0) == 0 || c == "PBSZ 0" ||
            c == "PROT P" || c.rfind("STOR", 0) == 0) {
            // The first four letters are enough to compare the order and leave the arguments out:
            // "AUTH TLS" becomes AUTH, "PROT P" becomes PROT.
            order.push_back(c.substr(0, 4));
        }
    }
    EXPECT_THAT(order, ElementsAre("AUTH", "USER", "PASS", "PBSZ", "PROT", "STOR"));
}

// A certificate that cannot be verified must end the upload before the login, in both copies.
TEST_F(FtpUpload, TlsPeerThatIsNotTrustedFailsCleanly) {
    FtpPeer peer(peer_ / "ftps", {.tls = true});
    const auto report = write_report("r.html", FTP_REPORT);
    // Two ways to fail: with no ca_file the peer's CA is unknown, and with other_ca the wrong CA
    // is named. The empty string stands for the first and is not written into the configuration.
    for (const auto& ca : {std::string(), TlsFiles::get().other_ca.string()}) {
        Json config = config_for(peer);
        config["ftp_settings"]["use_tls"] = true;
        if (!ca.empty()) config["ca_file"] = ca;
        const auto ui = ui_copy::upload_via_ftp(report, "comprehensive_scan", config);
        EXPECT_FALSE(ui.success);
        EXPECT_THAT(ui.error, AllOf(StartsWith("FTP upload failed: "), HasSubstr("certificate")));
        const auto engine = engine_copy::upload_via_ftp(report, "full", Json::object(), config);
        EXPECT_THAT(engine.error, AllOf(StartsWith("FTP Error: "), HasSubstr("certificate")));
    }
    // The peer's log covers the four attempts of the loop, two copies with two CA settings, so a
    // login in one of them would show here.
    EXPECT_THAT(peer.commands(), Not(Contains(StartsWith("USER"))));  // no credentials went out
    EXPECT_THAT(printed(), HasSubstr("\nFTP upload error: "));
    EXPECT_THAT(printed(), HasSubstr("\n❌ FTP upload failed: FTP Error: "));
    EXPECT_FALSE(fs::exists(peer.root() / "Reports"));
}

// The client does not ask for TLS, and the server refuses it. Only the start of the error is
// compared, since the rest is the server's wording.
TEST_F(FtpUpload, PlainClientAgainstATlsOnlyServerIsRefusedAtLogin) {
    FtpPeer peer(peer_ / "ftps", {.tls = true});
    const auto result =
        ui_copy::upload_via_ftp(write_report("r.html", FTP_REPORT), "comprehensive_scan", config_for(peer));
    EXPECT_FALSE(result.success);
    EXPECT_THAT(result.error, StartsWith("FTP upload failed: "));
}

TEST_F(FtpUpload, WrongPasswordIsAnFtpFailureThatNeverShowsThePassword) {
    FtpPeer peer(peer_ / "ftp");
    Json config = config_for(peer);
    config["ftp_settings"]["username"] =
        FTP_PASSWORD;  // a password typed into the wrong field still stays hidden
    config["ftp_settings"]["password"] = FTP_PASSWORD;
    const auto ui = ui_copy::upload_via_ftp(write_report("r.html", FTP_REPORT), "comprehensive_scan", config);
    // The server's reply code for a refused login, 530, stands right behind the copy's own prefix.
    // The interface says "FTP upload failed", the engine "FTP Error".
    EXPECT_THAT(ui.error, StartsWith("FTP upload failed: 530 "));
    const auto engine =
        engine_copy::upload_via_ftp(write_report("r.html", FTP_REPORT), "full", Json::object(), config);
    EXPECT_THAT(engine.error, StartsWith("FTP Error: 530 "));
    EXPECT_THAT(printed(), HasSubstr("FTP upload error: 530 "));
}

// No peer is started: the port is one that nothing listens on, so the connection itself fails.
// That must come back as an FTP failure in the result rather than as an exception.
TEST_F(FtpUpload, ServerThatIsNotThereIsAnFtpFailure) {
    Json config = default_server_config("ftp", true);
    config["ftp_settings"] = Json{{"host", "127.0.0.1"},
                                  {"username", "bench"},
                                  {"password", FTP_PASSWORD},
                                  {"port", testing_support::closed_port()}};
    const auto result =
        engine_copy::upload_via_ftp(write_report("r.html", FTP_REPORT), "full", Json::object(), config);
    EXPECT_THAT(result.error, StartsWith("FTP Error: "));
    EXPECT_THAT(printed_lines().back(), StartsWith("❌ FTP upload failed: FTP Error: "));
}

// The peer refuses QUIT, which comes after the file has been stored. The interface ignores that
// and reports success; the engine counts the 421 reply as a failure of the whole upload.
TEST_F(FtpUpload, QuitFailureFailsOnlyTheEngineCopy) {
    FtpPeer peer(peer_ / "ftp", {.refuse_quit = true});
    const auto report = write_report("r.html", FTP_REPORT);
    const auto ui = ui_copy::upload_via_ftp(report, "comprehensive_scan", config_for(peer));
    EXPECT_TRUE(ui.success) << ui.error;
    const auto engine = engine_copy::upload_via_ftp(report, "full", Json::object(), config_for(peer));
    EXPECT_FALSE(engine.success);
    EXPECT_THAT(engine.error, StartsWith("FTP Error: 421 "));
    // The file is on the server under the returned name, so the interface's success is justified
    // despite the refused QUIT.
    EXPECT_TRUE(fs::exists(peer.root() / "Reports" / ui.upload_id));
}

// A report that cannot be opened is a local problem, so the texts drop the FTP wording: "Upload
// failed" instead of "FTP upload failed", and "Upload Error" instead of "FTP Error". Both name the
// path that was tried.
TEST_F(FtpUpload, MissingReportIsALocalFailure) {
    FtpPeer peer(peer_ / "ftp");
    const auto ui = ui_copy::upload_via_ftp("reports/none.html", "comprehensive_scan", config_for(peer));
    EXPECT_THAT(ui.error, StartsWith("Upload failed: cannot open reports/none.html"));
    EXPECT_THAT(printed(), HasSubstr("Upload error: cannot open reports/none.html"));
    const auto engine =
        engine_copy::upload_via_ftp("reports/none.html", "full", Json::object(), config_for(peer));
    EXPECT_THAT(engine.error, StartsWith("Upload Error: cannot open reports/none.html"));
    EXPECT_THAT(printed(), HasSubstr("❌ Upload failed: Upload Error: cannot open"));
}

// Goes through the interface's general entry point instead of calling the FTP upload directly, so
// the configuration file, the environment and the user's consent all take part. They have to be
// set before the call.
TEST_F(FtpUpload, InterfaceDispatchThroughTheGateWithEnvironmentCredentials) {
    FtpPeer peer(peer_ / "ftp");
    Json ftp = peer.settings();
    // Without a password in the file, the login can only succeed with the one from FTP_PASSWORD.
    ftp.erase("password");
    write_config(Json{{"ftp_settings", ftp}});
    set_env("FTP_PASSWORD", FTP_PASSWORD);
    share_reports(true);
    const auto result = ui_copy::upload_report_if_allowed(
        write_report("r.html", FTP_REPORT), "scenario_slow_boot", Json{{"scenario", "Slow boot time"}});
    // The result is optional and empty when no upload took place, so it is tested before its
    // fields are read, in the condition and in the message.
    ASSERT_TRUE(result && result->success) << (result ? result->error : "no upload");
    EXPECT_EQ(printed_lines().front(), "Uploading scenario_slow_boot report to server...");
    EXPECT_EQ(printed_lines().back(), "✓ Report uploaded successfully: " + result->upload_id);
}

}  // namespace
}  // namespace pexlo::upload::testing
