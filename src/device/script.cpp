/*
 * Reads the Windows device details by running one PowerShell script and handing back its JSON. The
 * script text is turned into UTF-16LE, then Base64, passed on the command line, and the captured
 * output is parsed into an object. A process that does not start, runs out of time or is cancelled
 * raises an exception, while output that is empty or no JSON object comes back as an empty object
 * marked partial.
 */
#include "device/script.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <stdexcept>

#include "platform/host.h"
#include "probe/text.h"

namespace pexlo::device {

// Errors are silenced, so a failed query leaves its key without data and the rest still runs.
// Get-Name turns a numeric code into its table text and passes other text through, so both 4 and
// "SSD" give "SSD". Video memory is matched by driver description, which has to equal the
// adapter's name. A one-row result of Get-Rows unrolls to a single object while the @(...) keys
// stay arrays, so readers of the JSON meet both shapes.
const std::string_view DEVICE_SCRIPT = R"PS($ErrorActionPreference = 'SilentlyContinue'
Remove-TypeData System.Array -ErrorAction SilentlyContinue
function Get-Rows($Class, $Members, $Namespace = 'root\cimv2') {
    @(Get-CimInstance -Namespace $Namespace -ClassName $Class | Select-Object -Property $Members)
}
function Get-Day($Value) { if ($Value) { ([datetime]$Value).ToString('yyyy-MM-dd') } }
$vram = @{}
Get-ChildItem 'HKLM:\SYSTEM\CurrentControlSet\Control\Class\{4d36e968-e325-11ce-bfc1-08002be10318}' |
    Where-Object { $_.PSChildName -like '0*' } | ForEach-Object {
        $key = Get-ItemProperty -LiteralPath $_.PSPath
        $desc = $key.DriverDesc
        $size = $key.'HardwareInformation.qwMemorySize'
        if ($desc -and $null -ne $size) { $vram[[string]$desc] = [int64]$size }
    }
$current = Get-ItemProperty 'HKLM:\SOFTWARE\Microsoft\Windows NT\CurrentVersion'
$smbios = @(Get-ItemProperty 'HKLM:\HARDWARE\DESCRIPTION\System\BIOS' | Select-Object SystemManufacturer,
    SystemProductName, SystemFamily, SystemSKU, BaseBoardManufacturer, BaseBoardProduct)
$mediaTypes = @{ 0 = 'Unspecified'; 3 = 'HDD'; 4 = 'SSD'; 5 = 'SCM' }
$busTypes = @{ 0 = 'Unknown'; 1 = 'SCSI'; 2 = 'ATAPI'; 3 = 'ATA'; 4 = '1394'; 5 = 'SSA'; 6 = 'Fibre Channel';
    7 = 'USB'; 8 = 'RAID'; 9 = 'iSCSI'; 10 = 'SAS'; 11 = 'SATA'; 12 = 'SD'; 13 = 'MMC'; 14 = 'Virtual';
    15 = 'File Backed Virtual'; 16 = 'Storage Spaces'; 17 = 'NVMe'; 18 = 'SCM'; 19 = 'UFS' }
$healthTypes = @{ 0 = 'Healthy'; 1 = 'Warning'; 2 = 'Unhealthy'; 5 = 'Unknown' }
function Get-Name($Table, $Value) {
    if ($null -eq $Value) { return '' }
    $number = 0
    if ([int]::TryParse([string]$Value, [ref]$number) -and $Table.ContainsKey($number)) { return $Table[$number] }
    [string]$Value
}
$result = [ordered]@{
    cs = Get-Rows Win32_ComputerSystem Manufacturer, Model, SystemFamily, SystemSKUNumber, PCSystemType, Name
    os = @(Get-CimInstance Win32_OperatingSystem | Select-Object Caption, Version, BuildNumber, OSArchitecture,
        @{ n = 'InstallDate'; e = { Get-Day $_.InstallDate } },
        @{ n = 'LastBoot'; e = { if ($_.LastBootUpTime) { ([datetime]$_.LastBootUpTime).ToString('yyyy-MM-dd HH:mm') } } })
    osDisplayVersion = $current.DisplayVersion
    osUBR = $current.UBR
    bios = @(Get-CimInstance Win32_BIOS | Select-Object SerialNumber, SMBIOSBIOSVersion,
        @{ n = 'ReleaseDate'; e = { Get-Day $_.ReleaseDate } })
    board = Get-Rows Win32_BaseBoard Manufacturer, Product, SerialNumber
    product = Get-Rows Win32_ComputerSystemProduct UUID, Vendor, Name, IdentifyingNumber, SKUNumber
    smbios = $smbios
    cpu = Get-Rows Win32_Processor Name, NumberOfCores, NumberOfLogicalProcessors, MaxClockSpeed, L2CacheSize, L3CacheSize
    mem = Get-Rows Win32_PhysicalMemory Capacity, Speed, ConfiguredClockSpeed, Manufacturer, PartNumber, SMBIOSMemoryType
    gpu = @(Get-CimInstance Win32_VideoController | Select-Object Name, DriverVersion,
        @{ n = 'DriverDate'; e = { Get-Day $_.DriverDate } }, CurrentHorizontalResolution,
        CurrentVerticalResolution, CurrentRefreshRate, AdapterRAM,
        @{ n = 'VRAM'; e = { if ($_.Name -and $vram.ContainsKey([string]$_.Name)) { $vram[[string]$_.Name] } } })
    disks = @(Get-PhysicalDisk | Select-Object FriendlyName,
        @{ n = 'MediaType'; e = { Get-Name $mediaTypes $_.MediaType } },
        @{ n = 'BusType'; e = { Get-Name $busTypes $_.BusType } }, Size,
        @{ n = 'Health'; e = { Get-Name $healthTypes $_.HealthStatus } })
    net = @(Get-NetAdapter -Physical | Where-Object { $_.Status -ne 'Not Present' } |
        Select-Object Name, InterfaceDescription, Status, LinkSpeed, MacAddress, ifIndex)
    ip = @(Get-NetIPAddress -AddressFamily IPv4 | Select-Object InterfaceIndex, IPAddress)
    battery = Get-Rows Win32_Battery Name, EstimatedChargeRemaining
    batDesign = Get-Rows BatteryStaticData DesignedCapacity 'root\wmi'
    batFull = Get-Rows BatteryFullChargedCapacity FullChargedCapacity 'root\wmi'
    batCycle = Get-Rows BatteryCycleCount CycleCount 'root\wmi'
}
$result | ConvertTo-Json -Depth 4 -Compress
)PS";

