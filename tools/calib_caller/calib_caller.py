#!/usr/bin/python3
"""A scripted caller for the calibration window.

Connects to the window's WebSocket link (ws://127.0.0.1:11225 by default),
prints every message it receives and sends the messages asked for, in this
order: ADDLINE with the raw files given by --line, SETCORRIDOR with the cross
line given by --cross-line or --cross-line-deg, the MESSAGE arguments, SHOW
with --show, and TERMINATE_CALIB with --terminate. A MESSAGE that does not
begin with "$" gets the prefix "$DAVARIV,CALIBRATION,", so

    calib_caller.py SHOW
    calib_caller.py 'ADDLINE,LINE=/data/a.nexra;/data/b.nexra'
    calib_caller.py '$DAVARIV,CALIBRATION,TERMINATE_CALIB'

drive a running window by hand. Uses Debian's python3-websockets.

Ends with status 0 and nothing on stderr when every message was sent and the
connection ended in order: closed by the tool after --listen, or by the
window (normal closure, going away, or dropped after TERMINATE_CALIB). Says
on stderr what went wrong otherwise: status 2 when it cannot connect, 1 when
the window closed the connection before every message was sent or the
connection ended abnormally (such as code 1009, a message too big).
"""

import argparse
import asyncio
import math
import sys

import websockets

PREFIX = "$DAVARIV,CALIBRATION,"
DEFAULT_PORT = 11225

# The window's default projection: "+proj=merc +units=cm +ellps=WGS84".
WGS84_A = 6378137.0
WGS84_F = 1.0 / 298.257223563


def mercator_cm(latitude, longitude):
    """Ellipsoidal Mercator on WGS 84 in centimetres: (easting, northing)."""
    e = math.sqrt(WGS84_F * (2.0 - WGS84_F))
    phi = math.radians(latitude)
    s = e * math.sin(phi)
    northing = WGS84_A * math.log(math.tan(math.pi / 4.0 + phi / 2.0)
                                  * ((1.0 - s) / (1.0 + s)) ** (e / 2.0))
    easting = WGS84_A * math.radians(longitude)
    return easting * 100.0, northing * 100.0


def full_message(text):
    return text if text.startswith("$") else PREFIX + text


def addline_message(groups):
    """ADDLINE with one LINE= item per group of raw-file paths."""
    return PREFIX + "ADDLINE" + "".join(",LINE=" + ";".join(g) for g in groups)


def setcorridor_message(sx, sy, ex, ey):
    return PREFIX + "SETCORRIDOR,STARTX=%d,STARTY=%d,ENDX=%d,ENDY=%d" % (sx, sy, ex, ey)


# The window reads each coordinate of SETCORRIDOR as a 32-bit signed integer.
INT32_MIN = -2 ** 31
INT32_MAX = 2 ** 31 - 1


def _four_values(text, convert, what):
    parts = text.split(",")
    if len(parts) != 4:
        raise argparse.ArgumentTypeError(
            "%r: 4 values separated by commas expected, got %d" % (text, len(parts)))
    values = []
    for part in parts:
        try:
            values.append(convert(part))
        except ValueError:
            raise argparse.ArgumentTypeError("%r: %r is not %s" % (text, part, what)) from None
    return values


def _check_centimetres(text, values):
    for value in values:
        if not INT32_MIN <= value <= INT32_MAX:
            raise argparse.ArgumentTypeError(
                "%r: %d cm lies outside the window's 32-bit range (%d to %d)"
                % (text, value, INT32_MIN, INT32_MAX))
    return values


def cross_line_from_centimetres(text):
    """SX,SY,EX,EY in projected centimetres, for --cross-line."""
    return _check_centimetres(text, _four_values(text, lambda v: int(v, 10), "an integer"))


def cross_line_from_degrees(text):
    """LAT1,LON1,LAT2,LON2 in degrees, projected to centimetres, for --cross-line-deg."""
    lat1, lon1, lat2, lon2 = _four_values(text, float, "a number")
    for latitude in (lat1, lat2):
        # Mercator puts the poles at an infinite northing.
        if not -90.0 < latitude < 90.0:
            raise argparse.ArgumentTypeError(
                "%r: latitude %s must lie between -90 and 90, both excluded" % (text, latitude))
    for longitude in (lon1, lon2):
        if not -180.0 <= longitude <= 180.0:
            raise argparse.ArgumentTypeError(
                "%r: longitude %s must lie between -180 and 180" % (text, longitude))
    sx, sy = mercator_cm(lat1, lon1)
    ex, ey = mercator_cm(lat2, lon2)
    return _check_centimetres(text, [int(round(v)) for v in (sx, sy, ex, ey)])


def line_paths(text):
    """The raw files of one --line; a "," would split the ADDLINE item."""
    if "," in text:
        raise argparse.ArgumentTypeError("%r: the window cannot name a path with a comma" % text)
    return text.split(";")


def port_number(text):
    try:
        port = int(text, 10)
    except ValueError:
        port = 0
    if not 1 <= port <= 65535:
        raise argparse.ArgumentTypeError("%r is not a TCP port (1 to 65535)" % text)
    return port


