#!/usr/bin/python3
"""A scripted OSCAR server: the login server (MD5 login with a key, then a
redirect with a cookie) and the session server it names (the cookie, the
service family's sign-on, the own information and a server-side list in
several parts), written from the wire layouts.

    oscar_server.py SCENARIO [--user U] [--password P] [--parts N]
                    [--timeout S] [--logins N] [--contacts N]
                    [--redirect-port N] [--own-caps]
                    [--ignored NAME...] [--proxy] [--proxy-drop N]
                    [--refused NAME] [--control] [--files DIR]
                    [--next U] [--next-password P]

Listens on 127.0.0.1 at three ports of the kernel's choosing (login,
session, icon service) and prints
"PORT <login port>" first. It asserts every frame the client sends (its
layout, and sequence numbers that follow one another on each connection)
and reports on standard output, one line each:
  "SIGNED ON"   the client sent its whole activation burst;
  "PARAMS"      a signed-on client asked for the messaging parameters
                (04/04), which the server answers at any time, as the real
                one does, in every scenario;
  "DONE"        the scenario ended as expected; exit 0;
  "FAIL <why>"  at the first thing it did not expect, or when the client
                goes silent for --timeout seconds; exit 1.
With --redirect-port the redirect names that port instead of the session
server's own (a relay in front of it), and "SESSION <session port>" follows
"PORT".

In the scenarios that take messages (chat, answer) the server acknowledges
(04/0C: the message's cookie, channel and screen name) every message that
asks for it with its TLV 3, as the real server does, before it passes the
message on.

Scenarios:
  login           sign on, then wait for the client to leave
  wrong-password  the login server refuses the password (code 5); the
                  client must close without trying again
  rate-limit      the login server answers code 0x18; the client must
                  close and come back (--logins times in all)
  pause           sign on, then the server pauses the service (01/0B);
                  the client must come back and sign on again
  close-other     sign on, then a close frame "used on another computer";
                  the client must close
  chat            two clients (--user, then --peer) sign on in turn, each
                  receiving a list (in --parts parts, the buddy before its
                  group) that holds the other; then the server relays
                  presence, messages (channels 1 and 2), acknowledgements,
                  typing notices and authorization messages between them,
                  sends each a channel-4 message, and answers list edits:
                  an item named 1009NN is refused with code NN (an add of
                  100914 is taken once it awaits authorization; the other
                  client added as a buddy is told online, as its privacy
                  allows, after the acknowledgement). A client
                  leaving is told to the other as a departure. With
                  --returns N the first user may sign on again N times
                  after leaving (a restart), given her list as the server
                  keeps it: the buddy, the group, her visible and
                  invisible lists and the visibility record with the
                  privacy mode she last wrote; what her sign-on wrote (her
                  status, her mode) is then shown to the other as it
                  allows. Reports
                  "SIGNED ON" per client and "EDIT <user> <op> <name> <code>[ list N| mode N]"
                  per edit answered. With --own-caps each client's
                  presence carries the capabilities and direct-connection
                  block it announced while signing on. Names after
                  --ignored are buddies of the first user, each also on
                  its ignore list. A client that announces new
                  capabilities during the session (an extended status set)
                  is shown to the other with them added, and "CAPS <user>"
                  is reported. A status change is confirmed with the own
                  information and reported "STATUS <user> <word hex>"; the
                  other is shown the status word, or told the user left,
                  as the user's privacy mode and visible and invisible
                  lists allow. An extended-status answer relayed from one
                  client to the other is reported "ANSWER <user>
                  <title>|<description>", the texts as they stand between
                  their markers. With --xstatus NAME the first user's list
                  also holds NAME, another client, online with an extended
                  status (music); the server answers the first user's
                  extended-status requests to it on its behalf, with a
                  title and description that hold markup characters and an
                  entity as they are: XSTATUS_TITLE, XSTATUS_DESCRIPTION.
                  Channel-2 file-transfer rendezvous and their cancels,
                  and any other rendezvous or channel the server does not
                  read, are relayed as they are. With --proxy a rendezvous proxy
                  listens on a port of its own, printed "PROXY <port>"
                  right after "PORT": a client creates a proxy session
                  there (command 2) and is told its number, which is also
                  the port the peer joins it on (command 4); once both are
                  in, each is told the session is ready and the proxy
                  relays their bytes until either leaves; each
                  connection that sends its create or join is reported
                  "PROXY FROM <address>", the address it came from, and
                  one that leaves before its first byte is passed over
                  without a word (see Wordless). --proxy-drop N
                  relays only the first N bytes that the creating side
                  receives, dropping the rest (a transfer that stalls).
  icons           sign on with the buddy --peer in the list, then tell its
                  arrival with an icon hash and name the icon service
                  (a redirect to a third port, with a cookie of its own);
                  the icon service takes the client's short sign-on and
                  answers its icon request with an icon of --icon-kind
                  (png, gif or jpeg) and reports "ICON <name> <hash hex>
                  <icon hex>"; then wait for the client to leave
  meta            sign on with buddy --peer in the list (shown under its
                  login), hand over one stored message and expect it
                  deleted ("STORED DELETED"), then answer the meta service:
                  full details in a series of replies (basic, more, work,
                  about, interests, then a closing one), the saving of the
                  own details (kept, and acknowledged), searches by number
                  and by e-mail, and white-pages searches with a hit per
                  match and the last hit marked. Reports one line per
                  request: "INFO <number>", "SAVED <tlv types>",
                  "SEARCH number|email|white <hits>"; an e-mail of
                  "error@example.org" gets the service's error instead
                  ("SEARCH email error"). Runs until the client leaves.
                  With --refused NAME the first sign-on must come as NAME
                  and is refused as a wrong password ("REFUSED NAME");
                  the client signs on again as --user. With --control
                  the server reads commands on standard input, answering
                  "OK <command>" to each: "hold" keeps the details replies
                  back, "release" sends the kept ones and stops keeping.
                  With --criteria each search is first reported as
                  "CRITERIA number|email|white <hex>", its criteria as the
                  client wrote them after the subtype.
  answer          sign-ons of --user one after another, each given the
                  list the client left (at first one that holds --peer in
                  "Friends"), reported "LIST <type>:<name>..." before it
                  goes; --peer is shown online at once and answers every
                  text "You wrote: TEXT" (reported "MESSAGE <text in hex
                  UTF-8>"). List edits are taken and kept, each reported
                  "EDIT <op> <type>:<name>[ mode N]" (N: the privacy mode a
                  visibility record holds); a group removed keeps its
                  buddies, without a group, as the real server does, and
                  --peer added as a buddy is shown online again once the
                  add is acknowledged. What --peer is shown of the user,
                  by her status word and as her privacy mode (the last one
                  written, her sign-ons' included) and lists allow, is
                  reported as it changes: "SHOWN <word hex>", or "SHOWN
                  gone" once he is told she left.
                  With --files DIR he takes every file offered to him
                  through the rendezvous proxy (started as with --proxy)
                  and keeps it in DIR (see FileTaker for what is
                  reported); without it he refuses each offer at once.
                  The users of the meta service's directory (as the
                  scenario "meta" knows them), none of them in the list,
                  answer a channel-1 text the same way (reported
                  "STRANGER <name> <text in hex UTF-8>"), and the meta
                  service answers searches and details requests as there.
                  A message to anyone else ("UNDELIVERED <name> ch<n>")
                  and one on a channel bob does not read ("PASSED OVER
                  ch<n>") are passed over, the connection kept.
                  Reports "SIGNED ON" per sign-on and "FAIL <why>" for a
                  connection that broke the layout (the next sign-on is
                  served all the same). Commands on standard input, each
                  answered "OK <command>": "down" closes the ports and
                  every connection (a server that went away), "up" opens
                  the same ports again, "stored N HEX" keeps N stored
                  messages from --peer (the text, hex UTF-8, a blank and
                  1..N), handed to every sign-on after its list until the
                  client asks for their deletion, reported "STORED DELETED
                  <how many>", "holdend" leaves out the end of the stored
                  messages at the next sign-on (the client cannot ask for
                  their deletion yet, as one killed before it did), "hold"
                  leaves the meta service's other requests unanswered (a
                  server that does not answer a search) and "release"
                  answers the ones kept and stops keeping. Runs until its
                  input ends.
  relogin         sign on as --user with --peer in "Friends"; once that
                  session ends, report "LEFT <user>" (with " goodbye" when
                  its last frame was the client's goodbye on the close
                  channel); then sign on as --next (--next-password) with
                  --peer in "Others" and wait for the client to leave in
                  turn. Each sign-on is followed by --peer's arrival and
                  reported "STATUS <user> <word hex>", the status word the
                  activation set. The first session must end before the
                  next sign-on is served: one kept open fails as silent.
  big-list        sign-ons one after another, each given a list of
                  --contacts buddies (and their groups) in parts of at most
                  500 items; a client may also leave as soon as it has the
                  whole list. Runs until it is ended; --timeout then only
                  bounds the silence within one connection.
"""

import argparse
import asyncio
import hashlib
import struct
import sys
import zlib

from peer_files import Incoming

SALT = b"Pelican Harbour Relay (QX)"
KEY = b"1234567890"
COOKIE = bytes(range(64, 64 + 32))
FAMILIES = [(0x22, 1), (0x01, 4), (0x13, 4), (0x02, 1), (0x03, 1), (0x15, 1),
            (0x04, 1), (0x06, 1), (0x09, 1), (0x0A, 1), (0x0B, 1)]
SERVICE_REQUESTS = [(0x01, 0x08), (0x01, 0x0E), (0x13, 0x02), (0x13, 0x04),
                    (0x02, 0x02), (0x03, 0x02), (0x04, 0x04), (0x09, 0x02)]
# The messaging parameters (04/05): channel 2, its flags, the longest
# message, the warning levels and the shortest interval between messages.
ICBM_PARAMS = struct.pack(">HIHHHI", 2, 3, 8000, 999, 999, 0)


def server_ack(data):
    """The server's acknowledgement (04/0C) of a message (04/06) that asked
    for one with its TLV 3: the message's cookie, channel and screen name;
    None when it asked for none."""
    _, at = read_name(data, 10)
    return data[:at] if 3 in tlvs(data[at:]) else None