namespace {

// UTF-8 to UTF-16LE; an invalid byte becomes U+FFFD.
std::string utf16le(std::string_view text) {
    std::string bytes;
    // Low byte first: 0x0041 goes out as 41 00.
    const auto put = [&](std::uint32_t unit) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>((unit >> 8) & 0xFF));
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // A byte that fits none of the lead patterns, such as a stray 0x80, keeps these defaults:
        // one replacement character, one byte consumed.
        std::uint32_t code = 0xFFFD;
        std::size_t length = 1;
        if (lead < 0x80) {
            code = lead;
        } else if ((lead >> 5) == 0x6) {
            length = 2, code = lead & 0x1F;
        } else if ((lead >> 4) == 0xE) {
            length = 3, code = lead & 0x0F;
        } else if ((lead >> 3) == 0x1E) {
            length = 4, code = lead & 0x07;
        }
        // The whole sequence must fit in the text, which keeps the loop below from reading past
        // its end.
        bool valid = length == 1 ? lead < 0x80 : i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next >> 6) == 0x2;
            // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes (3 << 6) | 0x29
            // = 0xE9.
            code = (code << 6) | (next & 0x3F);
        }
        // Only the lead byte is skipped, so the byte that broke the sequence is read again as a
        // possible start: C3 41 gives U+FFFD and then "A".
        if (!valid) code = 0xFFFD, length = 1;
        // Codes beyond 16 bits need a surrogate pair: U+1F50C leaves 0xF50C, whose upper ten bits
        // give D83D and lower ten DD0C.
        if (code >= 0x10000) {
            code -= 0x10000;
            put(0xD800 + (code >> 10));
            put(0xDC00 + (code & 0x3FF));
        } else {
            put(code);
        }
        i += length;
    }
    return bytes;
}

// Packs three bytes into 24 bits and cuts them into four 6-bit letters. Bytes missing from a short
// last group count as zero bits and their letters are written as "=", so 41 00 becomes "QQA=".
std::string base64(std::string_view bytes) {
    static constexpr std::string_view ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string encoded;
    encoded.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 2]);
        encoded += ALPHABET[(group >> 18) & 0x3F];
        encoded += ALPHABET[(group >> 12) & 0x3F];
        encoded += i + 1 < bytes.size() ? ALPHABET[(group >> 6) & 0x3F] : '=';
        encoded += i + 2 < bytes.size() ? ALPHABET[group & 0x3F] : '=';
    }
    return encoded;
}

}  // namespace

// An ASCII character grows to two bytes and then about 2.7 characters, so a longer script soon
// nears the 32,767 characters a Windows command line can hold.
std::string encode_powershell_command(std::string_view script) {
    return base64(utf16le(script));
}

ScriptOutput parse_script_output(std::string_view text) {
    ScriptOutput output;
    const auto trimmed = probe::trim(text);
    if (trimmed.empty()) {
        output.partial = true;
        return output;
    }
    // With exceptions switched off, bad JSON comes back as a discarded value, which the next test
    // catches; that test also refuses a valid array or bare number.
    auto parsed = probe::Json::parse(trimmed, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        output.partial = true;
        return output;
    }
    output.object = std::move(parsed);
    return output;
}

ScriptOutput run_device_script() {
    // -NoProfile keeps a user's profile from printing into the JSON, and the encoded form carries
    // the script's quotes and line breaks without any escaping.
    auto request = platform::ProcessRequest::args({"powershell", "-NoProfile", "-NonInteractive",
                                                   "-EncodedCommand", encode_powershell_command(DEVICE_SCRIPT)});
    // The message for TimedOut below repeats this figure; change both together.
    request.timeout = std::chrono::seconds(90);
    request.decoding = platform::Decoding::Utf8;
    request.errors = platform::DecodeErrors::Replace;
    const auto result = platform::host().run(request);
    switch (result.status) {
        case platform::ProcessStatus::StartFailed:
            throw std::runtime_error("PowerShell could not be started: " + result.error_text);
        case platform::ProcessStatus::TimedOut:
            throw std::runtime_error("PowerShell did not finish reading the device details within 90 seconds");
        case platform::ProcessStatus::Cancelled:
            throw std::runtime_error("Reading the device details was cancelled");
        default:
            // The exit code is not looked at: what was printed decides whether the result is
            // partial.
            return parse_script_output(result.out);
    }
}

}  // namespace pexlo::device
