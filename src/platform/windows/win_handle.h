// Ownership of Win32 handles.
#pragma once

#include <windows.h>

#include <utility>

namespace pexlo::platform::windows {

// A kernel handle closed when the owner goes; empty when it holds NULL or INVALID_HANDLE_VALUE.
class Handle {
  public:
    Handle() = default;
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() { reset(); }
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    void reset(HANDLE next = nullptr) {
        if (*this) ::CloseHandle(handle_);
        handle_ = next;
    }

  private:
    HANDLE handle_ = nullptr;
};

}  // namespace pexlo::platform::windows
