// Configuration, gate, dispatch, logs and names of both upload copies: everything that needs no peer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "support/oversized.h"
#include "upload/engine_copy.h"
#include "upload/ftp_upload.h"
#include "upload/naming.h"
#include "upload/texts.h"
#include "upload/ui_copy.h"
#include "upload/upload_log.h"
#include "upload_world.h"

namespace pexlo::upload::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;

// Runs the interface copy (ui_copy) and the engine copy (engine_copy) of the upload code through
// the same situations and pins where they agree and where they differ. Most tests set up files and
// environment variables through the UploadWorld fixture, call one or both copies, then compare the
// returned value, the printed lines and the log files. No server is needed: uploads end at a
// refused setting, an unusable report or a retry count of zero. Tests that depend on the HTTP
// client skip themselves according to the build. The last tests call the naming, text and digest
// helpers directly.
class UploadConfig : public UploadWorld {};

// With no configuration written, each copy returns its built-in defaults.
TEST_F(UploadConfig, DefaultsDifferOnlyInMethodAndAutoUpload) {
    const auto ui = ui_copy::get_server_config();
    const auto engine = engine_copy::get_server_config();
    EXPECT_EQ(ui["upload_method"], "ftp");
    EXPECT_EQ(engine["upload_method"], "http");
    EXPECT_EQ(ui["auto_upload"], true);
    EXPECT_EQ(engine["auto_upload"], false);
    for (const auto& config : {ui, engine}) {
        EXPECT_THAT(config["upload_url"].get<std::string>(), HasSubstr("/api/reports/upload"));
        EXPECT_EQ(config["api_key"], DEFAULT_API_KEY);
        EXPECT_EQ(config["timeout"], 30);
        EXPECT_EQ(config["max_retries"], 3);
        // Comparing the dumped text pins the order of the keys as well as their values, which a
        // comparison of Json objects by key would not show.
        EXPECT_EQ(config["ftp_settings"].dump(),
                  R"({"host":"","username":"","password":"","port":21,"upload_directory":"/Reports/",)"
                  R"("use_passive":true,"use_tls":false})");
    }
    // Falling back to the defaults because nothing is configured must not produce a warning.
    EXPECT_TRUE(printed().empty());
}

TEST_F(UploadConfig, FileMergesTopLevelAndFtpSettingsKeyByKey) {
    // Both copies see this content. The method keeps its upper case here, since case is only
    // ignored later, when the upload is dispatched.
    write_config(Json::parse(R"({"upload_method": "FTP", "vendor_note": "kept", "max_retries": 5,
        "ftp_settings": {"host": "ftp.example.test", "username": "bench", "password": "pw"}})"));
    for (const auto& config : {ui_copy::get_server_config(), engine_copy::get_server_config()}) {
        EXPECT_EQ(config["upload_method"], "FTP");
        // A key the program does not know survives the merge.
        EXPECT_EQ(config["vendor_note"], "kept");
        EXPECT_EQ(config["max_retries"], 5);
        // The file's ftp_settings names three keys only. The port, directory and two flags must
        // still come from the defaults, which would be lost if the merge replaced the object as a
        // whole.
        const auto ftp = ftp_settings_of(config);
        EXPECT_EQ(ftp.host, "ftp.example.test");
        EXPECT_EQ(ftp.port, 21);
        EXPECT_EQ(ftp.upload_directory, "/Reports/");
        EXPECT_TRUE(ftp.use_passive);
        EXPECT_FALSE(ftp.use_tls);
    }
}

// The first file is still in place when the second is written, so the change from 7 to 9 shows
// precedence and not just a fallback.
TEST_F(UploadConfig, InterfaceFileIsFoundInDataFolderBeforeProgramFolder) {
    fs::create_directories(temp_ / "bin");
    std::ofstream(temp_ / "bin" / "server_config.json") << R"({"timeout": 7})";
    EXPECT_EQ(ui_copy::get_server_config()["timeout"], 7);
    std::ofstream(data_ / "server_config.json") << R"({"timeout": 9})";
    EXPECT_EQ(ui_copy::get_server_config()["timeout"], 9);
}

