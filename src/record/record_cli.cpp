// pexlo --record-profile FILE: the console side of a recording.
#include <fmt/format.h>

#include <exception>
#include <optional>

#include <nlohmann/json.hpp>

#include "app/engine_protocol.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/output.h"
#include "platform/replay/replay_host.h"
#include "record/record.h"

namespace pexlo::record {

namespace record_cli_parts {

constexpr std::string_view USAGE = "usage: pexlo --record-profile FILE [--no-redact] [--outputs OUTPUTS]";

constexpr std::string_view HELP =
    "Records this machine for support: runs the full scan, every scenario and every component check, and\n"
    "writes what the machine answered as a machine profile to FILE. PEXLO_MACHINE_PROFILE=FILE replays\n"
    "it on any machine.\n"
    "\n"
    "options:\n"
    "  --no-redact        Keep serial numbers, addresses, names and user folders (replaced by default)\n"
    "  --outputs OUTPUTS  Also write what every step showed (JSON: step, text, report), redacted as the\n"
    "                     profile is, to compare with a replay";

}  // namespace record_cli_parts

int record_cli(const std::vector<std::string>& args) {
    using namespace record_cli_parts;
    // Comes first so that the help and usage errors printed below also go through prepared
    // streams.
    platform::prepare_console_streams();
    std::string file;
    std::string outputs;
    RecordOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const auto& arg = args[i];
        if (arg == "--record-profile") {
            // A following word that starts with "--" is left for the next turn of the loop. In
            // "--record-profile --no-redact out.json" the file is still empty here, and out.json
            // is picked up by the bare argument branch below.
            if (i + 1 < args.size() && !args[i + 1].starts_with("--")) file = args[++i];
        } else if (arg.starts_with("--record-profile=")) {
            file = arg.substr(std::string_view("--record-profile=").size());
        } else if (arg == "--outputs" && i + 1 < args.size()) {
            // A trailing "--outputs" with nothing after it does not reach this line; it falls
            // through to the last branch and ends in exit code 2.
            outputs = args[++i];
        } else if (arg == "--no-redact") {
            options.redact = false;
        } else if (arg == "--redact") {
            // Of several --redact and --no-redact options the last one decides.
            options.redact = true;
        } else if (arg == "-h" || arg == "--help") {
            platform::say(std::string(USAGE) + "\n\n" + std::string(HELP));
            platform::flush_output();
            return 0;
        } else if (file.empty() && !arg.starts_with("-")) {
            // Taken only while no file is set, so a second bare argument is reported as
            // unrecognized.
            file = arg;
        } else {
            platform::say_error(USAGE);
            platform::say_error("pexlo: error: unrecognized argument: " + arg);
            return 2;
        }
    }
    if (file.empty()) {
        platform::say_error(USAGE);
        platform::say_error("pexlo: error: --record-profile needs the FILE to write");
        return 2;
    }
    try {
        // A recorded machine is recorded again as this one would be (to redact a profile kept whole).
        std::optional<platform::ScopedHost> replay;
        // The optional is declared outside this branch so that the replay host lives until the try
        // block ends and is still there while the steps run.
        if (const auto profile = platform::host().env(app::MACHINE_PROFILE_VARIABLE);
            profile && !profile->empty())
            replay.emplace(platform::ReplayHost::from_file(platform::path_from_utf8(*profile)));
        const auto result =
            record_machine_profile(platform::path_from_utf8(file), options, [](const RecordProgress& p) {
                // With 12 steps the first line reads "[0/12]". The flush shows a step's name while
                // that step is still running.
                platform::say(fmt::format("[{}/{}] {}", p.done, p.total, p.step));
                platform::flush_output();
            });
        // A failure arrives either as a result that is not ok or as an exception caught below;
        // both give exit code 1.
        if (!result.ok) {
            platform::say_error("The machine could not be recorded: " + result.error_text);
            return 1;
        }
        // By now the profile is already in place, so an exception in this block ends in exit code
        // 1 with the profile kept.
        if (!outputs.empty()) {
            auto steps = nlohmann::ordered_json::array();
            for (const auto& output : result.outputs)
                steps.push_back({{"step", output.step}, {"text", output.text}, {"report", output.report}});
            // The replace handler puts U+FFFD where a step printed bytes that are not valid UTF-8;
            // the default handler would throw instead.
            platform::write_file_atomic(
                platform::path_from_utf8(outputs),
                steps.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
        }
        platform::say(fmt::format("Recorded {} answers{} to {}", result.answers,
                                  result.redacted ? ", identifiers replaced," : " (identifiers kept)",
                                  platform::path_to_utf8(result.path)));
        platform::flush_output();
        return 0;
    } catch (const std::exception& e) {
        platform::say_error(std::string("The machine could not be recorded: ") + e.what());
        return 1;
    }
}

}  // namespace pexlo::record
