#!/usr/bin/env python3
"""Serves the built page on 127.0.0.1, as make web-serve does.

    python3 web/serve.py [--root build-web/site] [--port N] [--plain]

Without --port a free port is taken. The first line printed is the
address, "http://127.0.0.1:PORT/", so that a script can read it. Every
answer carries the two headers that make the page cross-origin isolated
(Cross-Origin-Opener-Policy and Cross-Origin-Embedder-Policy), under which
the page runs the engine on threads; --plain leaves them out, as any plain
static server would, and the page runs on one thread. Ends on SIGTERM or
Ctrl-C with status 0.
"""
import argparse
import functools
import http.server
import signal
import sys


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    """Static files with the isolation headers, no caching and no log noise."""

    isolated = True
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".js": "text/javascript",
        ".mjs": "text/javascript",
        ".wasm": "application/wasm",
        ".img": "text/plain",
        ".rle": "text/plain",
        "": "text/plain",
    }

    def end_headers(self):
        if self.isolated:
            self.send_header("Cross-Origin-Opener-Policy", "same-origin")
            self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, format, *args):  # noqa: A002 - the base class's name
        pass


def main() -> int:
    parser = argparse.ArgumentParser(description="Serve the kessarin page on 127.0.0.1.")
    parser.add_argument("--root", default="build-web/site", help="the folder to serve")
    parser.add_argument("--port", type=int, default=0, help="the port (default: a free one)")
    parser.add_argument("--plain", action="store_true", help="no cross-origin isolation headers")
    options = parser.parse_args()

    handler = functools.partial(SiteHandler, directory=options.root)
    SiteHandler.isolated = not options.plain
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", options.port), handler)
    except OSError as error:
        print(f"web/serve.py: cannot listen on 127.0.0.1:{options.port}: {error.strerror}", file=sys.stderr)
        return 1
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    print(f"http://127.0.0.1:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except (KeyboardInterrupt, SystemExit):
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
