// The PCI classes by the names of pci.ids, and which of them do nothing without a driver: one rule for the
// driver-errors scenario, the full scan's further checks and its device list.
#include <string>

#include "diagnostics/scenarios/linux/kernel_sources.h"

namespace pexlo::scenarios::linux_kernel {

// Takes the 24-bit class number: base class in the top byte, subclass in the middle, programming
// interface in the low byte. The interface never affects the name, because both switches shift it
// away.
std::string pci_class_name(unsigned code) {
    switch (code >> 8) {
        case 0x0200:
            return "Ethernet controller";
        case 0x0280:
            return "Network controller";
        case 0x0300:
            return "VGA compatible controller";
        case 0x0401:
            return "Multimedia audio controller";
        case 0x0403:
            return "Audio device";
        case 0x0c03:
            return "USB controller";
        case 0x0c05:
            return "SMBus";
        default:
            break;
    }
    // Reached when the exact pair of base class and subclass has no name of its own, so the
    // broader name applies. 0x0c0330 stops above as 0x0c03, a USB controller; 0x0c8000 misses
    // there, shifts to 0x0c and becomes "Serial bus controller".
    switch (code >> 16) {
        case 0x00:
            return "Unclassified device";
        case 0x01:
            return "Mass storage controller";
        case 0x02:
            return "Network controller";
        case 0x03:
            return "Display controller";
        case 0x04:
            return "Multimedia controller";
        case 0x05:
            return "Memory controller";
        case 0x06:
            return "Bridge";
        case 0x07:
            return "Communication controller";
        case 0x08:
            return "Generic system peripheral";
        case 0x09:
            return "Input device controller";
        case 0x0a:
            return "Docking station";
        case 0x0b:
            return "Processor";
        case 0x0c:
            return "Serial bus controller";
        case 0x0d:
            return "Wireless controller";
        case 0x0e:
            return "Intelligent controller";
        case 0x0f:
            return "Satellite communications controller";
        case 0x10:
            return "Encryption controller";
        case 0x11:
            return "Signal processing controller";
        case 0x12:
            return "Processing accelerators";
        case 0x13:
            return "Non-Essential Instrumentation";
        case 0x40:
            return "Coprocessor";
        default:
            return "Unassigned class";
    }
}

// Works by exclusion: memory, bridges, system peripherals, processors and signal processing return
// false, and every other base class returns true, including 0x00 and numbers that pci_class_name
// cannot name. A bridge, 0x060400, shifts to 0x06 and gives false; 0x020000 gives true.
bool pci_class_needs_driver(unsigned code) {
    const unsigned base = code >> 16;
    return base != 0x05 && base != 0x06 && base != 0x08 && base != 0x0b && base != 0x11;
}

}  // namespace pexlo::scenarios::linux_kernel
