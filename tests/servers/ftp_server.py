#!/usr/bin/env python3
"""An FTP or explicit-FTPS server for tests, on 127.0.0.1, serving one user from a root folder.

Every command it receives is appended to the commands file, one line each (the password masked).
--refuse-quit answers QUIT with an error and drops the connection. Prints "PORT <n>" once it listens.
"""
import argparse
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, TLS_DTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--commands", required=True)
    parser.add_argument("--tls-cert")
    parser.add_argument("--tls-key")
    parser.add_argument("--refuse-quit", action="store_true")
    args = parser.parse_args()
    logging.basicConfig(level=logging.CRITICAL)

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")
    base = TLS_FTPHandler if args.tls_cert else FTPHandler

    class Handler(base):
        def pre_process_command(self, line, cmd, arg):
            shown = "PASS ****" if cmd == "PASS" else line
            with open(args.commands, "a", encoding="utf-8") as out:
                out.write(shown + "\n")
            if cmd == "QUIT" and args.refuse_quit:
                self.respond("421 Refusing to say goodbye.")
                self.close_when_done()
                return
            return super().pre_process_command(line, cmd, arg)

    class DataHandler(TLS_DTPHandler):
        # Some clients (libcurl among them) start the data connection's TLS handshake before they send
        # the transfer command; the stock handler closes such a connection as idle.
        def readable(self):
            return self._ssl_accepting or super().readable()

    Handler.authorizer = authorizer
    Handler.auth_failed_timeout = 0.1  # no three-second penalty after a wrong password
    if args.tls_cert:
        Handler.dtp_handler = DataHandler
        Handler.certfile = args.tls_cert
        Handler.keyfile = args.tls_key
        Handler.tls_control_required = True
        Handler.tls_data_required = True
    server = FTPServer(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
