#include "platform/windows/process_runner.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cwchar>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>

#include "platform/windows/win_handle.h"
#include "platform/windows/win_text.h"

namespace pexlo::platform::windows {
namespace {

using Clock = std::chrono::steady_clock;

// Creating the inheritable pipe ends and the child that inherits them is one step for all threads: a
// child started meanwhile by another thread would otherwise inherit them as well and keep this child's
// pipes open after it ended.
std::mutex& inheritance_mutex() {
    static std::mutex mutex;
    return mutex;
}

std::wstring environment_variable(const wchar_t* name) {
    const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return {};
    std::wstring value(size, L'\0');
    const DWORD length = ::GetEnvironmentVariableW(name, value.data(), size);
    value.resize(length < size ? length : 0);
    return value;
}

std::wstring system_directory() {
    wchar_t buffer[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(buffer, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(buffer, length)
                                           : std::wstring(L"C:\\Windows\\System32");
}

std::wstring windows_directory() {
    wchar_t buffer[MAX_PATH];
    const UINT length = ::GetSystemWindowsDirectoryW(buffer, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(buffer, length) : std::wstring(L"C:\\Windows");
}

bool is_file(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::wstring extension_of(const std::wstring& name) {
    const auto slash = name.find_last_of(L"\\/:");
    const auto dot = name.find_last_of(L'.');
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return {};
    std::wstring extension = name.substr(dot);
    for (auto& c : extension) c = static_cast<wchar_t>(std::towlower(c));
    return extension;
}

bool is_absolute_folder(const std::wstring& folder) {
    return (folder.size() >= 3 && folder[1] == L':' && (folder[2] == L'\\' || folder[2] == L'/')) ||
           folder.rfind(L"\\\\", 0) == 0;
}

// Where a bare program name ("netsh") is found: the system folders, then the absolute folders of PATH.
// Unlike CreateProcess's own search the current directory (the user-writable data folder) is never
// searched, so a program planted there cannot run in place of the system's.
std::wstring resolve_program(const std::wstring& name) {
    const bool has_extension = !extension_of(name).empty();
    if (name.find_first_of(L"\\/:") != std::wstring::npos) {
        if (!has_extension && !is_file(name) && is_file(name + L".exe")) return name + L".exe";
        return name;
    }
    std::vector<std::wstring> folders = {system_directory(), windows_directory()};
    const std::wstring path = environment_variable(L"PATH");
    for (std::size_t start = 0; start <= path.size();) {
        auto end = path.find(L';', start);
        if (end == std::wstring::npos) end = path.size();
        std::wstring folder = path.substr(start, end - start);
        if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"') {
            folder = folder.substr(1, folder.size() - 2);
        }
        if (is_absolute_folder(folder)) folders.push_back(folder);
        start = end + 1;
    }
    std::vector<std::wstring> candidates;
    if (has_extension) candidates.push_back(name);
    candidates.push_back(name + L".exe");
    candidates.push_back(name + L".com");
    for (auto folder : folders) {
        if (folder.back() != L'\\' && folder.back() != L'/') folder.push_back(L'\\');
        for (const auto& candidate : candidates) {
            if (is_file(folder + candidate)) return folder + candidate;
        }
    }
    return {};
}

bool same_name(const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Ours with the request's variables on top; names compare without case, as Windows does.
std::wstring environment_block(const std::vector<std::pair<std::string, std::string>>& extra) {
    std::vector<std::wstring> entries;
    if (wchar_t* block = ::GetEnvironmentStringsW()) {
        for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
            entries.emplace_back(entry);
        }
        ::FreeEnvironmentStringsW(block);
    }
    for (const auto& [key, value] : extra) {
        const std::wstring name = widen(key);
        std::erase_if(entries, [&](const std::wstring& entry) {
            // Entries such as "=C:=C:\work" keep their leading "=" as part of the name.
            const auto eq = entry.find(L'=', 1);
            return same_name(entry.substr(0, eq), name);
        });
        entries.push_back(name + L"=" + widen(value));
    }
    std::wstring block;
    for (const auto& entry : entries) {
        block += entry;
        block.push_back(L'\0');
    }
    block.push_back(L'\0');
    return block;
}

// One output pipe: our end reads asynchronously, the child's end is inheritable.
struct OutputPipe {
    Handle ours;
    Handle childs;
};

bool make_output_pipe(OutputPipe& pipe) {
    static std::atomic<unsigned> counter{0};
    const std::wstring name = L"\\\\.\\pipe\\pexlo-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                              std::to_wstring(counter++) + L"-" + std::to_wstring(::GetTickCount64());
    pipe.ours.reset(::CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 65536, 65536, 0,
        nullptr));
    if (!pipe.ours) return false;
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    pipe.childs.reset(::CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inheritable, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    return static_cast<bool>(pipe.childs);
}

// Reads one pipe with overlapped I/O until the writers are gone.
class PipeReader {
  public:
    explicit PipeReader(HANDLE pipe) : pipe_(pipe), event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        overlapped_.hEvent = event_.get();
        open_ = static_cast<bool>(event_);
    }
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;
    ~PipeReader() { cancel(); }

    bool open() const { return open_; }
    bool pending() const { return pending_; }
    HANDLE event() const { return event_.get(); }
    std::string& data() { return data_; }

    // Reads what is there until a read has to wait or the pipe is closed.
    void pump() {
        while (open_ && !pending_) {
            ::ResetEvent(event_.get());
            if (::ReadFile(pipe_, buffer_, sizeof buffer_, nullptr, &overlapped_)) {
                take_result();
                continue;
            }
            if (::GetLastError() == ERROR_IO_PENDING) {
                pending_ = true;
            } else {
                open_ = false;  // ERROR_BROKEN_PIPE: every writer has closed its end
            }
        }
    }

    // After the event fired.
    void complete() {
        pending_ = false;
        take_result();
        pump();
    }

    // Stops reading. False when a pending read did not finish even so: the system may still write into
    // the buffer, so the reader must then outlive the call (it is left allocated).
    bool cancel() {
        open_ = false;
        if (!pending_) return true;
        ::CancelIoEx(pipe_, &overlapped_);
        if (::WaitForSingleObject(event_.get(), 10'000) != WAIT_OBJECT_0) return false;
        // The read may have completed before the cancellation reached it.
        DWORD count = 0;
        if (::GetOverlappedResult(pipe_, &overlapped_, &count, FALSE)) data_.append(buffer_, count);
        pending_ = false;
        return true;
    }

  private:
    void take_result() {
        DWORD count = 0;
        if (::GetOverlappedResult(pipe_, &overlapped_, &count, FALSE)) {
            data_.append(buffer_, count);
        } else if (::GetLastError() != ERROR_MORE_DATA) {
            open_ = false;
        }
    }

    HANDLE pipe_;
    Handle event_;
    OVERLAPPED overlapped_{};
    bool open_ = false;
    bool pending_ = false;
    char buffer_[65536];
    std::string data_;
};

DWORD milliseconds_until(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return 0;
    return left >= static_cast<long long>(INFINITE) ? INFINITE - 1 : static_cast<DWORD>(left);
}

// How long the pipes may stay open once the child has ended. A process the child started can hold a
// copy of its standard handles for its whole life (wine hands them to the service processes a program
// brings up, such as rpcss and explorer), and waiting for those to close would wait for the time-out.
constexpr std::chrono::milliseconds kPipeGraceAfterExit{500};

enum class DrainEnd { Finished, TimedOut, Cancelled };

// Drains both pipes until they close, or until the child has ended and the pipes stayed open for the
// grace after that. Stops early when the deadline passes or the stop event is set.
DrainEnd drain(PipeReader& out, PipeReader& err, HANDLE process, HANDLE stop, Clock::time_point deadline,
               const std::function<void(std::string_view)>& on_output) {
    std::size_t shown = 0;
    const auto show_new_output = [&] {
        if (!on_output || out.data().size() <= shown) return;
        on_output(std::string_view(out.data()).substr(shown));
        shown = out.data().size();
    };
    PipeReader* readers[2] = {&out, &err};
    for (auto* reader : readers) reader->pump();
    show_new_output();
    bool exited = false;
    Clock::time_point grace_end = deadline;
    while (out.open() || err.open()) {
        HANDLE events[4];
        PipeReader* owners[4] = {};
        DWORD count = 0;
        for (auto* reader : readers) {
            if (reader->pending()) {
                events[count] = reader->event();
                owners[count++] = reader;
            }
        }
        if (count == 0) break;
        const DWORD readers_count = count;
        if (!exited) events[count++] = process;
        DWORD stop_index = MAXDWORD;
        if (stop != nullptr) {
            stop_index = count;
            events[count++] = stop;
        }
        const auto until = exited ? std::min(grace_end, deadline) : deadline;
        const DWORD wait = milliseconds_until(until);
        if (wait == 0) return exited ? DrainEnd::Finished : DrainEnd::TimedOut;
        const DWORD signalled = ::WaitForMultipleObjects(count, events, FALSE, wait);
        if (signalled == WAIT_TIMEOUT) continue;
        // Cannot wait any more: take what is there.
        if (signalled >= WAIT_OBJECT_0 + count) return DrainEnd::Finished;
        const DWORD index = signalled - WAIT_OBJECT_0;
        if (index == stop_index) return DrainEnd::Cancelled;
        if (index >= readers_count) {
            exited = true;
            grace_end = Clock::now() + kPipeGraceAfterExit;
        } else {
            owners[index]->complete();
            show_new_output();
        }
    }
    return DrainEnd::Finished;
}

// A manual-reset event that is set once the request's stop is requested, for the waits above.
class StopEvent {
  public:
    explicit StopEvent(const std::stop_token& stop)
        : event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          callback_(stop, [event = event_.get()] {
              if (event != nullptr) ::SetEvent(event);
          }) {}
    // nullptr when no event could be made; the run then cannot be stopped early.
    HANDLE get() const { return event_.get(); }

  private:
    Handle event_;
    std::stop_callback<std::function<void()>> callback_;
};

// The job that holds the child and every process it starts.
Handle make_kill_on_close_job() {
    Handle job(::CreateJobObjectW(nullptr, nullptr));
    if (!job) return job;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits))
        job.reset();
    return job;
}

// A child that ended normally may leave descendants that no longer hold our pipes (a window it opened);
// they live on, as they would on POSIX. Only a time-out ends the tree.
void release_job(Handle& job) {
    if (!job) return;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    ::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);
    job.reset();
}

struct Launch {
    std::wstring application;
    std::wstring command_line;
    std::string described;  // the program, for error texts
};

bool prepare_launch(const ProcessRequest& request, Launch& launch, std::string& error) {
    if (request.argv.empty()) {
        // /d: no AutoRun commands of the registry; /s: the outer quotes are removed and the rest is
        // taken as written.
        launch.application = system_directory() + L"\\cmd.exe";
        launch.command_line = L"cmd.exe /d /s /c \"" + widen(request.command_line) + L"\"";
        launch.described = "cmd.exe";
        return true;
    }
    launch.described = request.argv.front();
    const std::wstring program = widen(request.argv.front());
    const std::wstring extension = extension_of(program);
    if (extension == L".bat" || extension == L".cmd") {
        // cmd.exe re-reads a batch file's arguments by its own rules, so quoting cannot keep them apart.
        error =
            "cannot start " + launch.described + ": batch files run only as a command line through cmd.exe";
        return false;
    }
    launch.application = resolve_program(program);
    if (launch.application.empty()) {
        error = "cannot start " + launch.described + ": " + win32_error_text(ERROR_FILE_NOT_FOUND);
        return false;
    }
    std::vector<std::wstring> arguments;
    for (const auto& argument : request.argv) arguments.push_back(widen(argument));
    launch.command_line = join_command_line(arguments);
    return true;
}

}  // namespace

std::wstring quote_argument(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
    std::wstring quoted = L"\"";
    for (auto it = argument.begin();; ++it) {
        std::size_t backslashes = 0;
        while (it != argument.end() && *it == L'\\') {
            ++it;
            ++backslashes;
        }
        if (it == argument.end()) {
            // Backslashes before the closing quote are doubled so that they stay backslashes.
            quoted.append(backslashes * 2, L'\\');
            break;
        }
        if (*it == L'"') {
            quoted.append(backslashes * 2 + 1, L'\\');
        } else {
            quoted.append(backslashes, L'\\');
        }
        quoted.push_back(*it);
    }
    quoted.push_back(L'"');
    return quoted;
}

std::wstring join_command_line(const std::vector<std::wstring>& arguments) {
    std::wstring line;
    for (const auto& argument : arguments) {
        if (!line.empty()) line.push_back(L' ');
        line += quote_argument(argument);
    }
    return line;
}

ProcessResult run_process(const ProcessRequest& request) {
    ProcessResult result;
    if (request.stop.stop_requested()) {
        result.status = ProcessStatus::Cancelled;
        result.error_text = "cancelled before the start";
        return result;
    }
    Launch launch;
    if (!prepare_launch(request, launch, result.error_text)) return result;

    std::wstring environment;
    if (!request.environment.empty()) environment = environment_block(request.environment);
    const std::wstring working_directory = request.working_directory.wstring();

    Handle job = make_kill_on_close_job();
    OutputPipe out_pipe, err_pipe;
    PROCESS_INFORMATION process{};
    {
        std::lock_guard lock(inheritance_mutex());
        if (!make_output_pipe(out_pipe) || !make_output_pipe(err_pipe)) {
            result.error_text = "cannot create pipes: " + win32_error_text(::GetLastError());
            return result;
        }
        SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        // Children never read a console: a prompt can then never stall a scan.
        Handle input(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                   OPEN_EXISTING, 0, nullptr));

        STARTUPINFOEXW startup{};
        startup.StartupInfo.cb = sizeof startup;
        startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        startup.StartupInfo.hStdInput = input.get();
        startup.StartupInfo.hStdOutput = out_pipe.childs.get();
        startup.StartupInfo.hStdError = err_pipe.childs.get();

        // Only these handles are inherited, whatever else of ours is inheritable.
        HANDLE inherited[3] = {input.get(), out_pipe.childs.get(), err_pipe.childs.get()};
        const DWORD inherited_count = input ? 3 : 2;
        if (!input) inherited[0] = inherited[2];
        SIZE_T list_size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
        std::vector<char> list_storage(list_size);
        auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_storage.data());
        DWORD flags = CREATE_NO_WINDOW | CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT;
        if (list_size > 0 && ::InitializeProcThreadAttributeList(list, 1, 0, &list_size)) {
            if (::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                            inherited_count * sizeof(HANDLE), nullptr, nullptr)) {
                startup.lpAttributeList = list;
                flags |= EXTENDED_STARTUPINFO_PRESENT;
            }
        }

