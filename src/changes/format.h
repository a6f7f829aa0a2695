// Reading the fields of a scan data document and writing its numbers for people.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "probe/json.h"

namespace pexlo::changes {

using probe::Json;

// The value under key when record is an object that has it; nullptr otherwise.
const Json* field(const Json& record, std::string_view key);
// A text as it is, a number as number_text, a boolean "true"/"false"; "" for null, missing and others.
std::string text_of(const Json& record, std::string_view key);
// A number, or a text that is one; nullopt otherwise.
std::optional<double> number_of(const Json& record, std::string_view key);

// 12 -> "12", 12.25 -> "12.3": whole numbers without a fraction, others to one decimal.
std::string number_text(double value);
// "120.5 GB" (powers of 1024, the way the reports show sizes), "512 MB" below one.
std::string bytes_text(double bytes);
// "ok", "warning", "error", "not checked".
std::string outcome_text(std::string_view outcome);

}  // namespace pexlo::changes