TEST_F(UploadConfig, EngineFileIsNamedByVariableElseTakenFromWorkingDirectory) {
    std::ofstream(program_ / "server_config.json") << R"({"timeout": 11})";
    EXPECT_EQ(engine_copy::get_server_config()["timeout"], 11);
    // An empty variable counts as unset, so the file in the working directory is still used.
    set_env("PEXLO_CONFIG_FILE", "");
    EXPECT_EQ(engine_copy::get_server_config()["timeout"], 11);
    std::ofstream(temp_ / "other.json") << R"({"timeout": 12})";
    set_env("PEXLO_CONFIG_FILE", (temp_ / "other.json").string());
    EXPECT_EQ(engine_copy::get_server_config()["timeout"], 12);
    // A variable that names an absent file does not fall back to the working directory: the result
    // is the default 30, not the 11 from the file there.
    set_env("PEXLO_CONFIG_FILE", (temp_ / "missing.json").string());
    EXPECT_EQ(engine_copy::get_server_config()["timeout"], 30);
}

TEST_F(UploadConfig, InterfaceOverridesApplyOnlyWhenNotEmpty) {
    write_config(Json::parse(R"({"ftp_settings": {"host": "from-file", "username": "file-user"}})"));
    set_env("UPLOAD_METHOD", "http");
    set_env("FTP_HOST", "from-env");
    // Empty means "not given" to this copy, so file-user from the file stays. The engine treats
    // the same case the other way round.
    set_env("FTP_USERNAME", "");
    set_env("FTP_PASSWORD", "env-pw");
    // Belongs to the engine's set of variables. If this copy read it, the host would be
    // engine-only instead of from-env.
    set_env("PEXLO_FTP_HOST", "engine-only");
    const auto config = ui_copy::get_server_config();
    EXPECT_EQ(config["upload_method"], "http");
    EXPECT_EQ(config["ftp_settings"]["host"], "from-env");
    EXPECT_EQ(config["ftp_settings"]["username"], "file-user");
    EXPECT_EQ(config["ftp_settings"]["password"], "env-pw");
}

TEST_F(UploadConfig, EngineOverridesApplyWheneverSetAlsoEmpty) {
    write_config(Json::parse(R"({"upload_url": "https://file.test/up", "api_key": "file-key",
        "ftp_settings": {"host": "from-file", "username": "u", "password": "p"}})"));
    set_env("PEXLO_UPLOAD_METHOD", "ftp");
    set_env("PEXLO_UPLOAD_URL", "https://env.test/up");
    // For the engine a set but empty variable is a value: it wipes file-key, and the username
    // below is wiped in the same way.
    set_env("PEXLO_API_KEY", "");
    set_env("PEXLO_FTP_HOST", "env-host");
    set_env("PEXLO_FTP_USER", "");
    set_env("PEXLO_FTP_PASS", "env-pass");
    // The interface's variable must have no effect on the engine.
    set_env("FTP_HOST", "interface-only");
    const auto config = engine_copy::get_server_config();
    EXPECT_EQ(config["upload_method"], "ftp");
    EXPECT_EQ(config["upload_url"], "https://env.test/up");
    EXPECT_EQ(config["api_key"], "");
    EXPECT_EQ(config["ftp_settings"]["host"], "env-host");
    EXPECT_EQ(config["ftp_settings"]["username"], "");
    EXPECT_EQ(config["ftp_settings"]["password"], "env-pass");
}

TEST_F(UploadConfig, EngineAutoUploadComesFromTheVariableAlone) {
    // The file says true, yet the unset case below expects false: the engine does not take this
    // key from the file.
    write_config(Json::parse(R"({"auto_upload": true})"));
    // Surrounding white space and letter case are ignored, so " Yes " and "yes\n" count. Only 1,
    // true and yes switch it on; the similar "on" and "y" do not. nullopt removes the variable.
    const std::vector<std::pair<std::optional<std::string>, bool>> cases = {
        {std::nullopt, false}, {"", false},  {"1", true},   {"true", true}, {"TRUE", true}, {" Yes ", true},
        {"yes\n", true},       {"0", false}, {"no", false}, {"on", false},  {"y", false}};
    for (const auto& [value, expected] : cases) {
        set_env("PEXLO_AUTO_UPLOAD", value);
        EXPECT_EQ(engine_copy::get_server_config()["auto_upload"], expected) << value.value_or("(unset)");
    }
}

