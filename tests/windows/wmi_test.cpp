// Real WMI through COM: the classes the collectors read answer with the record types the logic expects.
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "platform/host.h"

namespace pexlo::platform {
namespace {

// The JSON shapes a property can arrive in. WMI hands 64-bit integers over as text, hence
// DecimalText for memory and disk sizes, while smaller integers come as numbers. DateTime is the
// CIM form, such as 20240131120000.000000+060.
enum class Kind { Text, Integer, DecimalText, DateTime, Boolean, IntegerList };

struct Expected {
    const char* property;
    Kind kind;
};

// One class with the properties that its first instance has to carry.
struct ClassCase {
    const char* wmi_class;
    std::vector<Expected> properties;
};

// Checks one value against its kind; returns what is wrong, or nothing.
std::string mismatch(const WmiInstance& value, Kind kind) {
    // Static, so the patterns are compiled once. This one takes "17179869184" but neither "-1" nor
    // an empty string.
    static const std::regex digits("^[0-9]+$");
    static const std::regex cim_date_time(R"(^\d{14}\.\d{6}[+-]\d{3}$)");
    // A value that fits returns an empty string from its case; whatever does not fit breaks out to
    // the shared message at the end, null included.
    switch (kind) {
        case Kind::Text:
            if (value.is_string()) return {};
            break;
        case Kind::Integer:
            if (value.is_number_integer()) return {};
            break;
        case Kind::DecimalText:
            // The type is tested first because get<std::string>() throws on a value that is not a
            // string.
            if (value.is_string() && std::regex_match(value.get<std::string>(), digits)) return {};
            break;
        case Kind::DateTime:
            if (value.is_string() && std::regex_match(value.get<std::string>(), cim_date_time)) return {};
            break;
        case Kind::Boolean:
            if (value.is_boolean()) return {};
            break;
        case Kind::IntegerList:
            // An empty list counts as a mismatch, and of a filled one just the first element is
            // examined.
            if (value.is_array() && !value.empty() && value[0].is_number_integer()) return {};
            break;
    }
    return "unexpected value " + value.dump();
}

TEST(Wmi, ClassesAnswerWithTheExpectedPropertyTypes) {
    const std::vector<ClassCase> cases = {
        {"Win32_Processor",
         {{"Name", Kind::Text},
          {"Manufacturer", Kind::Text},
          {"NumberOfCores", Kind::Integer},
          {"NumberOfLogicalProcessors", Kind::Integer},
          {"MaxClockSpeed", Kind::Integer}}},
        {"Win32_BIOS",
         {{"Manufacturer", Kind::Text},
          {"SMBIOSBIOSVersion", Kind::Text},
          {"SerialNumber", Kind::Text},
          {"ReleaseDate", Kind::DateTime}}},
        {"Win32_OperatingSystem",
         {{"Caption", Kind::Text},
          {"Version", Kind::Text},
          {"BuildNumber", Kind::Text},
          {"TotalVisibleMemorySize", Kind::DecimalText},
          {"FreePhysicalMemory", Kind::DecimalText},
          {"LastBootUpTime", Kind::DateTime},
          {"InstallDate", Kind::DateTime},
          {"Primary", Kind::Boolean}}},
        {"Win32_ComputerSystem",
         {{"Manufacturer", Kind::Text},
          {"Model", Kind::Text},
          {"TotalPhysicalMemory", Kind::DecimalText},
          {"NumberOfLogicalProcessors", Kind::Integer}}},
        {"Win32_DiskDrive",
         {{"Model", Kind::Text},
          {"Size", Kind::DecimalText},
          {"Index", Kind::Integer},
          {"MediaType", Kind::Text}}},
        {"Win32_VideoController",
         {{"Name", Kind::Text},
          {"AdapterRAM", Kind::Integer},
          {"DriverVersion", Kind::Text},
          {"DriverDate", Kind::DateTime},
          {"CurrentHorizontalResolution", Kind::Integer}}},
        {"Win32_NetworkAdapter",
         {{"Name", Kind::Text},
          {"MACAddress", Kind::Text},
          {"Speed", Kind::DecimalText},
          {"PhysicalAdapter", Kind::Boolean}}},
        {"Win32_PnPEntity", {{"Name", Kind::Text}, {"Manufacturer", Kind::Text}}},
        {"Win32_SystemEnclosure", {{"ChassisTypes", Kind::IntegerList}}},
    };
    auto host = make_native_host();
    ASSERT_TRUE(host->wmi_available());
    for (const auto& c : cases) {
        const auto result = host->wmi_query("root\\cimv2", std::string("SELECT * FROM ") + c.wmi_class);
        // The message after << is evaluated only when the assertion fails, so error is
        // dereferenced only when the query was not ok.
        ASSERT_TRUE(result.ok()) << c.wmi_class << ": " << *result.error;
        ASSERT_FALSE(result.instances.empty()) << c.wmi_class;
        const auto& first = result.instances.front();
        for (const auto& [property, kind] : c.properties) {
            // Has to be an assertion that stops the test: first is const, and indexing a const
            // JSON object with a key it lacks is undefined.
            ASSERT_TRUE(first.contains(property))
                << c.wmi_class << "." << property << " missing in " << first.dump();
            EXPECT_EQ(mismatch(first[property], kind), "") << c.wmi_class << "." << property;
        }
    }
}

TEST(Wmi, UnsignedThirtyTwoBitValuesKeepTheirSign) {
    // WMI hands uint32 properties over in signed variants; memory sizes above 2 GiB must not turn negative.
    const auto result =
        make_native_host()->wmi_query("root\\cimv2", "SELECT AdapterRAM FROM Win32_VideoController");
    ASSERT_TRUE(result.ok());
    for (const auto& instance : result.instances) {
        // An adapter may report no memory size, and null has no sign to check. For the others the
        // sign matters from 2 GiB upwards: 3 GiB is 3221225472, which a signed 32-bit integer
        // would show as -1073741824.
        if (!instance["AdapterRAM"].is_null()) {
            EXPECT_TRUE(instance["AdapterRAM"].is_number_unsigned());
        }
    }
}

TEST(Wmi, SelectedPropertiesOnlyAndInstancesInOrder) {
    const auto result =
        make_native_host()->wmi_query("root\\cimv2", "SELECT Model, Index FROM Win32_DiskDrive");
    ASSERT_TRUE(result.ok());
    ASSERT_FALSE(result.instances.empty());
    for (const auto& instance : result.instances) {
        EXPECT_TRUE(instance.contains("Model"));
        // The class does have a Size, as the test of the property types expects, so its absence
        // here shows that the SELECT list is respected.
        EXPECT_FALSE(instance.contains("Size")) << instance.dump();
        EXPECT_FALSE(instance.contains("__PATH")) << "system properties are left out";
    }
}

TEST(Wmi, FailuresCarryTheirWmiErrorText) {
    struct Case {
        const char* wmi_namespace;
        const char* wql;
        const char* error;
    };
    // Three ways to fail: a class that does not exist, a query that breaks off after FROM, and a
    // namespace that does not exist. Each must be told apart by its own code within the error
    // text.
    for (const auto& c : {Case{"root\\cimv2", "SELECT * FROM Win32_NoSuchClassAtAll", "0x80041010"},
                          Case{"root\\cimv2", "SELECT * FROM", "0x80041017"},
                          Case{"root\\nosuchnamespace", "SELECT * FROM Win32_BIOS", "0x8004100e"}}) {
        const auto result = make_native_host()->wmi_query(c.wmi_namespace, c.wql);
        ASSERT_FALSE(result.ok()) << c.wql;
        EXPECT_NE(result.error->find(c.error), std::string::npos) << *result.error;
        // A failed query must not hand back partial results beside its error.
        EXPECT_TRUE(result.instances.empty());
    }
}

TEST(Wmi, AClassWithoutInstancesIsNoFailure) {
    // A filter that matches nothing on a class that exists.
    const auto result = make_native_host()->wmi_query(
        "root\\cimv2", "SELECT * FROM Win32_Processor WHERE Name = 'no such cpu'");
    // An empty list alone does not mean failure; callers tell the two apart through ok().
    EXPECT_TRUE(result.ok()) << *result.error;
    EXPECT_TRUE(result.instances.empty());
}

TEST(Wmi, EveryThreadGetsItsOwnComAndConnection) {
    auto host = make_native_host();
    // Sized before the threads start and not resized afterwards. Each thread writes just its own
    // element, so no lock is needed.
    std::vector<std::string> names(3);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The index is captured by value because the loop goes on changing it; the rest is
        // captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, i] {
            // Wine's WMI now and then answers a concurrent query with a null property; a later round
            // must still answer, and a null never ends the thread.
            for (int round = 0; round < 4 && (round < 2 || names[i].empty()); ++round) {
                // Two rounds run in any case, so a thread also queries a second time after a
                // success. Rounds three and four follow only while its name is still empty.
                const auto result = host->wmi_query("root\\cimv2", "SELECT Name FROM Win32_Processor");
                // The type check comes before get(), whose exception would leave the thread
                // function and terminate the whole program.
                if (result.ok() && !result.instances.empty() && result.instances[0]["Name"].is_string())
                    names[i] = result.instances[0]["Name"].get<std::string>();
            }
        });
    }
    // The names may be read only after the join, when the threads have stopped writing them.
    for (auto& thread : threads) thread.join();
    for (const auto& name : names) EXPECT_FALSE(name.empty());
    EXPECT_EQ(names[0], names[1]);
}

TEST(Wmi, WorkerThreadsThatSetUpComThemselves) {
    // As the window's background jobs do: single-threaded COM around the work, then the thread ends.
    auto host = make_native_host();
    // The second job runs on a new thread with the same host, which shows that closing COM on the
    // first thread does not spoil later queries.
    for (int job = 0; job < 2; ++job) {
        bool initialised = false;
        WmiResult result;
        std::thread([&] {
            initialised = host->initialize_thread_com();
            result = host->wmi_query("root\\cimv2", "SELECT Caption FROM Win32_OperatingSystem");
            // Undone on the thread that set it up, and only if that succeeded, since COM wants the
            // two calls in balance. The result is read after this, so it must not depend on COM
            // any more.
            if (initialised) host->uninitialize_thread_com();
        }).join();
        EXPECT_TRUE(initialised);
        ASSERT_TRUE(result.ok()) << *result.error;
        EXPECT_EQ(result.instances.size(), 1u);
    }
}

}  // namespace
}  // namespace pexlo::platform
