#include "platform/windows/wmi.h"

#define _WIN32_DCOM
#include <wbemidl.h>

#include <chrono>
#include <cwctype>
#include <map>
#include <mutex>
#include <vector>

#include "platform/windows/com.h"
#include "platform/windows/win_text.h"

namespace pexlo::platform::windows {
namespace {

using Json = nlohmann::ordered_json;

// A query that has not answered within this time fails instead of stalling the scan.
constexpr std::chrono::seconds QUERY_LIMIT{120};
constexpr long NEXT_WAIT_MS = 1000;

std::string wmi_failure_text(HRESULT hr) {
    struct Known {
        HRESULT code;
        const char* text;
    };
    static constexpr Known known[] = {
        {static_cast<HRESULT>(WBEM_E_FAILED), "Generic failure"},
        {static_cast<HRESULT>(WBEM_E_NOT_FOUND), "Not found"},
        {static_cast<HRESULT>(WBEM_E_ACCESS_DENIED), "Access denied"},
        {static_cast<HRESULT>(WBEM_E_PROVIDER_FAILURE), "Provider failure"},
        {static_cast<HRESULT>(WBEM_E_TYPE_MISMATCH), "Type mismatch"},
        {static_cast<HRESULT>(WBEM_E_OUT_OF_MEMORY), "Out of memory"},
        {static_cast<HRESULT>(WBEM_E_INVALID_PARAMETER), "Invalid parameter"},
        {static_cast<HRESULT>(WBEM_E_NOT_SUPPORTED), "Not supported"},
        {static_cast<HRESULT>(WBEM_E_INVALID_NAMESPACE), "Invalid namespace"},
        {static_cast<HRESULT>(WBEM_E_INVALID_CLASS), "Invalid class"},
        {static_cast<HRESULT>(WBEM_E_PROVIDER_NOT_FOUND), "Provider not found"},
        {static_cast<HRESULT>(WBEM_E_PROVIDER_LOAD_FAILURE), "Provider load failure"},
        {static_cast<HRESULT>(WBEM_E_INVALID_QUERY), "Invalid query"},
        {static_cast<HRESULT>(WBEM_E_INVALID_QUERY_TYPE), "Invalid query type"},
        {static_cast<HRESULT>(WBEM_E_CALL_CANCELLED), "Call cancelled"},
        {static_cast<HRESULT>(WBEM_E_SHUTTING_DOWN), "Shutting down"},
        {static_cast<HRESULT>(WBEM_E_QUOTA_VIOLATION), "Quota violation"},
    };
    for (const auto& entry : known) {
        if (entry.code == hr) return hresult_text(hr) + " (" + entry.text + ")";
    }
    if (HRESULT_FACILITY(hr) == FACILITY_WIN32) {
        return hresult_text(hr) + " (" + win32_error_text(HRESULT_CODE(hr)) + ")";
    }
    return hresult_text(hr);
}

// Everything WMI needs on one thread: its COM apartment and its connections.
struct ThreadState {
    ComApartment apartment;
    ComRef<IWbemLocator> locator;
    struct Connection {
        ComRef<IWbemServices> services;
        HRESULT result = S_OK;
    };
    std::map<std::wstring, Connection> connections;
};

// Kept for the thread's lifetime and never destroyed when the thread ends: thread-exit callbacks run
// under the loader lock, where COM must not be called. Threads that set up COM through the host release
// their connections before they leave COM (release_thread_connections); for the others the apartment
// and its few objects last until the process ends.
ThreadState& thread_state() {
    thread_local ThreadState* state = nullptr;
    if (state == nullptr) state = new ThreadState();
    return *state;
}

// Impersonation so that providers run with the user's rights; a process that chose its own security
// earlier keeps it (the call then fails harmlessly).
void initialise_security_once() {
    static std::once_flag once;
    std::call_once(once, [] {
        ::CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                               RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr);
    });
}

void set_blanket(IUnknown* proxy) {
    ::CoSetProxyBlanket(proxy, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                        RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
}

std::wstring namespace_key(const std::wstring& wmi_namespace) {
    std::wstring key = wmi_namespace;
    for (auto& c : key) c = c == L'/' ? L'\\' : static_cast<wchar_t>(std::towlower(c));
    return key;
}

// The connection of the calling thread to a namespace; services is empty and result says why when it
// cannot be made.
ThreadState::Connection& connection(const std::wstring& wmi_namespace) {
    auto& state = thread_state();
    auto [it, added] = state.connections.try_emplace(namespace_key(wmi_namespace));
    auto& entry = it->second;
    if (!added) return entry;
    if (!state.apartment.usable()) {
        entry.result = state.apartment.result();
        return entry;
    }
    initialise_security_once();
    if (!state.locator) {
        entry.result = ::CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                          state.locator.put_void());
        if (FAILED(entry.result)) {
            state.locator.reset();
            return entry;
        }
    }
    const Bstr name(wmi_namespace);
    entry.result =
        state.locator->ConnectServer(name.get(), nullptr, nullptr, nullptr, WBEM_FLAG_CONNECT_USE_MAX_WAIT,
                                     nullptr, nullptr, entry.services.put());
    if (SUCCEEDED(entry.result)) set_blanket(entry.services.get());
    return entry;
}

Json convert_object(IWbemClassObject* object);

std::int64_t signed_value(const VARIANT& value) {
    switch (value.vt) {
        case VT_I1:
            return value.cVal;
        case VT_UI1:
            return value.bVal;
        case VT_I2:
            return value.iVal;
        case VT_UI2:
            return value.uiVal;
        case VT_I4:
            return value.lVal;
        case VT_UI4:
            return value.ulVal;
        case VT_INT:
            return value.intVal;
        case VT_UINT:
            return value.uintVal;
        case VT_I8:
            return value.llVal;
        default:
            return 0;
    }
}

// One value. WMI hands unsigned 16- and 32-bit properties over in signed variants, so the CIM type
// decides the sign; 64-bit integers and date-times arrive as texts and stay texts.
Json convert_scalar(const VARIANT& value, CIMTYPE cim_type) {
    switch (value.vt) {
        case VT_EMPTY:
        case VT_NULL:
            return nullptr;
        case VT_BSTR:
            return value.bstrVal == nullptr
                       ? std::string()
                       : narrow(std::wstring_view(value.bstrVal, ::SysStringLen(value.bstrVal)));
        case VT_BOOL:
            return value.boolVal != VARIANT_FALSE;
        case VT_R4:
            return static_cast<double>(value.fltVal);
        case VT_R8:
            return value.dblVal;
        case VT_UI8:
            return static_cast<std::uint64_t>(value.ullVal);
        case VT_I1:
        case VT_UI1:
        case VT_I2:
        case VT_UI2:
        case VT_I4:
        case VT_UI4:
        case VT_INT:
        case VT_UINT:
        case VT_I8: {
            const std::int64_t number = signed_value(value);
            switch (cim_type) {
                case CIM_UINT8:
                    return static_cast<std::uint64_t>(static_cast<std::uint8_t>(number));
                case CIM_UINT16:
                    return static_cast<std::uint64_t>(static_cast<std::uint16_t>(number));
                case CIM_UINT32:
                    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(number));
                case CIM_UINT64:
                    return static_cast<std::uint64_t>(number);
                default:
                    return number;
            }
        }
        case VT_UNKNOWN: {
            ComRef<IWbemClassObject> embedded;
            if (value.punkVal != nullptr &&
                SUCCEEDED(value.punkVal->QueryInterface(IID_IWbemClassObject, embedded.put_void()))) {
                return convert_object(embedded.get());
            }
            return nullptr;
        }
        default:
            break;
    }
    // Anything else (dates, currency, ...) in its text form.
    VARIANT text;
    ::VariantInit(&text);
    Json converted = nullptr;
    if (SUCCEEDED(::VariantChangeType(&text, const_cast<VARIANT*>(&value), 0, VT_BSTR)) &&
        text.bstrVal != nullptr) {
        converted = narrow(std::wstring_view(text.bstrVal, ::SysStringLen(text.bstrVal)));
    }
    ::VariantClear(&text);
    return converted;
}

