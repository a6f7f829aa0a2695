// The libcurl backend of the transfer primitives. Credentials are handed to libcurl as options, never
// inside a URL, and scrubbed from every text that leaves this file.
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <optional>
#include <utility>

#include "upload/texts.h"
#include "upload/transfer.h"

namespace pexlo::upload {
namespace {

// Cap on the stored answer of a POST, 1 MiB (1,048,576 bytes). collect_body drops what goes beyond
// it but lets the transfer run on.
constexpr std::size_t MAX_ANSWER_BODY = 1024 * 1024;

// Runs before a handle is made, through new_easy. call_once lets several threads arrive together:
// one does the set-up and the others wait until it has finished.
void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct MimeDeleter {
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

// Throws instead of returning an empty handle, so callers can use the result unchecked.
// ftp_connect, post_multipart and http_get each turn the exception into their own kind of failure.
Easy new_easy() {
    global_init();
    Easy easy(curl_easy_init());
    if (!easy) throw std::runtime_error("cannot start a libcurl session");
    // Keeps libcurl from using signals for its time-outs, which would be unsafe in a process with
    // several threads.
    curl_easy_setopt(easy.get(), CURLOPT_NOSIGNAL, 1L);
    return easy;
}

// Takes the list over and gives back the longer one, so a caller must store the result. An empty
// list is a valid start.
Slist append(Slist list, const std::string& line) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    // On failure libcurl leaves the old list as it was, and `list` still owns and frees it during
    // the throw. Only after success is ownership released, because the grown list contains the old
    // nodes; freeing both would free them twice.
    if (grown == nullptr) throw std::bad_alloc();
    (void)list.release();
    return Slist(grown);
}

// Ends a transfer when nothing moves either way for the whole time-out: the server neither takes
// nor sends a byte. libcurl's own low-speed check averages over several seconds, which would let a
// server that stalls after a fast upload hold on far longer than the configured time-out.
class StallWatch {
  public:
    explicit StallWatch(std::chrono::milliseconds limit) : limit_(limit) {}

    // libcurl keeps the address of this object, so the watch must stay in place and outlive the
    // transfers of the handle. Without NOPROGRESS set to 0 the callback would not be called.
    void attach(CURL* easy) {
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &StallWatch::on_progress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    }
    // Call before every perform.
    void restart() {
        // Without a new start time, idle time between two FTP commands would count as a stall of
        // the next one.
        last_move_ = std::chrono::steady_clock::now();
        // No byte total is negative, so the first callback after a restart counts as movement and
        // sets the start time again.
        moved_ = -1;
        fired_ = false;
    }
    bool fired() const { return fired_; }
    std::string describe() const {
        return "no answer from the server for " + std::to_string(limit_.count()) + " ms";
    }

  private:
    // libcurl calls this regularly, also while nothing moves. With a limit of 30,000 ms, a total
    // that stays at 5,000 bytes ends the transfer at the first call more than 30,000 ms after the
    // last change; one more byte in either direction starts the wait afresh.
    static int on_progress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                           curl_off_t ulnow) {
        (void)dltotal;
        (void)ultotal;
        auto* self = static_cast<StallWatch*>(user);
        const auto now = std::chrono::steady_clock::now();
        if (dlnow + ulnow != self->moved_) {
            self->moved_ = dlnow + ulnow;
            self->last_move_ = now;
            return 0;
        }
        if (now - self->last_move_ > self->limit_) {
            // A nonzero return makes perform end with an "aborted by callback" code, which
            // classify would count as Other. Callers therefore ask fired() before they judge the
            // code.
            self->fired_ = true;
            return 1;
        }
        return 0;
    }

    std::chrono::milliseconds limit_;
    std::chrono::steady_clock::time_point last_move_;
    // Sum of bytes received and sent at the last change; -1 means no callback has come since the
    // restart.
    curl_off_t moved_ = -1;
    bool fired_ = false;
};

// To libcurl a value of 0 means its own long default, not "at once", so the smallest value passed
// is 1 ms.
void apply_connect_timeout(CURL* easy, std::chrono::milliseconds connect) {
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::max<long long>(1, connect.count())));
}

void apply_trust(CURL* easy, const TlsTrust& trust) {
    // Verification is never switched off; a private CA replaces the system's authorities.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 makes the certificate match the host name; the peer check alone would accept a
    // valid certificate issued for another host.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!trust.ca_file.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, trust.ca_file.c_str());
}

