#!/usr/bin/python3
"""The Python module's server transport with large texts: a project text of 1, 8 and 32 MB put and read back
through tallyvane.Control(server=True), against the same two requests made by a minimal client of the server's
protocol in the same run (one write, replies read into one growing buffer). Goal: the module within 1.5 times the
minimal client at every size, so that its time grows in proportion to the text.

    /usr/bin/python3 bench/python_server_transport.py [build folder]   (default: build)
"""

import json
import os
import socket
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
os.environ["TVXL_SERVER"] = os.path.join(BUILD, "tallyvane-server")
os.environ["TVXL_LIBRARY"] = os.path.join(BUILD, "libTallyvaneXL.so")
sys.path.insert(0, os.path.join(ROOT, "host", "python"))

import tallyvane  # noqa: E402

LINE = "Zeile 😀 ü, 12.5\r\n"
PUT, GET, TEXT = 4, 2, 4
DEFAULT_DATA = 237


def text_of(megabytes):
    n = megabytes * 1_000_000 // len(LINE.encode("utf-8"))
    return LINE * n


def through_module(text):
    c = tallyvane.Control(server=True)
    try:
        start = time.perf_counter()
        c.DefaultData = text
        back = c.DefaultData
        took = time.perf_counter() - start
    finally:
        c.close()
    assert back == text
    return took


class MinimalClient:
    def __init__(self):
        ours, theirs = socket.socketpair()
        self.proc = subprocess.Popen([os.environ["TVXL_SERVER"]], stdin=theirs.fileno(), stdout=subprocess.PIPE)
        theirs.close()
        self.sock = ours
        self.out = self.proc.stdout.fileno()
        self.buffer = bytearray()
        self.next_id = 1

    def request(self, fields):
        fields = dict(fields, id=self.next_id)
        self.next_id += 1
        self.sock.sendall(json.dumps(fields, ensure_ascii=False).encode("utf-8") + b"\n")
        searched = 0
        while True:
            end = self.buffer.find(b"\n", searched)
            if end >= 0:
                line = bytes(self.buffer[:end])
                del self.buffer[:end + 1]
                return json.loads(line)
            searched = len(self.buffer)
            chunk = os.read(self.out, 1 << 20)
            if not chunk:
                raise RuntimeError("the server stopped")
            self.buffer += chunk

    def close(self):
        self.sock.close()
        self.proc.wait(timeout=30)


def through_minimal_client(text):
    client = MinimalClient()
    try:
        control = client.request({"op": "create"})["control"]
        start = time.perf_counter()
        client.request({"op": "invoke", "control": control, "dispid": DEFAULT_DATA, "kind": PUT,
                        "args": [{"type": TEXT, "byref": False, "value": text}]})
        back = client.request({"op": "invoke", "control": control, "dispid": DEFAULT_DATA, "kind": GET,
                               "args": []})["result"]["value"]
        took = time.perf_counter() - start
        client.request({"op": "release", "control": control})
    finally:
        client.close()
    assert back == text
    return took


def main():
    print("%8s %12s %12s %8s %10s" % ("text", "module s", "minimal s", "ratio", "module s/MB"))
    worst = 0.0
    for megabytes in (1, 8, 32):
        text = text_of(megabytes)
        module = min(through_module(text) for _ in range(2))
        minimal = min(through_minimal_client(text) for _ in range(2))
        worst = max(worst, module / minimal)
        print("%6d MB %12.3f %12.3f %8.2f %10.3f" % (megabytes, module, minimal, module / minimal, module / megabytes))
    print("worst ratio %.2f (goal: 1.5 at most)" % worst)
    tallyvane._server.shutdown()


if __name__ == "__main__":
    main()
