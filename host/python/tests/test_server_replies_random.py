"""The server transport's reading of replies, given replies that are anything but the protocol: random changes of a
well-formed conversation (seeded, so a failure can be run again). Every call answers or raises TallyvaneError, never
another exception; a server that broke the protocol is taken for stopped.

The runs are those of tests/random_runs.py (TVXL_RANDOM_SECONDS for a long run, TVXL_RANDOM_SEED for the seed).
"""

import json
import os
import random
import tempfile
import unittest
from unittest import mock

from tests import support  # noqa: F401  (the package on the path)
from tests.random_runs import seeded_runs
from tallyvane import TallyvaneError, _server
from tallyvane._errors import E_SERVER_STOPPED
from tallyvane._table import BOOL, COLOR, DOUBLE, GET, LONG, METHOD, PUT, TEXT, VOID

# A few members of every argument and result type, as the members reply gives them.
MEMBERS = [
    {"dispid": 201, "kind": METHOD, "name": "digitize_Area", "result_type": LONG,
     "args": [{"name": "Area", "type": DOUBLE, "byref": True}]},
    {"dispid": 220, "kind": GET, "name": "SRC", "result_type": TEXT, "args": []},
    {"dispid": 220, "kind": PUT, "name": "SRC", "result_type": VOID, "args": [{"name": "Value", "type": TEXT}]},
    {"dispid": 230, "kind": METHOD, "name": "IsTallyvaneCell", "result_type": BOOL,
     "args": [{"name": "Text", "type": TEXT}, {"name": "Drawing", "type": LONG, "byref": True},
              {"name": "Scale", "type": TEXT, "byref": True}, {"name": "Colour", "type": COLOR, "byref": True},
              {"name": "New", "type": BOOL, "byref": True}]},
]

# What each call of one conversation sends, with the reply a server that keeps the protocol gives.
CALLS = [
    ("members", None, {"status": 0, "error": "", "members": MEMBERS, "messages": []}),
    ("create", None, {"status": 0, "error": "", "control": 1, "messages": []}),
    ("invoke", (0, [0.0]), {"status": 0, "error": "", "messages": ["a message"],
                            "result": {"type": LONG, "byref": False, "value": 1},
                            "args": [{"type": DOUBLE, "byref": True, "value": 42.5}]}),
    ("invoke", (1, []), {"status": 0, "error": "", "messages": [],
                         "result": {"type": TEXT, "byref": False, "value": "C5"}, "args": []}),
    ("invoke", (3, ["//Drawing Data//", 0, "", 0, False]),
     {"status": 0, "error": "", "messages": [], "result": {"type": BOOL, "byref": False, "value": -1},
      "args": [{"type": TEXT, "byref": False, "value": "x"}, {"type": LONG, "byref": True, "value": 2},
               {"type": TEXT, "byref": True, "value": "1/4\""}, {"type": COLOR, "byref": True, "value": 255},
               {"type": BOOL, "byref": True, "value": 0}]}),
    ("set_interactive", None, {"status": 0, "error": "", "messages": []}),
    ("invoke", (2, ["C6"]), {"status": -2147418113, "error": "escaped", "messages": []}),
    ("crash_notice", None, {"status": 0, "error": "", "notice": "a report", "messages": []}),
    ("release", None, {"status": 0, "error": "", "messages": []}),
]


def random_json(rng, depth=0):
    """A JSON value of any kind, numbers past a double's range and very deep nesting included."""
    pick = rng.randrange(12 if depth < 3 else 8)
    if pick == 0:
        return None
    if pick == 1:
        return rng.choice([True, False])
    if pick == 2:
        return rng.choice([0, -1, 1, 2 ** 31, -2 ** 63, 2 ** 64, 10 ** 30, rng.randrange(-10 ** 6, 10 ** 6)])
    if pick == 3:
        return rng.choice([0.5, -1e308, 1e-320, 42.5, float(rng.random())])
    if pick == 4:
        return rng.choice(["", "C5", "\u00e9\u4e2d", "\ud800", "\0", "x" * rng.randrange(1, 300)])
    if pick in (5, 6, 7):
        return rng.choice(["1e400", "-1e400", "9" * 400, "[" * 5000 + "]" * 5000, "NaN", "Infinity"])
    if pick in (8, 9):
        return [random_json(rng, depth + 1) for _ in range(rng.randrange(4))]
    return {rng.choice(["status", "id", "value", "type", "args", "result", "messages", "members", "control",
                        "error", "byref", "dispid", "kind", "name"]): random_json(rng, depth + 1)
            for _ in range(rng.randrange(4))}


# Values written into the text of a reply as they stand: numbers JSON can hold but a double cannot, deep nesting.
RAW = {"1e400", "-1e400", "9" * 400, "[" * 5000 + "]" * 5000, "NaN", "Infinity"}


def encode(value):
    """JSON text of a value, the RAW strings written as they stand."""
    if isinstance(value, str) and value in RAW:
        return value
    if isinstance(value, dict):
        return "{" + ",".join("%s:%s" % (json.dumps(k), encode(v)) for k, v in value.items()) + "}"
    if isinstance(value, list):
        return "[" + ",".join(encode(v) for v in value) + "]"
    return json.dumps(value)