TEST_F(UploadConfig, UnreadableFileWarnsAndKeepsDefaults) {
    // The third file breaks right after the password: the warning must not quote it.
    for (const std::string& text : {std::string("{not json"), std::string("[1, 2]"),
                                    R"({"ftp_settings": {"password": ")" + FTP_PASSWORD + R"(" oops}})"}) {
        std::ofstream(data_ / "server_config.json") << text;
        std::ofstream(temp_ / "engine_config.json") << text;
        set_env("PEXLO_CONFIG_FILE", (temp_ / "engine_config.json").string());
        // Set so that the check on the host below can tell whether overrides were still applied
        // after the failure.
        set_env("FTP_HOST", "from-env");
        const auto ui = ui_copy::get_server_config();
        const auto engine = engine_copy::get_server_config();
        EXPECT_EQ(ui["upload_method"], "ftp");
        EXPECT_EQ(engine["upload_method"], "http");
        // The failure stops the merging: the overrides after the file are not applied.
        EXPECT_EQ(ui["ftp_settings"]["host"], "");
    }
    const auto lines = printed_lines();
    // Three texts read by two copies give one warning each, so six lines.
    ASSERT_EQ(lines.size(), 6u);
    for (const auto& line : lines) EXPECT_THAT(line, HasSubstr("Warning: Could not load server config: "));
}

TEST_F(UploadConfig, AConfigurationTooLargeToReadWarnsAndKeepsDefaults) {
    // The opening text is the start of a valid object with auto_upload false. Were any of it
    // applied, the result would differ from the defaults, where it is true.
    testing_support::write_oversized(data_ / "server_config.json", 300ull * 1024 * 1024,
                                     R"({"auto_upload": false, ")");
    // A peak does not go down again, and earlier tests may have raised it, so only the growth
    // across the call says anything.
    const long before = testing_support::peak_memory_mib();
    const auto config = ui_copy::get_server_config();
    // Growth below 32 MiB for a 300 MiB file shows that the size is checked before the content is
    // loaded.
    EXPECT_LT(testing_support::peak_memory_mib() - before, 32);
    EXPECT_EQ(config, default_server_config("ftp", true));
    EXPECT_THAT(printed_lines(),
                ElementsAre(HasSubstr("server_config.json is too large (300.0 MB; at most 64.0 KB is read)")));
}

TEST_F(UploadConfig, AnUploadLogTooLargeToReadIsKeptAsideAndANewOneStarted) {
    const auto log = interface_upload_log();
    // 10 MiB is above the 4.0 MB limit, and the lone bracket at the start makes it look like a
    // list.
    testing_support::write_oversized(log.file, 10ull * 1024 * 1024, "[");
    const long before = testing_support::peak_memory_mib();
    UploadResult result;
    result.error = "refused";
    log_upload_result(log, "reports/a.html", "custom_component_scan", result);
    EXPECT_LT(testing_support::peak_memory_mib() - before, 32);
    // += appends to the file name without a separator, giving upload_log.json.too-large. The
    // unchanged size shows that the old log was kept whole and not cut down.
    EXPECT_EQ(fs::file_size(fs::path(log.file) += ".too-large"), 10ull * 1024 * 1024);
    // The new log holds just the entry of this call, so setting the old one aside does not lose
    // the result being logged.
    EXPECT_EQ(Json::parse(read_text(log.file)).size(), 1u);
    EXPECT_THAT(printed_lines(),
                ElementsAre(HasSubstr("upload_log.json is too large (10.0 MB; at most 4.0 MB is "
                                      "read): kept as upload_log.json.too-large")));
}