// The buffer usually holds the more exact text, but libcurl does not fill it for every error; the
// general text of the code stands in then. The buffer must be emptied before each perform, or an
// old message could show up here.
std::string error_text(CURLcode code, const char* buffer) {
    return buffer != nullptr && buffer[0] != '\0' ? std::string(buffer)
                                                  : std::string(curl_easy_strerror(code));
}

// Feeds libcurl from a stream. The last read normally comes up short and sets the fail bit, so
// only bad() counts as an error and gcount() tells the real amount. A file of 100,000 bytes read
// in blocks of 65,536 yields 65,536, then 34,464, then 0, which marks the end.
std::size_t read_stream(char* buffer, std::size_t size, std::size_t count, void* user) {
    auto* stream = static_cast<std::istream*>(user);
    stream->read(buffer, static_cast<std::streamsize>(size * count));
    if (stream->bad()) return CURL_READFUNC_ABORT;
    return static_cast<std::size_t>(stream->gcount());
}

// Lets libcurl go back in the data when it has to send it again, for example after a connection it
// reused turns out to be dead.
int seek_stream(void* user, curl_off_t offset, int origin) {
    auto* stream = static_cast<std::istream*>(user);
    // A read that reached the end has left the fail bit set, and seekg does nothing while it is
    // set.
    stream->clear();
    const auto direction = origin == SEEK_CUR   ? std::ios::cur
                           : origin == SEEK_END ? std::ios::end
                                                : std::ios::beg;
    stream->seekg(static_cast<std::streamoff>(offset), direction);
    return *stream ? CURL_SEEKFUNC_OK : CURL_SEEKFUNC_FAIL;
}

// Puts the stream at its start before an upload. A caller may pass the same stream for several
// attempts, and the one before may have left it anywhere, including at its end.
void rewind(std::istream& stream) {
    stream.clear();
    stream.seekg(0);
    if (!stream) throw std::runtime_error("cannot rewind the report file");
}

// Reports the whole block as taken even when part of it is dropped, since a smaller number would
// make libcurl fail the transfer. With 1,048,000 bytes stored, a block of 16,384 adds 576 and
// still returns 16,384.
std::size_t collect_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* body = static_cast<std::string*>(user);
    const std::size_t bytes = size * count;
    if (body->size() < MAX_ANSWER_BODY) body->append(data, std::min(bytes, MAX_ANSWER_BODY - body->size()));
    return bytes;
}

// Sorts libcurl's codes by what a caller can do about them: time-outs and connection trouble, TLS
// failures included, may pass, so the engine's retry loop tries those again. Codes not listed
// become Other, which that loop treats as final.
HttpAnswer::Failure classify(CURLcode code) {
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return HttpAnswer::Failure::Timeout;
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            return HttpAnswer::Failure::Connection;
        // A new libcurl code lands here and is therefore not retried until it is listed above.
        default:
            return HttpAnswer::Failure::Other;
    }
}

// --- FTP -------------------------------------------------------------------------------------------