ICON_COOKIE = bytes(range(160, 160 + 24))


def png_icon():
    """A whole 2x2 PNG picture."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + bytes([255, 0, 0, 255]) * 2 for _ in range(2))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 2, 2, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


ICONS = {
    "png": png_icon(),
    # A 1x1 GIF and the start of a JFIF picture: kinds told by their bytes.
    "gif": bytes.fromhex("47494638396101000100800000000000ffffff21f90401000000002c00000000010001000002024401003b"),
    "jpeg": bytes.fromhex("ffd8ffe000104a46494600010100000100010000ffd9"),
}


class Mismatch(Exception):
    pass


def tlv(kind, value):
    return struct.pack(">HH", kind, len(value)) + value


def tlvs(data):
    out = {}
    at = 0
    while at + 4 <= len(data):
        kind, length = struct.unpack_from(">HH", data, at)
        if at + 4 + length > len(data):
            raise Mismatch("TLV %04x runs past its frame" % kind)
        out.setdefault(kind, data[at + 4:at + 4 + length])
        at += 4 + length
    if at != len(data):
        raise Mismatch("bytes after the last TLV")
    return out


def list_item(name, group, item, kind, data):
    name = name.encode()
    return struct.pack(">H", len(name)) + name + struct.pack(">HHHH", group, item, kind, len(data)) + data


def list_bodies(items, parts):
    """The list's parts as sent: item k goes in part k mod parts, and the
    last part carries the change time."""
    bodies = []
    for part in range(parts):
        chunk = items[part::parts]
        body = struct.pack(">BH", 0, len(chunk)) + b"".join(list_item(*entry) for entry in chunk)
        if part == parts - 1:
            body += struct.pack(">I", 0x5F000000)
        bodies.append(body)
    return bodies


def expect(condition, why):
    if not condition:
        raise Mismatch(why)


class Link:
    """One connection: frames in and out, with the client's numbering
    checked."""

    def __init__(self, reader, writer, timeout):
        self.last = "nothing"
        self.reader = reader
        self.writer = writer
        self.timeout = timeout
        self.client_sequence = None
        self.sequence = 100
        # The first payload of each kind the client sent while signing on.
        self.announced = {}
        # Once signed on, a request for the messaging parameters is
        # answered at any time, as the real server does, and is no frame
        # of the scenario.
        self.signed_on = False

    async def frame(self):
        try:
            header = await asyncio.wait_for(self.reader.readexactly(6), self.timeout)
        except asyncio.IncompleteReadError as error:
            if not error.partial:
                raise EOFError("after %s" % self.last)
            raise Mismatch("frame header cut short")
        except ConnectionError as error:
            # A client that closes with our frames still unread resets the
            # connection: it left, as at the end of what it sent, whether
            # the reset met a read or a write of ours.
            raise EOFError("after %s (%s)" % (self.last, error))
        except asyncio.TimeoutError:
            raise Mismatch("client silent")
        start, channel, sequence, length = struct.unpack(">BBHH", header)
        expect(start == 0x2A, "frame without the start marker")
        if self.client_sequence is not None:
            following = 0 if self.client_sequence >= 0x8000 else self.client_sequence + 1
            expect(sequence == following, "sequence %d after %d" % (sequence, self.client_sequence))
        self.client_sequence = sequence
        try:
            data = await self.reader.readexactly(length)
        except (asyncio.IncompleteReadError, ConnectionError):
            raise Mismatch("frame cut short after %s" % self.last)
        self.last = "channel %d %s" % (channel, data[:4].hex())
        if self.signed_on and channel == 2 and data[:4] == b"\x00\x04\x00\x04":
            rid = struct.unpack_from(">I", data, 6)[0] if len(data) >= 10 else 0
            self.send_snac(0x04, 0x05, ICBM_PARAMS, rid=rid)
            print("PARAMS", flush=True)
            return await self.frame()
        return channel, data

    async def snac(self, family=None, subtype=None):
        channel, data = await self.frame()
        while channel == 5:
            channel, data = await self.frame()
        expect(channel == 2 and len(data) >= 10, "SNAC expected, channel %d" % channel)
        fam, sub, flags, rid = struct.unpack_from(">HHHI", data)
        expect(flags == 0, "SNAC flags %04x" % flags)
        if family is not None:
            expect((fam, sub) == (family, subtype),
                   "%02x/%02x instead of %02x/%02x" % (fam, sub, family, subtype))
        return fam, sub, rid, data[10:]

    async def snacs(self):
        """The SNACs the client sends until it closes, as (family,
        subtype, request id, payload); frames of other channels are
        passed over."""
        while True:
            try:
                channel, data = await self.frame()
            except EOFError:
                return
            if channel != 2:
                continue
            expect(len(data) >= 10, "SNAC cut short")
            family, subtype, _, rid = struct.unpack_from(">HHHI", data)
            yield family, subtype, rid, data[10:]

    def send(self, channel, data):
        self.sequence += 1
        self.writer.write(struct.pack(">BBHH", 0x2A, channel, self.sequence, len(data)) + data)

    def send_snac(self, family, subtype, payload=b"", flags=0, rid=0):
        self.send(2, struct.pack(">HHHI", family, subtype, flags, rid) + payload)

    async def closed(self):
        """Waits until the client closes; keep-alives are allowed, and its
        goodbye (an empty frame on the close channel) as the last frame."""
        goodbye = False
        while True:
            try:
                channel, data = await self.frame()
            except EOFError:
                return
            expect(not goodbye and channel in (4, 5), "frame on channel %d after the end" % channel)
            expect(channel != 4 or data == b"", "goodbye with data %s" % data.hex())
            goodbye = channel == 4

    async def left(self):
        """Waits until the client closes, whatever it sends until then;
        True when its last frame was its goodbye."""
        goodbye = False
        while True:
            try:
                channel, _ = await self.frame()
            except EOFError:
                return goodbye
            expect(not goodbye, "frame on channel %d after the goodbye" % channel)
            goodbye = channel == 4

    def close(self):
        self.writer.close()


class Server:
    def __init__(self, args):
        self.args = args
        self.accepted = asyncio.Queue()
        self.icon_links = asyncio.Queue()
        self.login_port = 0
        self.session_port = 0
        self.icon_port = 0
        self.proxy_port = 0
        self.listeners = []
        # The big list is encoded once, before the port is announced: a
        # sign-on measured against this server waits for the bytes, not for
        # the server to make them.
        self.big_list_bodies = self.encode_big_list() if args.scenario == "big-list" else None

    async def open_ports(self):
        """The login, session and icon ports: chosen by the kernel the first
        time, the same ones again after close_ports."""
        self.listeners = [
            await asyncio.start_server(self.accept, "127.0.0.1", self.login_port),
            await asyncio.start_server(self.accept, "127.0.0.1", self.session_port),
            await asyncio.start_server(self.accept_icons, "127.0.0.1", self.icon_port)]
        self.login_port, self.session_port, self.icon_port = (
            listener.sockets[0].getsockname()[1] for listener in self.listeners)

    async def close_ports(self):
        for listener in self.listeners:
            listener.close()
        self.listeners = []

    async def accept(self, reader, writer):
        await self.accepted.put(Link(reader, writer, self.args.timeout))

    async def accept_icons(self, reader, writer):
        await self.icon_links.put(Link(reader, writer, self.args.timeout))

    async def icons(self):
        """Signs on with the peer in the list, tells its icon hash, names the
        icon service and serves one icon on it."""
        peer = self.args.peer
        # The hash the service keeps an icon by: its MD5.
        self.icon_hash = hashlib.md5(ICONS[self.args.icon_kind]).digest()
        await self.login()
        link = await self.session(items=[(peer, 7, 1, 0, b""), ("Friends", 7, 0, 1, b"")])
        # The hash is the 16-byte entry of type 1 in TLV 0x1D.
        info = user_info(peer, [CAP_RELAY], 9)
        name = peer.encode()
        extra = tlv(0x1D, struct.pack(">HBB", 1, 1, len(self.icon_hash)) + self.icon_hash)
        count = struct.unpack_from(">H", info, 1 + len(name) + 2)[0]
        info = info[:1 + len(name) + 2] + struct.pack(">H", count + 1) + info[1 + len(name) + 4:] + extra
        link.send_snac(0x03, 0x0B, info)
        address = ("127.0.0.1:%d" % self.icon_port).encode()
        link.send_snac(0x01, 0x05, tlv(0x0D, b"\x00\x10") + tlv(5, address) + tlv(6, ICON_COOKIE))
        try:
            icons = await asyncio.wait_for(self.icon_links.get(), self.args.timeout)
        except asyncio.TimeoutError:
            raise Mismatch("client did not connect to the icon service")
        await self.icon_service(icons, peer)
        await link.closed()

    async def icon_service(self, link, peer):
        link.send(1, struct.pack(">I", 1))
        channel, data = await link.frame()
        expect(channel == 1 and data == struct.pack(">I", 1) + tlv(6, ICON_COOKIE), "icon cookie %s" % data.hex())
        expect(link.client_sequence == 256, "icon sign-on numbered %d" % link.client_sequence)
        link.send_snac(0x01, 0x03, struct.pack(">HH", 0x01, 0x10))
        _, _, rid, payload = await link.snac(0x01, 0x17)
        expect(rid == 0x17 and payload == struct.pack(">HHHH", 1, 3, 0x10, 1), "icon versions %s" % payload.hex())
        link.send_snac(0x01, 0x18, struct.pack(">HHHH", 1, 3, 0x10, 1))
        await link.snac(0x01, 0x06)
        rate = struct.pack(">H", 1) + struct.pack(">HIIIIIIIIB", 1, 80, 2500, 2000, 1500, 800, 3400, 6000, 0, 0)
        link.send_snac(0x01, 0x07, rate + struct.pack(">HHI", 1, 1, 0x00100006))
        _, _, _, payload = await link.snac(0x01, 0x08)
        expect(payload == struct.pack(">HHHHH", 1, 2, 3, 4, 5), "icon rate ack %s" % payload.hex())
        _, _, _, payload = await link.snac(0x01, 0x02)
        expect(payload == struct.pack(">HHHHHHHH", 1, 3, 0x10, 0x066A, 0x10, 1, 0x10, 0x066A),
               "icon client ready %s" % payload.hex())
        _, _, _, payload = await link.snac(0x10, 0x06)
        name = peer.encode()
        expect(payload == bytes([len(name)]) + name + b"\x01\x00\x01\x01" + bytes([16]) + self.icon_hash,
               "icon request %s" % payload.hex())
        icon = ICONS[self.args.icon_kind]
        reply = (bytes([len(name)]) + name + struct.pack(">HB", 1, 1) + bytes([16]) + self.icon_hash + bytes(4) +
                 bytes([16]) + self.icon_hash + struct.pack(">H", len(icon)) + icon)
        link.send_snac(0x10, 0x07, reply)
        print("ICON %s %s %s" % (peer, self.icon_hash.hex(), icon.hex()), flush=True)
        await link.closed()

    async def login(self, code=0, user=None, password=None):
        """The login server's side; answers `code` or the redirect."""
        user = (user or self.args.user).encode()
        password = password or self.args.password
        link = await self.next_link()
        link.send(1, struct.pack(">I", 1))
        channel, data = await link.frame()
        expect(channel == 1 and data == struct.pack(">I", 1) + tlv(0x8003, b"\x00\x10\x00\x00"),
               "login hello %s" % data.hex())
        _, _, _, payload = await link.snac(0x17, 0x06)
        expect(tlvs(payload).get(1) == user, "key request for %r" % payload)
        link.send_snac(0x17, 0x07, struct.pack(">H", len(KEY)) + KEY)
        _, _, _, payload = await link.snac(0x17, 0x02)
        fields = tlvs(payload)
        digest = hashlib.md5(password.encode()).digest()
        expect(fields.get(1) == user, "login name %r" % fields.get(1))
        matches = fields.get(0x25) == hashlib.md5(KEY + digest + SALT).digest()
        # Code 5 is the answer to a wrong password: its hash must not match.
        expect(matches != (code == 5), "password hash")
        expect(fields.get(3) == b"Ruv Client", "client name %r" % fields.get(3))
        if code:
            link.send_snac(0x17, 0x03, tlv(1, user) + tlv(8, struct.pack(">H", code)))
        else:
            address = ("127.0.0.1:%d" % (self.args.redirect_port or self.session_port)).encode()
            link.send_snac(0x17, 0x03, tlv(1, user) + tlv(5, address) + tlv(6, COOKIE))
        await link.closed()
        link.close()

    async def session(self, user=None, items=None, parts=None, bodies=None):
        """The session server's side up to the activation burst. `items`:
        the list as (name, group, item, type, tlvs), sent in --parts parts;
        by default one group per part. `bodies`: the parts already encoded
        (list_bodies), in place of `items`."""
        user = user or self.args.user
        link = await self.next_link()
        link.send(1, struct.pack(">I", 1))
        channel, data = await link.frame()
        expect(channel == 1 and data == struct.pack(">I", 1) + tlv(6, COOKIE), "cookie %s" % data.hex())
        link.send_snac(0x01, 0x03, b"".join(struct.pack(">H", f) for f, _ in FAMILIES))
        _, _, rid, payload = await link.snac(0x01, 0x17)
        expect(rid == 0x17 and payload == b"".join(struct.pack(">HH", f, v) for f, v in FAMILIES),
               "family versions %s" % payload.hex())
        link.send_snac(0x01, 0x18, b"".join(struct.pack(">HH", f, v) for f, v in FAMILIES))
        await link.snac(0x01, 0x06)
        rate = struct.pack(">H", 1) + struct.pack(">HIIIIIIIIB", 1, 80, 2500, 2000, 1500, 800, 3400, 6000, 0, 0)
        link.send_snac(0x01, 0x07, rate + struct.pack(">HHI", 1, 1, 0x00010002))
        for family, subtype in SERVICE_REQUESTS:
            _, _, _, payload = await link.snac(family, subtype)
            if (family, subtype) == (0x01, 0x08):
                expect(payload == b"\x00\x01", "rate ack %s" % payload.hex())
        # The own information before the list: it must not start the session.
        status = tlv(6, b"\x00\x00\x00\x00")
        link.send_snac(0x01, 0x0F, bytes([len(user)]) + user.encode() + struct.pack(">HH", 0, 1) + status)
        if bodies is None:
            parts = parts or self.args.parts
            if items is None:
                items = [("Group %d" % part, part + 1, 0, 1, b"") for part in range(parts)]
            bodies = list_bodies(items, parts)
        for part, body in enumerate(bodies):
            link.send_snac(0x13, 0x06, body, flags=1 if part < len(bodies) - 1 else 0)
        burst = []
        while True:
            fam, sub, _, payload = await link.snac()
            burst.append((fam, sub))
            link.announced.setdefault((fam, sub), payload)
            if (fam, sub) == (0x04, 0x10):
                break
        expected = [(0x02, 0x04), (0x04, 0x02), (0x01, 0x02), (0x13, 0x07), (0x01, 0x11), (0x04, 0x10)]
        # The status, and the privacy mode written into the list, may come
        # anywhere in it.
        optional = [(0x01, 0x1E), (0x13, 0x08), (0x13, 0x09)]
        expect([kind for kind in burst if kind not in optional] == expected, "activation %s" % burst)
        link.signed_on = True
        print("SIGNED ON", flush=True)
        return link

    async def next_link(self):
        try:
            if self.args.scenario in ("big-list", "answer"):
                return await self.accepted.get()
            return await asyncio.wait_for(self.accepted.get(), self.args.timeout)
        except asyncio.TimeoutError:
            raise Mismatch("client did not connect")

    def encode_big_list(self):
        groups = 10
        items = [("Group %d" % g, g + 1, 0, 1, b"") for g in range(groups)]
        items += [("%d" % (200000 + i), i % groups + 1, i + 1, 0, tlv(0x0131, ("Контакт %d" % i).encode()))
                  for i in range(self.args.contacts)]
        return list_bodies(items, -(-len(items) // 500))

    async def relogin(self):
        """One client signing on as --user, then as --next."""
        peer = self.args.peer
        for user, password, group in ((self.args.user, self.args.password, "Friends"),
                                      (self.args.next, self.args.next_password, "Others")):
            await self.login(user=user, password=password)
            items = [(peer, 7, 1, 0, tlv(0x0131, peer.encode())), (group, 7, 0, 1, b"")]
            link = await self.session(user, items)
            status = tlvs(link.announced.get((0x01, 0x1E), b"")).get(6, b"")
            print("STATUS %s %s" % (user, status[2:].hex() or "-"), flush=True)
            link.send_snac(0x03, 0x0B, user_info(peer, [CAP_UTF8, CAP_TYPING], 9))
            goodbye = await link.left()
            print("LEFT %s%s" % (user, " goodbye" if goodbye else ""), flush=True)

    async def big_list(self):
        while True:
            await self.login()
            try:
                link = await self.session(bodies=self.big_list_bodies)
                await link.closed()
            except (EOFError, ConnectionError):
                pass

    async def run(self):
        scenario = self.args.scenario
        if scenario == "answer":
            await Answerer(self).run()
            return
        if scenario == "big-list":
            await self.big_list()
            return
        if scenario == "relogin":
            await self.relogin()
            return
        if scenario == "chat":
            await Chat(self).run()
            return
        if scenario == "icons":
            await self.icons()
            return
        if scenario == "meta":
            await Meta(self).run()
            return
        if scenario == "wrong-password":
            await self.login(code=5)
            return
        if scenario == "rate-limit":
            for _ in range(self.args.logins - 1):
                await self.login(code=0x18)
            await self.login()
            link = await self.session()
            await link.closed()
            return
        await self.login()
        link = await self.session()
        if scenario == "pause":
            link.send_snac(0x01, 0x0B)
            await link.closed()
            await self.login()
            link = await self.session()
        elif scenario == "close-other":
            link.send(4, tlv(9, b"\x00\x01"))
        await link.closed()


CAP_RELAY = bytes.fromhex("094613494c7f11d18222444553540000")
CAP_UTF8 = bytes.fromhex("0946134e4c7f11d18222444553540000")
CAP_TYPING = bytes.fromhex("563fc8090b6f41bd9f79422609dfa2f3")
CAP_FILE = bytes.fromhex("094613434c7f11d18222444553540000")
CAP_XSTATUS_MUSIC = bytes.fromhex("61bee0dd8bdd475d8dee5f4baacf19a7")
XTRAZ_PLUGIN = bytes.fromhex("3b60b3efd82a6c45a4e09c5a5e67e865")
XTRAZ_FUNCTION = b"Script Plug-in: Remote Notification Arrive"
XSTATUS_TITLE = "музыку <&>"
XSTATUS_DESCRIPTION = "<b>Rock &amp; roll</b>"
PROXY_VERSION = 0x044A


class Wordless(Exception):
    """A connection to the rendezvous proxy that ended before its first
    byte. It has nothing for the proxy to judge, and is no failure of the
    client under test: a client that gave up a connection before its create
    or join went out (a connect it stopped waiting for) shows it in what
    became of its transfer, and most often the connection is no client's
    at all but another program's on this machine, trying a port it took
    for free or for its own server's (tests and their peers pick loopback
    ports so, and probe them until their server listens) which the kernel
    handed to this proxy meanwhile. It is neither reported as taken nor as
    a failure."""


class RendezvousProxy:
    """The rendezvous proxy: sessions made by a create request on the main
    port, joined on a port of their own, then relayed byte for byte."""

    def __init__(self, timeout, drop_after):
        self.timeout = timeout
        self.drop_after = drop_after
        self.tasks = set()

    async def start(self):
        self.server = await asyncio.start_server(self.create, "127.0.0.1", 0)
        return self.server.sockets[0].getsockname()[1]

    async def packet(self, reader):
        try:
            head = await asyncio.wait_for(reader.readexactly(2), self.timeout)
        except asyncio.IncompleteReadError as error:
            if not error.partial:
                raise Wordless()
            raise
        length = struct.unpack(">H", head)[0]
        body = await asyncio.wait_for(reader.readexactly(length), self.timeout)
        expect(len(body) >= 10, "proxy packet cut short")
        version, command = struct.unpack_from(">HH", body)
        expect(version == PROXY_VERSION, "proxy version %04x" % version)
        name, at = read_name(body, 10)
        return command, name, body, at

    @staticmethod
    def reply(command, extra=b""):
        body = struct.pack(">HHIH", PROXY_VERSION, command, 0, 0) + extra
        return struct.pack(">H", len(body)) + body

    @staticmethod
    def taken(writer):
        print("PROXY FROM %s" % writer.get_extra_info("peername")[0], flush=True)

    async def create(self, reader, writer):
        try:
            command, name, body, at = await self.packet(reader)
            self.taken(writer)
            expect(command == 2, "proxy command %d where a create was due" % command)
            cookie = body[at:at + 8]
            expect(body[at + 8:] == tlv(1, CAP_FILE), "create without the file-transfer capability")
            joined = asyncio.get_running_loop().create_future()

            async def join(peer_reader, peer_writer):
                try:
                    command, _, body, at = await self.packet(peer_reader)
                    self.taken(peer_writer)
                    expect(command == 4, "proxy command %d where a join was due" % command)
                    expect(body[at:at + 2] == struct.pack(">H", port), "join names another session")
                    expect(body[at + 2:at + 10] == cookie, "join with another cookie")
                    expect(body[at + 10:] == tlv(1, CAP_FILE), "join without the file-transfer capability")
                    if not joined.done():
                        joined.set_result((peer_reader, peer_writer))
                except Wordless:
                    peer_writer.close()
                except (Mismatch, EOFError, asyncio.IncompleteReadError, asyncio.TimeoutError) as error:
                    print("PROXY FAIL %s" % error, flush=True)
                    peer_writer.close()

            listener = await asyncio.start_server(join, "127.0.0.1", 0)
            port = listener.sockets[0].getsockname()[1]
            writer.write(self.reply(3, struct.pack(">HI", port, 0x7F000001)))
            print("PROXY SESSION %s" % name, flush=True)
            peer_reader, peer_writer = await asyncio.wait_for(joined, self.timeout)
            listener.close()
            ready = self.reply(5)
            writer.write(ready)
            peer_writer.write(ready)
            await asyncio.gather(self.relay(reader, peer_writer, None), self.relay(peer_reader, writer, self.drop_after))
            print("PROXY CLOSED %s" % name, flush=True)
        except Wordless:
            pass
        except (Mismatch, EOFError, asyncio.IncompleteReadError, asyncio.TimeoutError) as error:
            print("PROXY FAIL %s" % error, flush=True)
        finally:
            writer.close()

    @staticmethod
    async def relay(reader, writer, limit):
        passed = 0
        try:
            while True:
                data = await reader.read(1 << 16)
                if not data:
                    break
                if limit is not None:
                    data = data[:max(0, limit - passed)]
                passed += len(data)
                if data:
                    writer.write(data)
                    await writer.drain()
        except (ConnectionError, OSError):
            pass
        finally:
            # Whatever was written goes before the close.
            writer.close()


def proxy_create(name, cookie):
    """A client's request (command 2) for a new session at the rendezvous
    proxy."""
    name = name.encode()
    body = struct.pack(">HHIH", PROXY_VERSION, 2, 0, 0) + bytes([len(name)]) + name + cookie + tlv(1, CAP_FILE)
    return struct.pack(">H", len(body)) + body


OFT2_PROMPT, OFT2_ACKNOWLEDGE, OFT2_DONE = 0x0101, 0x0202, 0x0204


class FileTaker:
    """bob's side of the files offered to him, taken as a receiving client
    takes them: a proxy session of his own at the rendezvous proxy, the
    proxy reply that tells the sender where it waits (request number 2),
    then, once the sender joined, its OFT2 prompt answered with the
    acknowledgement, the bytes kept in --files (peer_files.py) and the done
    header with the count. Reports "OFFER <name in hex UTF-8> <size>" per
    offer, then "RECEIVED <size> <sha1> <name>" (or "CUT <name> <got> of
    <size>" for a transfer that ended short, "CANCELLED <name>" for one the
    sender called off). Without a folder every offer is refused at once, as
    the user's "refuse" does. `deliver(subtype, payload)` sends a family-4
    SNAC to the client signed on now."""

    def __init__(self, name, proxy_port, folder, timeout, deliver):
        self.name = name
        self.proxy_port = proxy_port
        self.folder = folder
        self.timeout = timeout
        self.deliver = deliver
        # The transfers under way by cookie.
        self.tasks = {}

    def on_rendezvous(self, cookie, block):
        """A channel-2 message to bob holding the file-transfer capability."""
        expect(len(block) >= 26, "rendezvous block cut short")
        status = struct.unpack_from(">H", block)[0]
        fields = tlvs(block[26:])
        if status == 1:
            self.cancel(cookie)
        elif status == 0 and 0x2711 in fields and cookie not in self.tasks:
            self.on_offer(cookie, fields)
        # The sender's accept (status 2) comes as it starts its prompt, and
        # a redirect is no concern of a receiver that made the session.

    def on_client_response(self, data):
        """A client error answer (04/0B): the sender cancels a transfer."""
        expect(len(data) >= 11, "client answer cut short")
        if struct.unpack_from(">H", data, 8)[0] == 2:
            self.cancel(data[:8])

    def on_offer(self, cookie, fields):
        info = fields[0x2711]
        expect(len(info) >= 9 and info[-1:] == b"\0", "file offer %s" % info.hex())
        count, size = struct.unpack_from(">HI", info, 2)
        charset = fields.get(0x2712, b"utf-8")
        name = info[8:-1].decode("utf-8" if charset.startswith(b"utf-8") else "cp1251", "replace")
        print("OFFER %s %d" % (name.encode().hex() or "-", size), flush=True)
        if self.folder is None or count != 1 or size == 0:
            self.refuse(cookie)
            return
        self.tasks[cookie] = asyncio.ensure_future(self.take(cookie, name, size))

    def refuse(self, cookie):
        name = self.name.encode()
        self.deliver(0x0B, cookie + struct.pack(">H", 2) + bytes([len(name)]) + name + struct.pack(">HHH", 3, 2, 1))

    def cancel(self, cookie):
        task = self.tasks.pop(cookie, None)
        if task is not None:
            task.cancel()

    def tell_session(self, cookie, port, address):
        """The proxy reply: where the sender joins bob's session."""
        block = (struct.pack(">H", 0) + cookie + CAP_FILE + tlv(0x0A, struct.pack(">H", 2)) +
                 tlv(2, struct.pack(">I", address)) + tlv(0x16, struct.pack(">I", ~address & 0xFFFFFFFF)) +
                 tlv(5, struct.pack(">H", port)) + tlv(0x17, struct.pack(">H", ~port & 0xFFFF)) + tlv(0x10, b""))
        name = self.name.encode()
        self.deliver(0x07, cookie + struct.pack(">H", 2) + bytes([len(name)]) + name + struct.pack(">HH", 0, 1) +
                     tlv(1, b"\x00\x50") + tlv(5, block))

    async def proxy_answer(self, reader):
        length = struct.unpack(">H", await asyncio.wait_for(reader.readexactly(2), self.timeout))[0]
        body = await asyncio.wait_for(reader.readexactly(length), self.timeout)
        expect(len(body) >= 10, "proxy answer cut short")
        return struct.unpack_from(">H", body, 2)[0], body

    async def take(self, cookie, name, size):
        incoming = writer = None
        try:
            reader, writer = await asyncio.open_connection("127.0.0.1", self.proxy_port)
            writer.write(proxy_create(self.name, cookie))
            command, body = await self.proxy_answer(reader)
            expect(command == 3 and len(body) >= 16, "proxy answer %d where the acknowledge was due" % command)
            self.tell_session(cookie, *struct.unpack_from(">HI", body, 10))
            command, _ = await self.proxy_answer(reader)
            expect(command == 5, "proxy answer %d where ready was due" % command)
            start = await asyncio.wait_for(reader.readexactly(6), self.timeout)
            expect(start[:4] == b"OFT2", "OFT2 header expected, got %s" % start.hex())
            length = struct.unpack_from(">H", start, 4)[0]
            expect(length >= 232, "OFT2 header of %d bytes" % length)
            header = bytearray(start + await asyncio.wait_for(reader.readexactly(length - 6), self.timeout))
            kind, = struct.unpack_from(">H", header, 6)
            expect(kind == OFT2_PROMPT and header[8:16] == cookie,
                   "OFT2 %04x for cookie %s" % (kind, header[8:16].hex()))
            expect(struct.unpack_from(">I", header, 32)[0] == size, "OFT2 prompt for another size than offered")
            incoming = Incoming(self.folder, name, size)
            struct.pack_into(">H", header, 6, OFT2_ACKNOWLEDGE)
            writer.write(bytes(header))
            while incoming.missing():
                data = await asyncio.wait_for(reader.read(min(1 << 16, incoming.missing())), self.timeout)
                if not data:
                    raise EOFError
                incoming.write(data)
            struct.pack_into(">H", header, 6, OFT2_DONE)
            struct.pack_into(">I", header, 60, incoming.done)
            writer.write(bytes(header))
            await writer.drain()
            print(incoming.keep(), flush=True)
            incoming = None
        except Mismatch as error:
            print("FAIL transfer %s" % error, flush=True)
        except (EOFError, ConnectionError, asyncio.IncompleteReadError, asyncio.TimeoutError):
            print("CUT %s %d of %d" % (name, incoming.done if incoming else 0, size), flush=True)
        except asyncio.CancelledError:
            print("CANCELLED %s" % name, flush=True)
        finally:
            if incoming is not None:
                incoming.discard()
            if writer is not None:
                writer.close()
            if self.tasks.get(cookie) is asyncio.current_task():
                del self.tasks[cookie]


def user_info(user, capabilities, version, direct=None, status=0):
    """A user-information block: name, warning level, TLVs. `direct` is a
    whole direct-connection block in place of the one built from
    `version`; `status` the status word."""
    name = user.encode()
    if direct is None:
        direct = bytes(8) + bytes([4]) + struct.pack(">H", version) + bytes(26)
    fields = [tlv(1, b"\x00\x50"), tlv(6, struct.pack(">HH", 0, status)), tlv(0x0C, direct),
              tlv(0x0D, b"".join(capabilities))]
    return bytes([len(name)]) + name + struct.pack(">HH", 0, len(fields)) + b"".join(fields)


def between(text, start, end):
    """What stands between the first `start` and the next `end`, or None."""
    at = text.find(start)
    if at < 0:
        return None
    stop = text.find(end, at + len(start))
    return None if stop < 0 else text[at + len(start):stop]


def xtraz_answer(cookie, sender, sequence, title, description):
    """Another client's automatic answer (04/0B) to an extended-status
    request: the relay's two headers (`sequence` as the request had it),
    message type 0x1A, the script plug-in's header and the script, the
    texts put in as they are."""
    script = ("<NR><RES>&lt;ret event='OnRemoteNotification'&gt;&lt;srv&gt;&lt;id&gt;cAwaySrv&lt;/id&gt;"
              "&lt;val srv_id='cAwaySrv'&gt;&lt;Root&gt;&lt;CASXtraSetAwayMessage&gt;&lt;/CASXtraSetAwayMessage&gt;"
              "&lt;uin&gt;%s&lt;/uin&gt;&lt;index&gt;11&lt;/index&gt;&lt;title&gt;%s&lt;/title&gt;&lt;desc&gt;%s"
              "&lt;/desc&gt;&lt;/Root&gt;\r\n&lt;/val&gt;&lt;/srv&gt;&lt;/ret&gt;</RES></NR>\r\n"
              % (sender, title, description)).encode()
    name = sender.encode()
    first = struct.pack("<HH", 27, 9) + bytes(16) + bytes(2) + b"\x01\x00\x00" + bytes(2) + sequence
    second = struct.pack("<H", 14) + sequence + bytes(12)
    message = b"\x1a\x00" + bytes(4) + struct.pack("<H", 1) + b"\x00"
    plugin = (XTRAZ_PLUGIN + struct.pack("<HI", 8, len(XTRAZ_FUNCTION)) + XTRAZ_FUNCTION + b"\x00\x00\x01" +
              bytes(12))
    return (cookie + struct.pack(">H", 2) + bytes([len(name)]) + name + struct.pack(">H", 3) + first + second +
            message + struct.pack("<H", len(plugin)) + plugin + struct.pack("<II", len(script) + 4, len(script)) +
            script)


def read_name(data, at):
    length = data[at]
    expect(at + 1 + length <= len(data), "screen name runs past its frame")
    return data[at + 1:at + 1 + length].decode(), at + 1 + length


def may_see(peer, mode, visible, invisible, listed=True):
    """Whether `peer` may see a user by the user's privacy mode: 1 all, 2
    nobody, 3 the visible list, 4 all but the invisible list, 5 the user's
    buddies (`listed`: the peer is one). `visible` and `invisible`: the
    names on the user's lists."""
    if mode == 2:
        return False
    if mode == 3:
        return peer in visible
    if mode == 4:
        return peer not in invisible
    if mode == 5:
        return listed
    return True


def read_edit(data):
    """A list edit's item: (name, group id, item id, type, TLV bytes)."""
    length = struct.unpack_from(">H", data)[0]
    expect(len(data) >= 10 + length, "list edit layout")
    name = data[2:2 + length].decode()
    group, item, kind, size = struct.unpack_from(">HHHH", data, 2 + length)
    expect(len(data) == 10 + length + size, "list edit TLVs")
    return name, group, item, kind, data[10 + length:]


def written_mode(entry):
    """The privacy mode a visibility record holds; None for any other item."""
    _, _, _, kind, data = entry
    value = tlvs(data).get(0xCA) if kind == 4 else None
    return value[0] if value else None


def burst_writes(link):
    """The status word and the privacy mode a sign-on's activation wrote
    (None for what it did not write)."""
    status = tlvs(link.announced.get((0x01, 0x1E), b"")).get(6, b"")
    mode = None
    for kind in ((0x13, 0x08), (0x13, 0x09)):
        if kind in link.announced:
            mode = written_mode(read_edit(link.announced[kind])) or mode
    return (struct.unpack(">H", status[2:])[0] if len(status) == 4 else None), mode


class Chat:
    """Two signed-on clients and the server between them."""

    def __init__(self, server):
        self.server = server
        self.args = server.args
        self.users = [self.args.user, self.args.peer]
        self.links = {}
        # The first user reads code page text only through the relay; the
        # second reads UTF-8. After its first message the first user's
        # client is seen as an old one (no relay, version unknown).
        self.seen = {self.users[0]: ([CAP_RELAY, CAP_TYPING], 9), self.users[1]: ([CAP_RELAY, CAP_UTF8, CAP_TYPING], 9)}
        self.downgraded = False
        # What decides whether the other sees a user: its status word, its
        # privacy mode (as the client last wrote it) and its visible and
        # invisible lists; and the status word the other was last shown
        # (None: it was told the user left).
        self.status = {user: 0 for user in self.users}
        self.mode = {user: 4 for user in self.users}
        self.lists = {user: {2: set(), 3: set()} for user in self.users}
        self.shown = {}
        # The visibility record the server keeps for a user, once written:
        # its item id and TLVs.
        self.record = {}
        self.returns = self.args.returns

    def presence_of(self, user):
        """With --own-caps, what the client announced of itself (its
        capabilities and its direct-connection block); otherwise the sets
        the message tests are written for."""
        if not self.args.own_caps:
            return user_info(user, *self.seen[user])
        announced = self.links[user].announced
        info = tlvs(announced.get((0x02, 0x04), b""))
        status = tlvs(announced.get((0x01, 0x1E), b""))
        expect(5 in info and 0x0C in status, "no capabilities or direct-connection block from %s" % user)
        caps = info[5]
        return user_info(user, [caps[at:at + 16] for at in range(0, len(caps), 16)], 0, status[0x0C])

    def other(self, user):
        return self.users[1] if user == self.users[0] else self.users[0]

    def password(self, user):
        return self.args.password if user == self.users[0] else self.args.peer_password

    def kept_items(self, user):
        """The user's list as the server keeps it: the other as a buddy (in
        an earlier part than its group), the group, and once written her
        visible and invisible lists and her visibility record."""
        peer = self.other(user)
        items = [(peer, 7, 1, 0, tlv(0x0131, ("Друг " + peer).encode())), ("Friends", 7, 0, 1, b"")]
        for kind in (2, 3):
            names = sorted(self.lists[user][kind])
            items += [(name, 0, 400 + 10 * kind + at, kind, b"") for at, name in enumerate(names)]
        if user in self.record:
            item, data = self.record[user]
            items.append(("", 0, item, 4, data))
        return items

    async def run(self):
        for user in self.users:
            await self.server.login(user=user, password=self.password(user))
            items = self.kept_items(user)
            if user == self.users[0] and self.args.xstatus:
                items.append((self.args.xstatus, 7, 300, 0, b""))
            if user == self.users[0]:
                # Each listed name is a buddy and on the ignore list.
                for number, name in enumerate(self.args.ignored):
                    items.append((name, 7, 100 + number, 0, b""))
                    items.append((name, 0, 200 + number, 14, b""))
            self.links[user] = await self.server.session(user, items)
        for user in self.users:
            peer = self.other(user)
            self.links[user].send_snac(0x03, 0x0B, self.presence_of(peer))
            self.shown[peer] = 0
            if user == self.users[0] and self.args.xstatus:
                self.links[user].send_snac(0x03, 0x0B, user_info(self.args.xstatus, [CAP_RELAY, CAP_XSTATUS_MUSIC], 9))
            text = "Канал 4".encode("cp1251")
            block = struct.pack(">IBB", int(peer), 1, 0) + struct.pack("<H", len(text) + 1) + text + b"\0"
            self.send_message(user, peer, 4, tlv(5, block))
        print("READY", flush=True)
        await asyncio.gather(*(self.serve(user) for user in self.users))

    def send_message(self, to, sender, channel, message_tlvs, cookie=b"\0" * 8):
        name = sender.encode()
        payload = cookie + struct.pack(">H", channel) + bytes([len(name)]) + name + struct.pack(">HH", 0, 1)
        self.links[to].send_snac(0x04, 0x07, payload + tlv(1, b"\x00\x50") + message_tlvs)

    async def serve(self, user):
        while True:
            link = self.links[user]
            async for family, subtype, rid, payload in link.snacs():
                handler = self.HANDLERS.get((family, subtype))
                if handler:
                    handler(self, user, rid, payload)
            link.close()
            del self.links[user]
            peer = self.other(user)
            self.shown[user] = None
            if peer in self.links:
                self.links[peer].send_snac(0x03, 0x0C, user_info(user, [], 0))
            if user != self.users[0] or self.returns == 0:
                return
            self.returns -= 1
            await self.come_back(user)

    async def come_back(self, user):
        """The user signs on again with her list as the server kept it and
        is told the other as he allows; the status and the mode her sign-on
        wrote are hers from then on."""
        await self.server.login(user=user, password=self.password(user))
        link = await self.server.session(user, self.kept_items(user))
        self.links[user] = link
        peer = self.other(user)
        if peer in self.links and self.visible(peer):
            link.send_snac(0x03, 0x0B, user_info(peer, *self.seen[peer], status=self.status[peer]))
        status, mode = burst_writes(link)
        if status is not None:
            self.status[user] = status
        if mode is not None:
            self.mode[user] = mode
        self.show(user)

    def on_message(self, user, rid, data):
        cookie = data[:8]
        channel = struct.unpack_from(">H", data, 8)[0]
        target, at = read_name(data, 10)
        fields = tlvs(data[at:])
        # The peer's first message makes the user look like an old client to
        # it; told ahead of the server's acknowledgement, so that the peer
        # has heard it by the time its message counts as on the server.
        chat = channel == 1 or (channel == 2 and fields.get(5, b"")[10:26] == CAP_RELAY)
        if chat and user == self.users[1] and not self.downgraded:
            self.downgraded = True
            self.links[user].send_snac(0x03, 0x0B, user_info(self.users[0], [CAP_TYPING], 0))
        ack = server_ack(data)
        if ack is not None:
            self.links[user].send_snac(0x04, 0x0C, ack, rid=rid)
        if channel == 1:
            expect(fields.get(2, b"")[:8] == b"\x05\x01\x00\x02\x01\x06\x01\x01", "channel-1 fragments")
            body = tlv(2, fields[2])
        elif channel == 2 and fields.get(5, b"")[10:26] == CAP_RELAY:
            body = tlv(5, fields[5])
        else:
            # A file-transfer rendezvous, or anything else the server does
            # not read, goes on untouched.
            if target in self.links:
                self.send_message(target, user, channel, data[at:], cookie)
            return
        print("MESSAGE %s ch%d" % (user, channel), flush=True)
        if channel == 2 and target == self.args.xstatus and b"cAwaySrv" in fields[5]:
            extension = tlvs(fields[5][26:]).get(0x2711, b"")
            expect(len(extension) >= 29, "extended-status request headers")
            self.links[user].send_snac(0x04, 0x0B, xtraz_answer(cookie, target, extension[27:29], XSTATUS_TITLE,
                                                                XSTATUS_DESCRIPTION))
        if target in self.links:
            self.send_message(target, user, channel, body, cookie)

    def visible(self, user):
        """Whether the other user may see `user` (each holds the other)."""
        return may_see(self.other(user), self.mode[user], self.lists[user][2], self.lists[user][3])

    def show(self, user):
        """Tells the other user an arrival with the status word, or a
        departure, when what it may see of `user` changed."""
        peer = self.other(user)
        now = self.status[user] if self.visible(user) else None
        if peer not in self.links or self.shown.get(user) == now:
            return
        self.shown[user] = now
        if now is None:
            self.links[peer].send_snac(0x03, 0x0C, user_info(user, [], 0))
        else:
            self.links[peer].send_snac(0x03, 0x0B, user_info(user, *self.seen[user], status=now))

    def on_status(self, user, rid, data):
        """A status change: confirmed with the own information (its status
        word as sent), then shown to the other as its privacy allows."""
        value = tlvs(data).get(6, b"")
        expect(len(value) == 4, "status TLV %s" % value.hex())
        self.status[user] = struct.unpack(">H", value[2:])[0]
        name = user.encode()
        self.links[user].send_snac(0x01, 0x0F, bytes([len(name)]) + name + struct.pack(">HH", 0, 1) + tlv(6, value))
        print("STATUS %s %s" % (user, value[2:].hex()), flush=True)
        self.show(user)

    def on_caps(self, user, rid, data):
        caps = tlvs(data).get(5, b"")
        own, version = self.seen[user]
        added = [caps[at:at + 16] for at in range(0, len(caps) - 15, 16)]
        self.seen[user] = (own + [cap for cap in added if cap not in own], version)
        peer = self.other(user)
        if peer in self.links and self.shown.get(user) is not None:
            self.links[peer].send_snac(0x03, 0x0B, user_info(user, *self.seen[user], status=self.shown[user]))
        print("CAPS %s" % user, flush=True)

    def on_answer(self, user, rid, data):
        target, at = read_name(data, 10)
        name = user.encode()
        if XTRAZ_PLUGIN in data:
            script = data[data.find(XTRAZ_PLUGIN):].decode("utf-8", "replace")
            print("ANSWER %s %s|%s" % (user, between(script, "&lt;title&gt;", "&lt;/title&gt;"),
                                       between(script, "&lt;desc&gt;", "&lt;/desc&gt;")), flush=True)
        if target in self.links:
            self.links[target].send_snac(0x04, 0x0B, data[:10] + bytes([len(name)]) + name + data[at:])

    def on_typing(self, user, rid, data):
        target, at = read_name(data, 10)
        name = user.encode()
        if target in self.links:
            self.links[target].send_snac(0x04, 0x14, data[:10] + bytes([len(name)]) + name + data[at:])

    def on_edit(self, user, rid, data, subtype):
        name, group, item, kind, data = read_edit(data)
        fields = tlvs(data)
        code = int(name[4:]) if name.startswith("1009") and len(name) == 6 else 0
        if code == 14 and (subtype != 0x08 or 0x66 in fields):
            code = 0
        # Privacy items say which list or which mode.
        extra = ""
        if kind in (2, 3, 14):
            extra = " list %d" % kind
        elif kind == 4 and 0xCA in fields:
            extra = " mode %d" % fields[0xCA][0]
        print("EDIT %s %02x %s %d%s" % (user, subtype, name or "-", code, extra), flush=True)
        self.links[user].send_snac(0x13, 0x0E, struct.pack(">H", code), rid=rid)
        if code == 0 and kind in (2, 3):
            (self.lists[user][kind].discard if subtype == 0x0A else self.lists[user][kind].add)(name)
        elif code == 0 and kind == 4 and 0xCA in fields:
            self.mode[user] = fields[0xCA][0]
            self.record[user] = (item, data)
        elif code == 0 and kind == 0 and subtype == 0x08:
            self.show_added(user, name)
        self.show(user)

    def show_added(self, user, name):
        """A buddy just added is told to `user` as the real server tells it:
        online, when it is the other client, signed on and allowed to be
        seen."""
        if name == self.other(user) and name in self.links and self.visible(name):
            self.links[user].send_snac(0x03, 0x0B, user_info(name, *self.seen[name], status=self.status[name]))

    def on_auth(self, user, rid, data, subtype):
        target, at = read_name(data, 0)
        name = user.encode()
        if target not in self.links:
            return
        if subtype == 0x18:
            self.links[target].send_snac(0x13, 0x19, bytes([len(name)]) + name + data[at:at + 2 +
                                         struct.unpack_from(">H", data, at)[0]])
        else:
            self.links[target].send_snac(0x13, 0x1B, bytes([len(name)]) + name + data[at:at + 1] + b"\0\0")

    HANDLERS = {
        (0x04, 0x06): on_message,
        (0x01, 0x1E): on_status,
        (0x02, 0x04): on_caps,
        (0x04, 0x0B): on_answer,
        (0x04, 0x14): on_typing,
        (0x13, 0x08): lambda self, user, rid, data: self.on_edit(user, rid, data, 0x08),
        (0x13, 0x09): lambda self, user, rid, data: self.on_edit(user, rid, data, 0x09),
        (0x13, 0x0A): lambda self, user, rid, data: self.on_edit(user, rid, data, 0x0A),
        (0x13, 0x18): lambda self, user, rid, data: self.on_auth(user, rid, data, 0x18),
        (0x13, 0x1A): lambda self, user, rid, data: self.on_auth(user, rid, data, 0x1A),
    }


async def commands():
    """The test's commands on standard input, one a line, until it ends."""
    loop = asyncio.get_running_loop()
    reader = asyncio.StreamReader()
    await loop.connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)
    while True:
        line = await reader.readline()
        if not line:
            return
        yield line.decode().strip()


def channel1_text(fragments):
    """The text of a channel-1 message's fragments: the capabilities
    fragment, then the text fragment with its character set."""
    expect(len(fragments) >= 4, "channel-1 fragments cut short")
    caps = struct.unpack_from(">H", fragments, 2)[0]
    at = 4 + caps
    expect(len(fragments) >= at + 8 and fragments[at:at + 2] == b"\x01\x01", "channel-1 text fragment")
    length, charset = struct.unpack_from(">HH", fragments, at + 2)
    text = fragments[at + 8:at + 4 + length]
    return text.decode("utf-16-be", "replace") if charset == 2 else text.decode("cp1251", "replace")


def channel1_fragments(text):
    data = text.encode("utf-16-be")
    return b"\x05\x01\x00\x01\x01" + b"\x01\x01" + struct.pack(">HHH", len(data) + 4, 2, 0) + data


def send_meta_reply(link, own, kind, sequence, data, flags=0):
    """A meta reply (15/03) to the user numbered `own`."""
    meta = struct.pack("<HIHH", len(data) + 8, own, kind, sequence) + data
    link.send_snac(0x15, 0x03, tlv(1, meta), flags=flags)


def stored_message(sender, text):
    """A stored message's reply data (0x0041): the sender's number, when it
    was sent, and the text in code page 1251 with its NUL."""
    data = text.encode("cp1251") + b"\0"
    return struct.pack("<IHBBBBBBH", int(sender), 2024, 2, 29, 23, 59, 1, 0, len(data)) + data


def read_meta_request(payload, own):
    """A meta request (15/02) of the user numbered `own`: its type, its
    sequence and the whole request."""
    fields = tlvs(payload)
    expect(list(fields) == [1], "meta request with TLVs %s" % list(fields))
    meta = fields[1]
    expect(len(meta) >= 10, "meta request cut short")
    length, sender, kind, sequence = struct.unpack_from("<HIHH", meta)
    expect(length == len(meta) - 2, "meta length %d for %d bytes" % (length, len(meta)))
    expect(sender == own, "meta request from %d" % sender)
    return kind, sequence, meta


class Answerer:
    """One user signing on again and again, and a buddy of theirs who is
    always there and answers; the ports can be closed and opened again."""

    def __init__(self, server):
        self.server = server
        self.args = server.args
        self.link = None
        # The list as the client left it: (name, group id, item id, type, TLVs).
        self.items = [(self.args.peer, 7, 1, 0, tlv(0x0131, self.args.peer_nick.encode())), ("Friends", 7, 0, 1, b"")]
        # What --peer is shown of the user: her status word while she is
        # signed on (None otherwise), the privacy mode she last wrote (4
        # until she writes one), and the word he was last shown (None: he
        # was told she left).
        self.word = None
        self.mode = 4
        self.shown = None
        self.files = FileTaker(self.args.peer, server.proxy_port, self.args.files, self.args.timeout, self.deliver)
        # The peer's stored messages, until the client asks for their deletion,
        # and whether the next hand-over leaves out their end.
        self.stored = []
        self.holding_end = False
        # The meta service on the session each sign-on opens, and its
        # requests kept unanswered while the test holds them.
        self.directory = Meta(server)
        self.held = None

    def deliver(self, subtype, payload):
        if self.link is not None:
            self.link.send_snac(0x04, subtype, payload)

    async def control(self):
        async for command in commands():
            if command == "down":
                await self.server.close_ports()
                if self.link is not None:
                    self.link.writer.transport.abort()
                # A connection accepted but not yet served goes too.
                while not self.server.accepted.empty():
                    self.server.accepted.get_nowait().writer.transport.abort()
            elif command == "up":
                await self.server.open_ports()
            elif command.startswith("stored "):
                _, count, text = command.split(" ")
                text = bytes.fromhex(text).decode()
                self.stored += ["%s %d" % (text, number) for number in range(1, int(count) + 1)]
            elif command == "holdend":
                self.holding_end = True
            elif command == "hold":
                self.held = []
            elif command == "release":
                held, self.held = self.held or [], None
                for payload in held:
                    if self.link is not None:
                        self.directory.on_meta(payload)
            else:
                print("FAIL command %s" % command, flush=True)
                continue
            print("OK %s" % command, flush=True)

    async def run(self):
        # The end of the commands ends the server, whatever it waits for.
        serving = asyncio.ensure_future(self.serve())
        await self.control()
        serving.cancel()

    def on_edit(self, subtype, data):
        """Applies one add (08), update (09) or delete (0A) to the kept list;
        an item is known by its type, group id and item id. An add answers
        its item's (type, name)."""
        entry = read_edit(data)
        name, _, _, kind, _ = entry
        same = [i for i, kept in enumerate(self.items) if kept[1:4] == entry[1:4]]
        expect(subtype != 0x08 or not same, "an added item's ids are taken: %s" % (entry[:4],))
        # What the sign-on's burst wrote is not kept: a later change of it
        # keeps it from then on.
        self.items = [kept for i, kept in enumerate(self.items) if i not in same]
        if subtype != 0x0A:
            self.items.append(entry)
        mode = written_mode(entry) if subtype != 0x0A else None
        if mode is not None:
            self.mode = mode
        print("EDIT %02x %d:%s%s" % (subtype, kind, name, "" if mode is None else " mode %d" % mode), flush=True)
        return (kind, name) if subtype == 0x08 else None

    def show_user(self):
        """Reports what --peer is shown of the user when it changed."""
        names = {kind: {name for name, _, _, k, _ in self.items if k == kind} for kind in (0, 2, 3)}
        peer = self.args.peer
        seen = self.word is not None and may_see(peer, self.mode, names[2], names[3], peer in names[0])
        now = self.word if seen else None
        if now != self.shown:
            self.shown = now
            print("SHOWN %s" % ("gone" if now is None else "%04x" % now), flush=True)

    def show_peer(self):
        """bob's arrival: online, plain messages only (no relay
        capability)."""
        caps = [CAP_UTF8, CAP_TYPING] + ([CAP_FILE] if self.args.files else [])
        self.link.send_snac(0x03, 0x0B, user_info(self.args.peer, caps, 9))

    async def serve(self):
        peer = self.args.peer
        while True:
            try:
                await self.server.login()
                print("LIST %s" % " ".join("%d:%s" % (kind, name) for name, _, _, kind, _ in self.items), flush=True)
                self.link = await self.server.session(items=self.items)
                self.directory.link = self.link
                word, mode = burst_writes(self.link)
                self.word = 0 if word is None else word
                if mode is not None:
                    self.mode = mode
                self.show_user()
                self.show_peer()
                self.hand_over_stored()
                await self.link.writer.drain()
                async for family, subtype, rid, payload in self.link.snacs():
                    if (family, subtype) == (0x04, 0x06):
                        await self.on_message(payload, rid)
                    elif (family, subtype) == (0x15, 0x02):
                        self.on_meta(payload)
                    elif (family, subtype) == (0x04, 0x0B):
                        self.files.on_client_response(payload)
                    elif (family, subtype) == (0x01, 0x1E):
                        value = tlvs(payload).get(6, b"")
                        expect(len(value) == 4, "status TLV %s" % value.hex())
                        self.word = struct.unpack(">H", value[2:])[0]
                    elif family == 0x13 and subtype in (0x08, 0x09, 0x0A):
                        added = self.on_edit(subtype, payload)
                        self.link.send_snac(0x13, 0x0E, b"\0\0", rid=rid)
                        # As the real server does, a buddy added who is
                        # online is told online once the add is taken.
                        if added == (0, self.args.peer):
                            self.show_peer()
                    self.show_user()
            except Mismatch as error:
                print("FAIL %s" % error, flush=True)
            except (EOFError, ConnectionError, asyncio.IncompleteReadError):
                pass
            if self.link is not None:
                self.link.close()
                self.link = None
            self.word = None
            self.show_user()

    def hand_over_stored(self):
        """The stored messages, then their end, which asks the client to
        delete them."""
        if not self.stored:
            return
        own = int(self.args.user)
        for text in self.stored:
            send_meta_reply(self.link, own, 0x0041, 0, stored_message(self.args.peer, text))
        if self.holding_end:
            self.holding_end = False
            return
        send_meta_reply(self.link, own, 0x0042, 0, b"\0")

    def on_meta(self, payload):
        """The deletion of the stored messages is served here; searches
        and details go to the directory, or wait while the test holds
        them."""
        kind, _, meta = read_meta_request(payload, int(self.args.user))
        if kind == 0x003E:
            expect(len(meta) == 10, "delete request with data")
            print("STORED DELETED %d" % len(self.stored), flush=True)
            self.stored = []
        elif self.held is not None:
            self.held.append(payload)
        else:
            self.directory.on_meta(payload)

    async def on_message(self, data, rid):
        channel = struct.unpack_from(">H", data, 8)[0]
        target, at = read_name(data, 10)
        fields = tlvs(data[at:])
        ack = server_ack(data)
        if ack is not None and self.link is not None:
            self.link.send_snac(0x04, 0x0C, ack, rid=rid)
        # Whatever the server does not script is passed over: a message to
        # anyone else, or one bob does not read, reaches nobody.
        stranger = target != self.args.peer and target.isdigit() and int(target) in DIRECTORY and \
            target != self.args.user and channel == 1
        if target != self.args.peer and not stranger:
            print("UNDELIVERED %s ch%d" % (target, channel), flush=True)
            return
        if channel == 2 and fields.get(5, b"")[10:26] == CAP_FILE:
            self.files.on_rendezvous(data[:8], fields[5])
            return
        if channel != 1:
            print("PASSED OVER ch%d" % channel, flush=True)
            return
        expect(2 in fields, "channel-1 message without its text")
        text = channel1_text(fields[2])
        if stranger:
            print("STRANGER %s %s" % (target, text.encode().hex() or "-"), flush=True)
        else:
            print("MESSAGE %s" % (text.encode().hex() or "-"), flush=True)
        if self.link is not None:
            name = target.encode()
            payload = bytes(8) + struct.pack(">H", 1) + bytes([len(name)]) + name + struct.pack(">HH", 0, 1)
            self.link.send_snac(0x04, 0x07, payload + tlv(1, b"\x00\x50") +
                                tlv(2, channel1_fragments("You wrote: " + text)))


def meta_text(text):
    """A meta text: LE16 length with the NUL, code page 1251 bytes, NUL."""
    data = text.encode("cp1251")
    return struct.pack("<H", len(data) + 1) + data + b"\0"


def le_tlvs(data):
    """Little-endian TLVs, each type once (the first)."""
    out = {}
    at = 0
    while at < len(data):
        expect(at + 4 <= len(data), "meta TLV header cut short")
        kind, length = struct.unpack_from("<HH", data, at)
        expect(at + 4 + length <= len(data), "meta TLV %04x runs past its request" % kind)
        out.setdefault(kind, data[at + 4:at + 4 + length])
        at += 4 + length
    return out


def read_meta_text(value):
    """The text of a text TLV value: LE16 length with NUL, bytes, NUL."""
    expect(len(value) >= 3, "text TLV too short")
    length = struct.unpack_from("<H", value)[0]
    expect(length + 2 == len(value) and value[-1:] == b"\0", "text TLV length %d of %d" % (length, len(value)))
    return value[2:-1].decode("cp1251")


# The users the meta service knows, by number.
DIRECTORY = {
    100300: dict(nick="Боб", first="Robert", last="Smith", email="bob@example.org", city="Москва",
                 country=7, zip="101000", age=30, gender=2, birth=(1994, 5, 31), languages=(1, 2, 0),
                 company="Рога и копыта", position="Boss", occupation=3, web="http://bob.example.org",
                 about="Привет всем", interests=[(100, "chess"), (101, "go")], status=1),
    100400: dict(nick="Alice", first="Alice", last="Jones", email="alice@example.org", city="Москва",
                 country=7, zip="", age=25, gender=1, birth=(1999, 1, 2), languages=(1, 0, 0),
                 company="", position="", occupation=0, web="", about="", interests=[], status=0),
    100500: dict(nick="Bobby", first="Bob", last="Brown", email="bobby@example.org", city="Москва",
                 country=7, zip="", age=40, gender=2, birth=(1984, 12, 24), languages=(0, 0, 0),
                 company="", position="", occupation=0, web="", about="", interests=[], status=2),
    100200: dict(nick="Me", first="", last="", email="", city="", country=0, zip="", age=0, gender=0,
                 birth=(0, 0, 0), languages=(0, 0, 0), company="", position="", occupation=0, web="",
                 about="", interests=[], status=1),
}

# What a save-info request's text TLVs change.
SAVED_TEXTS = {0x0154: "nick", 0x0140: "first", 0x014A: "last", 0x015E: "email", 0x0190: "city",
               0x01AE: "company", 0x01C2: "position", 0x0258: "about"}


class Meta:
    """One signed-on client and the meta service."""

    def __init__(self, server):
        self.server = server
        self.args = server.args
        self.own = int(self.args.user)
        self.link = None
        # Details replies kept back while the test holds them.
        self.held = None

    async def control(self):
        async for command in commands():
            if command == "hold":
                self.held = []
            elif command == "release":
                held, self.held = self.held or [], None
                for reply in held:
                    self.reply(*reply)
            else:
                print("FAIL command %s" % command, flush=True)
                continue
            print("OK %s" % command, flush=True)

    async def run(self):
        if self.args.control:
            self.controller = asyncio.ensure_future(self.control())
        if self.args.refused:
            await self.server.login(code=5, user=self.args.refused)
            print("REFUSED %s" % self.args.refused, flush=True)
        await self.server.login()
        peer = self.args.peer
        items = [(peer, 7, 1, 0, tlv(0x0131, peer.encode())), ("Friends", 7, 0, 1, b"")]
        self.link = await self.server.session(items=items)
        # One stored message, then the end of them: the client must ask for
        # their deletion.
        self.reply(0x0041, 0, stored_message(peer, "Пока тебя не было"))
        self.reply(0x0042, 0, b"\0")
        async for family, subtype, rid, payload in self.link.snacs():
            if (family, subtype) == (0x15, 0x02):
                self.on_meta(payload)
            elif family == 0x13 and subtype in (0x08, 0x09, 0x0A):
                self.link.send_snac(0x13, 0x0E, b"\0\0", rid=rid)
        self.link.close()

    def reply(self, kind, sequence, data, flags=0):
        send_meta_reply(self.link, self.own, kind, sequence, data, flags)

    def on_meta(self, payload):
        kind, sequence, meta = read_meta_request(payload, self.own)
        if kind == 0x003E:
            expect(len(meta) == 10, "delete request with data")
            print("STORED DELETED", flush=True)
            return
        expect(kind == 0x07D0 and len(meta) >= 12, "meta request type %04x" % kind)
        subtype = struct.unpack_from("<H", meta, 10)[0]
        data = meta[12:]
        handler = {0x04D0: self.on_info, 0x0C3A: self.on_save, 0x0569: self.on_number, 0x0573: self.on_email,
                   0x055F: self.on_white}.get(subtype)
        expect(handler is not None, "meta subtype %04x" % subtype)
        searches = {0x0569: "number", 0x0573: "email", 0x055F: "white"}
        if self.args.criteria and subtype in searches:
            print("CRITERIA %s %s" % (searches[subtype], data.hex()), flush=True)
        handler(sequence, data)

    def on_info(self, sequence, data):
        expect(len(data) == 4, "full-info request of %d bytes" % len(data))
        number = struct.unpack("<I", data)[0]
        print("INFO %d" % number, flush=True)
        user = DIRECTORY.get(number)
        if user is None:
            self.reply(0x07DA, sequence, struct.pack("<HB", 0x00C8, 0x14))
            return
        basic = b"".join(meta_text(user[key]) for key in ("nick", "first", "last", "email", "city"))
        basic += meta_text("") * 5 + meta_text(user["zip"]) + struct.pack("<HBBBBB", user["country"], 0xFD, 1, 0, 2, 1)
        year, month, day = user["birth"]
        more = struct.pack("<HB", user["age"], user["gender"]) + meta_text(user["web"])
        more += struct.pack("<HBB", year, month, day) + bytes(user["languages"]) + b"\0\0"
        more += meta_text(user["city"]) + meta_text("") + struct.pack("<HB", user["country"], 0) + bytes(4)
        more += meta_text("ru") + bytes(8) + meta_text("")
        work = meta_text("Тверь") + meta_text("") * 4 + meta_text("1700") + struct.pack("<H", 7)
        work += meta_text(user["company"]) + meta_text("") + meta_text(user["position"])
        work += struct.pack("<H", user["occupation"]) + meta_text(user["web"]) + meta_text("170001")
        interests = bytes([len(user["interests"])]) + b"".join(
            struct.pack("<H", code) + meta_text(words) for code, words in user["interests"])
        series = [(0x00C8, basic), (0x00DC, more), (0x00D2, work), (0x00E6, meta_text(user["about"])),
                  (0x00F0, interests)]
        replies = [(0x07DA, sequence, struct.pack("<HB", subtype, 0x0A) + fields, 1) for subtype, fields in series]
        replies.append((0x07DA, sequence, struct.pack("<HB", 0x00FA, 0x0A), 0))
        if self.held is not None:
            self.held.extend(replies)
            return
        for reply in replies:
            self.reply(*reply)

    def on_save(self, sequence, data):
        fields = le_tlvs(data)
        user = DIRECTORY[self.own]
        for kind, value in fields.items():
            if kind in SAVED_TEXTS:
                user[SAVED_TEXTS[kind]] = read_meta_text(value)
            elif kind == 0x023A:
                expect(len(value) == 6, "birthday of %d bytes" % len(value))
                user["birth"] = struct.unpack("<HHH", value)
            elif kind == 0x017C:
                expect(len(value) == 2, "gender of %d bytes" % len(value))
                user["gender"] = struct.unpack("<H", value)[0]
        print("SAVED %s" % " ".join("%04x" % kind for kind in fields), flush=True)
        self.reply(0x07DA, sequence, struct.pack("<HB", 0x0C3F, 0x0A))

    def hits(self, sequence, numbers):
        """A hit per number, the last marked; none: the last result empty."""
        if not numbers:
            self.reply(0x07DA, sequence, struct.pack("<HB", 0x01AE, 0x32))
            return
        for at, number in enumerate(numbers):
            user = DIRECTORY[number]
            record = struct.pack("<I", number) + b"".join(
                meta_text(user[key]) for key in ("nick", "first", "last", "email"))
            record += struct.pack("<BHBH", 0, user["status"], user["gender"], user["age"])
            last = at == len(numbers) - 1
            body = struct.pack("<HBH", 0x01AE if last else 0x01A4, 0x0A, len(record)) + record
            if last:
                body += struct.pack("<I", 0)
            self.reply(0x07DA, sequence, body)

    def on_number(self, sequence, data):
        fields = le_tlvs(data)
        expect(list(fields) == [0x0136] and len(fields[0x0136]) == 4, "number search %s" % data.hex())
        number = struct.unpack("<I", fields[0x0136])[0]
        found = [number] if number in DIRECTORY else []
        print("SEARCH number %d" % len(found), flush=True)
        self.hits(sequence, found)

    def on_email(self, sequence, data):
        fields = le_tlvs(data)
        expect(list(fields) == [0x015E], "e-mail search %s" % data.hex())
        email = read_meta_text(fields[0x015E])
        if email == "error@example.org":
            print("SEARCH email error", flush=True)
            self.link.send_snac(0x15, 0x01, struct.pack(">H", 2))
            return
        found = [number for number, user in DIRECTORY.items() if user["email"] == email]
        print("SEARCH email %d" % len(found), flush=True)
        self.hits(sequence, found)

    def on_white(self, sequence, data):
        fields = le_tlvs(data)
        texts = {0x0154: "nick", 0x0140: "first", 0x014A: "last", 0x015E: "email", 0x0190: "city"}
        wanted = {}
        for kind, value in fields.items():
            if kind in texts:
                wanted[texts[kind]] = read_meta_text(value)
            elif kind == 0x017C:
                expect(len(value) == 1, "gender of %d bytes" % len(value))
                wanted["gender"] = value[0]
            elif kind == 0x0168:
                expect(len(value) == 4, "age range of %d bytes" % len(value))
                wanted["ages"] = struct.unpack("<HH", value)
            elif kind == 0x0230:
                expect(value == b"\1", "online-only %s" % value.hex())
                wanted["online"] = True
            else:
                expect(kind in (0x0186, 0x033E, 0x01A4, 0x01CC, 0x01FE, 0x01D6, 0x01EA), "white-pages TLV %04x" % kind)

        def matches(number, user):
            if number == self.own:
                return False
            for key, value in wanted.items():
                if key == "ages":
                    if not value[0] <= user["age"] <= value[1]:
                        return False
                elif key == "online":
                    if user["status"] == 0:
                        return False
                elif user[key] != value:
                    return False
            return True

        found = [number for number, user in sorted(DIRECTORY.items()) if matches(number, user)]
        print("SEARCH white %d" % len(found), flush=True)
        self.hits(sequence, found)


async def main(args):
    server = Server(args)
    await server.open_ports()
    print("PORT %d" % server.login_port, flush=True)
    if args.proxy or args.files:
        proxy = RendezvousProxy(args.timeout, args.proxy_drop)
        server.proxy_port = await proxy.start()
        print("PROXY %d" % server.proxy_port, flush=True)
    if args.redirect_port:
        print("SESSION %d" % server.session_port, flush=True)
    try:
        await server.run()
    except Mismatch as error:
        print("FAIL %s" % error, flush=True)
        return 1
    except EOFError as error:
        print("FAIL client closed too early, %s" % error, flush=True)
        return 1
    print("DONE", flush=True)
    return 0


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("scenario", choices=["login", "wrong-password", "rate-limit", "pause", "close-other", "chat",
                                                 "icons", "big-list", "meta", "answer", "relogin"])
    parser.add_argument("--peer", default="100300")
    parser.add_argument("--peer-password", default="secret2")
    parser.add_argument("--peer-nick", default="Bob")
    parser.add_argument("--next", default="100201")
    parser.add_argument("--next-password", default="secret3")
    parser.add_argument("--user", default="100200")
    parser.add_argument("--password", default="secret")
    parser.add_argument("--parts", type=int, default=3)
    parser.add_argument("--timeout", type=float, default=20)
    parser.add_argument("--logins", type=int, default=2)
    parser.add_argument("--returns", type=int, default=0)
    parser.add_argument("--contacts", type=int, default=1000)
    parser.add_argument("--redirect-port", type=int, default=0)
    parser.add_argument("--own-caps", action="store_true")
    parser.add_argument("--ignored", nargs="*", default=[])
    parser.add_argument("--xstatus", default=None)
    parser.add_argument("--icon-kind", choices=sorted(ICONS), default="png")
    parser.add_argument("--proxy", action="store_true")
    parser.add_argument("--files", default=None)
    parser.add_argument("--proxy-drop", type=int, default=None)
    parser.add_argument("--refused", default=None)
    parser.add_argument("--control", action="store_true")
    parser.add_argument("--criteria", action="store_true")
    sys.exit(asyncio.run(main(parser.parse_args())))