TEST_F(UploadConfig, RelativeCaFileResolvesBesideTheConfigurationFile) {
    write_config(Json::parse(R"({"ca_file": "certs/maker-ca.pem"})"));
    // The same relative path gives two results because each copy has its own configuration file,
    // one in data_ and one in temp_. An absolute path, as further down, is taken as it stands.
    EXPECT_EQ(ca_file_of(ui_copy::get_server_config()), (data_ / "certs" / "maker-ca.pem").string());
    EXPECT_EQ(ca_file_of(engine_copy::get_server_config()), (temp_ / "certs" / "maker-ca.pem").string());
    write_config(Json::parse(R"({"ca_file": "/etc/maker/ca.pem"})"));
    EXPECT_EQ(ca_file_of(engine_copy::get_server_config()), "/etc/maker/ca.pem");
}

TEST_F(UploadConfig, GateNeedsAutoUploadAndShareReportsExactlyTrue) {
    // A null config means no file, so the default auto_upload of true applies. A null share means
    // the question was never answered. Otherwise share is JSON text: "true" is the boolean, while
    // the quoted form is a string and must be refused, as must the number 1.
    struct Case {
        const char* config;
        const char* share;
        bool allowed;
    };
    const Case cases[] = {
        {nullptr, nullptr, false},  // never asked
        {nullptr, "true", true},
        {nullptr, "false", false},
        {nullptr, "null", false},
        {nullptr, "\"true\"", false},
        {nullptr, "1", false},
        {R"({"auto_upload": false})", "true", false},
        {R"({"auto_upload": true})", "true", true},
    };
    for (const auto& c : cases) {
        // Clears what the previous case left behind, since a null entry writes nothing. Removing
        // an absent file is not an error.
        fs::remove(data_ / "server_config.json");
        fs::remove(data_ / "settings.json");
        if (c.config) std::ofstream(data_ / "server_config.json") << c.config;
        if (c.share) share_reports(Json::parse(c.share));
        EXPECT_EQ(ui_copy::uploads_allowed(), c.allowed)
            << (c.config ? c.config : "-") << " " << (c.share ? c.share : "-");
    }
}

TEST_F(UploadConfig, ClosedGateUploadsNothingLogsNothingPrintsNothing) {
    const auto report = write_report("r.html", "<html></html>");
    for (const char* share : {"null", "false"}) {
        share_reports(Json::parse(share));
        // A closed gate returns an empty optional, which differs from an upload that was tried and
        // failed.
        EXPECT_FALSE(ui_copy::upload_report_if_allowed(report, "custom_component_scan", Json::object()));
    }
    share_reports(true);
    // The gate is open here. An empty report path is enough on its own to stop the upload.
    EXPECT_FALSE(ui_copy::upload_report_if_allowed("", "custom_component_scan", Json::object()));
    EXPECT_FALSE(fs::exists(program_ / "upload_log.json"));
    EXPECT_TRUE(printed().empty());
}

TEST_F(UploadConfig, OpenGateWithDefaultsFailsOnIncompleteFtpAndLogsIt) {
    share_reports(true);
    const auto report = write_report("r.html", "<html></html>");
    const auto result = ui_copy::upload_report_if_allowed(report, "custom_component_scan", Json::object());
    // Tests that an upload was attempted, not that it succeeded, and guards the dereferences that
    // follow.
    ASSERT_TRUE(result);
    // The default method is ftp with an empty host, username and password, so the attempt ends at
    // the settings check. It still counts as an upload and is therefore printed and logged.
    EXPECT_FALSE(result->success);
    EXPECT_EQ(result->error, "FTP configuration incomplete (missing host, username, or password)");
    EXPECT_THAT(
        printed_lines(),
        ElementsAre("Uploading custom_component_scan report to server...",
                    "✗ Upload failed: FTP configuration incomplete (missing host, username, or password)"));
    const auto log = log_of("upload_log.json");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["report_path"], report.string());
    EXPECT_EQ(log[0]["upload_success"], false);
    EXPECT_EQ(log[0]["error"], "FTP configuration incomplete (missing host, username, or password)");
}