        std::wstring command_line = launch.command_line;
        const BOOL started = ::CreateProcessW(
            launch.application.c_str(), command_line.data(), nullptr, nullptr, TRUE, flags,
            environment.empty() ? nullptr : environment.data(),
            working_directory.empty() ? nullptr : working_directory.c_str(), &startup.StartupInfo, &process);
        const DWORD start_error = ::GetLastError();
        if (startup.lpAttributeList != nullptr) ::DeleteProcThreadAttributeList(list);
        out_pipe.childs.reset();
        err_pipe.childs.reset();
        if (!started) {
            result.error_text = "cannot start " + launch.described + ": " + win32_error_text(start_error);
            return result;
        }
    }
    Handle process_handle(process.hProcess);
    Handle thread_handle(process.hThread);
    if (job && !::AssignProcessToJobObject(job.get(), process_handle.get())) job.reset();
    ::ResumeThread(thread_handle.get());

    const auto deadline = Clock::now() + request.timeout;
    const StopEvent stop(request.stop);
    auto out = std::make_unique<PipeReader>(out_pipe.ours.get());
    auto err = std::make_unique<PipeReader>(err_pipe.ours.get());
    auto end = drain(*out, *err, process_handle.get(), stop.get(), deadline, request.on_output);
    if (end == DrainEnd::Finished) {
        HANDLE waits[2] = {process_handle.get(), stop.get()};
        const DWORD signalled = ::WaitForMultipleObjects(stop.get() != nullptr ? 2 : 1, waits, FALSE,
                                                         milliseconds_until(deadline));
        if (signalled == WAIT_OBJECT_0 + 1) {
            end = DrainEnd::Cancelled;
        } else if (signalled != WAIT_OBJECT_0) {
            end = DrainEnd::TimedOut;
        }
    }
    // A read may still wait on a pipe that a descendant holds open; if its cancellation does not
    // finish, the reader stays allocated for the system to write into.
    std::string out_bytes, err_bytes;
    const auto stop_reading = [&] {
        for (auto [reader, bytes] : {std::pair{&out, &out_bytes}, std::pair{&err, &err_bytes}}) {
            const bool stopped = (*reader)->cancel();
            *bytes = std::move((*reader)->data());  // the system writes only into the read buffer
            if (!stopped) static_cast<void>(reader->release());
        }
    };
    if (end != DrainEnd::Finished) {
        if (job) {
            ::TerminateJobObject(job.get(), 1);
        } else {
            ::TerminateProcess(process_handle.get(), 1);
        }
        stop_reading();
        ::WaitForSingleObject(process_handle.get(), 5000);
        // What came before the end, for whoever wants to tell where the child stopped.
        return ProcessResult::ended_early(
            end == DrainEnd::TimedOut, request,
            decode_output(out_bytes, request.decoding, DecodeErrors::Replace).value_or(""),
            decode_output(err_bytes, request.decoding, DecodeErrors::Replace).value_or(""));
    }
    stop_reading();
    DWORD exit_code = 0;
    ::GetExitCodeProcess(process_handle.get(), &exit_code);
    release_job(job);
    result.exit_code = static_cast<int>(exit_code);

    auto decoded_out = decode_output(out_bytes, request.decoding, request.errors);
    auto decoded_err = decode_output(err_bytes, request.decoding, DecodeErrors::Replace);
    if (!decoded_out) {
        result.status = ProcessStatus::DecodeFailed;
        result.error_text = "output of " + launch.described + " could not be decoded";
        return result;
    }
    result.status = ProcessStatus::Exited;
    result.out = std::move(*decoded_out);
    result.err = decoded_err.value_or(std::string());
    return result;
}

}  // namespace pexlo::platform::windows
