/*
 * Brings answers of varying shape down to one form, a vector of records. parse_json_records parses
 * text and leaves the shaping to json_records; as_list uses it too, then drops what is not an
 * object.
 */
#include "probe/json.h"

#include "probe/text.h"

namespace pexlo::probe {

std::vector<Json> json_records(const Json& answer, Scalars scalars) {
    if (answer.is_array()) return answer.get<std::vector<Json>>();
    if (answer.is_object()) return {answer};
    if (answer.is_null() || answer.is_discarded() || scalars == Scalars::Dropped) return {};
    return {answer};
}

std::optional<std::vector<Json>> parse_json_records(std::string_view text, Scalars scalars) {
    text = trim_view(text);
    if (text.empty()) return std::vector<Json>{};
    // With exceptions off, bad input comes back as a discarded value, which becomes nullopt below.
    const auto parsed = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) return std::nullopt;
    return json_records(parsed, scalars);
}

std::vector<Json> as_list(const Json& value) {
    // Recursion unwraps wrappers inside wrappers too.
    if (value.is_object() && value.contains("value") && value.contains("Count")) return as_list(value["value"]);
    auto records = json_records(value);
    std::erase_if(records, [](const Json& record) { return !record.is_object(); });
    return records;
}

}  // namespace pexlo::probe