TEST_F(UploadConfig, IncompleteFtpSettingsFailWithoutConnectingPerCopy) {
    // A connection attempt would print "Connecting to FTP server ...".
    const auto report = write_report("r.html", "x");
    const std::vector<Json> incomplete = {
        Json::parse(R"({"host": "", "username": "u", "password": "pw-1"})"),
        Json::parse(R"({"host": "127.0.0.1", "username": "", "password": "pw-1"})"),
        Json::parse(R"({"host": "127.0.0.1", "username": "u"})"),
    };
    for (const auto& ftp : incomplete) {
        Json config = default_server_config("ftp", true);
        // Merging keeps the port and the other defaults, so the missing credential is the only
        // reason to fail.
        merge_server_config(config, Json{{"ftp_settings", ftp}});
        EXPECT_EQ(ui_copy::upload_via_ftp(report, "comprehensive_scan", config).error,
                  "FTP configuration incomplete (missing host, username, or password)");
        EXPECT_EQ(engine_copy::upload_via_ftp(report, "full", Json::object(), config).error,
                  "Missing FTP credentials in configuration");
    }
    EXPECT_TRUE(printed().empty());
    EXPECT_EQ(log_of("upload_log.json").size(), 3u);        // the interface copy logs every upload
    EXPECT_FALSE(fs::exists(program_ / "diagnosis_logs"));  // the engine logs no FTP upload
}

TEST_F(UploadConfig, MethodFtpInAnyCaseElseHttp) {
    const auto report = write_report("r.html", "x");
    // The whole word must match, so sftp is not taken for ftp. An empty or non-string method such
    // as 5 goes to HTTP without an error.
    for (const auto& [method, ftp] : std::vector<std::pair<Json, bool>>{{"FTP", true},
                                                                        {"ftp", true},
                                                                        {"Ftp", true},
                                                                        {"sftp", false},
                                                                        {"http", false},
                                                                        {"", false},
                                                                        {5, false}}) {
        Json config = Json::object();
        config["upload_method"] = method;
        config["max_retries"] = 0;  // HTTP then sends nothing
        write_config(config);
        const auto ui = ui_copy::upload_report_to_server(report, "comprehensive_scan", Json::object());
        const auto engine = engine_copy::upload_report_to_server(report, "full", Json::object());
        // Compares two booleans: the FTP error has to appear exactly when FTP is expected. This
        // also holds in a build without an HTTP client, because its error text is a different one,
        // so no skip is needed.
        EXPECT_EQ(ui.error == "FTP configuration incomplete (missing host, username, or password)", ftp)
            << method;
        EXPECT_EQ(engine.error == "Missing FTP credentials in configuration", ftp) << method;
    }
}

TEST_F(UploadConfig, MaxRetriesZeroSendsNothingAndFailsWithEmptyError) {
    if (!transfer_client_available()) GTEST_SKIP() << "built without an HTTP client";
    Json config = default_server_config("http", true);
    config["max_retries"] = 0;
    const auto report = write_report("r.html", "<html></html>");
    for (const auto& result : {ui_copy::upload_via_http(report, "comprehensive_scan", Json::object(), config),
                               engine_copy::upload_via_http(report, "full", Json::object(), config)}) {
        EXPECT_FALSE(result.success);
        // The error comes from the attempts, and with none made it stays empty although the upload
        // failed.
        EXPECT_EQ(result.error, "");
    }
    // Two uploads but one line: the engine prints it inside upload_via_http, while the interface
    // copy prints its own message from upload_report_if_allowed.
    EXPECT_THAT(printed_lines(), ElementsAre("Uploading report to server..."));
    EXPECT_EQ(log_of("upload_log.json").size(), 1u);
    EXPECT_EQ(log_of("diagnosis_logs/upload_history.json").size(), 1u);
}

