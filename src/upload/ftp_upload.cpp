#include "upload/ftp_upload.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include <fmt/format.h>

#include "platform/files.h"
#include "platform/output.h"
#include "upload/texts.h"
#include "upload/transfer.h"

namespace pexlo::upload {
namespace {

// A failure that is not the FTP server's or the connection's: the report, the build.
class LocalFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

std::chrono::milliseconds to_ms(double seconds) {
    return std::chrono::milliseconds(static_cast<long long>(seconds * 1000.0));
}

// For places where the outcome is already settled and a failing QUIT must not replace it.
// Exceptions other than FtpError still pass through.
void quit_quietly(FtpConnection& connection) {
    try {
        connection.quit();
    } catch (const FtpError&) {
    }
}

}  // namespace

// Walks from slash to slash; the end > start test skips the empty parts left by leading, doubled
// or trailing slashes. For "/Reports/2025/" start takes the values 0, 1, 9 and 14, and 1 and 9
// yield a prefix. "a//b" gives "a" and "a/b".
std::vector<std::string> directory_prefixes(std::string_view directory) {
    std::vector<std::string> prefixes;
    std::string path = !directory.empty() && directory.front() == '/' ? "/" : "";
    std::size_t start = 0;
    while (start <= directory.size()) {
        const auto end = std::min(directory.find('/', start), directory.size());
        if (end > start) {
            if (!path.empty() && path.back() != '/') path += '/';
            path.append(directory.substr(start, end - start));
            prefixes.push_back(path);
        }
        start = end + 1;
    }
    return prefixes;
}

std::string ftp_destination(const ServerConfig& config) {
    const FtpSettings ftp = ftp_settings_of(config);
    return fmt::format("ftp://{}:{}{}", ftp.host, ftp.port, ftp.upload_directory);
}

bool ftp_settings_complete(const ServerConfig& config) {
    const FtpSettings ftp = ftp_settings_of(config);
    return !ftp.host.empty() && !ftp.username.empty() && !ftp.password.empty();
}

UploadResult upload_by_ftp(const FtpPolicy& policy, const ServerConfig& config, const OutgoingFile& file) {
    const std::string& remote_name = file.name;
    const FtpSettings ftp = ftp_settings_of(config);
    const auto secrets = secrets_of(config);
    using platform::say;
    UploadResult result;
    if (!ftp_settings_complete(config)) {
        result.error = policy.incomplete_error;
        return result;
    }
    // An empty directory means the login directory.
    const std::string directory = ftp.upload_directory.empty() ? "." : ftp.upload_directory;
    std::unique_ptr<FtpConnection> connection;
    try {
        if (!transfer_client_available()) throw LocalFailure(std::string(NO_FTP_CLIENT));
        say(fmt::format("Connecting to FTP server {}:{}...", ftp.host, ftp.port));
        const double timeout = policy.fixed_timeout_seconds.value_or(timeout_of(config));
        FtpLogin login;
        login.host = ftp.host;
        login.port = ftp.port;
        login.username = ftp.username;
        login.password = ftp.password;
        login.passive = ftp.use_passive;
        login.explicit_tls = ftp.use_tls;
        login.connect_timeout = to_ms(timeout);
        login.io_timeout = to_ms(timeout);
        login.trust.ca_file = ca_file_of(config);
        connection = ftp_connect(login);
        if (!policy.after_login.empty()) say(policy.after_login);

        const auto directory_failed = [&](const std::string& error) {
            quit_quietly(*connection);
            result.error =
                fmt::format(fmt::runtime(policy.directory_error), fmt::arg("dir", ftp.upload_directory),
                            fmt::arg("error", redact(error, secrets)));
        };
        FtpReply reply = connection->command("CWD " + directory);
        if (!reply.positive()) {
            if (!reply.permanent_error()) throw FtpError(reply.text);
            if (policy.creation == DirectoryCreation::WholePathOnce) {
                reply = connection->command("MKD " + directory);
                if (reply.positive()) reply = connection->command("CWD " + directory);
                if (!reply.positive()) {
                    if (!reply.permanent_error()) throw FtpError(reply.text);
                    directory_failed(reply.text);
                    return result;
                }
            } else {
                for (const auto& prefix : directory_prefixes(directory)) connection->command("MKD " + prefix);
                std::string error;
                try {
                    reply = connection->command("CWD " + directory);
                    if (!reply.positive()) error = reply.text;
                } catch (const FtpError& e) {
                    error = e.what();
                }
                if (!error.empty()) {
                    directory_failed(error);
                    return result;
                }
            }
        }

        say(fmt::format(fmt::runtime(policy.before_store), fmt::arg("name", remote_name)));
        const auto data = open_outgoing(file);
        if (!file.size) throw LocalFailure("cannot read the size of " + platform::path_to_utf8(file.source));
        connection->store(remote_name, *data, *file.size);

        const auto succeed = [&] {
            result.success = true;
            result.server_url = "ftp://" + ftp.host + ftp.upload_directory + remote_name;
            result.upload_id = remote_name;
            result.message = fmt::format(fmt::runtime(policy.success_message), fmt::arg("name", remote_name));
        };
        const auto after_store =
            fmt::format(fmt::runtime(policy.after_store), fmt::arg("dir", ftp.upload_directory),
                        fmt::arg("name", remote_name));
        if (policy.quit_failure_fails) {
            say(after_store);
            connection->quit();
            succeed();
        } else {
            succeed();
            say(after_store);
            quit_quietly(*connection);
        }
    } catch (const FtpError& e) {
        result = UploadResult{};
        const auto error = redact(e.what(), secrets);
        result.error = fmt::format(fmt::runtime(policy.ftp_error), fmt::arg("error", error));
        say(fmt::format(fmt::runtime(policy.ftp_error_line), fmt::arg("error", error)));
        if (connection && !policy.quit_failure_fails) quit_quietly(*connection);
    } catch (const std::exception& e) {
        result = UploadResult{};
        const auto error = redact(e.what(), secrets);
        result.error = fmt::format(fmt::runtime(policy.other_error), fmt::arg("error", error));
        say(fmt::format(fmt::runtime(policy.other_error_line), fmt::arg("error", error)));
        if (connection && !policy.quit_failure_fails) quit_quietly(*connection);
    }
    return result;
}

}  // namespace pexlo::upload
