// Sound on Linux: the ALSA cards of /proc/asound and /sys/class/sound, their playback and capture devices.
#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "diagnostics/components/devices.h"
#include "diagnostics/components/linux/linux_checks.h"
#include "diagnostics/components/linux/peripherals_sources.h"
#include "diagnostics/components/status.h"
#include "diagnostics/components/unchecked.h"
#include "diagnostics/technical/sources.h"
#include "platform/machine_files.h"
#include "probe/text.h"

namespace pexlo::components::linux_peripherals {

using platform::DirectoryListing;
using platform::FileRead;
using platform::machine_path;
using platform::machine_text;


// " 0 [PCH            ]: HDA-Intel - HDA Intel PCH" and the long name indented on the next line.
std::vector<SoundCard> parse_cards(std::string_view text) {
    // Lines that fit neither shape are passed over, so "--- no soundcards ---", which ALSA writes
    // when it has no card, gives an empty vector rather than an error. The cards keep the order of
    // the text; later steps find them by number, not by position.
    std::vector<SoundCard> cards;
    for (const auto raw : probe::split_lines(text)) {
        const auto line = probe::trim_view(raw);
        // Trimming has already taken the blank before the number, so the sample line leaves "0" in
        // front of " [", and the id is what stands between the brackets without its padding. The
        // order test is needed because close - open - 2 is unsigned and would wrap if "]: " came
        // first.
        const auto open = line.find(" [");
        const auto close = line.find("]: ");
        if (open != std::string_view::npos && close != std::string_view::npos && open < close) {
            if (const auto number = platform::parse_integer<int>(line.substr(0, open))) {
                SoundCard card;
                card.number = *number;
                card.id = probe::trim(line.substr(open + 2, close - open - 2));
                const auto rest = line.substr(close + 3);
                // The separator is a hyphen with a blank on each side, so the hyphen inside
                // "HDA-Intel" does not split it: the driver is "HDA-Intel" and the name "HDA Intel
                // PCH". Without a separator the whole rest becomes the driver and the name repeats
                // it.
                const auto dash = rest.find(" - ");
                card.card_driver = probe::trim(rest.substr(0, dash));
                card.name =
                    dash == std::string_view::npos ? card.card_driver : probe::trim(rest.substr(dash + 3));
                cards.push_back(std::move(card));
                continue;
            }
        }
        // The indentation is tested on raw because line has lost it. A card takes one long name,
        // the first indented line after it; the continue above keeps the card's own line, which is
        // indented too, from being read as one.
        if (!cards.empty() && cards.back().long_name.empty() && !line.empty() && raw.starts_with(" ")) {
            cards.back().long_name = std::string(line);
        }
    }
    return cards;
}

// "00-00: ALC257 Analog : ALC257 Analog : playback 1 : capture 1": the card, and the device's
// name with what it does.
void add_pcm_lines(std::string_view text, std::vector<SoundCard>& cards) {
    // This only adds devices to cards that are already in the vector, so it must run after the
    // cards are known. A line for a card number that is not there is dropped.
    for (const auto raw : probe::split_lines(text)) {
        const auto line = probe::trim_view(raw);
        const auto dash = line.find('-');
        const auto colon = line.find(": ");
        // In the sample line the hyphen is at 2 and the colon at 5. A first hyphen that comes
        // after the colon belongs to a name, not to the card and device pair, so that line is
        // skipped.
        if (dash == std::string_view::npos || colon == std::string_view::npos || dash > colon) continue;
        const auto number = platform::parse_integer<int>(line.substr(0, dash));
        if (!number) continue;
        const auto card =
            std::find_if(cards.begin(), cards.end(), [&](const SoundCard& c) { return c.number == *number; });
        if (card == cards.end()) continue;
        std::vector<std::string> fields;
        std::size_t begin = colon + 2;
        // The loop has no condition of its own because the piece after the last " : " must still
        // be stored before the exit. The sample gives four fields: "ALC257 Analog" twice,
        // "playback 1" and "capture 1".
        for (auto at = line.find(" : ", begin);; at = line.find(" : ", begin)) {
            fields.push_back(probe::trim(
                line.substr(begin, at == std::string_view::npos ? std::string_view::npos : at - begin)));
            if (at == std::string_view::npos) break;
            begin = at + 3;
        }
        // The second field is preferred and the first stands in when it is missing or empty. A
        // device that both plays and records enters both lists under this one name.
        const auto name = fields.size() > 1 && !fields[1].empty() ? fields[1] : fields.front();
        for (std::size_t i = 1; i < fields.size(); ++i) {
            if (fields[i].starts_with("playback")) card->outputs.push_back(name);
            if (fields[i].starts_with("capture")) card->inputs.push_back(name);
        }
    }
}

// "pcmC0D3p": card 0, device 3, playback.
void add_pcm_nodes(const std::vector<std::string>& nodes, std::vector<SoundCard>& cards) {
    // The folder also holds names such as "card0" and "controlC0", which the prefix test passes
    // over. A device with both directions has two nodes, "pcmC0D0p" and "pcmC0D0c", so it reaches
    // both lists in two passes.
    for (const auto& node : nodes) {
        if (!node.starts_with("pcmC") || node.size() < 7) continue;
        const auto d = node.find('D');
        if (d == std::string::npos) continue;
        // For "pcmC0D3p" d is 5: the card is the 5 - 4 = 1 character at index 4, "0", and the
        // device is the 8 - 5 - 2 = 1 character at index 6, "3", which leaves the direction letter
        // out.
        const auto number = platform::parse_integer<int>(std::string_view(node).substr(4, d - 4));
        const auto device = std::string_view(node).substr(d + 1, node.size() - d - 2);
        // A card number that did not parse makes the predicate false for every card, so such a
        // node is dropped like one of an unlisted card.
        const auto card = std::find_if(cards.begin(), cards.end(),
                                       [&](const SoundCard& c) { return number && c.number == *number; });
        if (card == cards.end()) continue;
        const auto name = fmt::format("device {}", device);
        if (node.back() == 'p') card->outputs.push_back(name);
        if (node.back() == 'c') card->inputs.push_back(name);
    }
}

// Callers must test unchecked before they read the cards: it is set when the machine could not be
// asked, while an empty card list without it means that there is no card. /sys is tested first,
// since without it a missing class folder would look like a missing sound card.
SoundScan scan_sound() {
    SoundScan scan;
    if (auto unreadable = sys_unreadable()) {
        scan.unchecked = std::move(unreadable);
        return scan;
    }
    const auto nodes = platform::list_machine_folder(SOUND_CLASS);
    if (auto failed = listing_failed(SOUND_CLASS, nodes)) {
        scan.unchecked = std::move(failed);
        return scan;
    }
    const auto cards = platform::read_machine_file(ASOUND_CARDS);
    if (cards.ok()) {
        scan.cards = parse_cards(cards.text);
        scan.cards_source = std::string(ASOUND_CARDS);
    } else if (cards.status != FileRead::Status::NotFound) {
        // A file that exists but cannot be read is no proof of absence, so the scan stops here
        // instead of falling back to the folder. Only NotFound takes the fallback.
        scan.unchecked = file_unreadable(cards);
        return scan;
    } else {
        // without /proc/asound the class folder still names the cards
        for (const auto& node : nodes.names) {
            if (!node.starts_with("card")) continue;
            if (const auto number = platform::parse_integer<int>(std::string_view(node).substr(4))) {
                SoundCard card;
                card.number = *number;
                // The kernel's short id is the only name this source gives, so it serves as the
                // name too; for "card1" without an id the name becomes "Sound card 1".
                card.id = machine_text(machine_path(machine_path(SOUND_CLASS, node), "id"));
                card.name = card.id.empty() ? fmt::format("Sound card {}", *number) : card.id;
                scan.cards.push_back(std::move(card));
            }
        }
        if (!scan.cards.empty()) scan.cards_source = std::string(SOUND_CLASS);
    }
    if (scan.cards.empty()) return scan;
    for (auto& card : scan.cards) {
        // The class folder is keyed by card number, so this works for cards from either source. An
        // empty link name leaves the driver out of card_title.
        card.driver =
            platform::machine_link_name(fmt::format("{}/card{}/device/driver", SOUND_CLASS, card.number));
    }
    // The PCM text is preferred because it has device names, where the nodes give only "device 3".
    // The folder listing from above stands in whenever the text cannot be read, whatever the
    // reason; only when both fail does an error other than NotFound make the scan unchecked.
    const auto pcm = platform::read_machine_file(ASOUND_PCM);
    if (pcm.ok()) {
        add_pcm_lines(pcm.text, scan.cards);
        scan.pcm_source = std::string(ASOUND_PCM);
    } else if (nodes.status == DirectoryListing::Status::Listed) {
        add_pcm_nodes(nodes.names, scan.cards);
        scan.pcm_source = std::string(SOUND_CLASS);
    } else if (pcm.status != FileRead::Status::NotFound) {
        scan.unchecked = file_unreadable(pcm);
    }
    // without either source a card simply has no PCM device
    return scan;
}

std::string card_title(const SoundCard& card) {
    const auto& name = card.name.empty() ? card.id : card.name;
    return card.driver.empty() ? fmt::format("{} (card {})", name, card.number)
                               : fmt::format("{} (card {}, driver {})", name, card.number, card.driver);
}

// The caller passes any_output for the whole scan, because an input-only card is judged by its
// neighbours: a card with one input is "OK" beside a card that plays and "Warning" when nothing on
// the machine plays.
CardFinding card_finding(const SoundCard& card, bool any_output) {
    if (!card.outputs.empty()) {
        return {"OK",
                fmt::format("{} - {} output{}, {} input{}", card_title(card), card.outputs.size(),
                            plural_s(card.outputs.size()), card.inputs.size(), plural_s(card.inputs.size()))};
    }
    if (card.inputs.empty()) return {"Warning", card_title(card) + " - no playback or capture device"};
    // a microphone beside a card that plays is no fault
    if (any_output)
        return {"OK", fmt::format("{} - input only, {} input{}", card_title(card), card.inputs.size(),
                                  plural_s(card.inputs.size()))};
    return {"Warning", fmt::format("{} - no output (playback) device, {} input{}", card_title(card),
                                   card.inputs.size(), plural_s(card.inputs.size()))};
}

Finding audio_finding(const SoundScan& scan) {
    if (scan.cards.empty()) {
        return {
            "Not Found", "No sound card found: ALSA lists none",
            "If the machine has sound hardware, look for its driver's errors with `dmesg | grep -i snd` and "
            "check the driver in use with `lspci -k`"};
    }
    const bool any_output = scan.outputs() > 0;
    std::size_t working = 0;
    for (const auto& card : scan.cards) {
        // The same card_finding that prints the cards is counted here, so the summary cannot
        // disagree with the blocks above it. Once some card plays, only a card with neither
        // outputs nor inputs fails: with three cards, one of them bare, the text says 2 of 3.
        if (status_level(card_finding(card, any_output).status) == StatusLevel::Ok) ++working;
    }
    if (any_output && working == scan.cards.size()) {
        return {"OK",
                fmt::format("Found {} working audio device(s); outputs: {}, inputs: {}", working,
                            scan.outputs(), scan.inputs()),
                ""};
    }
    if (any_output) {
        return {"Warning",
                fmt::format("Found {} working audio device(s) of {}; outputs: {}, inputs: {}", working,
                            scan.cards.size(), scan.outputs(), scan.inputs()),
                "Look for the sound driver's errors with `dmesg | grep -i snd`; `aplay -l` and `arecord -l` "
                "list the "
                "devices"};
    }
    // Reached when cards exist but none plays. The working count is left out, since without any
    // output card_finding gives each card a "Warning".
    return {"Warning",
            fmt::format("Found {} sound card{}, but no output (playback) device; inputs: {}",
                        scan.cards.size(), plural_s(scan.cards.size()), scan.inputs()),
            "Connect speakers or headphones to a sound card that plays, or enable the on-board sound in the "
            "firmware settings; `aplay -l` lists the playback devices"};
}

}  // namespace pexlo::components::linux_peripherals

