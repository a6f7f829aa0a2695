#include "probe/json.h"

#include <gtest/gtest.h>

namespace pexlo::probe {
namespace {

using Records = std::optional<std::vector<Json>>;

TEST(JsonRecords, ConvertToJsonAnswersInEveryShape) {
    const Json battery = {{"Name", "VQ Battery"}, {"EstimatedChargeRemaining", 87}};
    const struct {
        const char* text;
        Records dropped;  // scalars dropped (the default)
        Records kept;     // scalars kept
    } cases[] = {
        {R"({"Name":"VQ Battery","EstimatedChargeRemaining":87})", std::vector{battery}, std::vector{battery}},
        {" \r\n{\"Name\":\"VQ Battery\",\"EstimatedChargeRemaining\":87}\r\n", std::vector{battery},
         std::vector{battery}},
        // An array's elements stay as they are, scalars among them too.
        {R"([{"Name":"A"},3,{"Name":"B"}])", std::vector<Json>{{{"Name", "A"}}, 3, {{"Name", "B"}}},
         std::vector<Json>{{{"Name", "A"}}, 3, {{"Name", "B"}}}},
        {"[]", std::vector<Json>{}, std::vector<Json>{}},
        {"", std::vector<Json>{}, std::vector<Json>{}},
        {" \r\n\t", std::vector<Json>{}, std::vector<Json>{}},
        {"null", std::vector<Json>{}, std::vector<Json>{}},
        {"42", std::vector<Json>{}, std::vector<Json>{42}},
        {R"("VQ-0001")", std::vector<Json>{}, std::vector<Json>{"VQ-0001"}},
        // Not JSON: a truncated answer, an error text on standard output, two documents.
        {R"([{"Name":"A"},{"Na)", std::nullopt, std::nullopt},
        {"Get-CimInstance : Access denied", std::nullopt, std::nullopt},
        {R"({"Name":"A"} {"Name":"B"})", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_json_records(c.text), c.dropped) << c.text;
        EXPECT_EQ(parse_json_records(c.text, Scalars::Kept), c.kept) << c.text;
    }
}

TEST(JsonRecords, ListsOfObjectsFromScriptValues) {
    EXPECT_TRUE(as_list(nullptr).empty());
    EXPECT_TRUE(as_list(42).empty());
    EXPECT_EQ(as_list(Json{{"Name", "A"}}).size(), 1u);
    EXPECT_EQ(as_list(Json::parse(R"([{"Name":"A"}, 3, "x", null, {"Name":"B"}])")),
              (std::vector<Json>{{{"Name", "A"}}, {{"Name", "B"}}}));
    // The wrapper older PowerShell versions write is read like the plain array; without Count it is an
    // ordinary object.
    const auto wrapped = Json::parse(R"({"value":[{"Name":"A"},{"Name":"B"}],"Count":2})");
    ASSERT_EQ(as_list(wrapped).size(), 2u);
    EXPECT_EQ(as_list(wrapped)[1]["Name"], "B");
    EXPECT_EQ(as_list(Json::parse(R"({"value":{"Name":"A"},"Count":1})")), (std::vector<Json>{{{"Name", "A"}}}));
    const auto plain = Json::parse(R"({"value":[{"Name":"A"}]})");
    EXPECT_EQ(as_list(plain), (std::vector<Json>{plain}));
}

}  // namespace
}  // namespace pexlo::probe
