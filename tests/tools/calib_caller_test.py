#!/usr/bin/python3
"""The scripted caller's arguments: a bad one ends the tool with the usage
line and exit status 2 before it connects; good ones give the messages the
window expects. And how a connection ends: an orderly end prints nothing on
stderr, a window that closes too early or abnormally is reported.

Run by ctest with Debian's python3 (python3-websockets); CALIB_CALLER_DIR
names the tool's folder.
"""
import asyncio
import os
import select
import socket
import subprocess
import sys
import threading
import time
import unittest

import websockets

CALLER_DIR = os.environ.get("CALIB_CALLER_DIR") or os.path.join(
    os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "tools", "calib_caller")
CALLER = os.path.join(CALLER_DIR, "calib_caller.py")
sys.path.insert(0, CALLER_DIR)
import calib_caller  # noqa: E402

PREFIX = "$DAVARIV,CALIBRATION,"
READY = PREFIX + "CALIBRATION_WIDGET_READY"
TERMINATE = PREFIX + "TERMINATE_CALIB"


def run_caller(arguments):
    """Runs the tool against a listener of its own on a free local port.
    Returns the exit status, stdout, stderr and the number of connections
    the tool opened; each is accepted and closed at once, so that a tool
    that connects fails its handshake quickly."""
    with socket.socket() as listener:
        listener.bind(("127.0.0.1", 0))
        listener.listen(16)
        port = listener.getsockname()[1]
        command = [sys.executable, "-B", CALLER, "--port", str(port), "--connect-timeout", "0",
                   "--listen", "0"] + arguments
        tool = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                env=dict(os.environ, PYTHONDONTWRITEBYTECODE="1"))
        connections = 0
        deadline = time.monotonic() + 60
        while tool.poll() is None and time.monotonic() < deadline:
            if select.select([listener], [], [], 0.05)[0]:
                listener.accept()[0].close()
                connections += 1
        if tool.poll() is None:
            tool.kill()
        out, err = tool.communicate()
        # Connections made just before the tool ended are still queued.
        listener.setblocking(False)
        try:
            while True:
                listener.accept()[0].close()
                connections += 1
        except BlockingIOError:
            pass
    return tool.returncode, out.decode(), err.decode(), connections


# Arguments the tool refuses, and a word of the error it gives.
BAD_ARGUMENTS = [
    (["--cross-line", "1,2,3"], "4 values"),
    (["--cross-line", "1,2,3,4,5"], "4 values"),
    (["--cross-line", "a,b,c,d"], "not an integer"),
    (["--cross-line", "1,2,3,4.5"], "not an integer"),
    (["--cross-line", "1,2,,4"], "not an integer"),
    # The window reads a coordinate beyond 32 bits as 0.
    (["--cross-line", "1,2,3,2147483648"], "32-bit"),
    (["--cross-line=-2147483649,0,1,1"], "32-bit"),
    (["--cross-line-deg", "1,2,3"], "4 values"),
    (["--cross-line-deg", "60,x,61,5"], "not a number"),
    (["--cross-line-deg", "91,0,60,5"], "latitude"),
    (["--cross-line-deg", "60,5,90,5"], "latitude"),
    (["--cross-line-deg=-90,5,60,5"], "latitude"),
    (["--cross-line-deg", "nan,5,60,5"], "latitude"),
    (["--cross-line-deg", "60,180.5,60,5"], "longitude"),
    (["--cross-line-deg", "60,5,60,-inf"], "longitude"),
    # Mercator northings beyond 2**31 - 1 cm lie poleward of 86.0751 degrees.
    (["--cross-line-deg", "86.08,5,60,5"], "32-bit"),
    (["--cross-line-deg=-86.08,5,60,5"], "32-bit"),
    (["--cross-line", "1,2,3,4", "--cross-line-deg", "60,5,61,5"], "not allowed with"),
    (["--line", "/data/a,b.nexra"], "comma"),
    (["--port", "70000"], "TCP port"),
    (["--port", "0"], "TCP port"),
]


class BadArgumentsTest(unittest.TestCase):
    def test_bad_arguments_stop_before_connecting(self):
        for arguments, error in BAD_ARGUMENTS:
            with self.subTest(arguments=arguments):
                status, out, err, connections = run_caller(arguments)
                self.assertEqual(status, 2, err)
                self.assertTrue(err.startswith("usage: calib_caller.py"), err)
                self.assertIn("error: argument", err)
                self.assertIn(error, err)
                self.assertNotIn("Traceback", err)
                self.assertEqual(out, "")
                self.assertEqual(connections, 0)

    def test_good_arguments_reach_the_connection(self):
        # The same harness sees the tool connect once the arguments are good.
        status, out, err, connections = run_caller(
            ["--cross-line=-1,2,3,4", "--line", "/data/a.nexra", "--show"])
        self.assertGreaterEqual(connections, 1)
        self.assertEqual(status, 2)
        self.assertIn("cannot connect", err)
        self.assertNotIn("usage:", err)