TEST_F(UploadConfig, EngineRefusesMissingAndOversizedReportsBeforeConnecting) {
    if (!transfer_client_available()) GTEST_SKIP() << "built without an HTTP client";
    Json config = default_server_config("http", true);
    config["upload_url"] = "http://127.0.0.1:9/never";
    const auto big = write_report("big.html", "");
    // The limit is 50 * 1024 * 1024 = 52428800 bytes, so this is one byte too many. The message
    // still says 50.0MB because of rounding. resize_file sets the length without the test having
    // to build the content.
    fs::resize_file(program_ / big, 52428801);
    const auto exact = write_report("exact.html", "");
    fs::resize_file(program_ / exact, 52428800);
    config["max_retries"] = 0;  // the 50 MiB report passes the check and then sends nothing

    EXPECT_EQ(engine_copy::upload_via_http(big, "full", Json::object(), config).error,
              "Report file too large: 50.0MB (max 50MB)");
    EXPECT_EQ(engine_copy::upload_via_http("reports/none.html", "full", Json::object(), config).error,
              "Report file not found: reports/none.html");
    EXPECT_EQ(engine_copy::upload_via_http(exact, "full", Json::object(), config).error, "");
    // The line is printed before the report is checked, so the two refused reports print it as
    // well.
    EXPECT_THAT(printed_lines(), ElementsAre("Uploading report to server...", "Uploading report to server...",
                                             "Uploading report to server..."));
    const auto log = log_of("diagnosis_logs/upload_history.json");
    // Refused reports are logged too. Index 0 is the exact-size report, the last one uploaded.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1]["report_file"], "reports/none.html");  // newest first
    EXPECT_EQ(log[2]["error"], "Report file too large: 50.0MB (max 50MB)");
}

TEST_F(UploadConfig, InterfaceHttpFailsPreparationWhenTheReportCannotBeOpened) {
    if (!transfer_client_available()) GTEST_SKIP() << "built without an HTTP client";
    Json config = default_server_config("http", true);
    const auto result =
        ui_copy::upload_via_http("reports/none.html", "comprehensive_scan", Json::object(), config);
    // The interface copy has no "not found" message of its own; the pattern leaves the reason
    // after the path open, as that text depends on the system.
    EXPECT_THAT(result.error, MatchesRegex("Upload preparation failed: cannot open reports/none.html: .*"));
}

TEST_F(UploadConfig, BuildWithoutClientFailsAtOnce) {
    // The reverse of the skips above: this runs only in a build where those tests do not.
    if (transfer_client_available()) GTEST_SKIP() << "this build has libcurl";
    const auto report = write_report("r.html", "x");
    Json http = default_server_config("http", true);
    EXPECT_EQ(ui_copy::upload_via_http(report, "comprehensive_scan", Json::object(), http).error,
              NO_HTTP_CLIENT);
    EXPECT_EQ(engine_copy::upload_via_http(report, "full", Json::object(), http).error, NO_HTTP_CLIENT);
    Json ftp = default_server_config("ftp", true);
    // Complete credentials, so that the settings check passes and the missing client is what stops
    // the upload.
    ftp["ftp_settings"] = Json{{"host", "127.0.0.1"}, {"username", "u"}, {"password", "pw-1"}};
    EXPECT_EQ(ui_copy::upload_via_ftp(report, "comprehensive_scan", ftp).error,
              "Upload failed: " + std::string(NO_FTP_CLIENT));
    EXPECT_EQ(engine_copy::upload_via_ftp(report, "full", Json::object(), ftp).error,
              "Upload Error: " + std::string(NO_FTP_CLIENT));
    // The client is checked before the connection is announced.
    EXPECT_THAT(printed(), Not(HasSubstr("Connecting")));
}

// --- logs ------------------------------------------------------------------------------------------

class UploadLogs : public UploadWorld {};

TEST_F(UploadLogs, Both150UploadsKeepTheNewest100InTheirOwnOrder) {
    // 50 more than the log holds, so the trimming has to drop id-0 to id-49. Numbered ids show
    // which end was cut.
    for (int i = 0; i < 150; ++i) {
        UploadResult result;
        result.upload_id = "id-" + std::to_string(i);
        log_upload_result(interface_upload_log(), "r.html", "comprehensive_scan", result);
        engine_copy::log_upload_result("r.html", "full", result);
    }
    const auto ui = log_of("upload_log.json");
    const auto engine = log_of("diagnosis_logs/upload_history.json");
    ASSERT_EQ(ui.size(), 100u);
    ASSERT_EQ(engine.size(), 100u);
    // This log appends, so the oldest kept entry is first and trimming takes from the front. The
    // engine's log inserts at the front and trims at the back; cutting the wrong end in either
    // would keep old entries and lose new ones.
    EXPECT_EQ(ui.front()["upload_id"], "id-50");
    EXPECT_EQ(ui.back()["upload_id"], "id-149");
    EXPECT_EQ(engine.front()["upload_id"], "id-149");
    EXPECT_EQ(engine.back()["upload_id"], "id-50");
}

