// Transfer primitives: one multipart HTTP POST, one FTP control connection, an MD5 digest. Both upload
// copies build their policies over these. The backend is chosen by the build: libcurl and OpenSSL where
// they are found, otherwise a backend whose every transfer fails at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pexlo::upload {

// False when this build has no client for HTTP and FTP.
bool transfer_client_available();
// Why no client is available, for the error texts of the copies.
inline constexpr std::string_view NO_HTTP_CLIENT =
    "No HTTP client is available: this build has no libcurl, so reports cannot be uploaded";
inline constexpr std::string_view NO_FTP_CLIENT =
    "No FTP client is available: this build has no libcurl, so reports cannot be uploaded";

// Which authorities a TLS peer's certificate must chain to. Certificates and host names are always
// verified; a private CA bundle replaces the system's trusted authorities.
struct TlsTrust {
    std::string ca_file;
};

// A multipart form POST whose file part is streamed from an open stream.
struct MultipartPost {
    std::string url;
    // Sent as "Authorization: Bearer {token}". Kept apart from the other headers so that it can be
    // scrubbed from every error text.
    std::string bearer_token;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string user_agent;  // empty: none sent
    std::vector<std::pair<std::string, std::string>> fields;

    std::string file_field;
    std::string file_name;
    std::string file_content_type;
    std::istream* file = nullptr;  // read from its start at every send
    std::uint64_t file_size = 0;

    // Limits the time to connect and every wait for the server.
    std::chrono::milliseconds timeout{30'000};
    // Limits the whole request when not zero (a server that keeps trickling never ends it otherwise).
    std::chrono::milliseconds total_timeout{0};
    TlsTrust trust;
};

struct HttpAnswer {
    enum class Failure { None, Timeout, Connection, Other };
    Failure failure = Failure::None;
    long status = 0;    // when failure is None
    std::string body;   // the first MiB of the answer's body
    std::string error;  // when failure is not None; never holds the bearer token
};

// Sends the request once. Never throws for network failures; they come back in the answer.
HttpAnswer post_multipart(const MultipartPost& request);

// A GET of a small document, such as the application's update feed.
struct HttpGet {
    std::string url;
    std::string user_agent;  // empty: none sent
    // Limits the whole request, redirects included.
    std::chrono::milliseconds timeout{10'000};
    // A longer answer is refused, whatever its announced length...
    std::size_t max_body = 1024 * 1024;
    // ...unless this is set: then reading stops there and the first max_body bytes are the body (a
    // download that measures needs only so much of it).
    bool stop_at_max_body = false;
    // Redirects are followed only to the request's own host, never from https to http, at most five.
    TlsTrust trust;
};

struct GetAnswer {
    enum class Failure { None, Timeout, Connection, TooLarge, RedirectRefused, Other };
    Failure failure = Failure::None;
    long status = 0;    // when failure is None: the final answer's status (2xx, 4xx, 5xx; a 3xx without
                        // a location)
    std::string body;   // when failure is None
    bool cut = false;   // the body is the first max_body bytes of a longer one (stop_at_max_body)
    std::string error;  // when failure is not None; for RedirectRefused the refused address
};

// Sends the request. Never throws for network failures; they come back in the answer.
GetAnswer http_get(const HttpGet& request);

// An FTP-level failure: protocol, socket, TLS or end-of-stream. The text never holds the password.
class FtpError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct FtpReply {
    int code = 0;
    std::string text;  // the last line of the reply, code included
    bool positive() const { return code >= 100 && code < 400; }
    bool permanent_error() const { return code >= 500 && code < 600; }
};

struct FtpLogin {
    std::string host;
    long port = 21;
    std::string username;
    std::string password;
    bool passive = true;
    bool explicit_tls = false;  // AUTH TLS before the login, PBSZ 0 and PROT P after it
    std::chrono::milliseconds connect_timeout{30'000};
    std::chrono::milliseconds io_timeout{30'000};
    TlsTrust trust;
};

// One logged-in FTP control connection. Dropping it closes the connection.
class FtpConnection {
  public:
    virtual ~FtpConnection() = default;
    // Sends one command and returns the server's reply, whatever its code. Throws FtpError when the
    // connection fails.
    virtual FtpReply command(std::string_view line) = 0;
    // STOR in binary mode (TYPE I) of the whole stream, from its start. Throws FtpError.
    virtual void store(std::string_view remote_name, std::istream& data, std::uint64_t size) = 0;
    // QUIT; throws FtpError when it is not answered as expected.
    virtual void quit() = 0;
};

// Connects, secures the control connection when asked, and logs in. Throws FtpError.
std::unique_ptr<FtpConnection> ftp_connect(const FtpLogin& login);

// The lower-case hex MD5 digest of the stream's bytes from its start; the stream is left at its end.
// Throws std::runtime_error when no digest is available or the stream cannot be read.
std::string md5_hex(std::istream& data);

// Waits between retries. Tests replace it so that they never wait.
using SleepFunction = std::function<void(std::chrono::milliseconds)>;
void sleep_before_retry(std::chrono::milliseconds duration);
// Installs a sleep function (nullptr restores the real one); returns the previous one.
SleepFunction set_retry_sleep(SleepFunction sleep);

}  // namespace pexlo::upload
