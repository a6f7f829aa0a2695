// What the checks print on the recorded machines, kept as fixtures under tests/fixtures/component_outputs
// (colour sequences removed, as the window reads them). The result summaries are tested on these files,
// so the two stay in step: after a deliberate change of a check, rewrite them with
// PEXLO_WRITE_COMPONENT_OUTPUTS=1 and review the difference.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "diagnostics/components/checks.h"

namespace pexlo::components {
namespace {

const char* const OPTIONS[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "16", "17", "18", "19"};

TEST(RecordedOutputs, EveryOptionOnEveryComponentMachine) {
    const bool rewrite = std::getenv("PEXLO_WRITE_COMPONENT_OUTPUTS") != nullptr;
    for (const std::string name : {"win11-notebook-wifi", "win10-desktop-wired", "linux-notebook", "linux-desktop"}) {
        testing::Machine machine(name);
        const auto folder = std::filesystem::path(rewrite ? PEXLO_SOURCE_FIXTURES_DIR : PEXLO_FIXTURES_DIR) /
                            "component_outputs" / name;
        if (rewrite) std::filesystem::create_directories(folder);
        for (const std::string option : OPTIONS) {
            const auto printed = machine.run(option);
            const auto file = folder / ("option-" + option + ".txt");
            if (rewrite) {
                std::ofstream(file, std::ios::binary) << printed;
                continue;
            }
            std::ifstream in(file, std::ios::binary);
            ASSERT_TRUE(in) << file << " is missing; write it with PEXLO_WRITE_COMPONENT_OUTPUTS=1";
            std::stringstream recorded;
            recorded << in.rdbuf();
            EXPECT_EQ(printed, recorded.str()) << name << " option " << option;
        }
    }
}

}  // namespace
}  // namespace pexlo::components
