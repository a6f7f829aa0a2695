// The backend of builds without libcurl and OpenSSL: every transfer fails at once.
#include "upload/transfer.h"

namespace pexlo::upload {

bool transfer_client_available() {
    return false;
}

HttpAnswer post_multipart(const MultipartPost&) {
    HttpAnswer answer;
    answer.failure = HttpAnswer::Failure::Other;
    answer.error = std::string(NO_HTTP_CLIENT);
    return answer;
}

GetAnswer http_get(const HttpGet&) {
    GetAnswer answer;
    answer.failure = GetAnswer::Failure::Other;
    answer.error = std::string(NO_HTTP_CLIENT);
    return answer;
}

std::unique_ptr<FtpConnection> ftp_connect(const FtpLogin&) {
    throw FtpError(std::string(NO_FTP_CLIENT));
}

std::string md5_hex(std::istream&) {
    throw std::runtime_error("No MD5 digest is available: this build has no OpenSSL");
}

}  // namespace pexlo::upload