TEST_F(UploadLogs, EntriesHaveTheirKeysInOrderAndEachLogItsEncoding) {
    UploadResult result;
    result.success = true;
    result.message = "Zürich ✓";
    log_upload_result(interface_upload_log(), "reports/ä.html", "custom", result);
    engine_copy::log_upload_result("reports/ä.html", "full", result);

    const auto ui_text = read_text(program_ / "upload_log.json");
    const auto engine_text = read_text(program_ / "diagnosis_logs" / "upload_history.json");
    // In a raw string the backslashes are literal: the interface log must contain the escapes
    // themselves, six ASCII characters each, while the engine log holds the UTF-8 bytes.
    EXPECT_THAT(ui_text, HasSubstr(R"("message": "Z\u00fcrich \u2713")"));
    EXPECT_THAT(ui_text, HasSubstr("[\n  {\n    \"timestamp\": "));
    EXPECT_THAT(engine_text, HasSubstr(R"("message": "Zürich ✓")"));

    // auto makes a copy of the entry, so it outlives the parsed array it came from.
    const auto ui = Json::parse(ui_text)[0];
    std::vector<std::string> keys;
    for (const auto& [key, value] : ui.items()) keys.push_back(key);
    // Relies on Json keeping the keys in the order of the file.
    EXPECT_THAT(keys, ElementsAre("timestamp", "report_path", "scan_type", "upload_success", "upload_id",
                                  "server_url", "error", "message"));
    EXPECT_THAT(Json::parse(engine_text)[0].begin().key(), "timestamp");
    EXPECT_TRUE(Json::parse(engine_text)[0].contains("report_file"));
    EXPECT_THAT(ui["timestamp"].get<std::string>(),
                MatchesRegex(R"(20[0-9]{2}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(\.[0-9]{6})?)"));
}

TEST_F(UploadLogs, UnusableOldLogCountsAsEmpty) {
    for (const std::string old : {"{broken", R"({"not": "a list"})", "42"}) {
        // Opening the stream truncates the file, so each round starts from the unusable text and
        // not from the log written in the round before.
        std::ofstream(program_ / "upload_log.json") << old;
        log_upload_result(interface_upload_log(), "r.html", "custom", UploadResult{});
        EXPECT_EQ(log_of("upload_log.json").size(), 1u) << old;
    }
}

TEST_F(UploadLogs, WriteFailureWarnsAndLeavesTheResultAlone) {
    // create_directories also makes the last part a directory, so the log cannot be opened as a
    // file. The call below must then warn instead of throwing.
    fs::create_directories(program_ / "diagnosis_logs" / "upload_history.json");  // a folder in the way
    engine_copy::log_upload_result("r.html", "full", UploadResult{});
    EXPECT_THAT(printed(), HasSubstr("Warning: Could not log upload result: "));
}

// --- names and texts -------------------------------------------------------------------------------

TEST(UploadNames, StampAndTimestampForms) {
    const auto stamp = UploadStamp::now();
    EXPECT_THAT(stamp.timestamp, MatchesRegex("20[0-9]{6}_[0-9]{6}"));
    // Always three digits, so milliseconds below 100 need leading zeros. The random part needs
    // none because it starts at 100.
    EXPECT_THAT(stamp.ms, MatchesRegex("[0-9]{3}"));
    const int rand = std::stoi(stamp.rand);
    EXPECT_GE(rand, 100);
    EXPECT_LE(rand, 999);
    EXPECT_EQ(stamp.joined(), stamp.timestamp + "_" + stamp.ms + "_" + stamp.rand);
}

