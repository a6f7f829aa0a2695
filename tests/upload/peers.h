// Real protocol peers for upload tests, started on 127.0.0.1: the scripted HTTP(S) server and the
// FTP(S) server of tests/servers, and a throwaway certificate authority for TLS.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/host.h"
#include "support/server_process.h"
#include "support/tls_files.h"
#include "upload_world.h"

namespace pexlo::upload::testing {

using testing_support::TlsFiles;

// Runs the server scripts as child processes and gives tests a handle on each one. A peer first
// prepares its folder, then builds the argument list, and starts its ServerProcess last. From then
// on the port comes from the process, while what the server received is read back from a file in
// the folder that the server was told to write. The peer owns the process through a unique_ptr, so
// both share one lifetime.
inline std::string server_script(const char* name) {
    return std::string(PEXLO_TEST_SERVERS_DIR) + "/" + name;
}

// The scripted HTTP server; answers are {"status", "body"} or {"stall": seconds}.
class HttpPeer {
  public:
    // folder_ is set before the body runs, so record() is already usable here.
    HttpPeer(const fs::path& folder, const Json& answers, bool tls = false) : folder_(folder) {
        fs::create_directories(folder);
        // The temporary stream closes at the end of this statement, so the whole script is on disk
        // before the server starts.
        std::ofstream(folder / "script.json") << answers.dump();
        std::vector<std::string> argv = {PEXLO_PYTHON, server_script("http_server.py"),
                                         "--script",   (folder / "script.json").string(),
                                         "--record",   record().string()};
        if (tls) {
            argv.insert(argv.end(), {"--tls-cert", TlsFiles::get().cert.string(), "--tls-key",
                                     TlsFiles::get().key.string()});
        }
        process_ = std::make_unique<testing_support::ServerProcess>(argv, folder / "http_server.err");
    }

    // The scheme does not follow the tls flag: a peer started with tls needs "https" passed in.
    std::string url(const char* scheme = "http") const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(process_->port()) +
               "/api/reports/upload";
    }

    // What the server received, one record per request.
    std::vector<Json> requests() const {
        // Reads the file anew on each call, so a later call also sees later requests. Every line
        // must be a complete JSON text, or parse throws.
        std::vector<Json> out;
        for (const auto& line : lines_of(read_text(record()))) out.push_back(Json::parse(line));
        return out;
    }

  private:
    fs::path record() const { return folder_ / "requests.jsonl"; }
    fs::path folder_;
    std::unique_ptr<testing_support::ServerProcess> process_;
};

// The FTP server with one user; the files land under root().
class FtpPeer {
  public:
    struct Options {
        bool tls = false;
        bool refuse_quit = false;
    };

    FtpPeer(const fs::path& folder, Options options) : folder_(folder) {
        // Also creates folder itself, as the parent of root, so commands.txt has a place to go.
        fs::create_directories(root());
        std::vector<std::string> argv = {PEXLO_PYTHON, server_script("ftp_server.py"),
                                         "--root",     root().string(),
                                         "--user",     "bench",
                                         "--password", FTP_PASSWORD,
                                         "--commands", (folder / "commands.txt").string()};
        if (options.tls) {
            argv.insert(argv.end(), {"--tls-cert", TlsFiles::get().cert.string(), "--tls-key",
                                     TlsFiles::get().key.string()});
        }
        if (options.refuse_quit) argv.push_back("--refuse-quit");
        process_ = std::make_unique<testing_support::ServerProcess>(argv, folder / "ftp_server.err");
    }
    // An overload, because compilers such as GCC and Clang reject Options{} as a default argument
    // while the enclosing class is incomplete.
    explicit FtpPeer(const fs::path& folder) : FtpPeer(folder, Options{}) {}

    int port() const { return process_->port(); }
    fs::path root() const { return folder_ / "root"; }
    std::vector<std::string> commands() const { return lines_of(read_text(folder_ / "commands.txt")); }

    // ftp_settings for this server.
    Json settings(const std::string& directory = "/Reports/") const {
        // use_tls and use_passive are left out, so a test against a TLS peer has to add use_tls
        // itself.
        Json ftp = Json::object();
        ftp["host"] = "127.0.0.1";
        ftp["username"] = "bench";
        ftp["password"] = FTP_PASSWORD;
        ftp["port"] = port();
        ftp["upload_directory"] = directory;
        return ftp;
    }

  private:
    fs::path folder_;
    std::unique_ptr<testing_support::ServerProcess> process_;
};

}  // namespace pexlo::upload::testing