namespace pexlo::components {

namespace lp = linux_peripherals;

void linux_check_audio() {
    const auto scan = lp::scan_sound();
    if (scan.unchecked) {
        print_not_checked("Audio System", *scan.unchecked);
        return;
    }
    // Worked out once before the loop, so that the order of the cards does not change how an
    // input-only card is judged.
    const bool any_output = scan.outputs() > 0;
    for (const auto& card : scan.cards) {
        const auto finding = lp::card_finding(card, any_output);
        std::vector<std::string> more;
        if (!card.outputs.empty()) more.push_back("Outputs: " + probe::join(card.outputs, ", "));
        if (!card.inputs.empty()) more.push_back("Inputs: " + probe::join(card.inputs, ", "));
        lp::print_block("Audio Device", finding.status, finding.details, more);
    }
    const auto finding = lp::audio_finding(scan);
    print_status("Audio System", finding.status, finding.details, finding.recommendation);
}

Verdict linux_quick_audio() {
    const auto scan = lp::scan_sound();
    if (scan.unchecked) return {not_checked(scan.unchecked->reason), scan.unchecked->advice};
    if (scan.cards.empty()) return {"Not Found", "No sound card found"};
    const auto finding = lp::audio_finding(scan);
    if (finding.status == "OK") {
        // audio_finding gives "OK" only when every card works, so the number of cards is also the
        // number of working ones.
        return {"OK", fmt::format("Found {} working audio device(s)", scan.cards.size())};
    }
    if (scan.outputs() == 0) {
        return {"Warning", fmt::format("No output (playback) device on {} sound card{}", scan.cards.size(),
                                       lp::plural_s(scan.cards.size()))};
    }
    // Here some card plays while another has no device at all, and the longer text with both
    // counts is reused.
    return {"Warning", finding.details};
}

}  // namespace pexlo::components