Json convert_array(const VARIANT& value, CIMTYPE cim_type) {
    Json items = Json::array();
    SAFEARRAY* array = value.parray;
    if (array == nullptr || ::SafeArrayGetDim(array) != 1) return items;
    VARTYPE element_type = VT_EMPTY;
    if (FAILED(::SafeArrayGetVartype(array, &element_type))) element_type = value.vt & VT_TYPEMASK;
    LONG lower = 0, upper = -1;
    ::SafeArrayGetLBound(array, 1, &lower);
    ::SafeArrayGetUBound(array, 1, &upper);
    const CIMTYPE item_cim_type = cim_type & ~CIM_FLAG_ARRAY;
    for (LONG i = lower; i <= upper; ++i) {
        VARIANT item;
        ::VariantInit(&item);
        HRESULT hr;
        if (element_type == VT_VARIANT) {
            hr = ::SafeArrayGetElement(array, &i, &item);
        } else {
            // Every member of the variant's union starts at the same place, so the element lands in the
            // member its type names; VariantClear then frees copied texts and objects.
            hr = ::SafeArrayGetElement(array, &i, &item.llVal);
            if (SUCCEEDED(hr)) item.vt = element_type;
        }
        items.push_back(SUCCEEDED(hr) ? convert_scalar(item, item_cim_type) : Json(nullptr));
        ::VariantClear(&item);
    }
    return items;
}

