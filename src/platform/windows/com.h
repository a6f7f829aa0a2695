// COM ownership: interface pointers released by their owner, texts freed, apartments left again.
#pragma once

#include <objbase.h>
#include <oleauto.h>

#include <string_view>
#include <utility>

namespace pexlo::platform::windows {

template <typename T>
class ComRef {
  public:
    ComRef() = default;
    ~ComRef() { reset(); }
    ComRef(ComRef&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
    ComRef& operator=(ComRef&& other) noexcept {
        if (this != &other) {
            reset();
            pointer_ = std::exchange(other.pointer_, nullptr);
        }
        return *this;
    }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;

    T* get() const { return pointer_; }
    T* operator->() const { return pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }
    // For the out-parameter of a call that hands over a reference.
    T** put() {
        reset();
        return &pointer_;
    }
    void** put_void() { return reinterpret_cast<void**>(put()); }
    void reset() {
        if (pointer_ != nullptr) pointer_->Release();
        pointer_ = nullptr;
    }

  private:
    T* pointer_ = nullptr;
};

class Bstr {
  public:
    explicit Bstr(std::wstring_view text)
        : text_(::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    ~Bstr() { ::SysFreeString(text_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR get() const { return text_; }

  private:
    BSTR text_;
};

// COM for the calling thread: joins the multithreaded apartment, or uses the apartment the thread
// already has (a window thread is single-threaded); leaves it again only when it joined.
class ComApartment {
  public:
    explicit ComApartment(DWORD model = COINIT_MULTITHREADED) {
        const HRESULT hr = ::CoInitializeEx(nullptr, model);
        joined_ = SUCCEEDED(hr);
        usable_ = joined_ || hr == RPC_E_CHANGED_MODE;
        result_ = hr;
    }
    ~ComApartment() {
        if (joined_) ::CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

    bool usable() const { return usable_; }
    HRESULT result() const { return result_; }

  private:
    bool joined_ = false;
    bool usable_ = false;
    HRESULT result_ = S_OK;
};

}  // namespace pexlo::platform::windows
