"""The server transport: tallyvane-server as a child process, one JSON line per request and per reply.

One server per client process, started by the first control that asks for it. When it dies, or answers a line that is
not a reply, every call on its controls raises E_SERVER_STOPPED and the next control starts a new server.

The server reads its requests from a socket (not a pipe) so that writing to a server that has died fails with an error
(MSG_NOSIGNAL) instead of a SIGPIPE that would end a host which does not ignore it. Its replies come through a pipe,
read with a poll of the process so that a child of the server still holding the pipe cannot keep a dead server
looking alive.
"""

import json
import math
import os
import select
import socket
import subprocess
import threading

from . import _table
from ._errors import (E_FILE_NOT_FOUND, E_INVALIDARG, E_SERVER_STOPPED, S_OK, SERVER_STOPPED_TEXT, TallyvaneError,
                      unsigned_status)
from ._table import BOOL, COLOR, DOUBLE, LONG, TEXT, VOID

SERVER_NAME = "tallyvane-server"


def server_candidates(package_dir):
    """Where the server is looked for when TVXL_SERVER is not set: beside the package (inside its folder, then in the
    folder that holds it), then in the build folder of the source tree the package sits in."""
    tree = os.path.dirname(os.path.dirname(os.path.dirname(package_dir)))
    return [os.path.join(package_dir, SERVER_NAME),
            os.path.join(os.path.dirname(package_dir), SERVER_NAME),
            os.path.join(tree, "build", SERVER_NAME)]


def find_server(package_dir):
    path = os.environ.get("TVXL_SERVER")
    if path:
        if not os.path.isfile(path) or not os.access(path, os.X_OK):
            raise TallyvaneError(E_FILE_NOT_FOUND, "The Tallyvane XL server named by TVXL_SERVER was not found or "
                                 "cannot be run: %s" % path)
        return path
    candidates = server_candidates(package_dir)
    for path in candidates:
        if os.path.isfile(path) and os.access(path, os.X_OK):
            return path
    raise TallyvaneError(E_FILE_NOT_FOUND, "The Tallyvane XL server was not found (looked for %s). Set TVXL_SERVER to "
                         "the path of %s." % (", ".join(candidates), SERVER_NAME))


class _Stopped(Exception):
    """The server is gone or broke the protocol; the argument says how."""

    def __init__(self, how, broken=False):
        super().__init__(how)
        self.broken = broken  # the server still runs but cannot be trusted


