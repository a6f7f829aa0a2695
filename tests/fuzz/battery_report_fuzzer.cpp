/*
 * Passes each libFuzzer input unchanged to the battery_report entry.
 */
#include "fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pexlo::fuzz::battery_report(data, size);
    return 0;
}
