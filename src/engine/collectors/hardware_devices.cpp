// Windows hardware identity and devices from WMI, with video memory from the display-class registry.
#include <algorithm>

#include <fmt/format.h>

#include "engine/collectors/hardware_internal.h"
#include "platform/host.h"
#include "platform/output.h"
#include "probe/text.h"
#include "probe/units.h"
#include "probe/values.h"
#include "probe/wmi_registry.h"

namespace pexlo::engine::hardware_detail {

using namespace probe;
namespace {

constexpr const char* DISPLAY_CLASS_KEY =
    "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e968-e325-11ce-bfc1-08002be10318}";

// An empty name is refused explicitly, because all_of is true for an empty range.
bool all_digits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), is_ascii_digit);
}

// The common form for comparing adapter names. The registry list and the WMI lookup both use it,
// so differences in case or outer spaces do not prevent a match.
std::string key_of(std::string_view name) {
    return lower(trim_view(name));
}

// A memory size as the registry holds it: an integer, a decimal text, or little-endian bytes.
std::optional<std::uint64_t> registry_size(const platform::RegistryValue& value) {
    if (value.kind == platform::RegistryKind::Binary) {
        if (!value.data.is_array() || value.data.empty()) return std::nullopt;
        std::uint64_t size = 0;
        // Runs from the last byte to the first, because the most significant one is stored last.
        // The bytes 00 00 00 00 01 00 00 00 set the size to 1 at index 4, and four more shifts by
        // 8 bits make it 4294967296, which is 4 GiB.
        for (std::size_t i = value.data.size(); i-- > 0;) {
            const auto byte = unsigned_of(value.data[i]);
            if (!byte || *byte > 0xFF) return std::nullopt;
            // Bytes past the eighth do not fit in 64 bits: zeros are accepted as padding, anything
            // else makes the value unusable.
            if (i >= 8) {
                if (*byte != 0) return std::nullopt;  // wider than any real memory size
                continue;
            }
            size = (size << 8) | *byte;
        }
        return size;
    }
    return unsigned_of(value.data);
}

// "{a} {b}" with absent parts left out.
std::string joined(std::initializer_list<std::string> parts) {
    std::string text;
    for (const auto& part : parts) {
        if (part.empty()) continue;
        if (!text.empty()) text.push_back(' ');
        text += part;
    }
    return text;
}

// Prefers the registry size of the adapter with the same name and falls back to AdapterRAM. No
// match and no positive AdapterRAM gives nullopt, which the caller shows as "N/A".
std::optional<std::uint64_t> video_memory_of(
    const Json& controller, const std::vector<std::pair<std::string, std::uint64_t>>& from_registry) {
    const auto name = key_of(text_of(field_or_null(controller, "Name")));
    for (const auto& [description, size] : from_registry) {
        if (description == name) return size;
    }
    // AdapterRAM is a 32-bit figure (negative when WMI reads it as signed); it cannot show more than 4 GiB.
    if (const auto ram = integer_of(field_or_null(controller, "AdapterRAM"))) {
        // The mask undoes the sign extension: -1048576 becomes 4293918720, the 32-bit figure that
        // was meant.
        const auto bytes = static_cast<std::uint64_t>(*ram) & 0xFFFFFFFFULL;
        if (bytes > 0) return bytes;
    }
    return std::nullopt;
}

}  // namespace

