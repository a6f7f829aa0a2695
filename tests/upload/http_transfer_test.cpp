// Both copies' HTTP uploads against the scripted HTTP(S) server on 127.0.0.1.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "peers.h"
#include "upload/engine_copy.h"
#include "upload/ui_copy.h"

namespace pexlo::upload::testing {
namespace {

using std::chrono::seconds;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::Not;
using ::testing::StartsWith;

// The umlaut and the check mark take more than one byte each, so a size or hash taken over
// characters would not match one taken over the stored bytes.
const std::string HTTP_REPORT = "<html><body>Bericht für QA-Bench 7 \xe2\x9c\x93</body></html>\n";

// Builds one step of the server's script. When a test makes more requests than the script has
// steps, the last step is served again, so a single 404 answers three attempts.
Json answer(int status, const std::string& body) {
    return Json{{"status", status}, {"body", body}};
}

class HttpUpload : public UploadWorld {
  protected:
    // Starts from the default HTTP settings and replaces the address and the key. The result is
    // returned by value, so tests can go on to change the timeout, the attempt count or the CA
    // file in their own copy.
    Json config_for(const HttpPeer& peer, const char* scheme = "http") const {
        Json config = default_server_config("http", true);
        config["upload_url"] = peer.url(scheme);
        config["api_key"] = API_KEY;
        return config;
    }
};

TEST_F(HttpUpload, InterfaceCopyRetriesServerErrorsWaitingTwoThenFourSeconds) {
    // Two refusals and then an acceptance use up exactly three attempts, so the success can only
    // come from the third one.
    HttpPeer peer(peer_ / "http",
                  Json::array({answer(503, "busy"), answer(503, "busy"),
                               answer(200, R"({"upload_id": "srv-77", "url": "https://view.test/77"})")}));
    const auto report = write_report("PEXLO_Component.html", HTTP_REPORT);
    const auto result =
        ui_copy::upload_via_http(report, "custom_component_scan", Json::object(), config_for(peer));

    ASSERT_TRUE(result.success) << result.error;
    EXPECT_EQ(result.upload_id, "srv-77");
    EXPECT_EQ(result.server_url, "https://view.test/77");
    EXPECT_EQ(result.message, "Report uploaded successfully");
    EXPECT_EQ(result.error, "");
    // One wait follows each failed attempt, and it doubles: 2 seconds after the first, 4 after the
    // second. The successful third attempt adds none.
    EXPECT_THAT(sleeps_, ElementsAre(seconds(2), seconds(4)));
    EXPECT_THAT(
        printed_lines(),
        ElementsAre("Uploading report to server (attempt 1)...", "Upload attempt 1 failed, retrying...",
                    "Uploading report to server (attempt 2)...", "Upload attempt 2 failed, retrying...",
                    "Uploading report to server (attempt 3)...", "Report uploaded successfully: srv-77"));

    const auto requests = peer.requests();
    // This has to be an ASSERT, because back() on an empty list is undefined. The third request is
    // the accepted one, so its fields are those that belong to the reported success.
    ASSERT_EQ(requests.size(), 3u);
    const auto& request = requests.back();
    EXPECT_EQ(request["path"], "/api/reports/upload");
    EXPECT_EQ(request["headers"]["Authorization"], "Bearer " + API_KEY);
    EXPECT_EQ(request["headers"]["X-Upload-Source"], "PEXLO-UI");
    const auto& fields = request["fields"];
    EXPECT_EQ(fields["scan_type"], "custom_component_scan");
    // The call passed an empty system object, so the machine name does not come from that
    // argument, and it arrives with underscores instead of a space or hyphen.
    EXPECT_EQ(fields["computer_name"], "QA_Bench_7");
    EXPECT_EQ(fields["upload_source"], "PEXLO_UI");
    EXPECT_THAT(fields["timestamp"].get<std::string>(), MatchesRegex("[0-9]{8}_[0-9]{6}"));
    // The id is compared with the time stamp in the same request and not with the clock, so the
    // check cannot fail because a second passed in between.
    EXPECT_THAT(fields["unique_id"].get<std::string>(),
                StartsWith(fields["timestamp"].get<std::string>() + "_"));
    EXPECT_FALSE(fields.contains("os_version"));  // no system information, no system fields
    ASSERT_EQ(request["files"].size(), 1u);
    const auto& file = request["files"][0];
    EXPECT_EQ(file["name"], "report");
    EXPECT_EQ(file["content_type"], "text/html");
    // The expected file name is built from the unique_id the server received, so the form field
    // and the name of the attached file have to agree within one request.
    EXPECT_EQ(file["filename"], "PEXLO_UI_Report_QA_Bench_7_custom_component_scan_" +
                                    fields["unique_id"].get<std::string>() + ".html");
    // The refused attempts must carry the whole report too. A file stream left at its end after
    // the first attempt would send an empty body on the second and third.
    for (const auto& each : requests)
        EXPECT_EQ(read_text(each["files"][0]["saved"].get<std::string>()), HTTP_REPORT);
    // The log holds the id given by the server, not the name the copy made for itself.
    EXPECT_EQ(log_of("upload_log.json")[0]["upload_id"], "srv-77");
}

TEST_F(HttpUpload, InterfaceCopyFallsBackToItsOwnNamesAndSendsSystemFields) {
    // The body is valid JSON but an array, so it has no upload_id or url to read. The status alone
    // makes this a success; the id falls back to the copy's own file name and the address stays
    // empty.
    HttpPeer peer(peer_ / "http", Json::array({answer(200, "[\"not an object\"]")}));
    const auto result =
        ui_copy::upload_via_http(write_report("r.html", HTTP_REPORT), "gpu_diagnostic",
                                 Json{{"component", "gpu"}, {"output", "no_output"}}, config_for(peer));
    ASSERT_TRUE(result.success);
    EXPECT_THAT(result.upload_id, StartsWith("PEXLO_UI_Report_QA_Bench_7_gpu_diagnostic_"));
    EXPECT_EQ(result.server_url, "");
    const auto fields = peer.requests().at(0)["fields"];
    // A system object that has entries but lacks these keys sends "Unknown" for each of the three,
    // whereas an empty object leaves os_version out of the request altogether.
    EXPECT_EQ(fields["os_version"], "Unknown");
    EXPECT_EQ(fields["manufacturer"], "Unknown");
    EXPECT_EQ(fields["model"], "Unknown");
}

TEST_F(HttpUpload, InterfaceCopyStopsAtOnceBelow500) {
    // The second answer would turn a mistaken retry into a success, so stopping after the 404
    // shows both in the result and in the request count.
    HttpPeer peer(peer_ / "http", Json::array({answer(404, "no such endpoint"), answer(200, "{}")}));
    const auto result = ui_copy::upload_via_http(write_report("r.html", HTTP_REPORT), "comprehensive_scan",
                                                 Json::object(), config_for(peer));
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.error, "Server error: 404 - no such endpoint");
    EXPECT_EQ(peer.requests().size(), 1u);
    EXPECT_THAT(sleeps_, IsEmpty());
}

TEST_F(HttpUpload, InterfaceCopyRetriesNetworkErrors) {
    Json config = default_server_config("http", true);
    // Nothing listens on this port, so the connection fails before there is any HTTP status. That
    // case is retried with the same waits of 2 and 4 seconds as a 503.
    config["upload_url"] = "http://127.0.0.1:" + std::to_string(testing_support::closed_port()) + "/up";
    const auto result = ui_copy::upload_via_http(write_report("r.html", HTTP_REPORT), "comprehensive_scan",
                                                 Json::object(), config);
    EXPECT_THAT(result.error, StartsWith("Network error: "));
    EXPECT_THAT(sleeps_, ElementsAre(seconds(2), seconds(4)));
}

TEST_F(HttpUpload, EngineCopyRepeatsOtherStatusesWithoutWaiting) {
    // The body is 254 characters long and the error keeps its first 200, so "tail" and the last 50
    // letters must be gone. Unlike the interface copy, this one tries a 404 again.
    HttpPeer peer(peer_ / "http", Json::array({answer(404, std::string(250, 'n') + "tail")}));
    const auto result = engine_copy::upload_via_http(write_report("r.html", HTTP_REPORT), "full", Json::object(),
                                                     config_for(peer));
    EXPECT_EQ(result.error, "Server error 404: " + std::string(200, 'n'));
    EXPECT_EQ(peer.requests().size(), 3u);
    EXPECT_THAT(sleeps_, IsEmpty());
    // Three attempts give two "retrying" lines. The last failure prints no such line and is
    // reported through the returned error alone.
    EXPECT_THAT(printed_lines(),
                ElementsAre("Uploading report to server...", "Upload attempt 1/3...",
                            "   Upload failed (HTTP 404), retrying...", "Upload attempt 2/3...",
                            "   Upload failed (HTTP 404), retrying...", "Upload attempt 3/3..."));
}

TEST_F(HttpUpload, EngineCopyStopsOn401And413) {
    // These two statuses end the upload at the first attempt, and the returned text is a fixed
    // sentence that leaves out the server's body "no".
    const std::pair<int, std::string> cases[] = {{401, "Authentication failed - check API key"},
                                                 {413, "File too large for server"}};
    for (const auto& [status, error] : cases) {
        // The folder name contains the status, which keeps the records of the two servers apart,
        // so each request count covers one case.
        HttpPeer peer(peer_ / ("http" + std::to_string(status)), Json::array({answer(status, "no")}));
        const auto result = engine_copy::upload_via_http(write_report("r.html", HTTP_REPORT), "full",
                                                         Json::object(), config_for(peer));
        EXPECT_EQ(result.error, error);
        EXPECT_EQ(peer.requests().size(), 1u);
    }
}

TEST_F(HttpUpload, EngineCopySendsMetadataAndTheMd5BasedId) {
    // The engine copy reads the address from view_url, where the interface copy reads url. The
    // answer holds no upload_id, so the id made by the client is the one reported.
    HttpPeer peer(peer_ / "http", Json::array({answer(200, R"({"view_url": "https://view.test/r/9"})")}));
    Json system = Json::object();
    system["computer_name"] = "QA-Bench 7";
    system["serial_number"] = "VQ-TEST-0001";
    system["os_version"] = "Windows 11 Pro 10.0.22631";
    system["region"] = "Österreich";
    const auto report = write_report("PEXLO_Comprehensive_Scan.html", HTTP_REPORT);
    const auto result = engine_copy::upload_via_http(report, "full", system, config_for(peer));

    ASSERT_TRUE(result.success) << result.error;
    // md5 of HTTP_REPORT, first eight hex digits
    std::istringstream bytes(HTTP_REPORT);
    const auto hash = md5_hex(bytes).substr(0, 8);
    // The id is made of scan type, date, time, three digits, serial number, eight hash digits and
    // three more digits. The hash ties it to the content of the report, and MatchesRegex has to
    // match the whole id, not just a part of it.
    EXPECT_THAT(result.upload_id,
                MatchesRegex("PEXLO_full_[0-9]{8}_[0-9]{6}_[0-9]{3}_VQ-TEST-0001_" + hash + "_[0-9]{3}"));
    EXPECT_EQ(result.server_url, "https://view.test/r/9");
    EXPECT_EQ(result.message, "Report uploaded successfully");
    EXPECT_THAT(printed_lines(),
                ElementsAre("Uploading report to server...", "Upload attempt 1/3...",
                            "✅ Report uploaded successfully!", "   Upload ID: " + result.upload_id,
                            "   View online: https://view.test/r/9"));

    const auto request = peer.requests().at(0);
    EXPECT_EQ(request["headers"]["Authorization"], "Bearer " + API_KEY);
    EXPECT_EQ(request["headers"]["User-Agent"], "VORQUIL-PEXLO/1.0.0");
    EXPECT_EQ(request["fields"]["upload_type"], "html_report");
    // The metadata travels as one form field holding serialized JSON, so it has to be parsed a
    // second time after the request record itself.
    const std::string metadata_text = request["fields"]["metadata"];
    // This looks at the raw text because parsing turns the escape back into the letter. The
    // comparison with system further down then shows that nothing was lost on the way.
    EXPECT_THAT(metadata_text, HasSubstr(R"("region":"\u00d6sterreich")"));  // ASCII escapes
    const auto metadata = Json::parse(metadata_text);
    EXPECT_EQ(metadata["upload_id"], result.upload_id);
    EXPECT_EQ(metadata["scan_type"], "full");
    EXPECT_EQ(metadata["file_size"], HTTP_REPORT.size());
    EXPECT_EQ(metadata["client_version"], "VORQUIL PEXLO v1.0.0");
    EXPECT_EQ(metadata["system_info"], system);
    const auto& file = request["files"].at(0);
    EXPECT_EQ(file["name"], "report");
    // The server is given a fixed file name, while the local name, with its full path, appears as
    // report_file in the history log.
    EXPECT_EQ(file["filename"], "report.html");
    EXPECT_EQ(file["content_type"], "text/html");
    EXPECT_EQ(read_text(file["saved"].get<std::string>()), HTTP_REPORT);

    const auto log = log_of("diagnosis_logs/upload_history.json");
    EXPECT_EQ(log[0]["report_file"], report.string());
    EXPECT_EQ(log[0]["upload_success"], true);
}

TEST_F(HttpUpload, EngineCopyWithoutSystemInformationUsesUnknownSerial) {
    HttpPeer peer(peer_ / "http", Json::array({answer(200, "{}")}));
    // Json() is null, not an empty object. It has to be accepted, give the serial number "unknown"
    // in the id and still be sent as an empty object, so that system_info keeps its type.
    const auto result =
        engine_copy::upload_via_http(write_report("r.html", HTTP_REPORT), "custom", Json(), config_for(peer));
    EXPECT_THAT(result.upload_id, MatchesRegex("PEXLO_custom_.*_unknown_[0-9a-f]{8}_[0-9]{3}"));
    EXPECT_EQ(Json::parse(peer.requests().at(0)["fields"]["metadata"].get<std::string>())["system_info"],
              Json::object());
}

TEST_F(HttpUpload, EngineCopyTimeOutAndRefusedConnectionTexts) {
    // The stall of 5 outlasts the timeout of 1 set below, so each attempt ends by the client
    // giving up and not by an answer.
    HttpPeer stalling(peer_ / "stall", Json::array({Json{{"stall", 5}}}));
    Json config = config_for(stalling);
    config["timeout"] = 1;
    config["max_retries"] = 2;
    const auto timeout =
        engine_copy::upload_via_http(write_report("r.html", HTTP_REPORT), "full", Json::object(), config);
    EXPECT_EQ(timeout.error, "Upload timeout - server may be slow or unreachable");
    // With max_retries at 2 the server sees two requests, so the setting counts attempts in total
    // and not repeats after the first one.
    EXPECT_EQ(stalling.requests().size(), 2u);

    // The same config is used again, so the short timeout and the two attempts also apply to the
    // refused connection.
    config["upload_url"] = "http://127.0.0.1:" + std::to_string(testing_support::closed_port()) + "/up";
    const auto refused =
        engine_copy::upload_via_http(write_report("r.html", HTTP_REPORT), "full", Json::object(), config);
    EXPECT_EQ(refused.error, "Connection failed - check internet connection and server URL");
    // The line breaks on both sides make this match a complete line. printed() still holds the
    // output of both uploads, which is why the two texts can be checked together.
    EXPECT_THAT(printed(), HasSubstr("\n   Upload timeout, retrying...\n"));
    EXPECT_THAT(printed(), HasSubstr("\n   Connection failed, retrying...\n"));
    EXPECT_THAT(sleeps_, IsEmpty());
}

TEST_F(HttpUpload, EngineCopyRejectsAnAnswerThatIsNotJson) {
    // The engine copy needs JSON even with status 200. An answer it cannot parse is a failure and
    // is not repeated, since the server has already taken the report.
    HttpPeer peer(peer_ / "http", Json::array({answer(200, "<html>ok</html>")}));
    const auto result = engine_copy::upload_via_http(write_report("r.html", HTTP_REPORT), "full", Json::object(),
                                                     config_for(peer));
    EXPECT_FALSE(result.success);
    EXPECT_THAT(result.error, StartsWith("Upload request failed: "));
    EXPECT_EQ(peer.requests().size(), 1u);
}

TEST_F(HttpUpload, BadUrlIsARequestFailure) {
    Json config = default_server_config("http", true);
    // No server is needed, because the scheme itself is refused. Each copy puts its own prefix on
    // the failure, and for the interface copy it is the same one as for a refused connection.
    config["upload_url"] = "gopher://127.0.0.1/up";
    const auto engine =
        engine_copy::upload_via_http(write_report("r.html", HTTP_REPORT), "full", Json::object(), config);
    EXPECT_THAT(engine.error, StartsWith("Upload request failed: "));
    const auto ui = ui_copy::upload_via_http(write_report("r.html", HTTP_REPORT), "comprehensive_scan",
                                             Json::object(), config);
    EXPECT_THAT(ui.error, StartsWith("Network error: "));
}

TEST_F(HttpUpload, HttpsWithAPrivateCaAndWithAnUntrustedOne) {
    HttpPeer peer(peer_ / "https", Json::array({answer(200, "{}")}), /*tls=*/true);
    Json config = config_for(peer, "https");
    // With the CA file set to the server's own CA, the engine copy accepts the certificate. The
    // second half changes that file and the attempt count but keeps the server, so the certificate
    // check decides the outcome.
    config["ca_file"] = TlsFiles::get().ca.string();
    const auto trusted =
        engine_copy::upload_via_http(write_report("r.html", HTTP_REPORT), "full", Json::object(), config);
    EXPECT_TRUE(trusted.success) << trusted.error;

    config["ca_file"] = TlsFiles::get().other_ca.string();
    config["max_retries"] = 1;
    const auto untrusted =
        engine_copy::upload_via_http(write_report("r.html", HTTP_REPORT), "full", Json::object(), config);
    // The engine copy reports a failed certificate check with the same sentence as a refused
    // connection. Only the interface copy's error, checked next, mentions the certificate.
    EXPECT_EQ(untrusted.error, "Connection failed - check internet connection and server URL");
    const auto ui = ui_copy::upload_via_http(write_report("r.html", HTTP_REPORT), "comprehensive_scan",
                                             Json::object(), config);
    EXPECT_THAT(ui.error, AllOf(StartsWith("Network error: "), HasSubstr("certificate")));
    EXPECT_EQ(peer.requests().size(), 1u);  // the untrusted attempts never sent the request
}

TEST_F(HttpUpload, ServerThatEchoesTheKeyNeverGetsItPrintedOrLogged) {
    // The server puts the Authorization header it received in place of the braces, so the body of
    // the error contains the real key. Both copies quote that body, which makes the error text a
    // way for the key to reach the screen or a log.
    HttpPeer peer(peer_ / "http", Json::array({answer(500, "denied for {authorization}")}));
    const auto ui = ui_copy::upload_via_http(write_report("r.html", HTTP_REPORT), "comprehensive_scan",
                                             Json::object(), config_for(peer));
    EXPECT_EQ(ui.error, "Server error: 500 - denied for Bearer ***");
    const auto engine = engine_copy::upload_via_http(write_report("r.html", HTTP_REPORT), "full", Json::object(),
                                                     config_for(peer));
    EXPECT_EQ(engine.error, "Server error 500: denied for Bearer ***");
    // TearDown checks every printed line and every file the program wrote.
}

TEST_F(HttpUpload, ShortKeyDoesNotMangleTheProgramsOwnNames) {
    HttpPeer peer(peer_ / "http", Json::array({answer(200, "{}")}));
    Json config = config_for(peer);
    config["api_key"] = "2";  // occurs in every time stamp
    const auto result = ui_copy::upload_via_http(write_report("r.html", HTTP_REPORT), "comprehensive_scan",
                                                 Json::object(), config);
    // After the eight-digit date and an underscore come 14 characters: six digits of time, an
    // underscore and seven more. Masking each "2" would put asterisks there and break the match.
    // The id ends in .html because it is the file name used as fallback.
    EXPECT_THAT(result.upload_id,
                MatchesRegex("PEXLO_UI_Report_QA_Bench_7_comprehensive_scan_[0-9]{8}_[0-9_]{14}\\.html"));
    EXPECT_EQ(log_of("upload_log.json")[0]["upload_id"], result.upload_id);
}

TEST_F(HttpUpload, EngineDispatchUsesEnvironmentAndLogsHttp) {
    HttpPeer peer(peer_ / "http", Json::array({answer(200, "{}")}));
    // The dispatching function takes no config, and this test writes none, so the address and the
    // key can reach it through these variables. The Authorization header checked below shows that
    // the key did.
    set_env("PEXLO_UPLOAD_URL", peer.url());
    set_env("PEXLO_API_KEY", API_KEY);
    const auto result =
        engine_copy::upload_report_to_server(write_report("r.html", HTTP_REPORT), "full", Json::object());
    EXPECT_TRUE(result.success) << result.error;
    EXPECT_EQ(peer.requests().at(0)["headers"]["Authorization"], "Bearer " + API_KEY);
    EXPECT_EQ(log_of("diagnosis_logs/upload_history.json").size(), 1u);
}

}  // namespace
}  // namespace pexlo::upload::testing
