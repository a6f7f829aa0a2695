// Small text helpers shared by both upload copies.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "upload/upload_result.h"

namespace pexlo::upload {

// Whether a loosely typed configuration value counts as set: null, false, 0, "" and empty containers
// do not.
bool truthy(const Json& value);

// The first n characters (code points) of UTF-8 text; invalid bytes become U+FFFD first.
std::string first_chars(std::string_view text, std::size_t n);

// Every occurrence of every non-empty secret replaced by "***". Applied to every text that comes from
// outside (server replies and bodies, transfer library errors), so that a secret never reaches a
// printed line, a log or an error, whatever a server or the library put into it. Names the program
// builds itself are left alone: a short numeric password must not mangle a time stamp.
std::string redact(std::string text, const std::vector<std::string>& secrets);

}  // namespace pexlo::upload
