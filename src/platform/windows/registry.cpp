/*
 * Reads the Windows registry and turns stored values into JSON. The public functions open their
 * key through open_key, which splits the hive name off the path, and hold the handle in a Key that
 * closes it on return. registry_value then fetches the raw bytes and picks a decoder by the stored
 * type, while the two listing functions count an index up until Windows reports no more items. A
 * nullopt answer means that something could not be opened or read, whatever the reason; an empty
 * list means that the key was read and has no such entries.
 */
#include "platform/windows/registry.h"

#include <windows.h>

#include <cstring>

#include "platform/windows/win_text.h"

namespace pexlo::platform::windows {
namespace {

using Json = nlohmann::ordered_json;

// An open key, closed again by its owner.
class Key {
  public:
    Key() = default;
    ~Key() {
        if (key_ != nullptr) ::RegCloseKey(key_);
    }
    // Copying is ruled out because two owners of one handle would close it twice.
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    HKEY get() const { return key_; }
    // Gives RegOpenKeyExW the place to write the handle. Use it on an empty Key only, since a
    // handle already held would be overwritten without being closed.
    HKEY* put() { return &key_; }
    explicit operator bool() const { return key_ != nullptr; }

  private:
    HKEY key_ = nullptr;
};

HKEY hive_of(const std::wstring& name) {
    struct Hive {
        const wchar_t* short_name;
        const wchar_t* long_name;
        HKEY key;
    };
    static const Hive hives[] = {
        {L"HKLM", L"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
        {L"HKCU", L"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
        {L"HKCR", L"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
        {L"HKU", L"HKEY_USERS", HKEY_USERS},
        {L"HKCC", L"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
    };
    // The comparison ignores case, so "hklm" and "HKey_Local_Machine" both find their hive. An
    // unknown name gives a null handle, which open_key reports as failure.
    for (const auto& hive : hives) {
        if (::_wcsicmp(name.c_str(), hive.short_name) == 0 || ::_wcsicmp(name.c_str(), hive.long_name) == 0) {
            return hive.key;
        }
    }
    return nullptr;
}

// Opens "HIVE\\sub\\key" for reading in the machine's own view (64-bit keys for a 64-bit program).
bool open_key(const std::string& path, Key& key) {
    // For example, "HKLM/SOFTWARE/" becomes "HKLM\SOFTWARE\", which gives the hive "HKLM" and,
    // once the trailing backslash is dropped, the subkey "SOFTWARE". A path without any separator
    // is taken as a hive name with an empty subkey.
    std::wstring wide = widen(path);
    for (auto& c : wide) c = c == L'/' ? L'\\' : c;
    const auto slash = wide.find(L'\\');
    const HKEY hive = hive_of(wide.substr(0, slash));
    if (hive == nullptr) return false;
    std::wstring sub = slash == std::wstring::npos ? std::wstring() : wide.substr(slash + 1);
    while (!sub.empty() && sub.back() == L'\\') sub.pop_back();
    return ::RegOpenKeyExW(hive, sub.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

// REG_SZ data up to its first terminator (stored texts need not carry one).
std::wstring text_from(const std::vector<BYTE>& data) {
    // The division drops an odd last byte, so the copy stays within both buffers.
    std::wstring text(data.size() / sizeof(wchar_t), L'\0');
    if (!text.empty()) std::memcpy(text.data(), data.data(), text.size() * sizeof(wchar_t));
    const auto end = text.find(L'\0');
    if (end != std::wstring::npos) text.resize(end);
    return text;
}

// Splits REG_MULTI_SZ data at its terminators: the characters a, 0, b, 0, 0 give ["a", "b"]. A
// last text without a terminator is still taken, up to the end of the data.
Json texts_from(const std::vector<BYTE>& data) {
    std::wstring all(data.size() / sizeof(wchar_t), L'\0');
    if (!all.empty()) std::memcpy(all.data(), data.data(), all.size() * sizeof(wchar_t));
    Json texts = Json::array();
    std::size_t start = 0;
    while (start < all.size()) {
        auto end = all.find(L'\0', start);
        if (end == std::wstring::npos) end = all.size();
        if (end == start) break;  // the empty text that ends the list
        texts.push_back(narrow(std::wstring_view(all).substr(start, end - start)));
        start = end + 1;
    }
    return texts;
}

template <typename T>
T number_from(const std::vector<BYTE>& data) {
    // Starting from zero matters when fewer bytes are stored than T holds: the missing high bytes
    // then read as 0. Bytes beyond the size of T are ignored.
    T value = 0;
    std::memcpy(&value, data.data(), std::min(data.size(), sizeof(T)));
    return value;
}

Json bytes_from(const std::vector<BYTE>& data) {
    Json bytes = Json::array();
    for (const BYTE b : data) bytes.push_back(b);
    return bytes;
}

}  // namespace

std::optional<RegistryValue> registry_value(const std::string& key_path, const std::string& name) {
    Key key;
    if (!open_key(key_path, key)) return std::nullopt;
    const std::wstring value_name = widen(name);
    // Most values fit this first buffer and need a single call. A value of 600 bytes makes the
    // first call report 600, the buffer grows to 602, and the second call succeeds.
    std::vector<BYTE> data(256);
    DWORD type = REG_NONE;
    for (;;) {
        // Set anew on each pass, because the call overwrites it with the size of the stored data.
        DWORD size = static_cast<DWORD>(data.size());
        const LSTATUS status =
            ::RegQueryValueExW(key.get(), value_name.c_str(), nullptr, &type, data.data(), &size);
        if (status == ERROR_MORE_DATA) {
            data.resize(size + sizeof(wchar_t));  // the value may grow between the two calls
            continue;
        }
        if (status != ERROR_SUCCESS) return std::nullopt;
        // Cuts the buffer to the bytes really stored, since the decoders take the vector's size as
        // the length of the data.
        data.resize(size);
        break;
    }
    RegistryValue value;
    switch (type) {
        case REG_SZ:
            value.kind = RegistryKind::String;
            value.data = narrow(text_from(data));
            break;
        case REG_EXPAND_SZ:  // kept unexpanded, as stored
            value.kind = RegistryKind::ExpandString;
            value.data = narrow(text_from(data));
            break;
        case REG_MULTI_SZ:
            value.kind = RegistryKind::MultiString;
            value.data = texts_from(data);
            break;
        case REG_DWORD:
            value.kind = RegistryKind::Dword;
            value.data = number_from<std::uint32_t>(data);
            break;
        case REG_DWORD_BIG_ENDIAN: {
            const auto raw = number_from<std::uint32_t>(data);
            value.kind = RegistryKind::Dword;
            // Reverses the byte order: the stored bytes 00 00 01 02 are read as 0x02010000 and
            // come out as 0x00000102, which is 258.
            value.data = (raw >> 24) | ((raw >> 8) & 0xFF00u) | ((raw << 8) & 0xFF0000u) | (raw << 24);
            break;
        }
        case REG_QWORD:
            value.kind = RegistryKind::Qword;
            value.data = number_from<std::uint64_t>(data);
            break;
        case REG_NONE:
            value.kind = RegistryKind::None;
            value.data = bytes_from(data);
            break;
        default:  // REG_BINARY and the rarer kinds (resource lists, links) as their bytes
            value.kind = RegistryKind::Binary;
            value.data = bytes_from(data);
            break;
    }
    return value;
}

std::optional<std::vector<std::string>> registry_subkeys(const std::string& key_path) {
    Key key;
    if (!open_key(key_path, key)) return std::nullopt;
    std::vector<std::string> names;
    wchar_t name[256];  // key names are at most 255 characters
    for (DWORD index = 0;; ++index) {
        // Goes in as the room including the terminator and comes back as the length without it, so
        // it has to be reset for each name.
        DWORD length = 256;
        const LSTATUS status =
            ::RegEnumKeyExW(key.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS) break;
        // An error midway discards the names gathered so far, so that a partial list is not taken
        // for a full one.
        if (status != ERROR_SUCCESS) return std::nullopt;
        names.push_back(narrow(std::wstring_view(name, length)));
    }
    return names;
}

std::optional<std::vector<std::string>> registry_value_names(const std::string& key_path) {
    Key key;
    if (!open_key(key_path, key)) return std::nullopt;
    DWORD longest = 0;
    ::RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &longest,
                       nullptr, nullptr, nullptr);
    std::vector<std::string> names;
    // Value names can have up to 16383 characters, and one more is needed for the terminator. That
    // floor also covers longer names added after the query above.
    std::wstring name(std::max<DWORD>(longest, 16383) + 1, L'\0');
    for (DWORD index = 0;; ++index) {
        DWORD length = static_cast<DWORD>(name.size());
        const LSTATUS status =
            ::RegEnumValueW(key.get(), index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS) break;
        if (status != ERROR_SUCCESS) return std::nullopt;
        names.push_back(narrow(std::wstring_view(name.data(), length)));
    }
    return names;
}

// Also false when the key exists but may not be opened for reading.
bool registry_key_exists(const std::string& key_path) {
    Key key;
    return open_key(key_path, key);
}

}  // namespace pexlo::platform::windows
