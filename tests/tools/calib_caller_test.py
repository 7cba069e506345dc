#!/usr/bin/python3
"""The scripted caller's arguments: a bad one ends the tool with the usage
line and exit status 2 before it connects; good ones give the messages the
window expects.

Run by ctest with Debian's python3 (python3-websockets); CALIB_CALLER_DIR
names the tool's folder.
"""
import os
import select
import socket
import subprocess
import sys
import time
import unittest

CALLER_DIR = os.environ.get("CALIB_CALLER_DIR") or os.path.join(
    os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "tools", "calib_caller")
CALLER = os.path.join(CALLER_DIR, "calib_caller.py")
sys.path.insert(0, CALLER_DIR)
import calib_caller  # noqa: E402

PREFIX = "$DAVARIV,CALIBRATION,"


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


if __name__ == "__main__":
    unittest.main()