namespace pexlo::technical {

namespace lp = components::linux_peripherals;

// Shows the sources as they stand rather than the result of scan_sound, so a maintainer can
// compare the two. Each section reports its own failure and the next one still runs.
void linux_audio_details(Details& details) {
    namespace here = linux_peripheral_details;
    details.add(fmt::format("=== ALSA sound cards ({}) ===", lp::ASOUND_CARDS));
    here::add_file(details, lp::ASOUND_CARDS, "No ALSA sound card (/proc/asound is absent)");
    details.add(fmt::format("=== ALSA PCM devices ({}) ===", lp::ASOUND_PCM));
    here::add_file(details, lp::ASOUND_PCM, "No PCM device listed");
    details.add(fmt::format("=== Sound devices ({}) ===", lp::SOUND_CLASS));
    const auto listing = platform::list_machine_folder(lp::SOUND_CLASS);
    if (auto failed = lp::listing_failed(lp::SOUND_CLASS, listing)) {
        details.add("Not checked: " + failed->reason);
    } else if (listing.names.empty()) {
        details.add(fmt::format("No sound devices ({} is absent)", lp::SOUND_CLASS));
    } else {
        for (const auto& node : listing.names) {
            // Only names such as "card0" have an id and a device link worth a line each; the
            // control and PCM nodes appear in the joined list at the end.
            if (!node.starts_with("card")) continue;
            const auto folder = platform::machine_path(lp::SOUND_CLASS, node);
            const auto id = platform::machine_text(platform::machine_path(folder, "id"));
            const auto device = platform::machine_link_name(platform::machine_path(folder, "device"));
            const auto driver = platform::machine_link_name(platform::machine_path(folder, "device/driver"));
            details.add(fmt::format("{}: id {}, device {}, driver {}", node, id.empty() ? "unknown" : id,
                                    device.empty() ? "unknown" : device, driver.empty() ? "none" : driver));
        }
        details.add("Nodes: " + probe::join(listing.names, ", "));
    }
    details.add("=== ALSA version (/proc/asound/version) ===");
    here::add_file(details, "/proc/asound/version", "Not present");
}

}  // namespace pexlo::technical
