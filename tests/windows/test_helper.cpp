// A child program for the Windows process-runner tests: it does one thing its arguments ask for, so the
// tests can check what reached the child and what came back.
//   args               prints its arguments as CommandLineToArgvW reads them, one JSON array
//   env NAME           prints the variable's value, or "<unset>"
//   cwd                prints the working directory
//   bytes HEX          writes the bytes to standard output
//   flood OUT ERR      writes OUT bytes "a" to standard output and ERR bytes "b" to standard error
//   exit CODE          exits with the code
//   sleep MS           sleeps
//   spawn FILE MS [job]  starts "sleep MS" as its own child (with "job": in a job object of its own, as
//                      the process runner does), writes that child's id and its own to FILE, sleeps MS
//   linger MS          starts "sleep MS" as its own child holding this one's standard handles, prints
//                      that child's id and exits at once
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

std::string narrow(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), length, nullptr,
                        nullptr);
    return out;
}

void write(HANDLE handle, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
        if (!WriteFile(handle, bytes.data() + done, chunk, &written, nullptr)) return;
        done += written;
    }
}

void out(const std::string& bytes) {
    write(GetStdHandle(STD_OUTPUT_HANDLE), bytes);
}

// Starts this program again as "sleep MS", optionally handing it this process's standard handles or
// putting it in a job object of its own. Returns the new process's id, or 0.
DWORD start_sleeper(const std::wstring& milliseconds, bool with_standard_handles, bool in_own_job = false) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring line = L"\"" + std::wstring(self) + L"\" sleep " + milliseconds;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (with_standard_handles) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    }
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(self, line.data(), nullptr, nullptr, with_standard_handles,
                        in_own_job ? CREATE_SUSPENDED : 0, nullptr, nullptr, &startup, &child)) {
        return 0;
    }
    if (in_own_job) {
        // The job stays open (and is not killed on close) for this process's life, like the runner's.
        if (HANDLE job = CreateJobObjectW(nullptr, nullptr)) AssignProcessToJobObject(job, child.hProcess);
        ResumeThread(child.hThread);
    }
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    return child.dwProcessId;
}

}  // namespace

int main() {
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::wstring> args(argv + 1, argv + count);
    LocalFree(argv);
    if (args.empty()) return 100;
    const std::wstring mode = args[0];

    if (mode == L"args") {
        nlohmann::json list = nlohmann::json::array();
        for (std::size_t i = 1; i < args.size(); ++i) list.push_back(narrow(args[i]));
        out(list.dump());
        return 0;
    }
    if (mode == L"env" && args.size() == 2) {
        wchar_t value[4096];
        const DWORD length = GetEnvironmentVariableW(args[1].c_str(), value, 4096);
        out(length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND ? "<unset>"
                                                                    : narrow(std::wstring(value, length)));
        return 0;
    }
    if (mode == L"cwd") {
        wchar_t folder[MAX_PATH];
        out(narrow(std::wstring(folder, GetCurrentDirectoryW(MAX_PATH, folder))));
        return 0;
    }
    if (mode == L"bytes" && args.size() == 2) {
        std::string bytes;
        for (std::size_t i = 0; i + 1 < args[1].size(); i += 2) {
            bytes.push_back(static_cast<char>(std::wcstoul(args[1].substr(i, 2).c_str(), nullptr, 16)));
        }
        out(bytes);
        return 0;
    }
    if (mode == L"flood" && args.size() == 3) {
        out(std::string(std::wcstoul(args[1].c_str(), nullptr, 10), 'a'));
        write(GetStdHandle(STD_ERROR_HANDLE), std::string(std::wcstoul(args[2].c_str(), nullptr, 10), 'b'));
        return 0;
    }
    if (mode == L"exit" && args.size() == 2)
        return static_cast<int>(std::wcstol(args[1].c_str(), nullptr, 10));
    if (mode == L"sleep" && args.size() == 2) {
        Sleep(std::wcstoul(args[1].c_str(), nullptr, 10));
        return 0;
    }
    if (mode == L"spawn" && (args.size() == 3 || (args.size() == 4 && args[3] == L"job"))) {
        const DWORD child = start_sleeper(args[2], false, args.size() == 4);
        if (child == 0) return 101;
        if (FILE* file = _wfopen(args[1].c_str(), L"w")) {
            std::fprintf(file, "%lu %lu", static_cast<unsigned long>(child),
                         static_cast<unsigned long>(GetCurrentProcessId()));
            std::fclose(file);
        }
        Sleep(std::wcstoul(args[2].c_str(), nullptr, 10));
        return 0;
    }
    if (mode == L"linger" && args.size() == 2) {
        const DWORD child = start_sleeper(args[1], true);
        if (child == 0) return 101;
        out(std::to_string(child));
        return 0;
    }
    return 100;
}