TEST(UploadNames, ComputerAndRemoteNames) {
    EXPECT_EQ(computer_for_name("QA-Bench 7 x"), "QA_Bench_7_x");
    // One underscore for each replaced character, so CR LF gives two. FTP commands end at a line
    // break, so one inside a name would split the command.
    EXPECT_EQ(safe_remote_name("a/b\\c\r\nd.html"), "a_b_c__d.html");

    Json system = Json::object();
    EXPECT_EQ(engine_copy::ftp_upload_name("full", system, "S"), "PEXLO_Report_full_S.html");
    // An empty name is treated like an absent one: the part is dropped along with its underscore,
    // leaving no double underscore in the result.
    system["computer_name"] = "";
    EXPECT_EQ(engine_copy::ftp_upload_name("full", system, "S"), "PEXLO_Report_full_S.html");
    system["computer_name"] = "DESK-01 A";
    EXPECT_EQ(engine_copy::ftp_upload_name("full", system, "S"), "PEXLO_Report_DESK_01_A_full_S.html");
}

class UploadNamesWorld : public UploadWorld {};

TEST_F(UploadNamesWorld, InterfaceNameUsesNetworkNameAndReportExtension) {
    // The literal S takes the place of a stamp, which keeps the expected name fixed. The extension
    // follows the report, .txt here and .html below.
    EXPECT_EQ(ui_copy::upload_name("reports/x.txt", "scenario_slow_boot", "S"),
              "PEXLO_UI_Report_QA_Bench_7_scenario_slow_boot_S.txt");
    EXPECT_EQ(ui_copy::upload_name("reports/x.html", "gpu_diagnostic", "S"),
              "PEXLO_UI_Report_QA_Bench_7_gpu_diagnostic_S.html");
}

TEST(UploadDirectories, PrefixesFromTheRoot) {
    // Parents come before children, so directories can be created one level at a time. Trailing
    // and doubled slashes add no entry, a relative path stays relative, and the root alone gives
    // an empty list.
    EXPECT_THAT(directory_prefixes("/Reports/2025/"), ElementsAre("/Reports", "/Reports/2025"));
    EXPECT_THAT(directory_prefixes("/Reports"), ElementsAre("/Reports"));
    EXPECT_THAT(directory_prefixes("in//box/"), ElementsAre("in", "in/box"));
    EXPECT_THAT(directory_prefixes("/"), ElementsAre());
}

TEST(UploadTexts, FirstCharsCountsCharactersNotBytes) {
    // Each of these letters takes two bytes in UTF-8, so two characters are four bytes. Cutting at
    // two bytes would leave only the first letter.
    EXPECT_EQ(first_chars("äöü", 2), "äö");
    EXPECT_EQ(first_chars(std::string(300, 'x'), 200), std::string(200, 'x'));
    // The byte FF cannot occur in UTF-8 and becomes the replacement character U+FFFD, whose three
    // bytes are EF BF BD. A limit beyond the end returns the whole text.
    EXPECT_EQ(first_chars("ab\xff", 5), "ab\xEF\xBF\xBD");
}

TEST(UploadTexts, RedactReplacesEverySecretEverywhere) {
    // The empty secret must be skipped, since an empty search text matches at every position.
    EXPECT_EQ(redact("key=s3 and s3 again; pw", {"s3", "", "pw"}), "key=*** and *** again; ***");
    // Matches do not overlap: "aaaa" holds "aa" twice, and two times three stars makes six.
    EXPECT_EQ(redact("aaaa", {"aa"}), "******");
}

TEST(UploadTexts, Truthiness) {
    // Any non-empty string, list or object is true whatever it contains, so the string "false" and
    // the list [0] both count.
    for (const char* yes : {"true", "1", "2.5", "\"x\"", "\"false\"", "[0]", "{\"a\":1}"})
        EXPECT_TRUE(truthy(Json::parse(yes))) << yes;
    for (const char* no : {"false", "0", "0.0", "\"\"", "null", "[]", "{}"})
        EXPECT_FALSE(truthy(Json::parse(no))) << no;
}

TEST(UploadDigest, Md5OfAStream) {
    if (!transfer_client_available()) GTEST_SKIP() << "built without OpenSSL";
    std::istringstream empty("");
    // A stream without data is valid input and yields the MD5 of zero bytes, not an empty string.
    EXPECT_EQ(md5_hex(empty), "d41d8cd98f00b204e9800998ecf8427e");
    std::istringstream fox("The quick brown fox jumps over the lazy dog");
    EXPECT_EQ(md5_hex(fox), "9e107d9d372bb6826bd81d3542a419d6");
}

}  // namespace
}  // namespace pexlo::upload::testing
