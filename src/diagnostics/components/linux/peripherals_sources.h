// What the USB, sound and camera checks on Linux share: the devices of /sys/bus/usb/devices (the cameras
// are USB video-class interfaces), the ALSA cards and the video devices, read through the host's machine
// files.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/components/unchecked.h"
#include "diagnostics/technical/sources.h"
#include "platform/machine_files.h"

namespace pexlo::components::linux_peripherals {

inline constexpr std::string_view USB_DEVICES = "/sys/bus/usb/devices";
inline constexpr std::string_view SOUND_CLASS = "/sys/class/sound";
inline constexpr std::string_view VIDEO_CLASS = "/sys/class/video4linux";
inline constexpr std::string_view ASOUND_CARDS = "/proc/asound/cards";
inline constexpr std::string_view ASOUND_PCM = "/proc/asound/pcm";
inline constexpr std::size_t LISTED_DEVICES = 15;
inline const std::string CAMERA_ADVICE =
    "Load the camera driver with `sudo modprobe uvcvideo`, reconnect the camera and look for its errors with "
    "`dmesg | grep -i uvc`";

// A machine whose /sys cannot be listed tells nothing about its devices, present or absent.
std::optional<Unchecked> sys_unreadable();
// A class folder that is absent means no such device; one that cannot be listed is not checked.
std::optional<Unchecked> listing_failed(std::string_view folder, const platform::DirectoryListing& listing);
std::string plural_s(std::size_t n);
// A status block whose details go on over further lines, all before its recommendation.
void print_block(std::string_view component, std::string_view status, std::string details,
                 const std::vector<std::string>& more, std::string_view recommendation = {});

struct Finding {
    std::string status, details, recommendation;
};

// --- USB
struct UsbInterface {
    std::string name;  // "1-4:1.0"
    std::string interface_class, interface_subclass;
    std::string driver;
};

struct UsbDevice {
    std::string name;  // "usb1" (a root hub), "1-4", "1-4.2"
    std::string vendor_id, product_id, manufacturer, product, device_class, speed, version;
    bool authorized = true;
    std::vector<UsbInterface> interfaces;

    bool root_hub() const { return name.starts_with("usb"); }
    bool hub() const { return root_hub() || device_class == "09"; }
    std::string ids() const { return vendor_id + ":" + product_id; }
    // A hub works when the hub driver holds its interface.
    bool hub_bound() const {
        return std::any_of(interfaces.begin(), interfaces.end(), [](const UsbInterface& i) {
            return i.interface_class == "09" && !i.driver.empty();
        });
    }
    std::vector<std::string> drivers() const {
        std::vector<std::string> names;
        for (const auto& i : interfaces) {
            if (!i.driver.empty() && std::find(names.begin(), names.end(), i.driver) == names.end())
                names.push_back(i.driver);
        }
        return names;
    }
    bool has_class(std::string_view wanted) const {
        return std::any_of(interfaces.begin(), interfaces.end(),
                           [&](const UsbInterface& i) { return i.interface_class == wanted; });
    }
};

struct UsbScan {
    std::optional<Unchecked> unchecked;
    bool bus_present = false;
    std::vector<UsbDevice> devices;  // bus by bus, each root hub before the devices on its ports

    std::vector<const UsbDevice*> hubs() const {
        std::vector<const UsbDevice*> found;
        for (const auto& d : devices) {
            if (d.hub()) found.push_back(&d);
        }
        return found;
    }
    const UsbDevice* find(std::string_view name) const {
        for (const auto& d : devices) {
            if (d.name == name) return &d;
        }
        return nullptr;
    }
};

// The vendor and product names of usb.ids for the ids asked for.
struct UsbNames {
    std::string source;                           // the file read; empty when none was found
    std::map<std::string, std::string> vendors;   // "1d6b" -> "Linux Foundation"
    std::map<std::string, std::string> products;  // "1d6b:0002" -> "2.0 root hub"

    std::string vendor(const std::string& id) const {
        const auto it = vendors.find(id);
        return it == vendors.end() ? std::string() : it->second;
    }
    std::string product(const std::string& ids) const {
        const auto it = products.find(ids);
        return it == products.end() ? std::string() : it->second;
    }
};

std::string usb_attribute(std::string_view device, std::string_view attribute);
UsbScan scan_usb();
UsbNames usb_names(const std::vector<UsbDevice>& devices);
std::string usb_label(const UsbDevice& d, const UsbNames& names);
std::string usb_version(std::string_view version);
std::string speed_text(std::string_view speed);
std::string usb_class_name(std::string_view code);
std::string usb_bullet(const UsbDevice& d, const UsbNames& names);
Finding usb_finding(const UsbScan& scan, const UsbNames& names);
// "1-0:1.0" belongs to the root hub "usb1", "1-4.2:1.1" to "1-4.2".
std::string interface_owner(std::string_view interface_name);
bool is_usb_interface(std::string_view name);

// --- Sound
struct SoundCard {
    int number = 0;
    std::string id;                            // "PCH"
    std::string card_driver;                   // "HDA-Intel" (ALSA's name of the driver)
    std::string name;                          // "HDA Intel PCH"
    std::string long_name;                     // "HDA Intel PCH at 0x6001190000 irq 147"
    std::string driver;                        // the kernel driver of its device: "snd_hda_intel"
    std::vector<std::string> outputs, inputs;  // the playback and capture PCM devices, by name
};

struct SoundScan {
    std::optional<Unchecked> unchecked;
    std::vector<SoundCard> cards;
    std::string cards_source, pcm_source;  // what was read

    std::size_t outputs() const {
        std::size_t n = 0;
        for (const auto& c : cards) n += c.outputs.size();
        return n;
    }
    std::size_t inputs() const {
        std::size_t n = 0;
        for (const auto& c : cards) n += c.inputs.size();
        return n;
    }
};

struct CardFinding {
    std::string status, details;
};

SoundScan scan_sound();
CardFinding card_finding(const SoundCard& card, bool any_output);
Finding audio_finding(const SoundScan& scan);

// --- Cameras
struct VideoNode {
    std::string node;    // "video0"
    std::string name;    // the driver's name of the device
    std::string index;   // 0 for a device's first node (uvcvideo adds a metadata node at 1)
    std::string parent;  // the device behind it: "1-5:1.0", "0000:00:05.0"; empty for a virtual one
    std::string driver;
};

struct Camera {
    std::string name;
    std::string node;  // "video0"; empty when the camera has no video device
    std::string driver;
    std::string connection;  // "USB", "Integrated" or empty
    std::string usb_device;  // "1-5" for a USB camera
    std::string problem;     // why it does not work; empty when it does
};

struct CameraScan {
    std::optional<Unchecked> unchecked;
    std::vector<VideoNode> nodes;  // every video device, cameras or not
    std::vector<Camera> cameras;

    std::size_t working() const {
        return static_cast<std::size_t>(
            std::count_if(cameras.begin(), cameras.end(), [](const Camera& c) { return c.problem.empty(); }));
    }
};

CameraScan scan_cameras();
std::string camera_device_line(const Camera& camera);

}  // namespace pexlo::components::linux_peripherals

namespace pexlo::technical::linux_peripheral_details {

// A file's text under its heading, or why it is not there.
void add_file(Details& details, std::string_view path, std::string_view absent);

}  // namespace pexlo::technical::linux_peripheral_details