// Lists adapter names, in the form key_of gives them, with their memory sizes. An adapter that
// lacks a name or a usable size is left out, so video_memory_of can take any match as a real
// figure.
std::vector<std::pair<std::string, std::uint64_t>> registry_video_memory() {
    std::vector<std::pair<std::string, std::uint64_t>> sizes;
    auto& host = platform::host();
    const auto subkeys = host.registry_subkeys(DISPLAY_CLASS_KEY);
    if (!subkeys) {
        platform::say(std::string("GPU VRAM registry lookup error: cannot open ") + DISPLAY_CLASS_KEY);
        return sizes;
    }
    for (const auto& subkey : *subkeys) {
        // Adapters live in subkeys with numeric names such as "0000"; other subkeys are passed
        // over.
        if (!all_digits(subkey)) continue;
        const auto key = std::string(DISPLAY_CLASS_KEY) + "\\" + subkey;
        const auto description = host.registry_value(key, "DriverDesc");
        auto size_value = host.registry_value(key, "HardwareInformation.qwMemorySize");
        // The second value is read only when the first is absent, not when it is present but
        // unusable.
        if (!size_value) size_value = host.registry_value(key, "HardwareInformation.MemorySize");
        if (!description || !size_value) continue;
        const auto name = key_of(text_of(description->data));
        const auto size = registry_size(*size_value);
        if (name.empty() || !size || *size == 0) continue;
        const auto known =
            std::find_if(sizes.begin(), sizes.end(), [&](const auto& entry) { return entry.first == name; });
        if (known != sizes.end()) {
            // Names stay unique in the list: when two subkeys describe the same adapter, the later
            // one sets the size.
            known->second = *size;
        } else {
            sizes.emplace_back(name, *size);
        }
    }
    return sizes;
}

// Fills processor, board, BIOS, graphics adapters and memory modules, in that order. For the first
// three only the first instance is used; adapters and modules are appended one by one to lists
// that must already exist as arrays.
void collect_windows_devices(Json& hardware) {
    if (const auto processors = wmi_class_instances("Win32_Processor"); !processors.empty()) {
        // An empty name is ignored, so the description set at the start of the scan survives.
        if (const auto name = text_or(processors.front(), "Name", ""); !name.empty()) hardware["cpu"] = name;
    }
    if (const auto boards = wmi_class_instances("Win32_BaseBoard"); !boards.empty()) {
        hardware["motherboard"] =
            joined({text_or(boards.front(), "Manufacturer", ""), text_or(boards.front(), "Product", "")});
    }
    if (const auto bioses = wmi_class_instances("Win32_BIOS"); !bioses.empty()) {
        const auto& bios = bioses.front();
        hardware["bios"] = joined({text_or(bios, "Manufacturer", ""), text_or(bios, "SMBIOSBIOSVersion", ""),
                                   fmt::format("({})", text_or(bios, "ReleaseDate", ""))});
    }

    std::vector<std::pair<std::string, std::uint64_t>> from_registry;
    // Caught here so that a registry failure costs only the better memory figures; the adapters
    // are still listed, with AdapterRAM as their source.
    try {
        from_registry = registry_video_memory();
    } catch (const std::exception& e) {
        platform::say(std::string("GPU VRAM registry lookup error: ") + e.what());
    }
    for (const auto& controller : wmi_class_instances("Win32_VideoController")) {
        const auto memory = video_memory_of(controller, from_registry);
        hardware["gpus"].push_back(Json{{"name", field_or_null(controller, "Name")},
                                        {"adapter_ram", memory ? video_memory(*memory) : "N/A"},
                                        {"driver_version", field_or_null(controller, "DriverVersion")}});
    }

    for (const auto& module : wmi_class_instances("Win32_PhysicalMemory")) {
        // A missing or unreadable capacity counts as 0, so the module still appears in the list.
        const auto capacity = unsigned_of(field_or_null(module, "Capacity")).value_or(0);
        const auto speed = field_or_null(module, "Speed");
        hardware["memory_chips"].push_back(
            Json{{"capacity", gib_truncated(capacity)},
                 {"speed", speed.is_null() ? Json(nullptr) : Json(text_of(speed) + " MHz")},
                 {"manufacturer", field_or_null(module, "Manufacturer")}});
    }
}

// These records describe physical drives, not mounted volumes, so they have no mount point and
// their usage is "N/A".
void collect_windows_disk_drives(Json& hardware) {
    for (const auto& drive : wmi_class_instances("Win32_DiskDrive")) {
        const auto size = unsigned_of(field_or_null(drive, "Size")).value_or(0);
        hardware["disks"].push_back(Json{
            {"device", field_or_null(drive, "Caption")}, {"size", gib_truncated(size)}, {"usage", "N/A"}});
    }
}

}  // namespace pexlo::engine::hardware_detail
