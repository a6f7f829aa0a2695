// The update check against a scripted feed server on 127.0.0.1.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>

#include <nlohmann/json.hpp>

#include "support/feed_server.h"
#include "support/temp_dir.h"
#include "support/tls_files.h"
#include "update_check/update_check.h"

namespace pexlo::update_check {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The feed server with requests that ask it within a short time-out.
class FeedServer : public testing_support::FeedServer {
  public:
    // Takes the folder by reference and hands on just its path, so the TempDir stays with the
    // caller and must outlive the server.
    FeedServer(const testing_support::TempDir& folder, const json& script)
        : testing_support::FeedServer(folder.path(), script) {}
    // Builds a new request on every call, so a test can change its copy without affecting later
    // ones. Two seconds are ample for a local server and keep a hanging check from holding up the
    // run.
    FeedRequest request(const std::string& path = "/pexlo/latest.json") const {
        FeedRequest request;
        request.url = url(path);
        request.timeout = std::chrono::seconds(2);
        return request;
    }
};

// The body is passed as raw text and not as JSON, so a test can also serve something that is no
// feed at all.
json feed(const std::string& body, int status = 200) {
    return json{{"status", status}, {"body", body}};
}

// gtest makes a new fixture for each test, so no folder is shared between tests. As a member, the
// folder also outlives the servers created inside the test bodies.
class FeedCheck : public ::testing::Test {
  protected:
    testing_support::TempDir folder_;
};

// The running version is 1.0.0, as the User-Agent below shows. "1.0.1" is higher in its third part
// and counts as an update; the equal version and the shorter "0.9" do not.
TEST_F(FeedCheck, NewerSameAndOlderVersions) {
    FeedServer server(folder_, {{"/newer", feed(R"({"version": "1.0.1", "notes": "Faster scans"})")},
                                {"/same", feed(R"({"version": "1.0.0"})")},
                                {"/older", feed(R"({"version": "0.9"})")}});
    const auto newer = check_for_updates(server.request("/newer"));
    ASSERT_FALSE(newer.error) << *newer.error;
    EXPECT_TRUE(newer.update_available);
    EXPECT_EQ(newer.latest, "1.0.1");
    EXPECT_EQ(newer.notes, "Faster scans");
    // A feed without a download address leaves the field unset and is still a valid answer.
    EXPECT_EQ(newer.download_url, std::nullopt);
    for (const char* path : {"/same", "/older"}) {
        const auto result = check_for_updates(server.request(path));
        ASSERT_FALSE(result.error) << *result.error;
        EXPECT_FALSE(result.update_available) << path;
    }
    const auto requests = server.requests();
    // Three checks make exactly three requests, so none was repeated or sent in advance.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0]["headers"]["User-Agent"], "VORQUIL-PEXLO/1.0.0");
}

TEST_F(FeedCheck, HttpErrorsAndAnswersThatAreNoFeedAreToldApart) {
    FeedServer server(folder_, {{"/500", feed("oops", 500)},
                                {"/html", feed("<html>maintenance</html>")},
                                {"/big", {{"body_bytes", 10 * 1024 * 1024}}}});
    struct Case {
        const char* path;
        const char* error;
    };
    // The first path is not in the script, which is why the server answers 404. The last body is
    // 10 MB, far over the 64 KB limit that its message names.
    const Case cases[] = {
        {"/pexlo/latest.json", "the update server returned HTTP 404"},
        {"/500", "the update server returned HTTP 500"},
        {"/html", "invalid response from the update server ([json.exception.parse_error"},
        {"/big", "invalid response from the update server (the answer is larger than 64 KB)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto result = check_for_updates(server.request(c.path));
        ASSERT_TRUE(result.error.has_value());
        // Only the beginning is compared, because the rest of a parse error comes from the JSON
        // library and can change with it.
        EXPECT_THAT(*result.error, StartsWith(c.error));
        EXPECT_FALSE(result.update_available);
    }
}

TEST_F(FeedCheck, AStalledServerEndsAtTheTimeOut) {
    FeedServer server(folder_, {{"/pexlo/latest.json", {{"stall", 10}}}});
    auto request = server.request();
    // The limit must be well below the server's stall of 10 seconds. The 5 seconds allowed below
    // leave room for a slow machine, yet a check that waited out the stall would still fail.
    request.timeout = std::chrono::milliseconds(800);
    const auto started = std::chrono::steady_clock::now();
    const auto result = check_for_updates(request);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    ASSERT_TRUE(result.error.has_value());
    EXPECT_THAT(*result.error, StartsWith("no connection to the update server ("));
}

// Nothing listens on the chosen port, so the connection itself fails. The message starts like the
// one for a stalled server, and the caller sees both as no connection.
TEST_F(FeedCheck, NoServerIsNoConnection) {
    FeedRequest request;
    request.url = "http://127.0.0.1:" + std::to_string(testing_support::closed_port()) + "/pexlo/latest.json";
    const auto result = check_for_updates(request);
    ASSERT_TRUE(result.error.has_value());
    EXPECT_THAT(*result.error, StartsWith("no connection to the update server ("));
}

TEST_F(FeedCheck, RedirectsAreFollowedOnlyWithinTheSameHost) {
    FeedServer server(
        folder_,
        {{"/old", {{"status", 301}, {"headers", {{"Location", "/pexlo/latest.json"}}}}},
         {"/pexlo/latest.json", feed(R"({"version": "1.2"})")},
         {"/elsewhere",
          {{"status", 302}, {"headers", {{"Location", "http://localhost:{port}/pexlo/latest.json"}}}}},
         {"/loop", {{"status", 302}, {"headers", {{"Location", "/loop"}}}}}});
    const auto moved = check_for_updates(server.request("/old"));
    ASSERT_FALSE(moved.error) << *moved.error;
    EXPECT_TRUE(moved.update_available);

    const auto elsewhere = check_for_updates(server.request("/elsewhere"));
    ASSERT_TRUE(elsewhere.error.has_value());
    EXPECT_THAT(*elsewhere.error, HasSubstr("redirected to another address, which is not followed"));
    EXPECT_THAT(*elsewhere.error, HasSubstr("localhost"));
    EXPECT_FALSE(elsewhere.update_available);

    // The path redirects to itself within the same host, so the host rule does not stop it; the
    // check must still come to an end and report an error.
    const auto loop = check_for_updates(server.request("/loop"));
    ASSERT_TRUE(loop.error.has_value());
    EXPECT_FALSE(loop.update_available);
    // The refused address is never asked.
    for (const auto& request : server.requests()) EXPECT_NE(request["headers"]["Host"], "localhost");
}

TEST_F(FeedCheck, AnHttpsFeedIsReadOnlyWhenItsCertificateIsTrusted) {
    const auto& tls = testing_support::TlsFiles::get();
    // The base class is used directly because the wrapper above has no parameters for a
    // certificate and key.
    testing_support::FeedServer server(folder_.path(), {{"/pexlo/latest.json", feed(R"({"version": "2.0"})")}},
                                       tls.cert, tls.key);
    FeedRequest request;
    request.url = server.url();
    request.timeout = std::chrono::seconds(5);
    ASSERT_THAT(request.url, StartsWith("https://127.0.0.1:"));

    // Trust comes from the test authority that goes with the server's certificate, which makes
    // this the one connection expected to succeed.
    request.trust.ca_file = tls.ca.string();
    const auto trusted = check_for_updates(request);
    ASSERT_FALSE(trusted.error) << *trusted.error;
    EXPECT_TRUE(trusted.update_available);
    EXPECT_EQ(trusted.latest, "2.0");

    // A certificate from another authority, or none the system knows: no answer is taken.
    for (const std::string& ca : {tls.other_ca.string(), std::string()}) {
        // The request is otherwise unchanged, so a refusal can come only from the different
        // authority setting.
        request.trust.ca_file = ca;
        const auto refused = check_for_updates(request);
        ASSERT_TRUE(refused.error.has_value()) << ca;
        EXPECT_FALSE(refused.update_available) << ca;
        EXPECT_FALSE(refused.latest) << ca;
    }
    // The certificate is checked during the TLS handshake, before any HTTP request is sent, so the
    // server has recorded just the trusted one.
    EXPECT_EQ(server.requests().size(), 1u) << "the refused connections never sent their request";
}

}  // namespace
}  // namespace pexlo::update_check