std::string ftp_url(const FtpLogin& login, const std::string& path) {
    // Builds the address part by part through libcurl's URL interface, so that the path is escaped
    // ("/a b.html" becomes "/a%20b.html"). User name and password are left out on purpose; they
    // travel as options.
    const std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    if (!url) throw FtpError("cannot build the FTP address");
    const std::string port = std::to_string(login.port);
    // These characters would end the host part or add a user, path or query to it, so a host that
    // holds one is refused before it reaches the URL.
    if (login.host.find_first_of("/@?#\\ \r\n") != std::string::npos ||
        curl_url_set(url.get(), CURLUPART_SCHEME, "ftp", 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_HOST, login.host.c_str(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_PORT, port.c_str(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_PATH, path.c_str(), CURLU_URLENCODE) != CURLUE_OK) {
        throw FtpError("invalid FTP server address " + login.host + ":" + port);
    }
    char* text = nullptr;
    if (curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK) {
        throw FtpError("invalid FTP server address " + login.host + ":" + port);
    }
    // The text belongs to libcurl and has to go back through curl_free, so it is copied first.
    std::string out(text);
    curl_free(text);
    return out;
}

// One FTP session on a single libcurl handle. The handle keeps the control connection open between
// exchanges, so a directory set by command() still holds when store() runs. Each exchange goes
// through perform(), which resets the reply and notices a lost connection; after a failed exchange
// or quit() the object refuses further work.
class CurlFtpConnection final : public FtpConnection {
  public:
    explicit CurlFtpConnection(const FtpLogin& login)
        : login_(login), easy_(new_easy()), stall_(login.io_timeout) {
        CURL* easy = easy_.get();
        base_url_ = ftp_url(login, "/");
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp");
        curl_easy_setopt(easy, CURLOPT_USERNAME, login.username.c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, login.password.c_str());
        if (login.explicit_tls) {
            // Demands TLS for the control and the data connection; a server that does not offer it
            // makes the login fail instead of going on in plain text.
            curl_easy_setopt(easy, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
            curl_easy_setopt(easy, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
            apply_trust(easy, login.trust);
        }
        // The server's working directory is ours to set (CWD, MKD); libcurl must not move it.
        curl_easy_setopt(easy, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
        // Active mode: the server opens the data connection to us, and "-" leaves the choice of
        // the local address to libcurl.
        if (!login.passive) curl_easy_setopt(easy, CURLOPT_FTPPORT, "-");
        apply_connect_timeout(easy, login.connect_timeout);
        stall_.attach(easy);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CurlFtpConnection::on_reply_line);
        // libcurl now holds pointers to this object, its stall watch and its error buffer, so the
        // object must not change its address.
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_buffer_);
        // An exchange without commands connects and logs in, so a wrong host or password throws
        // here and not at the first command.
        run_control(nullptr);
    }

    FtpReply command(std::string_view line) override {
        ensure_open();
        // A line break would end the command early and make the server read the rest as a second
        // one.
        if (line.find_first_of("\r\n") != std::string_view::npos) {
            throw FtpError("refusing to send an FTP command that contains a line break");
        }
        // The asterisk lets libcurl go on after a refusal, so that the caller sees the reply.
        Slist quote = append(nullptr, "*" + std::string(line));
        // A refusal such as "550 ..." does not throw: it comes back as the reply and the caller
        // decides. Only a failed exchange, a lost connection or a missing reply throws.
        run_control(quote.get());
        // perform() clears the reply first, so code 0 means that no complete reply line arrived in
        // this exchange. The command may be the one that carries the password, hence the
        // redaction.
        if (last_reply_.code == 0) throw FtpError(redacted("no reply to " + std::string(line)));
        return last_reply_;
    }

    void store(std::string_view remote_name, std::istream& data, std::uint64_t size) override {
        ensure_open();
        CURL* easy = easy_.get();
        rewind(data);
        // With the NOCWD method libcurl sends the name after the first slash as it is, so the file
        // lands in the directory that earlier commands changed to.
        const std::string url = ftp_url(login_, "/" + std::string(remote_name));
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        // run_control leaves the handle set to "no body", which would suppress the data transfer.
        curl_easy_setopt(easy, CURLOPT_NOBODY, 0L);
        curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(easy, CURLOPT_TRANSFERTEXT, 0L);
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, &read_stream);
        curl_easy_setopt(easy, CURLOPT_READDATA, &data);
        curl_easy_setopt(easy, CURLOPT_SEEKFUNCTION, &seek_stream);
        curl_easy_setopt(easy, CURLOPT_SEEKDATA, &data);
        // Tells libcurl how many bytes to expect, so a stream that ends early is reported as a
        // failure and not taken for a complete file.
        curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
        const CURLcode code = perform();
        curl_easy_setopt(easy, CURLOPT_UPLOAD, 0L);
        // The stream belongs to the caller and may be gone after this call, so the handle must not
        // keep its address. The resets come before the throw below so that they also happen on
        // failure.
        curl_easy_setopt(easy, CURLOPT_READDATA, nullptr);
        curl_easy_setopt(easy, CURLOPT_SEEKDATA, nullptr);
        if (code != CURLE_OK) throw FtpError(describe(code));
    }

    void quit() override {
        ensure_open();
        // Without the asterisk that command() adds, a refusal counts as an error and run_control
        // throws.
        Slist quote = append(nullptr, "QUIT");
        // The server closes the connection after its answer; it must not be used again.
        curl_easy_setopt(easy_.get(), CURLOPT_FORBID_REUSE, 1L);
        run_control(quote.get());
        open_ = false;
    }

  private:
    void ensure_open() const {
        if (!open_) throw FtpError("the FTP connection is closed");
    }

    // libcurl passes each line of the server's replies here. In a reply of several lines
    // "230-Welcome" has a dash after the digits and is skipped, while "230 Logged in" is kept; a
    // later reply overwrites an earlier one, so the last of the exchange remains.
    static std::size_t on_reply_line(char* data, std::size_t size, std::size_t count, void* user) {
        auto* self = static_cast<CurlFtpConnection*>(user);
        std::string line(data, size * count);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        // The last line of a reply is three digits and a space (or the digits alone).
        if (line.size() >= 3 &&
            std::all_of(line.begin(), line.begin() + 3, [](char c) { return c >= '0' && c <= '9'; }) &&
            (line.size() == 3 || line[3] == ' ')) {
            self->last_reply_.code = std::stoi(line.substr(0, 3));
            self->last_reply_.text = line;
            if (self->last_reply_.code == 220) self->greeted_ = true;  // a new control connection
        }
        // Any other number would make libcurl end the exchange with an error.
        return size * count;
    }

    // One exchange on the control connection without a data transfer.
    void run_control(curl_slist* quote) {
        CURL* easy = easy_.get();
        curl_easy_setopt(easy, CURLOPT_URL, base_url_.c_str());
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        curl_easy_setopt(easy, CURLOPT_QUOTE, quote);
        const CURLcode code = perform();
        // The list belongs to the caller and is freed soon after, so the handle lets go of it
        // before anything can throw.
        curl_easy_setopt(easy, CURLOPT_QUOTE, nullptr);
        if (code != CURLE_OK) throw FtpError(describe(code));
    }

    // The single way to the server. It clears the state of the last exchange, runs the new one and
    // then decides whether the session can still be used.
    CURLcode perform() {
        error_buffer_[0] = '\0';
        last_reply_ = FtpReply{};
        greeted_ = false;
        stall_.restart();
        const CURLcode code = curl_easy_perform(easy_.get());
        // libcurl reconnects silently when the server has dropped the connection; a new connection
        // would be in the login directory, not where we changed to, so it counts as a failure.
        const bool reconnected = connected_ && greeted_;
        // Set only after the check above, because the greeting of the first exchange is the
        // expected one.
        connected_ = true;
        if (code != CURLE_OK || reconnected) open_ = false;
        if (code == CURLE_OK && reconnected) {
            // The exchange itself went well, but on a new session, so returning OK would hide that
            // the directory is lost. A code that is not OK goes back to the caller, who builds the
            // message from it.
            throw FtpError(redacted("the FTP server closed the connection"));
        }
        return code;
    }

    std::string describe(CURLcode code) const {
        // After a stall libcurl would only report an aborted callback, so the watch's own text
        // comes first. When the server refused, its reply leads and the other text follows in
        // brackets: "550 No space (...)".
        std::string text = stall_.fired() ? stall_.describe() : error_text(code, error_buffer_);
        if (last_reply_.code >= 400) text = last_reply_.text + " (" + text + ")";
        return redacted(text);
    }

    std::string redacted(std::string text) const { return redact(std::move(text), {login_.password}); }

    FtpLogin login_;
    // Kept for the whole session, since the open control connection lives in this handle.
    Easy easy_;
    StallWatch stall_;
    std::string base_url_;
    FtpReply last_reply_;
    bool connected_ = false;  // the first exchange (the login) has happened
    bool greeted_ = false;    // the server greeted during the current exchange
    bool open_ = true;
    // libcurl writes into this during each perform, so it has to last as long as the handle is
    // used.
    char error_buffer_[CURL_ERROR_SIZE] = {};
};

}  // namespace

// Fixed for this backend, which has libcurl built in; send_http asks before it starts.
bool transfer_client_available() {
    return true;
}

// Sends one form and does not retry. A `failure` of None only means that an HTTP answer came,
// whatever its status, so callers check `failure` first and `status` second.
HttpAnswer post_multipart(const MultipartPost& request) {
    HttpAnswer answer;
    const auto fail = [&](HttpAnswer::Failure failure, std::string text) {
        answer.failure = failure;
        answer.error = redact(std::move(text), {request.bearer_token});
        return answer;
    };
    try {
        Easy easy = new_easy();
        CURL* handle = easy.get();
        char error_buffer[CURL_ERROR_SIZE] = {};
        curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_buffer);
        curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
        apply_trust(handle, request.trust);
        apply_connect_timeout(handle, request.timeout);
        StallWatch stall(request.timeout);
        stall.attach(handle);
        stall.restart();
        // The stall watch limits silence, not length: a slow but steady upload may run on. A total
        // limit is set only if one is given; 0 means none.
        if (request.total_timeout.count() > 0) {
            curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(request.total_timeout.count()));
        }

        Slist headers;
        // The token becomes part of a header line, where a line break would start another header.
        if (request.bearer_token.find_first_of("\r\n") != std::string::npos) {
            return fail(HttpAnswer::Failure::Other, "the API key contains a line break");
        }
        headers = append(std::move(headers), "Authorization: Bearer " + request.bearer_token);
        for (const auto& [name, value] : request.headers)
            headers = append(std::move(headers), name + ": " + value);
        // The whole report goes at once; no round trip for "100 Continue".
        headers = append(std::move(headers), "Expect:");
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
        if (!request.user_agent.empty())
            curl_easy_setopt(handle, CURLOPT_USERAGENT, request.user_agent.c_str());

        const std::unique_ptr<curl_mime, MimeDeleter> mime(curl_mime_init(handle));
        for (const auto& [name, value] : request.fields) {
            curl_mimepart* part = curl_mime_addpart(mime.get());
            curl_mime_name(part, name.c_str());
            // The length is given explicitly, so a value may contain zero bytes.
            curl_mime_data(part, value.data(), value.size());
        }
        if (request.file != nullptr) {
            rewind(*request.file);
            curl_mimepart* part = curl_mime_addpart(mime.get());
            curl_mime_name(part, request.file_field.c_str());
            curl_mime_filename(part, request.file_name.c_str());
            curl_mime_type(part, request.file_content_type.c_str());
            // The part reads from the stream during perform, so the caller keeps it open until
            // then. The null is the free function: libcurl must not dispose of a stream it does
            // not own.
            curl_mime_data_cb(part, static_cast<curl_off_t>(request.file_size), &read_stream, &seek_stream,
                              nullptr, request.file);
        }
        curl_easy_setopt(handle, CURLOPT_MIMEPOST, mime.get());
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &collect_body);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &answer.body);

        const CURLcode code = curl_easy_perform(handle);
        // Has to come before the test of the code, or a stall would be reported as Other and not
        // as a time-out.
        if (stall.fired()) return fail(HttpAnswer::Failure::Timeout, stall.describe());
        if (code != CURLE_OK) return fail(classify(code), error_text(code, error_buffer));
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &answer.status);
        return answer;
    } catch (const std::exception& e) {
        return fail(HttpAnswer::Failure::Other, e.what());
    }
}

