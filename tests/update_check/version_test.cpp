// Version values and the judgement of a feed document.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "update_check/update_check.h"

namespace pexlo::update_check {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The result has no padding: three runs of digits give three elements, and a missing part is not
// filled with zero. Text between the runs only separates them, so "v2.1-beta3" becomes 2, 1, 3,
// with the beta number taken as the third part.
TEST(VersionTuple, TakesTheFirstFourRunsOfDigits) {
    EXPECT_THAT(version_tuple("1.0.0"), ElementsAre(1, 0, 0));
    EXPECT_THAT(version_tuple("v2.1-beta3"), ElementsAre(2, 1, 3));
    EXPECT_THAT(version_tuple("1.2.3.4.5"), ElementsAre(1, 2, 3, 4));
    // Text without digits gives an empty result. So does a run too large to hold: the whole tuple
    // is dropped, including the 1 that came before it.
    EXPECT_THAT(version_tuple("release"), IsEmpty());
    EXPECT_THAT(version_tuple("1.99999999999999999999"), IsEmpty()) << "no number that long is a version";
}

TEST(VersionTuple, ComparesNumerically_AndAPrefixIsOlder) {
    struct Case {
        const char* newer;
        const char* older;
    };
    for (const auto& c : {Case{"1.10", "1.9"}, Case{"1.0.0.0", "1.0.0"}, Case{"2.0.0-beta", "1.9.9"},
                          Case{"1.0.1", "1.0.0"}, Case{"10", "9.9.9.9"}}) {
        EXPECT_GT(version_tuple(c.newer), version_tuple(c.older)) << c.newer << " vs " << c.older;
    }
    EXPECT_EQ(version_tuple("v1.0.0"), version_tuple("1.0.0"));
}

TEST(JudgeFeed, ComparesTheFeedsVersionWithTheRunningOne) {
    struct Case {
        const char* feed;
        bool available;
        const char* latest;
    };
    // The feed's version is trimmed and reported as latest even when there is no update. "1.0"
    // gives 1, 0, a prefix of the running 1, 0, 0, and therefore counts as older. A JSON number is
    // accepted through its text: 2 becomes "2", and 1.0 keeps its decimal.
    const Case cases[] = {
        {R"({"version": "1.0.1"})", true, "1.0.1"}, {R"({"version": "  1.0.0 "})", false, "1.0.0"},
        {R"({"version": "1.0"})", false, "1.0"},    {R"({"version": "0.9.12"})", false, "0.9.12"},
        {R"({"version": "1.10"})", true, "1.10"},   {R"({"version": "2.0.0-beta"})", true, "2.0.0-beta"},
        {R"({"version": 2})", true, "2"},           {R"({"version": 1.0})", false, "1.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.feed);
        const auto result = judge_feed(c.feed, "1.0.0");
        // The streamed message is evaluated only when the expectation fails, which is exactly when
        // the optional holds an error to dereference.
        EXPECT_FALSE(result.error.has_value()) << *result.error;
        EXPECT_EQ(result.update_available, c.available);
        EXPECT_EQ(result.latest, c.latest);
    }
}

TEST(JudgeFeed, AFeedThatIsNoFeedGivesAClearErrorAndNeverAnUpdate) {
    struct Case {
        const char* feed;
        const char* error;
    };
    // Each expected text is a prefix. The parse errors go on with the JSON library's own details,
    // which are left open here. A missing, blank or null version gives one and the same message,
    // while an array gets another.
    const Case cases[] = {
        {R"({"notes": "x"})",
         "invalid response from the update server (the update server sent no version number)"},
        {R"({"version": "   "})",
         "invalid response from the update server (the update server sent no version number)"},
        {R"({"version": null})",
         "invalid response from the update server (the update server sent no version number)"},
        {R"({"version": ["2"]})",
         "invalid response from the update server (the version is not a text or a number)"},
        {R"({"version": "latest"})",
         "invalid response from the update server ('latest' is not a version number)"},
        {R"(["1.0.1"])", "invalid response from the update server (the answer is not a JSON object)"},
        {"<html>Moved</html>", "invalid response from the update server ([json.exception.parse_error"},
        {"", "invalid response from the update server ([json.exception.parse_error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.feed);
        const auto result = judge_feed(c.feed, "1.0.0");
        // This has to be an ASSERT, because the next line dereferences the error.
        ASSERT_TRUE(result.error.has_value());
        EXPECT_THAT(*result.error, ::testing::StartsWith(c.error));
        EXPECT_FALSE(result.update_available);
    }
}

TEST(JudgeFeed, KeepsOnlyAWebAddressAsTheDownloadLink) {
    struct Case {
        const char* url;
        std::optional<std::string> kept;
    };
    // The first two addresses differ only in their scheme, and only the https one is kept. The
    // last one has https but contains a space, which is enough to drop it.
    const Case cases[] = {
        {"https://www.vorquil.com/pexlo/PEXLO-1.1.0.exe", "https://www.vorquil.com/pexlo/PEXLO-1.1.0.exe"},
        {"http://www.vorquil.com/pexlo/PEXLO-1.1.0.exe", std::nullopt},
        {"file:///C:/Windows/System32/calc.exe", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"https://evil.example/a b", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        nlohmann::json feed = {{"version", "1.1.0"}, {"download_url", c.url}, {"notes", " Faster scans. "}};
        const auto result = judge_feed(feed.dump(), "1.0.0");
        // A refused link empties this field alone. The judgement goes on, and the trimmed notes
        // still arrive.
        EXPECT_EQ(result.download_url, c.kept);
        EXPECT_EQ(result.notes, "Faster scans.");
    }
}

}  // namespace
}  // namespace pexlo::update_check