def build_messages(args):
    messages = []
    if args.line:
        messages.append(addline_message(args.line))
    cross = args.cross_line or args.cross_line_deg
    if cross:
        messages.append(setcorridor_message(*cross))
    messages.extend(full_message(m) for m in args.messages)
    if args.show:
        messages.append(PREFIX + "SHOW")
    if args.terminate:
        messages.append(PREFIX + "TERMINATE_CALIB")
    return messages


async def connect(uri, timeout):
    """Connects, retrying until the window listens or the timeout has passed."""
    loop = asyncio.get_running_loop()
    deadline = loop.time() + timeout
    while True:
        try:
            return await websockets.connect(uri, open_timeout=5, max_size=None,
                                            ping_interval=None)
        except (OSError, asyncio.TimeoutError, websockets.exceptions.InvalidHandshake):
            if loop.time() >= deadline:
                raise
            await asyncio.sleep(0.2)


# Close codes of an orderly end: a normal closure, and the window going away.
ORDERLY_CLOSE_CODES = (1000, 1001)
# No close frame: the connection dropped, as it does when the window's process
# ends after "TERMINATE_CALIB".
NO_CLOSE_FRAME = 1006


def close_description(socket):
    """The close code and reason the connection ended with, for a message."""
    reason = socket.close_reason
    return "code %d%s" % (socket.close_code, " (%s)" % reason if reason else "")


def orderly_end(socket, terminated):
    """Whether the connection ended as asked: closed with an orderly code, or
    dropped by a window told to end."""
    return (socket.close_code in ORDERLY_CLOSE_CODES
            or (terminated and socket.close_code == NO_CLOSE_FRAME))


async def run(args):
    uri = "ws://%s:%d" % (args.host, args.port)
    try:
        socket = await connect(uri, args.connect_timeout)
    except Exception as error:  # the window is not there
        print("calib_caller: cannot connect to %s: %s" % (uri, error), file=sys.stderr)
        return 2

    async def receive():
        try:
            async for message in socket:
                print("<", message, flush=True)
        except websockets.exceptions.ConnectionClosed:
            pass

    messages = build_messages(args)
    # The window greets every new connection; wait for that before sending.
    try:
        print("<", await asyncio.wait_for(socket.recv(), timeout=args.ready_timeout), flush=True)
    except asyncio.TimeoutError:
        print("calib_caller: no greeting from the window", file=sys.stderr, flush=True)
    except websockets.exceptions.ConnectionClosed:
        print("calib_caller: the window closed the connection before its greeting, "
              "0 of %d messages sent: %s" % (len(messages), close_description(socket)),
              file=sys.stderr, flush=True)
        return 1
    receiver = asyncio.create_task(receive())
    sent = 0
    for message in messages:
        print(">", message, flush=True)
        try:
            await socket.send(message)
        except websockets.exceptions.ConnectionClosed:
            break
        sent += 1
    if sent < len(messages):
        await receiver
        print("calib_caller: the window closed the connection after %d of %d messages: %s"
              % (sent, len(messages), close_description(socket)), file=sys.stderr, flush=True)
        return 1
    # Keep listening for what the window sends back (0: until it closes).
    try:
        await asyncio.wait_for(asyncio.shield(receiver),
                               timeout=args.listen if args.listen > 0 else None)
    except asyncio.TimeoutError:
        pass
    await socket.close()
    await receiver
    if not orderly_end(socket, args.terminate):
        print("calib_caller: the connection ended abnormally: %s" % close_description(socket),
              file=sys.stderr, flush=True)
        return 1
    return 0


def parse_arguments(argv=None):
    """The arguments, every one checked: a bad one ends the program with the
    usage line and exit status 2 before any connection."""
    parser = argparse.ArgumentParser(
        description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("messages", nargs="*", metavar="MESSAGE",
                        help="a message to send (prefix added when it does not begin with $)")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=port_number, default=DEFAULT_PORT)
    parser.add_argument("--line", action="append", type=line_paths, metavar="PATH[;PATH...]",
                        help="raw files of one survey line; repeatable (one ADDLINE for all)")
    cross_line = parser.add_mutually_exclusive_group()
    cross_line.add_argument("--cross-line", type=cross_line_from_centimetres, metavar="SX,SY,EX,EY",
                            help="cross line in projected centimetres (x easting, y northing), "
                                 "32-bit integers; write --cross-line=-... when the first is "
                                 "negative")
    cross_line.add_argument("--cross-line-deg", type=cross_line_from_degrees,
                            metavar="LAT1,LON1,LAT2,LON2",
                            help="cross line in degrees, projected with the default projection; "
                                 "latitudes within about +-86.07 (beyond, the northing leaves "
                                 "the 32-bit range), longitudes within +-180; write "
                                 "--cross-line-deg=-... when the first is negative")
    parser.add_argument("--show", action="store_true", help="send SHOW last")
    parser.add_argument("--terminate", action="store_true", help="send TERMINATE_CALIB last")
    parser.add_argument("--listen", type=float, default=2.0,
                        help="seconds to keep printing after sending (0: until the window closes)")
    parser.add_argument("--connect-timeout", type=float, default=10.0,
                        help="seconds to keep trying to connect")
    parser.add_argument("--ready-timeout", type=float, default=5.0,
                        help="seconds to wait for the window's greeting before sending")
    return parser.parse_args(argv)


def main(argv=None):
    return asyncio.run(run(parse_arguments(argv)))


if __name__ == "__main__":
    sys.exit(main())
