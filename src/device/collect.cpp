/*
 * Gathers the two inputs of build_device_info from the current host and passes them on. The output
 * object comes from the Linux sources or from the device script, depending on the operating
 * system; the facts are gathered the same way on both.
 */
#include "device/collect.h"

#include "device/linux_source.h"
#include "device/script.h"
#include "probe/text.h"

namespace pexlo::device {

DeviceFacts gather_device_facts(platform::Host& host) {
    DeviceFacts facts;
    const auto identity = host.platform_identity();
    facts.os_name = identity.system;
    facts.os_release = identity.release;
    facts.os_version = identity.version;
    facts.host_name = host.network_name();
    facts.processor_description = host.env("PROCESSOR_IDENTIFIER").value_or("");
    auto* metrics = host.metrics();
    // Without a metrics facility the names and versions set above are still returned, and the
    // builder copes with the unset figures.
    if (!metrics) return facts;
    // The argument chooses between physical cores (false) and logical ones (true).
    if (const auto count = metrics->cpu_count(false)) facts.physical_cores = *count;
    if (const auto count = metrics->cpu_count(true)) facts.logical_cores = *count;
    if (const auto memory = metrics->virtual_memory()) facts.usable_memory = memory->total;
    if (auto partitions = metrics->disk_partitions(false)) {
        for (const auto& partition : *partitions) {
            // Optical drives are skipped before their usage is asked for, as they may hold no
            // disc.
            if (probe::contains(partition.options, "cdrom") || partition.fstype.empty()) continue;
            const auto usage = metrics->disk_usage(partition.mountpoint);
            // A drive whose usage cannot be read is left out, not listed with zero sizes.
            if (!usage) continue;
            facts.drives.push_back({partition.device, partition.mountpoint, partition.fstype, usage->total, usage->free});
        }
    }
    return facts;
}

DeviceInfo collect_device_info() {
    auto& host = platform::host();
    ScriptOutput output;
    // This branch leaves output.partial at its default; only the script's result can bring its own
    // value.
    if (host.os() == platform::OsKind::Linux) {
        LinuxSources sources;
        if (auto* metrics = host.metrics()) {
            if (auto addresses = metrics->net_if_addrs()) sources.addresses = std::move(addresses).value();
        }
        output.object = linux_device_output(sources);
    } else {
        output = run_device_script();
    }
    return build_device_info(output.object, output.partial, gather_device_facts(host));
}

}  // namespace pexlo::device
