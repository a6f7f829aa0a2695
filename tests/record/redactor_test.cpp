// The redactor: every kind of identifier found and replaced by a placeholder of its shape, the same
// value always by the same placeholder, and nothing else touched.
#include "redact/redactor.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace pexlo::redact {
namespace {

struct KindCase {
    const char* name;
    const char* text;      // an answer holding the identifier
    const char* original;  // what must go
    const char* shape;     // what its placeholder looks like
};

// Found by shape, by a label of the answer, and inside paths, JSON texts and command output.
const KindCase KIND_CASES[] = {
    {"MAC with colons", "link/ether 02:00:5e:10:00:01 brd ff:ff:ff:ff:ff:ff", "02:00:5e:10:00:01",
     R"(02:00:5e:00:[0-9a-f]{2}:[0-9a-f]{2})"},
    {"MAC with dashes, upper case", "Physical Address. . . : 02-00-5E-10-00-02", "02-00-5E-10-00-02",
     R"(02-00-5E-00-[0-9A-F]{2}-[0-9A-F]{2})"},
    {"IPv4 address", "inet 198.51.100.23/24 brd 198.51.100.255", "198.51.100.23", R"(192\.0\.2\.\d+)"},
    {"IPv6 address", "inet6 fe80::5c1:9a2b:3c4d:5e6f/64 scope link", "fe80::5c1:9a2b:3c4d:5e6f",
     R"(2001:db8::[0-9a-f]+)"},
    {"UUID", "UUID=3f2a9c1e-7b4d-4e8a-9c21-5d6e7f8a9b0c / ext4", "3f2a9c1e-7b4d-4e8a-9c21-5d6e7f8a9b0c",
     R"(00000000-0000-4000-8000-[0-9a-f]{12})"},
    {"serial number by label", "Serial Number:    WX41A19K7712\n", "WX41A19K7712", R"(SN\d{6})"},
    {"serial number in a JSON text", R"({"model_name": "Disk", "serial_number": "QX7R2K9M4P"})", "QX7R2K9M4P",
     R"(SN\d{6})"},
    {"SSID by label", "    SSID                   : Orchard-5G\r\n", "Orchard-5G", R"(network\d+)"},
    {"BSSID by label", "    BSSID                  : 02:00:5e:10:00:09\r\n", "02:00:5e:10:00:09",
     R"(02:00:5e:00:[0-9a-f]{2}:[0-9a-f]{2})"},
    {"computer name by label", "   Host Name . . . . : x\nStatic hostname: qx-desk-7731\n", "qx-desk-7731",
     R"(computer\d+)"},
    {"user folder in a Windows path", R"(C:\Users\mirela\AppData\Local\Temp)", "mirela",
     R"(C:\\Users\\user\d+\\AppData)"},
    {"user folder in a JSON-escaped path", R"({"Path": "C:\\Users\\mirela\\Documents"})", "mirela",
     R"(C:\\\\Users\\\\user\d+\\\\Documents)"},
    {"user folder in a Linux path", "/home/mirela/.config/pexlo/settings.json", "mirela",
     R"(/home/user\d+/\.config)"},
    {"domain and user of a WMI user name", R"({"UserName": "CORPQX\\mirela"})", "CORPQX", R"(DOMAIN\d+)"},
};

TEST(Redactor, EveryKindIsReplacedByAPlaceholderOfItsShape) {
    for (const auto& c : KIND_CASES) {
        SCOPED_TRACE(c.name);
        Redactor redactor;
        const auto out = redactor.text(c.text);
        EXPECT_EQ(out.find(c.original), std::string::npos) << out;
        EXPECT_TRUE(std::regex_search(out, std::regex(c.shape))) << out;
    }
}

TEST(Redactor, TheTableNamesEveryKindOnceWithAKeyAndALabel) {
    std::set<std::string_view> keys;
    for (const auto& row : identifier_kinds()) {
        EXPECT_TRUE(keys.insert(row.key).second) << row.key;
        EXPECT_FALSE(row.label.empty()) << row.key;
        EXPECT_EQ(&identifier_kind_row(row.kind), &row);
    }
    EXPECT_EQ(kind_of_field("SerialNumber")->kind, IdentifierKind::SerialNumber);
    EXPECT_EQ(kind_of_field("serial_number")->kind, IdentifierKind::SerialNumber);
    EXPECT_EQ(kind_of_field("COMPUTERNAME")->kind, IdentifierKind::ComputerName);
    EXPECT_EQ(kind_of_field("Manufacturer"), nullptr);
}

TEST(Redactor, TheSameValueGetsTheSamePlaceholderEverywhere) {
    Redactor redactor;
    redactor.add_field("SerialNumber", "QX7R2K9M4P");
    redactor.add_known(IdentifierKind::ComputerName, "QX-DESK-7731");
    const auto first = redactor.text("serial QX7R2K9M4P on QX-DESK-7731, MAC 02:00:5e:10:00:01");
    const auto second =
        redactor.text("QX-DESK-7731 (qx-desk-7731) has 02-00-5E-10-00-01; 02005e100001; QX7R2K9M4P");
    const auto serial = redactor.placeholder(IdentifierKind::SerialNumber, "QX7R2K9M4P");
    const auto computer = redactor.placeholder(IdentifierKind::ComputerName, "QX-DESK-7731");
    EXPECT_EQ(first, "serial " + serial + " on " + computer + ", MAC 02:00:5e:00:00:01");
    // Case and separators follow the occurrence; the placeholder underneath is one.
    EXPECT_EQ(second, computer + " (computer1) has 02-00-5E-00-00-01; 02005e000001; " + serial);
    // Two different values never share a placeholder.
    EXPECT_NE(redactor.placeholder(IdentifierKind::SerialNumber, "QX7R2K9M4Q"), serial);
}

TEST(Redactor, PlaceholdersAvoidOriginalsAndAreNotRedactedAgain) {
    Redactor redactor;
    // Invented machines use the documentation ranges too: their addresses are no one's placeholder.
    const auto out = redactor.text("gateway 192.0.2.1, host 203.0.113.53, mac 02:00:5e:00:00:01");
    EXPECT_EQ(out.find("192.0.2.1,"), std::string::npos) << out;
    EXPECT_EQ(redactor.text(out), out);
    std::set<std::string> placeholders;
    for (const auto& [original, placeholder] : redactor.replacements()) {
        EXPECT_NE(original, placeholder);
        EXPECT_TRUE(placeholders.insert(placeholder).second) << placeholder;
    }
}

TEST(Redactor, WhatIdentifiesNothingStays) {
    const char* const kept[] = {
        "adapter Adams nomada",                         // a known name is replaced only as a whole word
        "127.0.0.1 0.0.0.0 255.255.255.0 224.0.0.251",  // loopback, unspecified, masks, multicast
        "::1 ff02::1",                                  // loopback and multicast
        "00:00:00:00:00:00 ff:ff:ff:ff:ff:ff",
        "{4d36e972-e325-11ce-bfc1-08002be10318}",  // a device setup class every Windows has
        "Serial Number: To be filled by O.E.M.\nUser: root\nDomain: WORKGROUP\nSSID: --",
        "version 10.0.22631.3155, 12:30:45, std::string",
        "/home/ and C:\\Users\\Public\\Desktop",
    };
    for (const auto* text : kept) {
        SCOPED_TRACE(text);
        Redactor redactor;
        redactor.add_known(IdentifierKind::UserName, "ada");
        EXPECT_EQ(redactor.text(text), text);
    }
}

TEST(Redactor, AddressesTheProgramAsksAboutStayItsOwn) {
    Redactor redactor;
    redactor.add_question("ping -n 1 8.8.8.8");
    redactor.scan(std::string_view("Reply from 8.8.8.8: bytes=32 time=12ms\nAddress: 198.51.100.23"));
    // Shown in an answer first, the address is the machine's, also when the program asks about it later.
    redactor.add_question("route print 198.51.100.23");
    const auto out = redactor.text("Pinging 8.8.8.8 from 198.51.100.23");
    EXPECT_NE(out.find("8.8.8.8"), std::string::npos) << out;
    EXPECT_EQ(out.find("198.51.100.23"), std::string::npos) << out;
}

TEST(Redactor, JsonKeysAndTextsAreRedactedValuesLearntLateIncluded) {
    Redactor redactor;
    const nlohmann::ordered_json document = {
        {"files", {{"/home/mirela/.bashrc", "echo on qx-desk-7731"}}},
        {"registry", {{"HKLM\\X", {{"values", {{"Hostname", "qx-desk-7731"}}}}}}},
        {"count", 3},
    };
    const auto out = redactor.json(document);
    const auto text = out.dump();
    EXPECT_EQ(text.find("mirela"), std::string::npos) << text;
    EXPECT_EQ(text.find("qx-desk-7731"), std::string::npos) << text;
    EXPECT_EQ(out["count"], 3);
    EXPECT_TRUE(out["files"].contains("/home/user1/.bashrc")) << text;
}

}  // namespace
}  // namespace pexlo::redact
