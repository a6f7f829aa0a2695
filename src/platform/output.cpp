/*
 * Sends each printed text either to the innermost capture of the calling thread or, under one
 * process-wide lock, to standard output. The thread-local pointer heads a chain that captures link
 * through outer_, so captures must be destroyed on the thread that created them, in reverse order
 * of creation.
 */
#include "platform/output.h"

#include <cstdio>
#include <mutex>

namespace pexlo::platform {
namespace {

thread_local OutputCapture* current_capture = nullptr;

// Guards standard output so that lines of two threads are not interleaved mid-line.
std::mutex& stdout_mutex() {
    static std::mutex m;
    return m;
}

}  // namespace

OutputCapture::OutputCapture() : outer_(current_capture) {
    current_capture = this;
}

OutputCapture::~OutputCapture() {
    current_capture = outer_;
}

void say_raw(std::string_view text) {
    // No lock is needed here: the pointer is thread-local, so only the capturing thread reaches
    // the buffer through it.
    if (current_capture != nullptr) {
        current_capture->buffer_.append(text);
        return;
    }
    std::lock_guard lock(stdout_mutex());
    std::fwrite(text.data(), 1, text.size(), stdout);
}

void say(std::string_view line) {
    if (current_capture != nullptr) {
        current_capture->buffer_.append(line);
        current_capture->buffer_.push_back('\n');
        return;
    }
    std::lock_guard lock(stdout_mutex());
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

void flush_output() {
    if (current_capture != nullptr) return;
    std::lock_guard lock(stdout_mutex());
    std::fflush(stdout);
}

void say_error(std::string_view line) {
    std::lock_guard lock(stdout_mutex());
    std::fflush(stdout);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

}  // namespace pexlo::platform
