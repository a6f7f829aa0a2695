#include "engine/cli.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <optional>
#include <string_view>

#include "app/engine_protocol.h"
#include "engine/components.h"
#include "engine/pipeline.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/output.h"
#include "probe/runners.h"

namespace pexlo::engine {

using namespace probe;
namespace {

constexpr std::string_view PROGRAM = "pexlo --scan-engine";
constexpr std::string_view JSON_OPTION = "--json";
const std::vector<std::string> SCAN_TYPES = {"full", "custom", "scenario"};

bool is_one_of(const std::string& value, const std::vector<std::string>& choices) {
    return std::find(choices.begin(), choices.end(), value) != choices.end();
}

// A following argument that starts with "-" is the next option, not a value.
bool looks_like_option(const std::string& arg) {
    // A lone "-" is accepted as a value because of the length check, while "-5" counts as an
    // option.
    return arg.size() > 1 && arg[0] == '-';
}

std::string invalid_choice(std::string_view option, const std::string& value,
                           const std::vector<std::string>& choices) {
    return fmt::format("argument {}: invalid choice: '{}' (choose from {})", option, value,
                       fmt::join(choices, ", "));
}

// The last line of the error stream must name the failure, so the description is kept to one line.
std::string one_line(std::string text) {
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return text;
}

void run(const EngineOptions& options) {
    PipelineParts parts;
    parts.data_file = platform::path_from_utf8(options.data_file);
    if (!options.scenario.empty()) {
        run_scenario_scan(options.scenario, scenario_table(), parts);
    } else if (!options.components.empty()) {
        run_main(options.components, options.scan_type, parts);
    } else {
        run_main(std::nullopt, "full", parts);
    }
}

}  // namespace

ParsedArguments parse_engine_arguments(const std::vector<std::string>& args) {
    ParsedArguments parsed;
    const auto fail = [&parsed](std::string error) {
        parsed.outcome = ParsedArguments::Outcome::UsageError;
        parsed.error = std::move(error);
        return parsed;
    };

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string name = arg;
        std::optional<std::string> attached;  // --option=value
        if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            attached = arg.substr(eq + 1);
        }

        if ((name == "-h" || name == "--help") && !attached) {
            parsed.outcome = ParsedArguments::Outcome::Help;
            return parsed;
        }
        if (name == app::COMPONENTS_OPTION) {
            std::vector<std::string> values;
            if (attached) {
                values.push_back(*attached);
            } else {
                while (i + 1 < args.size() && !looks_like_option(args[i + 1])) values.push_back(args[++i]);
            }
            for (const auto& value : values) {
                if (!is_one_of(value, selectable_components())) {
                    return fail(invalid_choice(name, value, selectable_components()));
                }
            }
            parsed.options.components = std::move(values);
        } else if (name == app::SCAN_TYPE_OPTION || name == app::SCENARIO_OPTION || name == JSON_OPTION) {
            std::string value;
            if (attached) {
                value = *attached;
            } else if (i + 1 < args.size() && !looks_like_option(args[i + 1])) {
                value = args[++i];
            } else {
                return fail(fmt::format("argument {}: expected one value", name));
            }
            if (name == app::SCENARIO_OPTION) {
                parsed.options.scenario = std::move(value);
            } else if (name == JSON_OPTION) {
                if (value.empty()) return fail(fmt::format("argument {}: expected a file name", name));
                parsed.options.data_file = std::move(value);
            } else if (is_one_of(value, SCAN_TYPES)) {
                parsed.options.scan_type = std::move(value);
            } else {
                return fail(invalid_choice(name, value, SCAN_TYPES));
            }
        } else {
            return fail(fmt::format("unrecognized argument: {}", arg));
        }
    }
    return parsed;
}

std::string engine_usage() {
    return fmt::format(
        "usage: {} [-h] [--components [COMPONENT ...]] [--scan-type {{{}}}] [--scenario SCENARIO] [--json FILE]",
        PROGRAM,
        fmt::join(SCAN_TYPES, ","));
}

std::string engine_help() {
    return fmt::format(
        "{}\n"
        "\n"
        "PEXLO\n"
        "\n"
        "options:\n"
        "  -h, --help            Show this help and exit\n"
        "  --components [COMPONENT ...]\n"
        "                        Select specific components to scan\n"
        "                        COMPONENT: {}\n"
        "  --scan-type {{{}}}\n"
        "                        Type of scan to perform\n"
        "  --scenario SCENARIO   Run a scenario scan (see run_scenario_scan)\n"
        "  --json FILE           Also write the scan data document (JSON, docs/scan-data.schema.json) to FILE",
        engine_usage(), fmt::join(selectable_components(), ", "), fmt::join(SCAN_TYPES, ","));
}

std::unique_ptr<platform::ReplayHost> load_machine_profile(const std::filesystem::path& profile,
                                                           const platform::Host& current) {
    auto replay = platform::ReplayHost::from_file(profile);
    // The variables with which a parent steers the engine survive the switch to a replayed machine.
    for (const auto name : app::ENGINE_VARIABLES) {
        // A variable that the current host does not have is not touched, so whatever the profile
        // holds for it stays.
        if (auto value = current.env(name)) replay->set_env(std::string(name), std::move(value));
    }
    return replay;
}

int cli(const std::vector<std::string>& args) {
    platform::prepare_console_streams();
    try {
        // Declared outside the if so that the replayed host stays in place for parsing and the run
        // instead of ending with the inner block.
        std::optional<platform::ScopedHost> replay;
        if (const auto profile = platform::host().env(app::MACHINE_PROFILE_VARIABLE);
            profile && !profile->empty()) {
            replay.emplace(load_machine_profile(*profile, platform::host()));
        }

        const auto parsed = parse_engine_arguments(args);
        switch (parsed.outcome) {
            case ParsedArguments::Outcome::Help:
                platform::say(engine_help());
                platform::flush_output();
                return 0;
            case ParsedArguments::Outcome::UsageError:
                platform::say_error(engine_usage());
                platform::say_error(fmt::format("{}: error: {}", PROGRAM, one_line(parsed.error)));
                return 2;
            case ParsedArguments::Outcome::Run:
                break;
        }
        run(parsed.options);
        platform::flush_output();
        return 0;
    } catch (...) {
        platform::say_error("The scan engine stopped on a failure it could not handle.");
        platform::say_error("Error: " + one_line(describe_failure(std::current_exception())));
        return 1;
    }
}

}  // namespace pexlo::engine