def mutate_reply(rng, reply, request_id):
    """One reply line, changed at random (or left as it is)."""
    reply = json.loads(json.dumps(reply))
    reply["id"] = request_id
    how = rng.randrange(8)
    if how == 0:
        return encode(reply).encode()
    if how in (1, 2, 3):
        # A value somewhere in the reply replaced.
        target = reply
        path = []
        while isinstance(target, (dict, list)) and target and rng.random() < 0.7:
            key = rng.choice(list(target.keys())) if isinstance(target, dict) else rng.randrange(len(target))
            path.append((target, key))
            target = target[key]
        if path:
            container, key = path[-1]
            container[key] = random_json(rng)
        else:
            reply[rng.choice(["status", "id", "messages", "result", "args"])] = random_json(rng)
        return encode(reply).encode()
    if how == 4:
        # A key taken away.
        if reply:
            del reply[rng.choice(list(reply.keys()))]
        return encode(reply).encode()
    line = bytearray(encode(reply).encode())
    if how == 5 and line:
        # Bytes changed, invalid UTF-8 among them.
        for _ in range(rng.randrange(1, 6)):
            line[rng.randrange(len(line))] = rng.choice([0xFF, 0xC3, 0x80, ord("\n"), ord('"'), ord("{"), 0])
    elif how == 6:
        line = line[:rng.randrange(len(line) + 1)]
    else:
        line = bytearray(encode(random_json(rng)).encode())
    return bytes(line)


class _FakeServer:
    """Stands for the server's process: its replies come from a file, its requests go nowhere."""

    def __init__(self, replies_file, args, stdin, stdout, close_fds):
        self._peer = os.dup(stdin)  # the request socket stays open, as a running server keeps it
        self.stdout = open(replies_file, "rb", buffering=0)
        self.returncode = None

    def poll(self):
        return self.returncode

    def kill(self):
        self.returncode = -9

    def wait(self, timeout=None):
        if self.returncode is None:
            self.returncode = 0
        if self._peer >= 0:
            os.close(self._peer)
            self._peer = -1
        return self.returncode


def converse(rng, folder):
    """One conversation with a server whose replies were changed at random. Answers the exceptions other than
    TallyvaneError that escaped, with what was being done."""
    if isinstance(rng, _Scripted):
        lines = rng.lines
    else:
        lines = [mutate_reply(rng, reply, request_id) if rng.random() < 0.5
                 else encode(dict(reply, id=request_id)).encode()
                 for request_id, (_, _, reply) in enumerate(CALLS, start=1)]
    replies = os.path.join(folder, "replies")
    with open(replies, "wb") as f:
        f.write(b"\n".join(lines) + b"\n")
    escaped = []

    def attempt(what, call):
        try:
            return call()
        except TallyvaneError as e:
            if e.hresult == E_SERVER_STOPPED:
                raise
            return None
        except Exception as e:  # noqa: BLE001  (what the test looks for)
            escaped.append("%s: %s: %s" % (what, type(e).__name__, str(e)[:200]))
            raise TallyvaneError(E_SERVER_STOPPED, "stop") from None

    with mock.patch.object(_server.subprocess, "Popen", lambda *a, **k: _FakeServer(replies, *a, **k)):
        try:
            srv = attempt("members", lambda: _server.Server("/fake/tallyvane-server"))
            if srv is None:
                return escaped
            members = srv.members()
            handle = attempt("create", srv.create)
            for op, call, _ in CALLS[2:]:
                if op == "invoke":
                    index, values = call
                    if index < len(members):
                        attempt("invoke %s" % members[index].name,
                                lambda m=members[index], v=values: srv.invoke(handle, m, v))
                elif op == "set_interactive":
                    attempt(op, lambda: srv.set_interactive(False))
                elif op == "crash_notice":
                    notice = attempt(op, srv.crash_notice)
                    if notice is not None and not isinstance(notice, str):
                        escaped.append("crash_notice: %r is not a text" % (notice,))
                else:
                    attempt(op, lambda: srv.release(handle))
            for m in srv.take_messages():
                if not isinstance(m, str):
                    escaped.append("take_messages: %r is not a text" % (m,))
            attempt("close", srv.close)
        except TallyvaneError:
            pass
    return escaped


def scripted(folder, changed):
    """A conversation whose replies are the well-formed ones, with those of `changed` (call index -> reply line) in
    their place."""
    lines = [changed.get(i, encode(dict(reply, id=i + 1)).encode()) for i, (_, _, reply) in enumerate(CALLS)]
    return converse(_Scripted(lines), folder)


class _Scripted:
    """Hands converse the given lines in place of random ones."""

    def __init__(self, lines):
        self.lines = lines


class ServerRepliesRandom(unittest.TestCase):
    def test_replies_past_what_json_or_a_double_holds_stop_the_server(self):
        members = json.loads(json.dumps(CALLS[0][2]))
        members["id"] = 1
        members["members"][0]["dispid"] = "1e400"
        area = json.loads(json.dumps(CALLS[2][2]))
        area["id"] = 3
        area["args"][0]["value"] = "9" * 400
        cases = [
            ("nesting deeper than the decoder goes", {0: b'{"id":1,"status":0,"members":' + b"[" * 100000}),
            ("a member's number past a double", {0: encode(members).encode()}),
            ("a double past a double", {2: encode(area).encode()}),
        ]
        with tempfile.TemporaryDirectory() as folder:
            for name, changed in cases:
                with self.subTest(name):
                    self.assertEqual(scripted(folder, changed), [])

    def test_any_reply_answers_or_raises_tallyvane_error(self):
        seed, rng, runs = seeded_runs(2000)
        with tempfile.TemporaryDirectory() as folder:
            for run in runs:
                escaped = converse(rng, folder)
                if escaped:
                    self.fail("conversation %d of seed %d: %s" % (run, seed, "; ".join(escaped)))


if __name__ == "__main__":
    unittest.main()
