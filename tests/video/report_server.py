#!/usr/bin/python3
"""Serves a folder on 127.0.0.1 (a free port, written to PORTFILE) until the
page asks for /report?...; prints that query and exits. Exits 1 after
SECONDS without a report."""
import functools
import http.server
import sys
import threading


def main(folder, port_file, seconds):
    report = []

    class Handler(http.server.SimpleHTTPRequestHandler):
        def do_GET(self):
            if self.path.startswith('/report?'):
                report.append(self.path[len('/report?'):])
                self.send_response(204)
                self.end_headers()
                threading.Thread(target=server.shutdown).start()
                return
            super().do_GET()

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), functools.partial(Handler, directory=folder))
    with open(port_file, 'w') as f:
        f.write(str(server.server_address[1]))
    deadline = threading.Timer(seconds, server.shutdown)
    deadline.daemon = True
    deadline.start()
    server.serve_forever()
    if not report:
        print('no report from the page', file=sys.stderr)
        return 1
    print(report[0])
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1], sys.argv[2], float(sys.argv[3])))