class GoodArgumentsTest(unittest.TestCase):
    def messages(self, arguments):
        return calib_caller.build_messages(calib_caller.parse_arguments(arguments))

    def test_messages_of_good_arguments(self):
        # Projected centimetres from PROJ: +proj=merc +ellps=WGS84 +units=cm
        # takes (60 N, 0 E) to northing 836269854.85, (60 S, 45 W) to
        # (-500937708.57, -836269854.85), 180 E to easting 2003750834.28, and
        # (86.07 N, 0 E) to northing 2146657051.52, just inside 32 bits.
        cases = [
            (["--cross-line=-2147483648,0,2147483647,-5"],
             [PREFIX + "SETCORRIDOR,STARTX=-2147483648,STARTY=0,ENDX=2147483647,ENDY=-5"]),
            (["--cross-line-deg=-60,-45,60,180"],
             [PREFIX + "SETCORRIDOR,STARTX=-500937709,STARTY=-836269855,ENDX=2003750834,ENDY=836269855"]),
            (["--cross-line-deg", "86.07,0,0,-180"],
             [PREFIX + "SETCORRIDOR,STARTX=0,STARTY=2146657052,ENDX=-2003750834,ENDY=0"]),
            (["--line", "/data/a.nexra;/data/b 1.nexra", "--line", "/data/c.nexra", "--cross-line", "1,2,3,4",
              "SHOW", "$DAVARIV,CALIBRATION,OTHER", "--show", "--terminate"],
             [PREFIX + "ADDLINE,LINE=/data/a.nexra;/data/b 1.nexra,LINE=/data/c.nexra",
              PREFIX + "SETCORRIDOR,STARTX=1,STARTY=2,ENDX=3,ENDY=4",
              PREFIX + "SHOW", PREFIX + "OTHER", PREFIX + "SHOW", PREFIX + "TERMINATE_CALIB"]),
        ]
        for arguments, expected in cases:
            with self.subTest(arguments=arguments):
                self.assertEqual(self.messages(arguments), expected)


# How a stand-in window handles a connection.
async def greet_and_stay(ws):
    await ws.send(READY)
    async for _ in ws:
        pass


async def close_on_terminate(ws):
    await ws.send(READY)
    async for message in ws:
        if message == TERMINATE:
            await ws.close(1001)


async def drop_on_terminate(ws):
    # A window process that ends: no close frame.
    await ws.send(READY)
    async for message in ws:
        if message == TERMINATE:
            ws.transport.abort()
            return


async def close_before_greeting(ws):
    await ws.close(1000)


async def refuse_first_message(ws):
    await ws.send(READY)
    await ws.recv()
    await ws.close(1009, "message too big")


async def drop_after_greeting(ws):
    await ws.send(READY)
    ws.transport.abort()


class StandInWindow:
    """A WebSocket listener on a free local port whose connections the given
    handler serves, in an event loop of its own."""

    def __init__(self, handler):
        self.handler = handler

    def __enter__(self):
        self.loop = asyncio.new_event_loop()
        self.thread = threading.Thread(target=self.loop.run_forever)
        self.thread.start()

        async def serve():
            return await websockets.serve(self.handler, "127.0.0.1", 0)
        self.server = asyncio.run_coroutine_threadsafe(serve(), self.loop).result(30)
        self.port = self.server.sockets[0].getsockname()[1]
        return self

    def __exit__(self, *exc):
        async def stop():
            self.server.close()
            await self.server.wait_closed()
        asyncio.run_coroutine_threadsafe(stop(), self.loop).result(30)
        self.loop.call_soon_threadsafe(self.loop.stop)
        self.thread.join()
        self.loop.close()


def run_against(handler, arguments):
    """Runs the tool against a stand-in window; the exit status, stdout and
    stderr."""
    with StandInWindow(handler) as window:
        tool = subprocess.run(
            [sys.executable, "-B", CALLER, "--port", str(window.port), "--connect-timeout", "30"]
            + arguments, capture_output=True, text=True, timeout=120,
            env=dict(os.environ, PYTHONDONTWRITEBYTECODE="1"))
    return tool.returncode, tool.stdout, tool.stderr


class ConnectionEndTest(unittest.TestCase):
    def test_an_orderly_end_prints_nothing_on_stderr(self):
        cases = [
            # The tool closes once it has listened.
            (greet_and_stay, ["SHOW", "--listen", "0.2"]),
            # The window ends when told to, with or without a close frame.
            (close_on_terminate, ["SHOW", "--terminate", "--listen", "0"]),
            (drop_on_terminate, ["SHOW", "--terminate", "--listen", "0"]),
        ]
        for handler, arguments in cases:
            with self.subTest(window=handler.__name__):
                status, out, err = run_against(handler, arguments)
                self.assertEqual(err, "")
                self.assertEqual(status, 0)
                self.assertIn("< " + READY, out)
                self.assertIn("> " + PREFIX + "SHOW", out)

    def test_an_early_or_abnormal_end_is_reported(self):
        cases = [
            (close_before_greeting, ["SHOW"], "before its greeting, 0 of 1 messages sent: code 1000"),
            # Whether the refusal comes before or after the tool's last send.
            (refuse_first_message, ["--line", "/data/a.nexra", "--show", "--listen", "0"],
             "code 1009 (message too big)"),
            (drop_after_greeting, ["SHOW", "--listen", "0"], "code 1006"),
        ]
        for handler, arguments, error in cases:
            with self.subTest(window=handler.__name__):
                status, out, err = run_against(handler, arguments)
                self.assertEqual(status, 1, err)
                self.assertTrue(err.startswith("calib_caller: "), err)
                self.assertIn(error, err)
                self.assertNotIn("Traceback", err)


if __name__ == "__main__":
    unittest.main()