namespace {

// Receives the body of one GET hop. The text never grows beyond `limit`; `overflowed` records that
// more was sent.
struct CappedBody {
    std::string text;
    std::size_t limit = 0;
    bool keep_what_fits = false;
    bool overflowed = false;
};

// A body that exactly reaches the limit is accepted. With a limit of 65,536 and 60,000 bytes
// stored, a block of 10,000 overflows: 5,536 bytes are added if a cut is wanted, none otherwise.
// The returned 0 then shows up as a write error, so http_get looks at `overflowed` before the
// code.
std::size_t collect_capped(char* data, std::size_t size, std::size_t count, void* user) {
    auto* body = static_cast<CappedBody*>(user);
    const std::size_t bytes = size * count;
    if (body->text.size() + bytes > body->limit) {
        if (body->keep_what_fits) body->text.append(data, body->limit - body->text.size());
        body->overflowed = true;
        return 0;  // ends the transfer
    }
    body->text.append(data, bytes);
    return bytes;
}

struct UrlParts {
    std::string scheme;
    std::string host;
};

// Gives scheme and host in lower case, so that two addresses can be compared with ==. An address
// that cannot be parsed or lacks one of the two gives nullopt.
std::optional<UrlParts> url_parts(const std::string& text) {
    const std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return std::nullopt;
    UrlParts parts;
    for (auto [part, out] :
         {std::pair{CURLUPART_SCHEME, &parts.scheme}, std::pair{CURLUPART_HOST, &parts.host}}) {
        char* value = nullptr;
        if (curl_url_get(url.get(), part, &value, 0) != CURLUE_OK) return std::nullopt;
        *out = value;
        curl_free(value);
        std::transform(out->begin(), out->end(), out->begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    }
    return parts;
}

}  // namespace

// Follows redirects itself, one request per hop, because each target has to pass the host and
// scheme check before it is contacted. All hops share one deadline, and each hop has its own
// handle and body.
GetAnswer http_get(const HttpGet& request) {
    GetAnswer answer;
    const auto fail = [&](GetAnswer::Failure failure, std::string text) {
        answer.failure = failure;
        answer.error = std::move(text);
        // A failed call hands out no part of a body, so callers cannot mistake a fragment for an
        // answer.
        answer.body.clear();
        answer.cut = false;
        return answer;
    };
    try {
        const auto origin = url_parts(request.url);
        if (!origin) return fail(GetAnswer::Failure::Other, "invalid address " + request.url);
        // Fixed once for the whole chain: if the first hop takes 3 of 10 seconds, the second gets
        // at most 7.
        const auto deadline = std::chrono::steady_clock::now() + request.timeout;
        std::string url = request.url;
        for (int hop = 0;; ++hop) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // Also keeps 0 away from libcurl, where it would mean "no time limit".
            if (left.count() <= 0) return fail(GetAnswer::Failure::Timeout, "the time-out passed");

            Easy easy = new_easy();
            CURL* handle = easy.get();
            char error_buffer[CURL_ERROR_SIZE] = {};
            curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_buffer);
            curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
            curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
            // Redirects must come back as plain answers so that the check below sees them.
            curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
            apply_trust(handle, request.trust);
            curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
            if (!request.user_agent.empty())
                curl_easy_setopt(handle, CURLOPT_USERAGENT, request.user_agent.c_str());
            // The announced length refuses a long answer before its body; a cut one is read up to the limit.
            if (!request.stop_at_max_body)
                curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_body));
            CappedBody body;
            body.limit = request.max_body;
            body.keep_what_fits = request.stop_at_max_body;
            curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &collect_capped);
            curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);

            const CURLcode code = curl_easy_perform(handle);
            // With stop_at_max_body an overflow is a success with a shortened body, and the write
            // error it causes is ignored below.
            const bool cut = body.overflowed && request.stop_at_max_body;
            // Too large can show in two ways: the announced length was over the limit, or the body
            // grew past it without a usable announcement.
            if (!cut && (body.overflowed || code == CURLE_FILESIZE_EXCEEDED)) {
                return fail(GetAnswer::Failure::TooLarge,
                            "the answer is larger than " + std::to_string(request.max_body / 1024) + " KB");
            }
            answer.cut = cut;
            if (code != CURLE_OK && !cut) {
                const auto kind = classify(code);
                return fail(kind == HttpAnswer::Failure::Timeout      ? GetAnswer::Failure::Timeout
                            : kind == HttpAnswer::Failure::Connection ? GetAnswer::Failure::Connection
                                                                      : GetAnswer::Failure::Other,
                            error_text(code, error_buffer));
            }
            curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &answer.status);
            char* location = nullptr;
            curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &location);
            // A 3xx answer without a target, such as 304, is handed to the caller like any other
            // answer.
            if (answer.status < 300 || answer.status >= 400 || location == nullptr) {
                answer.body = std::move(body.text);
                return answer;
            }
            // libcurl gives the target as a full address, also for a relative Location, but the
            // text belongs to this hop's handle and is gone with it, hence the copy.
            const std::string next = location;
            const auto target = url_parts(next);
            const bool downgrade = origin->scheme == "https" && target && target->scheme != "https";
            // A change from http to https on the same host is allowed, the reverse is not. `hop`
            // starts at 0, so five redirects are followed and a sixth is refused, which makes six
            // requests at most. The refused target is returned as the error text.
            if (!target || target->host != origin->host || downgrade || hop >= 5) {
                return fail(GetAnswer::Failure::RedirectRefused, next);
            }
            url = next;
        }
    } catch (const std::exception& e) {
        return fail(GetAnswer::Failure::Other, e.what());
    }
}

// Callers have to handle FtpError only. An FtpError keeps its text; other exceptions, such as a
// handle that could not be made, are turned into one with the password removed.
std::unique_ptr<FtpConnection> ftp_connect(const FtpLogin& login) {
    try {
        return std::make_unique<CurlFtpConnection>(login);
    } catch (const FtpError&) {
        throw;
    } catch (const std::exception& e) {
        throw FtpError(redact(e.what(), {login.password}));
    }
}

}  // namespace pexlo::upload