Json convert_object(IWbemClassObject* object) {
    Json record = Json::object();
    if (FAILED(object->BeginEnumeration(WBEM_FLAG_NONSYSTEM_ONLY))) return record;
    for (;;) {
        BSTR name = nullptr;
        VARIANT value;
        ::VariantInit(&value);
        CIMTYPE cim_type = CIM_EMPTY;
        if (object->Next(0, &name, &value, &cim_type, nullptr) != WBEM_S_NO_ERROR) break;
        const std::string key = narrow(std::wstring_view(name, ::SysStringLen(name)));
        record[key] =
            (value.vt & VT_ARRAY) != 0 ? convert_array(value, cim_type) : convert_scalar(value, cim_type);
        ::SysFreeString(name);
        ::VariantClear(&value);
    }
    object->EndEnumeration();
    return record;
}

// The class that "SELECT ... FROM Class ..." reads; empty for other kinds of query.
std::wstring queried_class(const std::wstring& wql) {
    std::vector<std::wstring> words;
    std::wstring word;
    for (const wchar_t c : wql + L" ") {
        if (std::iswalnum(c) || c == L'_') {
            word.push_back(c);
        } else if (!word.empty()) {
            words.push_back(std::move(word));
            word.clear();
        }
    }
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        if (::_wcsicmp(words[i].c_str(), L"FROM") == 0) return words[i + 1];
    }
    return {};
}

// Some WMI implementations answer a query on a class they do not have with no instances instead of
// WBEM_E_INVALID_CLASS; the class definition tells the two cases apart.
bool class_is_missing(IWbemServices* services, const std::wstring& wmi_class) {
    if (wmi_class.empty()) return false;
    ComRef<IWbemClassObject> definition;
    const Bstr path(wmi_class);
    const HRESULT hr =
        services->GetObject(path.get(), WBEM_FLAG_RETURN_WBEM_COMPLETE, nullptr, definition.put(), nullptr);
    return hr == static_cast<HRESULT>(WBEM_E_NOT_FOUND) || hr == static_cast<HRESULT>(WBEM_E_INVALID_CLASS);
}

}  // namespace

void release_thread_connections() {
    auto& state = thread_state();
    state.connections.clear();
    state.locator.reset();
}

bool wmi_connectable() {
    return static_cast<bool>(connection(L"root\\cimv2").services);
}

WmiResult wmi_query(const std::string& wmi_namespace, const std::string& wql) {
    WmiResult result;
    auto& link = connection(widen(wmi_namespace));
    if (!link.services) {
        result.error = wmi_failure_text(link.result);
        return result;
    }
    ComRef<IEnumWbemClassObject> enumerator;
    const Bstr language(L"WQL");
    const Bstr query(widen(wql));
    HRESULT hr = link.services->ExecQuery(language.get(), query.get(),
                                          WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr,
                                          enumerator.put());
    if (FAILED(hr)) {
        result.error = wmi_failure_text(hr);
        return result;
    }
    set_blanket(enumerator.get());
    const auto deadline = std::chrono::steady_clock::now() + QUERY_LIMIT;
    for (;;) {
        ComRef<IWbemClassObject> object;
        ULONG returned = 0;
        hr = enumerator->Next(NEXT_WAIT_MS, 1, object.put(), &returned);
        if (hr == static_cast<HRESULT>(WBEM_S_TIMEDOUT)) {
            if (std::chrono::steady_clock::now() < deadline) continue;
            result.instances.clear();
            result.error = "WMI query did not answer within " + std::to_string(QUERY_LIMIT.count()) + " s";
            return result;
        }
        if (FAILED(hr)) {
            result.instances.clear();
            result.error = wmi_failure_text(hr);
            return result;
        }
        if (returned == 0) break;  // WBEM_S_FALSE: no more instances
        result.instances.push_back(convert_object(object.get()));
    }
    if (result.instances.empty() && class_is_missing(link.services.get(), queried_class(widen(wql)))) {
        result.error = wmi_failure_text(static_cast<HRESULT>(WBEM_E_INVALID_CLASS));
    }
    return result;
}

}  // namespace pexlo::platform::windows
