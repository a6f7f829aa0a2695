// A throwaway certificate authority for TLS tests against servers on 127.0.0.1.
#pragma once

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/host.h"
#include "support/temp_dir.h"

namespace pexlo::testing_support {

// A CA, a server certificate it signed for 127.0.0.1 and localhost, and an unrelated second CA.
struct TlsFiles {
    // Signed cert, so a client that trusts it accepts the server.
    std::filesystem::path ca;
    // Signed nothing here, so checking cert against it has to fail.
    std::filesystem::path other_ca;
    std::filesystem::path cert;
    std::filesystem::path key;

    // Made once per test program with the openssl command.
    static const TlsFiles& get() {
        // The static is initialized once even with several threads calling. If make() throws, the
        // next call tries again.
        static const TlsFiles files = make();
        return files;
    }

  private:
    static void run(const std::vector<std::string>& argv) {
        auto request = platform::ProcessRequest::args(argv);
        const auto result = platform::make_native_host()->run(request);
        // A failed command ends make() here, before a later step can use a missing file.
        if (!result.succeeded())
            throw std::runtime_error("openssl failed: " + result.err + result.error_text);
    }

    static TlsFiles make() {
        // Static, because the returned paths point into this folder; a local one would be deleted
        // when make() returns.
        static testing_support::TempDir dir;
        const auto at = [&](const char* name) { return (dir / name).string(); };
        const auto make_ca = [&](const char* name, const char* subject) {
            // With -x509, req writes a self-signed certificate instead of a request. The two
            // extensions mark it as a CA that may sign others, and -nodes leaves the key without a
            // passphrase, so nothing prompts.
            run({"openssl",
                 "req",
                 "-x509",
                 "-newkey",
                 "ec",
                 "-pkeyopt",
                 "ec_paramgen_curve:prime256v1",
                 "-nodes",
                 "-keyout",
                 at((std::string(name) + ".key").c_str()),
                 "-out",
                 at((std::string(name) + ".pem").c_str()),
                 "-subj",
                 subject,
                 "-days",
                 "2",
                 "-addext",
                 "basicConstraints=critical,CA:TRUE",
                 "-addext",
                 "keyUsage=critical,keyCertSign,cRLSign"});
        };
        make_ca("ca", "/CN=PEXLO Test CA");
        make_ca("other_ca", "/CN=Unrelated Test CA");
        // Without -x509 this gives a key and a signing request, which the CA signs below.
        run({"openssl", "req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-keyout", at("server.key"), "-out", at("server.csr"), "-subj", "/CN=127.0.0.1"});
        // Clients match the address against subjectAltName, so both names stand there. The stream
        // closes at the semicolon, so the file is complete before openssl reads it.
        std::ofstream(dir / "server.ext") << "subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                                             "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n";
        // Needs ca.pem and ca.key from the first make_ca call. The extensions come in through
        // -extfile, as x509 doesn't take them from the request by default.
        run({"openssl", "x509", "-req", "-in", at("server.csr"), "-CA", at("ca.pem"), "-CAkey", at("ca.key"),
             "-CAcreateserial", "-out", at("server.pem"), "-days", "2", "-extfile", at("server.ext")});
        return {dir / "ca.pem", dir / "other_ca.pem", dir / "server.pem", dir / "server.key"};
    }
};

}  // namespace pexlo::testing_support