class Server:
    server = True

    def __init__(self, path, interactive=None):
        self.path = path
        self._lock = threading.RLock()
        self._next_id = 1
        self._messages = []
        # Reply bytes not yet taken, and how far they were searched for a line end: each byte is looked at once and
        # appended once, so a reply of many megabytes costs time in proportion to its size.
        self._buffer = bytearray()
        self._searched = 0
        self._dead = False
        ours, theirs = socket.socketpair()
        try:
            self._proc = subprocess.Popen([path], stdin=theirs.fileno(), stdout=subprocess.PIPE, close_fds=True)
        except OSError as e:
            ours.close()
            raise TallyvaneError(E_FILE_NOT_FOUND, "The Tallyvane XL server %s cannot be started (%s). Set TVXL_SERVER "
                                 "to the path of %s." % (path, e.strerror or e, SERVER_NAME)) from None
        finally:
            theirs.close()
        self._requests = ours
        self._replies = self._proc.stdout.fileno()
        os.set_blocking(self._replies, False)
        # poll, not select: a host with many files open (a spreadsheet) may hand out descriptors above 1024.
        self._poller = select.poll()
        self._poller.register(self._replies, select.POLLIN)
        try:
            if interactive is not None:
                self.set_interactive(interactive)
            reply = self._request({"op": "members"})
            self._members = [_table.member_from_fields(m["dispid"], m["kind"], m["name"], m["result_type"],
                                                       [(a["name"], a["type"], a.get("byref", False))
                                                        for a in m.get("args") or []])
                             for m in reply["members"]]
        except (KeyError, TypeError, ValueError, OverflowError):  # OverflowError: a number too large for a member
            self._stop(kill=True)
            raise TallyvaneError(E_SERVER_STOPPED, SERVER_STOPPED_TEXT) from None
        except TallyvaneError:
            self._stop()
            raise

    # --- life -------------------------------------------------------------------------------------------------------

    def alive(self):
        return not self._dead

    def _stop(self, kill=False):
        """Ends the server for good: closes its stdin, so that it releases its controls and exits, and kills it when
        it does not (or at once when it broke the protocol and nothing it does can be trusted)."""
        if self._dead:
            return
        self._dead = True
        if kill:
            self._proc.kill()
        try:
            self._requests.close()
        except OSError:
            pass
        try:
            self._proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self._proc.kill()
            self._proc.wait()
        self._proc.stdout.close()

    def close(self):
        """Ends the server the way the protocol has it: stdin closed, it releases its controls and exits."""
        with self._lock:
            self._stop()

    # --- exchange ---------------------------------------------------------------------------------------------------

    def _send(self, line):
        try:
            self._requests.sendall(line, socket.MSG_NOSIGNAL)
        except OSError as e:
            raise _Stopped("writing: %s" % e) from None

    def _read_line(self):
        while True:
            end = self._buffer.find(b"\n", self._searched)
            if end >= 0:
                with memoryview(self._buffer) as view:
                    line = bytes(view[:end])
                del self._buffer[:end + 1]
                self._searched = 0
                return line
            self._searched = len(self._buffer)
            if self._poller.poll(500):
                try:
                    chunk = os.read(self._replies, 1 << 20)
                except BlockingIOError:
                    continue
                except OSError as e:
                    raise _Stopped("reading: %s" % e) from None
                if not chunk:
                    raise _Stopped("the reply pipe closed")
                self._buffer += chunk
            elif self._proc.poll() is not None:
                raise _Stopped("the server exited with %s" % self._proc.returncode)

    def _request(self, request):
        """Sends one request and answers its reply; raises TallyvaneError(E_SERVER_STOPPED) when the server is gone."""
        with self._lock:
            if self._dead:
                raise TallyvaneError(E_SERVER_STOPPED, SERVER_STOPPED_TEXT)
            request = dict(request, id=self._next_id)
            self._next_id += 1
            # Doubles that are not finite went as texts (_to_json): the line is strict JSON.
            line = json.dumps(request, ensure_ascii=False, allow_nan=False).encode("utf-8") + b"\n"
            try:
                self._send(line)
                reply = self._read_reply(request["id"])
            except _Stopped as e:
                self._stop(kill=e.broken)
                raise TallyvaneError(E_SERVER_STOPPED, SERVER_STOPPED_TEXT) from None
            messages = reply.get("messages") or []
            if isinstance(messages, list):
                self._messages.extend(str(m) for m in messages)
            status = unsigned_status(reply["status"])
            if status != S_OK:
                raise TallyvaneError(status, str(reply.get("error") or ""))
            return reply

    def _read_reply(self, request_id):
        line = self._read_line()
        try:
            reply = json.loads(line.decode("utf-8"))
        except (ValueError, RecursionError):  # RecursionError: nested deeper than the decoder goes
            raise _Stopped("a line that is not JSON: %r" % line[:200], broken=True) from None
        if not isinstance(reply, dict) or not isinstance(reply.get("status"), int) or isinstance(reply["status"], bool):
            raise _Stopped("a line that is not a reply: %r" % line[:200], broken=True)
        # A request the server could not read is answered with a null id; any other id must be ours.
        if reply.get("id") != request_id and not (reply.get("id") is None and reply["status"] != 0):
            raise _Stopped("the reply to %r where %d was asked" % (reply.get("id"), request_id), broken=True)
        return reply

    # --- members ----------------------------------------------------------------------------------------------------

    def members(self):
        return self._members

    def create(self):
        reply = self._request({"op": "create"})
        control = reply.get("control")
        if not isinstance(control, int) or isinstance(control, bool) or control <= 0:
            with self._lock:
                self._stop(kill=True)
            raise TallyvaneError(E_SERVER_STOPPED, SERVER_STOPPED_TEXT)
        return control

    def release(self, handle):
        self._request({"op": "release", "control": handle})

    def invoke(self, handle, member, values):
        args = [{"type": arg.type, "byref": arg.byref, "value": _to_json(arg.type, value)}
                for arg, value in zip(member.args, values)]
        reply = self._request({"op": "invoke", "control": handle, "dispid": member.dispid, "kind": member.kind,
                               "args": args})
        try:
            result = None
            if member.result_type != VOID:
                result = _from_json(member.result_type, reply["result"]["value"])
            back = reply.get("args") or []
            outputs = [_from_json(arg.type, back[k]["value"]) for k, arg in enumerate(member.args) if arg.byref]
        except (KeyError, IndexError, TypeError, ValueError, OverflowError):
            # A reply that says success but lacks what it must hold (or a number no double holds): the server is not
            # speaking the protocol.
            with self._lock:
                self._stop(kill=True)
            raise TallyvaneError(E_SERVER_STOPPED, SERVER_STOPPED_TEXT) from None
        return result, outputs

    def set_interactive(self, interactive):
        self._request({"op": "set_interactive", "value": 1 if interactive else 0})

    def set_parent_window(self, handle, window_id):
        self._request({"op": "set_parent_window", "control": handle, "value": window_id})

    def crash_notice(self):
        notice = self._request({"op": "crash_notice"}).get("notice")
        if not isinstance(notice, str):
            with self._lock:
                self._stop(kill=True)
            raise TallyvaneError(E_SERVER_STOPPED, SERVER_STOPPED_TEXT)
        return notice

    def take_messages(self):
        with self._lock:
            messages, self._messages = self._messages, []
            return messages


# JSON has no number that is not finite: the server takes and gives such a double as one of these texts.
_NOT_FINITE = {"NaN": math.nan, "Infinity": math.inf, "-Infinity": -math.inf}


def _to_json(value_type, value):
    if value_type == BOOL:
        return -1 if value else 0
    if value_type == DOUBLE and not math.isfinite(value):
        return "NaN" if math.isnan(value) else "Infinity" if value > 0 else "-Infinity"
    return value


def _from_json(value_type, value):
    if value_type in (LONG, COLOR, BOOL):
        if not isinstance(value, int) or isinstance(value, bool):
            raise TypeError("not an integer")
        return value != 0 if value_type == BOOL else value
    if value_type == DOUBLE:
        if isinstance(value, str) and value in _NOT_FINITE:
            return _NOT_FINITE[value]
        if not isinstance(value, (int, float)) or isinstance(value, bool):
            raise TypeError("not a number")
        return float(value)
    if value_type == TEXT:
        if not isinstance(value, str):
            raise TypeError("not a text")
        return value
    raise ValueError("unknown type")


_lock = threading.Lock()
_server = None
_interactive = None  # the last set_interactive, given again to a server started after one stopped


def server(package_dir):
    """The process's server: the running one, or a new one when there is none or it stopped."""
    global _server
    with _lock:
        if _server is None or not _server.alive():
            _server = Server(find_server(package_dir), _interactive)
        return _server


def remember_interactive(interactive):
    global _interactive
    _interactive = bool(interactive)


def shutdown():
    """At exit: the server is told to end by closing its stdin, so that it releases its controls."""
    global _server
    with _lock:
        if _server is not None:
            _server.close()
            _server = None
