#!/usr/bin/python3
"""The Python module's server transport with large texts: a project text of 1, 8 and 32 MB put and read back
through tallyvane.Control(server=True), against the pipes alone in the same run: cat echoing the put's request line
(the same bytes up and down as the put and the get) through a socket and a pipe as the module talks to the server.
Goal: the module within 3 times the echo at every size, so that its time grows in proportion to the text.

    /usr/bin/python3 bench/python_server_transport.py [build folder]   (default: build)
"""

import json
import os
import socket
import subprocess
import sys
import threading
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


def through_pipe_echo(text):
    """The put's request line written to cat through a socket, and read back whole from its pipe."""
    line = json.dumps({"id": 2, "op": "invoke", "control": 1, "dispid": DEFAULT_DATA, "kind": PUT,
                       "args": [{"type": TEXT, "byref": False, "value": text}]},
                      ensure_ascii=False).encode("utf-8") + b"\n"
    ours, theirs = socket.socketpair()
    proc = subprocess.Popen(["cat"], stdin=theirs.fileno(), stdout=subprocess.PIPE)
    theirs.close()
    out = proc.stdout.fileno()
    try:
        start = time.perf_counter()
        # Written from another thread: cat answers while the line is still coming, as the pipes let it.
        writer = threading.Thread(target=ours.sendall, args=(line,))
        writer.start()
        buffer = bytearray()
        searched = 0
        while buffer.find(b"\n", searched) < 0:
            searched = len(buffer)
            chunk = os.read(out, 1 << 20)
            if not chunk:
                raise RuntimeError("cat stopped")
            buffer += chunk
        took = time.perf_counter() - start
        writer.join()
    finally:
        ours.close()
        proc.wait(timeout=30)
    assert bytes(buffer) == line
    return took


def main():
    print("%8s %12s %12s %8s %10s" % ("text", "module s", "echo s", "ratio", "module s/MB"))
    worst = 0.0
    for megabytes in (1, 8, 32):
        text = text_of(megabytes)
        module, echo = [], []
        for _ in range(3):  # by turns, medians
            module.append(through_module(text))
            echo.append(through_pipe_echo(text))
        module, echo = sorted(module)[1], sorted(echo)[1]
        worst = max(worst, module / echo)
        print("%6d MB %12.3f %12.3f %8.2f %10.3f" % (megabytes, module, echo, module / echo, module / megabytes))
    print("worst ratio %.2f (goal: 3 at most)" % worst)
    tallyvane._server.shutdown()


if __name__ == "__main__":
    main()
