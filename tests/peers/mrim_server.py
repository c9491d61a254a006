#!/usr/bin/python3
"""A scripted MRIM server, written from the packet layouts: the redirect
port that only names the session port, and the session port where users log
in, get their contact lists and each other's presence, exchange messages
(kept in mail form while the other side is offline), typing notices,
wake-ups and authorization, edit their lists (the acknowledgement codes are
scripted; a group is removed only once it holds no contact, else the answer
is 1; a contact added while it is online is told with its status), and
receive mail counts, new-mail notices, list changes made
elsewhere, directory answers and raw bytes the test asks for; and file
transfers, whose offers and answers it relays between users and whose data
meets on its transfer proxy (a port of its own that pairs the two sides of a
transfer by the proxy session id it handed out and pipes their bytes).

    mrim_server.py --config FILE [--ping SECONDS]

FILE is JSON: {"users": {"alice@mail.ru": {"password": "...",
"groups": ["Friends"], "contacts": [{"address": "bob@mail.ru",
"nick": "Bob", "group": 0, "serverFlags": 0}], "generated": 0,
"details": {...}}}}. "generated": N adds N contacts
"contact00000@mail.ru".. after the listed ones, spread over the groups.
A user with "answers": true is online from the start without a client and
answers every text "You wrote: TEXT" a moment later, as a person would; with
"files": FOLDER beside it he also takes every file offered to him, as a
client that listens does (FileTaker), and without it refuses each at once.
Such a user offers a file when the test says so ("offer", FileGiver).

Prints "REDIRECT <port>", "SESSION <port>", "FILEPROXY <port>" (the transfer
proxy's) and "READY", then one line per thing the clients did (ADDRESS when
a client asks the redirect port, ADDRESS closed when it hangs up a redirect
connection that the server keeps open, HELLO, LOGIN, STATUS, MESSAGE,
RECEIPT, AUTHORIZE, ADDGROUP, ADDCONTACT, MODIFYGROUP, MODIFYCONTACT,
DELETED, SEARCH, MAILSESSION, OFFER, FTACK, PROXY, PROXYACK, PROXYPAIR,
PROXYDONE, CLOSED, and a giver's SILENT, GIVEN and GIVECUT;
"TRANSFERFROM <address>" for every connection the transfer proxy or a
taker's port takes, with the address it came from (at the transfer proxy
once its hello header came: one that leaves before is no client's, passed
over); UNSCRIPTED for a well-formed packet of a kind the server does not
serve, UNDELIVERED for a transfer packet to someone not online: both passed
over, the session kept)
and "FAIL <reason>" for each packet that broke its layout (that session is
then closed). Commands come on standard input, one a line; each
is answered "OK <command>" once done, and the end of the input ends the
server:

    drop LOGIN                       close LOGIN's session at once
    ackcode N                        the next list edit is answered with N
    mailbox LOGIN N                  a MailboxStatus with N unread letters
    newmail LOGIN SENDER SUBJECT     a NewMail notice (texts in hex UTF-8)
    userparams LOGIN N               UserParams with MESSAGES.UNREAD = N
    offline TO FROM FLAGS DATE HEX   keeps an offline message in mail form,
                                     reported "STORED TO ID" (the id its
                                     deletion is reported with)
    losedeletes LOGIN                LOGIN's deletions of offline messages
                                     are taken and not carried out (as if
                                     its connection ended before they were
                                     read), each reported "LOST LOGIN ID"
    keepdeletes LOGIN                carries them out again
    raw LOGIN HEX                    sends these bytes as they are
    say FROM TO HEX                  FROM sends TO (logged in) a text (hex UTF-8)
                                     as the server passes a message on
    write FROM TO HEX                FROM writes TO a text (hex UTF-8) as a
                                     user does: passed on at once when TO
                                     is logged in ("DELIVERED TO"), else
                                     kept for TO's next login ("KEPT TO")
    burst FROM TO N HEX              FROM sends TO (logged in) N texts at once,
                                     the text (hex UTF-8), a blank and 1..N;
                                     each reported "SAID FROM TO ID TEXTHEX",
                                     ID the one its receipt names
    wakeup FROM TO                   FROM wakes TO (logged in) up, as the
                                     server passes a wake-up on
    offer FROM TO PATH [silent] [as=NAMEHEX]
                                     FROM, a user without a client, offers TO
                                     (logged in) the file at PATH, announcing
                                     the addresses of a client that does not
                                     listen, or with "silent" a port of his
                                     that takes the connection and never
                                     says a word (FileGiver); with "as=" under
                                     that name (hex UTF-8) in place of the
                                     file's own
    elsewhere LOGIN ADDRESS NICKHEX GROUP
                                     adds a contact from another client and
                                     sends LOGIN its new contact list
    hold [acks]                      keeps the answers to directory requests,
                                     or with "acks" the acknowledgements of
                                     list edits (the requests are still
                                     reported and applied as they come)
    release                          sends the kept answers in the order they
                                     were kept and stops keeping
    redirect close|open|silent       how the redirect port answers from now
                                     on: close (the default) sends the
                                     address and a line end and hangs up;
                                     open sends the address alone and keeps
                                     the connection until the client hangs
                                     up; silent says nothing until the next
                                     redirect command, which answers the
                                     waiting connections its own way
    greet on|off                     off: a Hello gets no answer (a session
                                     server that took the connection and
                                     froze); on, the default, answers again
    mute LOGIN                       LOGIN's texts still go through, but their
                                     delivery status is never answered (a
                                     server that froze)
    freeze LOGIN                     nothing more passes LOGIN's session
                                     either way, and the connection stays
                                     open (a network that holds every byte);
                                     the next login of LOGIN replaces it
    down                             closes the ports and every client's
                                     session (a server that went away)
    up                               opens the same ports again
"""

import argparse
import asyncio
import base64
import hashlib
import json
import os
import struct
import sys
import zlib

from peer_files import Incoming

MAGIC = 0xDEADBEEF
VERSION = 0x00010013
HEADER = struct.Struct("<7I16s")
MAX_BODY = 1 << 20

HELLO, HELLO_ACK, LOGIN_ACK, LOGIN_REJECT, PING = 0x1001, 0x1002, 0x1004, 0x1005, 0x1006
MESSAGE, INCOMING, USER_STATUS, MESSAGE_RECEIVED, MESSAGE_STATUS = 0x1008, 0x1009, 0x100F, 0x1011, 0x1012
LOGOUT, USER_PARAMS = 0x1013, 0x1015
ADD_CONTACT, ADD_ACK, MODIFY_CONTACT, MODIFY_ACK = 0x1019, 0x101A, 0x101B, 0x101C
OFFLINE, DELETE_OFFLINE, AUTHORIZE, AUTHORIZE_ACK, CHANGE_STATUS = 0x101D, 0x101E, 0x1020, 0x1021, 0x1022
GET_MAIL_SESSION, MAIL_SESSION, USER_DETAILS, SEARCH = 0x1024, 0x1025, 0x1028, 0x1029
MAILBOX_STATUS, CONTACT_LIST, LOGIN, NEW_MAIL = 0x1033, 0x1037, 0x1038, 0x1048
FILE_TRANSFER, FILE_TRANSFER_ACK, PROXY, PROXY_ACK = 0x1026, 0x1027, 0x1044, 0x1045
PROXY_HELLO, PROXY_HELLO_ACK, PROXY_VERSION = 0x1046, 0x1047, 0x00010009

FLAG_AUTHORIZE, FLAG_RICH, FLAG_TYPING, FLAG_WAKEUP = 0x8, 0x80, 0x400, 0x4000
FLAG_UTF16, FLAG_CP1251 = 0x00100000, 0x00200000
GROUP_MASK = b"us"
# The date a message kept for an offline user carries.
OFFLINE_DATE = "Mon, 1 Mar 2010 10:00:00 +0300"
CONTACT_MASK = b"uussuussssus"


class Mismatch(Exception):
    pass


def out(line):
    print(line, flush=True)


def ul(value):
    return struct.pack("<I", value & 0xFFFFFFFF)


def lps(data):
    return ul(len(data)) + data


def utf16(text):
    return text.encode("utf-16-le")


def packet(kind, sequence, body):
    return HEADER.pack(MAGIC, VERSION, sequence, kind, len(body), 0, 0, bytes(16)) + body


def wakeup_rich(text):
    """Checks a wake-up's rich part (its zero byte gone): Base64 of a zlib
    stream holding UL 2, the RTF document and the 4-byte background colour.
    Its wording, and so its length, is the client's own."""
    try:
        block = Body(zlib.decompress(base64.b64decode(text, validate=True)), "wake-up rich part")
    except (ValueError, zlib.error) as error:
        raise Mismatch("wake-up rich part: %s" % error)
    expect(block.ul() == 2, "wake-up rich part count")
    expect(block.lps().startswith(b"{\\rtf"), "wake-up rich part document")
    expect(len(block.lps()) == 4, "wake-up rich part colour")
    block.end()


class Body:
    """A received body, read field by field; every count is checked."""

    def __init__(self, data, name):
        self.data, self.pos, self.name = data, 0, name

    def ul(self):
        if self.pos + 4 > len(self.data):
            raise Mismatch("%s: a number runs past the body" % self.name)
        value = struct.unpack_from("<I", self.data, self.pos)[0]
        self.pos += 4
        return value

    def lps(self):
        size = self.ul()
        if self.pos + size > len(self.data):
            raise Mismatch("%s: a string of %d bytes runs past the body" % (self.name, size))
        value = self.data[self.pos:self.pos + size]
        self.pos += size
        return value

    def take(self, size):
        if self.pos + size > len(self.data):
            raise Mismatch("%s: %d bytes run past the body" % (self.name, size))
        value = self.data[self.pos:self.pos + size]
        self.pos += size
        return value

    def left(self):
        return len(self.data) - self.pos

    def end(self):
        if self.pos != len(self.data):
            raise Mismatch("%s: %d bytes after the last field" % (self.name, len(self.data) - self.pos))


def expect(condition, reason):
    if not condition:
        raise Mismatch(reason)


def decode_text(flags, raw):
    if flags & FLAG_CP1251 or not flags & FLAG_UTF16:
        return raw.decode("cp1251", "replace")
    return raw.decode("utf-16-le", "replace")


def shown(text):
    """A text on one report line: UTF-8 in hex, so that any text fits."""
    return text.encode("utf-8").hex() or "-"


class Contact:
    def __init__(self, address, nick, group, server_flags=0, flags=0, server_id=0):
        self.address, self.nick, self.group = address, nick, group
        self.server_flags, self.flags, self.server_id = server_flags, flags, server_id


def contact_entry(contact, peer):
    """One contact as the contact-list packet carries it; `peer` is its user
    while online, else None."""
    status, uri, title = (peer.status, peer.uri, peer.title) if peer else (0, "", "")
    agent = b'client="scripted"' if peer else b""
    return (ul(contact.flags | 0x200) + ul(contact.group) + lps(contact.address.encode()) + lps(utf16(contact.nick)) +
            ul(contact.server_flags) + ul(status) + lps(b"") + lps(uri.encode()) + lps(title.encode()) +
            lps(b"") + ul(0x3FF if peer else 0) + lps(agent))


def generated_contacts(count, groups):
    """`count` contacts spread over the user's groups, for big-list runs."""
    return [{"address": "contact%05d@mail.ru" % i, "nick": "Контакт %d" % i, "group": i % max(groups, 1)}
            for i in range(count)]


class User:
    def __init__(self, login, spec):
        self.login = login
        self.password = spec.get("password", "")
        self.groups = [[0, name] for name in spec.get("groups", ["General"])]
        listed = spec.get("contacts", [])
        self.generated_from = len(listed)
        listed = listed + generated_contacts(spec.get("generated", 0), len(self.groups))
        self.contacts = [Contact(c["address"], c.get("nick", ""), c.get("group", 0), c.get("serverFlags", 0),
                                 c.get("flags", 0), 20 + i) for i, c in enumerate(listed)]
        self.details = spec.get("details", {})
        self.session = None
        self.status, self.uri, self.title = 0, "", ""
        self.offline = []
        # A run of contacts who are no users of this server: never online,
        # so their entries are the same at every login and are encoded once,
        # before the ports are announced (a big list re-encoded at each login
        # would time this server rather than its client). (first, end, bytes)
        # until an edit touches one of them.
        self.fixed = None

    def fix(self, logins):
        """Encodes the generated contacts once, if none of them is a user."""
        first, end = self.generated_from, len(self.contacts)
        run = self.contacts[first:end]
        if run and not any(c.address in logins for c in run):
            self.fixed = (first, end, b"".join(contact_entry(c, None) for c in run))

    def edited(self, contact):
        """`contact` changed: the encoded run no longer holds if it is in it."""
        if self.fixed and self.fixed[0] <= self.contacts.index(contact) < self.fixed[1]:
            self.fixed = None

    def split_list(self):
        """The contacts before the encoded run, its bytes, the contacts after
        it; with no run, every contact comes before."""
        if self.fixed is None:
            return self.contacts, b"", []
        first, end, encoded = self.fixed
        return self.contacts[:first], encoded, self.contacts[end:]

    def find(self, address):
        for contact in self.contacts:
            if contact.address == address and not contact.flags & 1:
                return contact
        return None

    def live_groups(self):
        return [g for g in self.groups if not g[0] & 1]


class Server:
    def __init__(self, users, ping):
        self.users = {login: User(login, spec) for login, spec in users.items()}
        for user in self.users.values():
            user.fix(self.users)
        self.ping = ping
        self.ack_codes = []
        self.next_message_id = 1000
        self.next_offline_id = 1
        self.session_port = 0
        self.transfers = Transfers(self)
        # Kinds of answer kept back while the test holds them, and the kept
        # answers: (session, kind, sequence, body).
        self.holding = set()
        self.held = []
        # Hellos are answered unless the test froze the greeting.
        self.greeting = True
        self.redirector = Redirector(self)
        # Users whose texts get no delivery status.
        self.muted = set()
        # Users whose deletions of offline messages are lost on the way.
        self.losing_deletes = set()

    def ack_code(self):
        return self.ack_codes.pop(0) if self.ack_codes else 0

    def online(self, login):
        user = self.users.get(login)
        return user if user is not None and user.session is not None else None

    def contact_list(self, user):
        # Joined once at the end: a list of thousands would otherwise be copied once per contact.
        parts = [ul(0) + ul(len(user.groups)) + lps(GROUP_MASK) + lps(CONTACT_MASK)]
        for flags, name in user.groups:
            parts.append(ul(flags | 0x200) + lps(utf16(name)))
        before, encoded, after = user.split_list()
        parts += [contact_entry(c, self.online(c.address)) for c in before]
        parts.append(encoded)
        parts += [contact_entry(c, self.online(c.address)) for c in after]
        return b"".join(parts)

    def user_status(self, user):
        return (ul(user.status) + lps(user.uri.encode()) + lps(utf16(user.title)) + lps(b"") +
                lps(user.login.encode()) + ul(0x3FF) + lps(b'client="scripted"'))

    def tell_watchers(self, user):
        """Everyone online who lists `user` learns its status."""
        for other in self.users.values():
            if other.session is not None and other is not user and other.find(user.login):
                other.session.send(USER_STATUS, 0, self.user_status(user))

    def mail_form(self, sender, flags, date, raw):
        text = ("From: %s\r\nDate: %s\r\nX-MRIM-Flags: %08x\r\nContent-Type: text/plain; charset=UTF-16LE\r\n\r\n"
                % (sender, date, flags))
        return text.encode("cp1251") + base64.b64encode(raw) + b"\r\n"

    def deliver(self, sender, session, flags, raw, rich=b""):
        """Hands SESSION a message of SENDER, as the server passes one on;
        answers the message's id."""
        self.next_message_id += 1
        session.send(INCOMING, 0, ul(self.next_message_id) + ul(flags) + lps(sender.encode()) + lps(raw) + lps(rich))
        return self.next_message_id

    def keep_offline(self, login, sender, flags, date, raw):
        """Answers the kept message's id."""
        user = self.users[login]
        user.offline.append((struct.pack("<Q", self.next_offline_id), self.mail_form(sender, flags, date, raw)))
        self.next_offline_id += 1
        return self.next_offline_id - 1


class Answerer:
    """The session of a user who is there without a client: texts sent to
    it are answered, file transfers go to its FileTaker, everything else it
    is sent is dropped."""

    class Writer:
        def is_closing(self):
            return False

        async def drain(self):
            pass

        def close(self):
            pass

    def __init__(self, server, user, folder):
        self.server, self.user = server, user
        self.writer = Answerer.Writer()
        self.files = FileTaker(server, self, folder)
        self.offers = FileGiver(server, self)
        user.session, user.status = self, 1

    def send(self, kind, sequence, body):
        # An answer to one of his own offers is his giver's; the rest of the
        # transfer packets are his taker's.
        answer = Body(body, "%04x to %s" % (kind, self.user.login))
        if kind in (FILE_TRANSFER_ACK, PROXY_ACK) and self.offers.take(answer, kind):
            return
        taken = {FILE_TRANSFER: self.files.on_offer, FILE_TRANSFER_ACK: self.files.on_answer,
                 PROXY: self.files.on_proxy}.get(kind)
        if taken is not None:
            taken(Body(body, "%04x to %s" % (kind, self.user.login)))
        if kind != INCOMING:
            return
        incoming = Body(body, "incoming")
        incoming.ul()
        flags, sender, raw = incoming.ul(), incoming.lps().decode(), incoming.lps()
        if flags & (FLAG_TYPING | FLAG_AUTHORIZE | FLAG_WAKEUP) or not flags & FLAG_UTF16:
            return
        answer = "You wrote: " + decode_text(flags, raw)
        asyncio.get_running_loop().call_later(0.3, self.answer, sender, answer)

    def answer(self, to, text):
        peer = self.server.online(to)
        if peer is None:
            return
        self.server.deliver(self.user.login, peer.session, FLAG_UTF16, utf16(text))


class Session:
    def __init__(self, server, reader, writer):
        self.server, self.reader, self.writer = server, reader, writer
        self.user = None
        self.greeted = False
        # Cleared while the session is frozen: nothing is read or sent.
        self.flowing = asyncio.Event()
        self.flowing.set()
        self.handlers = {
            HELLO: self.on_hello, LOGIN: self.on_login, PING: self.on_ping, MESSAGE: self.on_message,
            MESSAGE_RECEIVED: self.on_receipt, AUTHORIZE: self.on_authorize, CHANGE_STATUS: self.on_status,
            ADD_CONTACT: self.on_add, MODIFY_CONTACT: self.on_modify, DELETE_OFFLINE: self.on_delete,
            GET_MAIL_SESSION: self.on_mail_session, SEARCH: self.on_search,
            FILE_TRANSFER: self.on_offer, FILE_TRANSFER_ACK: self.on_transfer_ack, PROXY: self.on_proxy,
            PROXY_ACK: self.on_proxy_ack,
        }

    def send(self, kind, sequence, body):
        if not self.writer.is_closing() and self.flowing.is_set():
            self.writer.write(packet(kind, sequence, body))

    def name(self):
        return self.user.login if self.user else "-"

    async def run(self):
        try:
            while True:
                await self.flowing.wait()
                try:
                    head = await self.reader.readexactly(HEADER.size)
                except (asyncio.IncompleteReadError, ConnectionError):
                    break
                magic, version, sequence, kind, length, _, _, reserved = HEADER.unpack(head)
                expect(magic == MAGIC, "magic %08x" % magic)
                expect(version == VERSION, "version %08x" % version)
                expect(reserved == bytes(16) and length <= MAX_BODY, "header %s" % head.hex())
                body = await self.reader.readexactly(length)
                handler = self.handlers.get(kind)
                expect(kind in (HELLO, LOGIN) or self.user is not None, "packet %04x before login" % kind)
                if handler is None:
                    out("UNSCRIPTED %s %04x" % (self.name(), kind))
                    continue
                handler(sequence, Body(body, "%04x" % kind))
                await self.writer.drain()
        except Mismatch as error:
            out("FAIL %s %s" % (self.name(), error))
        except (asyncio.IncompleteReadError, ConnectionError):
            pass
        self.leave()

    def leave(self):
        if self.user is not None and self.user.session is self:
            self.user.session = None
            self.user.status = 0
            self.server.tell_watchers(self.user)
            out("CLOSED %s" % self.user.login)
        self.writer.close()

    def on_hello(self, sequence, body):
        body.end()
        expect(not self.greeted, "a second Hello")
        self.greeted = True
        out("HELLO")
        if self.server.greeting:
            self.send(HELLO_ACK, sequence, ul(self.server.ping))

    def answer(self, kind, sequence, body):
        """Sends an answer the test may be holding back."""
        if kind in self.server.holding:
            self.server.held.append((self, kind, sequence, body))
        else:
            self.send(kind, sequence, body)

    def on_login(self, sequence, body):
        expect(self.greeted and self.user is None, "Login out of turn")
        login, password = body.lps().decode(), body.lps().decode()
        status, uri = body.ul(), body.lps().decode()
        expect(body.lps() == b"" and body.lps() == b"", "x-status texts in the login")
        expect(body.ul() == 0x3FF, "features")
        agent, language, description = body.lps(), body.lps(), body.lps()
        body.end()
        expect(agent.startswith(b'client="Yol Mobile ') and b'version="2.0"' in agent, "user agent %r" % agent)
        expect(language == b"ru" and description.startswith(b"Yol Mobile "), "client description")
        user = self.server.users.get(login)
        if user is None or user.password != password:
            out("REJECTED %s" % login)
            self.send(LOGIN_REJECT, sequence, lps(b"Invalid login"))
            return
        if user.session is not None:
            user.session.send(LOGOUT, 0, ul(0x10))
            user.session.writer.close()
            # A frozen session reads its closed connection and ends.
            user.session.flowing.set()
        self.user, user.session = user, self
        user.status, user.uri, user.title = status, uri, ""
        self.send(LOGIN_ACK, sequence, b"")
        self.send(CONTACT_LIST, 0, self.server.contact_list(user))
        # The encoded run is never online: only the others can have a status.
        before, _, after = user.split_list()
        for contact in before + after:
            peer = self.server.online(contact.address)
            if peer is not None:
                self.send(USER_STATUS, 0, self.server.user_status(peer))
        for key, text in user.offline:
            self.send(OFFLINE, 0, key + lps(text))
        self.server.tell_watchers(user)
        out("LOGIN %s %d %s" % (login, status, uri or "-"))

    def on_ping(self, sequence, body):
        body.end()

    def on_status(self, sequence, body):
        status, uri = body.ul(), body.lps().decode()
        title, description = body.lps(), body.lps()
        expect(body.ul() == 0x3FF, "features")
        body.end()
        expect(len(title) % 2 == 0 and len(description) % 2 == 0, "x-status texts are not UTF-16")
        self.user.status, self.user.uri = status, uri
        self.server.tell_watchers(self.user)
        out("STATUS %s %d %s" % (self.user.login, status, uri or "-"))

    def on_message(self, sequence, body):
        flags, to, raw = body.ul(), body.lps().decode(), body.lps()
        rich = body.lps() if body.left() else None
        body.end()
        if flags & FLAG_AUTHORIZE:
            block = Body(base64.b64decode(raw, validate=True), "authorization block")
            expect(block.ul() == 2, "authorization block count")
            block.lps()
            text = block.lps().decode("utf-16-le")
            block.end()
        elif flags & FLAG_WAKEUP:
            expect(raw == b" " and rich is not None and rich.endswith(b"\0"), "wake-up rich part")
            wakeup_rich(rich[:-1])
            text = "wakeup"
        elif flags & FLAG_TYPING:
            expect(raw == b" " and rich == b"", "typing notice body")
            text = "typing"
        else:
            expect(flags & FLAG_UTF16 and rich == b"" and len(raw) % 2 == 0, "text message layout")
            text = decode_text(flags, raw)
        out("MESSAGE %s %s %08x %d %s" % (self.user.login, to, flags, sequence, shown(text)))
        peer = self.server.online(to)
        if peer is not None:
            self.server.deliver(self.user.login, peer.session, flags, raw, rich or b"")
        elif to in self.server.users and flags & FLAG_UTF16 and not flags & FLAG_TYPING:
            self.server.keep_offline(to, self.user.login, flags, OFFLINE_DATE, raw)
        if not flags & (FLAG_TYPING | FLAG_AUTHORIZE | FLAG_WAKEUP) and self.user.login not in self.server.muted:
            self.send(MESSAGE_STATUS, sequence, ul(0))

    def on_receipt(self, sequence, body):
        sender, number = body.lps().decode(), body.ul()
        body.end()
        out("RECEIPT %s %s %d" % (self.user.login, sender, number))

    def on_authorize(self, sequence, body):
        address = body.lps().decode()
        body.end()
        out("AUTHORIZE %s %s" % (self.user.login, address))
        other = self.server.users.get(address)
        contact = other.find(self.user.login) if other else None
        if contact is not None:
            contact.server_flags &= ~1
            other.edited(contact)
            if other.session is not None:
                other.session.send(AUTHORIZE_ACK, 0, lps(self.user.login.encode()))

    def on_add(self, sequence, body):
        flags, group = body.ul(), body.ul()
        address, name, phone, auth = body.lps().decode(), body.lps(), body.lps(), body.lps()
        expect(body.ul() == 0 and phone == b"", "trailing fields of AddContact")
        body.end()
        name = name.decode("utf-16-le")
        code = self.server.ack_code()
        user = self.user
        peer = None
        if flags & 2:
            expect(address == "" and auth == b"", "group addition with an address")
            expect(flags >> 24 == len(user.live_groups()), "group position %d" % (flags >> 24))
            new_id = len(user.groups)
            if code == 0:
                user.groups.append([flags & 0xFFFFFF, name])
            out("ADDGROUP %s %s %d" % (user.login, shown(name), code))
        else:
            block = Body(base64.b64decode(auth, validate=True), "authorization text")
            expect(block.ul() == 2 and block.lps() == b"", "authorization text sender")
            request = block.lps().decode("utf-16-le")
            block.end()
            new_id = 20 + len(user.contacts)
            if code == 0:
                user.contacts.append(Contact(address, name, group, 1, 0, new_id))
                peer = self.server.online(address)
                if peer is not None:
                    self.server.deliver(user.login, peer.session, 0x0000000C, auth)
            out("ADDCONTACT %s %s %s %d %s %d" % (user.login, address, shown(name), group, shown(request), code))
        self.answer(ADD_ACK, sequence, ul(code) + ul(new_id))
        # As at login, a contact added while it is online is told with its
        # status (before the acknowledgement, when that is held back).
        if peer is not None:
            self.send(USER_STATUS, 0, self.server.user_status(peer))

    def on_modify(self, sequence, body):
        number, flags, group = body.ul(), body.ul(), body.ul()
        address, name, phone = body.lps().decode(), body.lps().decode("utf-16-le"), body.lps()
        body.end()
        code = self.server.ack_code()
        user = self.user
        if address == "":
            expect(number < len(user.groups) and phone == b"", "group %d" % number)
            # A group that still holds contacts is not removed: its
            # contacts have to go first.
            if code == 0 and flags & 1 and any(c.group == number and not c.flags & 1 for c in user.contacts):
                code = 1
            if code == 0:
                user.groups[number] = [flags, name]
            out("MODIFYGROUP %s %d %08x %s %d" % (user.login, number, flags, shown(name), code))
        else:
            contact = next((c for c in user.contacts if c.server_id == number), None)
            expect(contact is not None and contact.address == address, "contact %d %s" % (number, address))
            if code == 0:
                contact.flags, contact.group, contact.nick = flags, group, name
                user.edited(contact)
            out("MODIFYCONTACT %s %s %08x %d %s %d" % (user.login, address, flags, group, shown(name), code))
        self.answer(MODIFY_ACK, sequence, ul(code))

    def on_delete(self, sequence, body):
        key = body.take(8)
        body.end()
        if self.user.login in self.server.losing_deletes:
            out("LOST %s %d" % (self.user.login, struct.unpack("<Q", key)[0]))
            return
        before = len(self.user.offline)
        self.user.offline = [m for m in self.user.offline if m[0] != key]
        expect(len(self.user.offline) == before - 1, "deleting an unknown offline message %s" % key.hex())
        out("DELETED %s %d" % (self.user.login, struct.unpack("<Q", key)[0]))

    def on_mail_session(self, sequence, body):
        body.end()
        out("MAILSESSION %s" % self.user.login)
        self.send(MAIL_SESSION, sequence, ul(1) + lps(("key-" + self.user.login.split("@")[0]).encode()))

    # Directory parameters: number -> (field of the details, encoding).
    SEARCH_FIELDS = {0: (None, "utf-8"), 1: (None, "utf-8"), 2: ("Nickname", "utf-16-le"),
                     3: ("FirstName", "utf-16-le"), 4: ("LastName", "utf-16-le"), 5: ("Sex", "utf-16-le"),
                     7: (None, "utf-8"), 8: (None, "utf-8"), 9: (None, "utf-16-le"), 11: ("Country_ID", "utf-8")}
    ROW_FIELDS = ["Username", "Domain", "Nickname", "FirstName", "LastName", "Sex", "Birthday", "Location",
                  "Country_ID", "Zodiac", "Mrim_Status", "Status_URI"]
    WIDE_FIELDS = {"Nickname", "FirstName", "LastName", "Location"}

    def on_search(self, sequence, body):
        params = {}
        while body.left():
            number = body.ul()
            expect(number in self.SEARCH_FIELDS, "SEARCH: unknown parameter %d" % number)
            expect(number not in params, "SEARCH: parameter %d twice" % number)
            params[number] = body.lps().decode(self.SEARCH_FIELDS[number][1])
        expect(params, "SEARCH: no parameter")
        out("SEARCH %s %08x %s" % (self.user.login, sequence,
                                   ",".join("%d=%s" % (k, shown(v)) for k, v in sorted(params.items()))))
        if 0 in params or 1 in params:
            expect(0 in params and 1 in params, "SEARCH: half an address")
            found = [u for login, u in self.server.users.items() if login == "%s@%s" % (params[0], params[1])]
        else:
            criteria = {self.SEARCH_FIELDS[n][0]: v for n, v in params.items() if self.SEARCH_FIELDS[n][0]}
            found = [u for u in self.server.users.values()
                     if all(str(u.details.get(f, "")).lower() == v.lower() for f, v in criteria.items())]
        if not found:
            self.answer(USER_DETAILS, sequence, ul(0) + ul(0) + ul(0) + ul(0))
            return
        rows = b""
        for user in found:
            values = {"Username": user.login.split("@")[0], "Domain": user.login.split("@")[1],
                      "Mrim_Status": str(user.status), "Status_URI": user.uri}
            values.update(user.details)
            rows += b"".join(lps(utf16(values.get(n, ""))) if n in self.WIDE_FIELDS
                             else lps(str(values.get(n, "")).encode("cp1251")) for n in self.ROW_FIELDS)
        self.answer(USER_DETAILS, sequence, ul(1) + ul(len(self.ROW_FIELDS)) + ul(50) + ul(0) +
                    b"".join(lps(n.encode()) for n in self.ROW_FIELDS) + rows)


def wide_block(body, name):
    """The second description block: 1, the byte count, the UTF-16LE list."""
    block = Body(body.lps(), name + " description block")
    expect(block.ul() == 1, "%s: description block count" % name)
    wide = block.lps()
    block.end()
    return wide


def expect_same_list(raw, wide, name):
    expect(raw.decode("cp1251") == wide.decode("utf-16-le"), "%s: the two file lists differ" % name)


class Transfers:
    """Relays the transfer packets between the two users and hands out
    proxy sessions."""

    def __init__(self, server):
        self.server, self.proxy_port, self.pending = server, 0, {}

    def relay(self, session, to, kind, body_after_peer, status=None):
        peer = self.server.online(to)
        if peer is None:
            out("UNDELIVERED %s %s %04x" % (session.user.login, to, kind))
            return
        head = b"" if status is None else ul(status)
        peer.session.send(kind, 0, head + lps(session.user.login.encode("cp1251")) + body_after_peer)


def on_offer(self, sequence, body):
    to, sid, total, rest = body.lps().decode("cp1251"), body.ul(), body.ul(), body.ul()
    expect(rest == body.left(), "FileTransfer: the rest length %d is not the %d bytes left" % (rest, body.left()))
    files = body.lps()
    wide = wide_block(body, "FileTransfer")
    addresses = body.lps()
    body.end()
    expect_same_list(files, wide, "FileTransfer")
    items = files.decode("cp1251").split(";")
    expect(len(items) == 3 and items[2] == "" and int(items[1]) == total, "FileTransfer: file list %r" % files)
    expect(len(addresses) == 26 and addresses.endswith(b":2042;"), "FileTransfer: addresses %r" % addresses)
    out("OFFER %s %s %d %s %d" % (self.user.login, to, sid, shown(items[0]), total))
    self.server.transfers.relay(self, to, FILE_TRANSFER, ul(sid) + ul(total) + ul(rest) + lps(files) +
                                lps(ul(1) + lps(wide)) + lps(addresses))


def on_transfer_ack(self, sequence, body):
    status, to, sid, addresses = body.ul(), body.lps().decode("cp1251"), body.ul(), body.lps()
    body.end()
    expect((len(addresses) == 26) == (status == 4), "FileTransferAck %d: addresses %r" % (status, addresses))
    out("FTACK %s %s %d" % (self.user.login, to, status))
    self.server.transfers.relay(self, to, FILE_TRANSFER_ACK, ul(sid) + lps(addresses), status)


def on_proxy(self, sequence, body):
    to, sid, data_type, files, addresses = body.lps().decode("cp1251"), body.ul(), body.ul(), body.lps(), body.lps()
    proxy_id = body.take(16)
    wide = wide_block(body, "Proxy")
    body.end()
    expect(data_type == 2 and addresses == b"" and proxy_id == bytes(16), "Proxy: request layout")
    expect_same_list(files, wide, "Proxy")
    transfers = self.server.transfers
    proxy_id = os.urandom(16)
    transfers.pending[proxy_id] = None
    out("PROXY %s %s" % (self.user.login, to))
    where = b"127.0.0.1:%d;" % transfers.proxy_port
    transfers.relay(self, to, PROXY, ul(sid) + ul(2) + lps(files) + lps(where) + proxy_id + lps(ul(1) + lps(wide)))


def on_proxy_ack(self, sequence, body):
    status, to, sid, data_type = body.ul(), body.lps().decode("cp1251"), body.ul(), body.ul()
    files, addresses, proxy_id = body.lps(), body.lps(), body.take(16)
    body.end()
    expect(data_type == 2 and proxy_id in self.server.transfers.pending, "ProxyAck: unknown proxy session")
    out("PROXYACK %s %s %d" % (self.user.login, to, status))
    self.server.transfers.relay(self, to, PROXY_ACK, ul(sid) + ul(2) + lps(files) + lps(addresses) + proxy_id, status)


Session.on_offer, Session.on_transfer_ack, Session.on_proxy, Session.on_proxy_ack = (
    on_offer, on_transfer_ack, on_proxy, on_proxy_ack)


HELLO_TEXT, GET_FILE_TEXT = b"Zem_FT_HELLO ", b"Zem_FT_GET_FILE "
# How long a user without a client waits for the sender's connection and
# for each of its reads, in seconds.
TRANSFER_PATIENCE = 120


def offered_files(files):
    """The (name, size) items of a file list "name;size;..." in Windows-1251;
    text after the last separator is no item."""
    parts = files.split(b";")
    return [(parts[i], int(parts[i + 1])) for i in range(0, len(parts) - 2, 2)]


class FileTaker:
    """A user without a client (Answerer) taking the files offered to him,
    as a client that listens does: he answers the offer with
    FileTransferAck 4 and the address he listens on, the sender connects
    there and says its hello, and he asks for each file by its offered name
    and keeps its bytes in his folder (peer_files.py). Reports his answer as
    "FTACK <user> <sender> <status>", then per file "RECEIVED <size> <sha1>
    <name>", or "CUT <sender> <session> <got> of <size>" for a transfer that
    ended short and "CANCELLED <sender> <session>" for one the sender called
    off. A proxy asked for instead is declined (ProxyAck 0): he is there to
    connect to. Without a folder every offer is refused at once
    (FileTransferAck 0)."""

    def __init__(self, server, session, folder):
        self.server, self.session, self.folder = server, session, folder
        # The transfers under way by sender and session id.
        self.tasks = {}

    def answer(self, sender, sid, status, addresses=b""):
        out("FTACK %s %s %d" % (self.session.user.login, sender, status))
        self.server.transfers.relay(self.session, sender, FILE_TRANSFER_ACK, ul(sid) + lps(addresses), status)

    def on_offer(self, body):
        sender, sid = body.lps().decode("cp1251"), body.ul()
        # The total and the length of the rest: the server checked them.
        body.take(8)
        files = offered_files(body.lps())
        body.lps()
        body.lps()
        body.end()
        if self.folder is None or not files:
            self.answer(sender, sid, 0)
            return
        self.tasks[(sender, sid)] = asyncio.ensure_future(self.take(sender, sid, files))

    def on_answer(self, body):
        """The sender's FileTransferAck for a transfer under way: called off."""
        body.ul()
        key = (body.lps().decode("cp1251"), body.ul())
        task = self.tasks.pop(key, None)
        if task is not None:
            task.cancel()

    def on_proxy(self, body):
        sender, sid, data_type, files = body.lps().decode("cp1251"), body.ul(), body.ul(), body.lps()
        body.lps()
        proxy_id = body.take(16)
        out("PROXYACK %s %s 0" % (self.session.user.login, sender))
        self.server.transfers.relay(self.session, sender, PROXY_ACK,
                                    ul(sid) + ul(data_type) + lps(files) + lps(b"") + proxy_id, 0)

    async def take(self, sender, sid, files):
        arrived = asyncio.get_running_loop().create_future()

        def arrive(reader, writer):
            out("TRANSFERFROM %s" % writer.get_extra_info("peername")[0])
            if arrived.done():
                writer.close()
            else:
                arrived.set_result((reader, writer))

        listener = await asyncio.start_server(arrive, "127.0.0.1", 0)
        writer = incoming = None
        got = 0
        try:
            self.answer(sender, sid, 4, b"127.0.0.1:%d;" % listener.sockets[0].getsockname()[1])
            reader, writer = await asyncio.wait_for(arrived, TRANSFER_PATIENCE)
            listener.close()
            hello = await asyncio.wait_for(reader.readuntil(b"\0"), TRANSFER_PATIENCE)
            expect(hello[:-1].lower() == (HELLO_TEXT + sender.encode("cp1251")).lower(),
                   "transfer hello %r from %s" % (hello, sender))
            for name, size in files:
                incoming = Incoming(self.folder, name.decode("cp1251"), size)
                # An empty file has nothing to ask for.
                if size:
                    writer.write(GET_FILE_TEXT + name + b"\0")
                while incoming.missing():
                    data = await asyncio.wait_for(reader.read(min(1 << 16, incoming.missing())), TRANSFER_PATIENCE)
                    if not data:
                        raise EOFError
                    incoming.write(data)
                got += size
                out(incoming.keep())
                incoming = None
        except Mismatch as error:
            out("FAIL transfer %s" % error)
        except (EOFError, ConnectionError, asyncio.IncompleteReadError, asyncio.LimitOverrunError,
                asyncio.TimeoutError):
            out("CUT %s %d %d of %d" % (sender, sid, got + (incoming.done if incoming else 0),
                                        sum(size for _, size in files)))
        except asyncio.CancelledError:
            out("CANCELLED %s %d" % (sender, sid))
        finally:
            listener.close()
            if incoming is not None:
                incoming.discard()
            if writer is not None:
                writer.close()
            if self.tasks.get((sender, sid)) is asyncio.current_task():
                del self.tasks[(sender, sid)]


class FileGiver:
    """A user without a client offering a file ("offer"), as a client that
    does not listen: he announces the placeholder addresses such a client
    sends, or with "silent" a port of his that takes the connection and
    never says a word (reported "SILENT <from> <to> taken" when a connection
    comes, "SILENT <from> <to> dropped" when the other side hangs it up).
    Told by FileTransferAck 4 that none of them would do, he asks the server
    for its proxy as such a client does, meets the receiver there, answers
    its hello and sends the file it asks for: "GIVEN <size> <sha1> <name>"
    once every byte went, "GIVECUT <to> <session> <why>" for a transfer that
    did not end so. A refusal (FileTransferAck 0) is reported "DECLINED
    <to> <session>"; any other answer ends the offer."""

    PLACEHOLDERS = b"0.0.0.1:2041;0.0.0.2:2042;"

    def __init__(self, server, session):
        self.server, self.session = server, session
        # The offers waiting for an answer by receiver and session id:
        # (name, data, files, wide, silent listener or None).
        self.offers = {}

    def login(self):
        return self.session.user.login

    async def offer(self, to, path, silent, name=None):
        with open(path, "rb") as f:
            data = f.read()
        name = (name or os.path.basename(path)).encode("cp1251")
        sid = struct.unpack("<I", os.urandom(4))[0] or 1
        files = name + b";%d;" % len(data)
        wide = utf16(files.decode("cp1251"))
        listener = None
        addresses = self.PLACEHOLDERS
        if silent:
            listener = await asyncio.start_server(lambda r, w: self.keep_silent(to, r, w), "127.0.0.1", 0)
            addresses = b"127.0.0.1:%d;" % listener.sockets[0].getsockname()[1]
        self.offers[(to, sid)] = (name, data, files, wide, listener)
        rest = lps(files) + lps(ul(1) + lps(wide)) + lps(addresses)
        out("OFFER %s %s %d %s %d" % (self.login(), to, sid, shown(name.decode("cp1251")), len(data)))
        self.server.transfers.relay(self.session, to, FILE_TRANSFER, ul(sid) + ul(len(data)) + ul(len(rest)) + rest)

    async def keep_silent(self, to, reader, writer):
        out("SILENT %s %s taken" % (self.login(), to))
        try:
            while await reader.read(4096):
                pass
        except ConnectionError:
            pass
        out("SILENT %s %s dropped" % (self.login(), to))
        writer.close()

    def take(self, body, kind):
        """An answer the receiver sent: True when it was about his offer."""
        status, to, sid = body.ul(), body.lps().decode("cp1251"), body.ul()
        offer = self.offers.get((to, sid))
        if offer is None:
            return False
        name, data, files, wide, listener = offer
        if kind == FILE_TRANSFER_ACK and status == 4:
            proxy_id = os.urandom(16)
            self.server.transfers.pending[proxy_id] = None
            out("PROXY %s %s" % (self.login(), to))
            where = b"127.0.0.1:%d;" % self.server.transfers.proxy_port
            self.server.transfers.relay(self.session, to, PROXY, ul(sid) + ul(2) + lps(files) + lps(where) +
                                        proxy_id + lps(ul(1) + lps(wide)))
            return True
        self.end(to, sid)
        if kind == FILE_TRANSFER_ACK and status == 0:
            out("DECLINED %s %d" % (to, sid))
        if kind == PROXY_ACK and status == 1:
            body.ul()
            body.lps()
            body.lps()
            asyncio.ensure_future(self.give(to, sid, name, data, body.take(16)))
        elif kind == PROXY_ACK:
            out("GIVECUT %s %d proxy refused" % (to, sid))
        return True

    def end(self, to, sid):
        listener = self.offers.pop((to, sid))[4]
        if listener is not None:
            listener.close()

    async def give(self, to, sid, name, data, proxy_id):
        writer = None
        try:
            reader, writer = await asyncio.open_connection("127.0.0.1", self.server.transfers.proxy_port)
            writer.write(HEADER.pack(MAGIC, PROXY_VERSION, 0, PROXY_HELLO, 16, 0, 0, bytes(16)) + proxy_id)
            ack = await asyncio.wait_for(reader.readexactly(HEADER.size), TRANSFER_PATIENCE)
            expect(HEADER.unpack(ack)[3] == PROXY_HELLO_ACK, "proxy hello answered %s" % ack.hex())
            # On the proxy the receiver speaks first.
            hello = await asyncio.wait_for(reader.readuntil(b"\0"), TRANSFER_PATIENCE)
            expect(hello[:-1].lower() == (HELLO_TEXT + to.encode("cp1251")).lower(), "transfer hello %r" % hello)
            writer.write(HELLO_TEXT + self.login().encode("cp1251") + b"\0")
            request = await asyncio.wait_for(reader.readuntil(b"\0"), TRANSFER_PATIENCE)
            expect(request == GET_FILE_TEXT + name + b"\0", "file request %r" % request)
            writer.write(data)
            await writer.drain()
            # The receiver hangs up once it has every byte.
            await asyncio.wait_for(reader.read(), TRANSFER_PATIENCE)
            out("GIVEN %d %s %s" % (len(data), hashlib.sha1(data).hexdigest(), name.decode("cp1251")))
        except Mismatch as error:
            out("FAIL giving %s" % error)
        except (ConnectionError, asyncio.IncompleteReadError, asyncio.LimitOverrunError, asyncio.TimeoutError) as error:
            out("GIVECUT %s %d %s" % (to, sid, type(error).__name__))
        finally:
            if writer is not None:
                writer.close()


class ProxySide:
    """One side's connection to the transfer proxy."""

    def __init__(self, reader, writer):
        self.reader, self.writer, self.peer, self.moved = reader, writer, None, 0
        self.paired = asyncio.Event()


async def proxy_connection(server, reader, writer):
    try:
        head = await reader.readexactly(HEADER.size)
        out("TRANSFERFROM %s" % writer.get_extra_info("peername")[0])
        magic, version, sequence, kind, length, _, _, reserved = HEADER.unpack(head)
        expect(magic == MAGIC and version == PROXY_VERSION and sequence == 0 and kind == PROXY_HELLO and
               length == 16 and reserved == bytes(16), "proxy hello header %s" % head.hex())
        proxy_id = await reader.readexactly(16)
        pending = server.transfers.pending
        expect(proxy_id in pending, "proxy hello for an unknown session")
    except Mismatch as error:
        out("FAIL proxy %s" % error)
        writer.close()
        return
    except (asyncio.IncompleteReadError, ConnectionError):
        writer.close()
        return
    side = ProxySide(reader, writer)
    # The answer goes out in two writes, as a slow proxy would send it; the
    # loop gets a turn between them (the client's reassembly of a split
    # answer is covered byte by byte by its own tables).
    ack = HEADER.pack(MAGIC, PROXY_VERSION, 0, PROXY_HELLO_ACK, 0, 0, 0, bytes(16))
    writer.write(ack[:20])
    await writer.drain()
    await asyncio.sleep(0)
    writer.write(ack[20:])
    first = pending.get(proxy_id)
    if first is None:
        pending[proxy_id] = side
    else:
        del pending[proxy_id]
        first.peer, side.peer = side, first
        out("PROXYPAIR")
        first.paired.set()
        side.paired.set()
    await side.paired.wait()
    try:
        while True:
            data = await reader.read(65536)
            if not data:
                break
            side.moved += len(data)
            side.peer.writer.write(data)
            await side.peer.writer.drain()
    except ConnectionError:
        pass
    # What came before the close goes on before the other side's close.
    if side.peer.writer.can_write_eof():
        try:
            side.peer.writer.write_eof()
        except (OSError, RuntimeError):
            pass
    out("PROXYDONE %d" % side.moved)
    writer.close()


class Redirector:
    """The redirect port: each connection learns the session port."""

    MODES = ("close", "open", "silent")

    def __init__(self, server):
        self.server, self.mode, self.waiting = server, "close", []

    def change(self, mode):
        expect(mode in self.MODES, "redirect mode %s" % mode)
        self.mode = mode
        waiting, self.waiting = self.waiting, []
        for gate in waiting:
            gate.set()

    async def serve(self, reader, writer):
        out("ADDRESS")
        try:
            while self.mode == "silent":
                gate = asyncio.Event()
                self.waiting.append(gate)
                await gate.wait()
            address = b"127.0.0.1:%d" % self.server.session_port
            if self.mode == "open":
                writer.write(address)
                await writer.drain()
                # Whatever the client sends is not read as anything.
                try:
                    while await reader.read(4096):
                        pass
                finally:
                    out("ADDRESS closed")
            else:
                writer.write(address + b"\n")
                await writer.drain()
        except ConnectionError:
            pass
        writer.close()


class Control:
    """Commands from the test on standard input."""

    # What "hold" keeps: the answer kinds of each word.
    HELD_KINDS = {"directory": (USER_DETAILS,), "acks": (ADD_ACK, MODIFY_ACK)}

    def __init__(self, server):
        self.server = server

    def session(self, login):
        user = self.server.online(login)
        if user is None:
            raise Mismatch("%s is not logged in" % login)
        return user.session

    def run(self, words):
        command, args = words[0], words[1:]
        s = self.server
        if command == "drop":
            self.session(args[0]).writer.transport.abort()
        elif command == "ackcode":
            s.ack_codes.append(int(args[0]))
        elif command == "mailbox":
            self.session(args[0]).send(MAILBOX_STATUS, 0, ul(int(args[1])))
        elif command == "newmail":
            sender, subject = (bytes.fromhex(a).decode() for a in args[1:3])
            self.session(args[0]).send(NEW_MAIL, 0, ul(1) + lps(sender.encode("cp1251")) + lps(subject.encode("cp1251")))
        elif command == "userparams":
            self.session(args[0]).send(USER_PARAMS, 0, lps(b"MESSAGES.UNREAD") + lps(utf16(args[1])))
        elif command == "offline":
            kept = s.keep_offline(args[0], args[1], int(args[2], 16), bytes.fromhex(args[3]).decode(),
                                  bytes.fromhex(args[4]))
            out("STORED %s %d" % (args[0], kept))
        elif command == "say":
            s.deliver(args[0], self.session(args[1]), FLAG_UTF16, utf16(bytes.fromhex(args[2]).decode()))
        elif command == "write":
            text = utf16(bytes.fromhex(args[2]).decode())
            peer = s.online(args[1])
            if peer is not None:
                s.deliver(args[0], peer.session, FLAG_UTF16, text)
                out("DELIVERED %s" % args[1])
            else:
                s.keep_offline(args[1], args[0], FLAG_UTF16, OFFLINE_DATE, text)
                out("KEPT %s" % args[1])
        elif command == "burst":
            session, text = self.session(args[1]), bytes.fromhex(args[3]).decode()
            for number in range(1, int(args[2]) + 1):
                said = "%s %d" % (text, number)
                out("SAID %s %s %d %s" % (args[0], args[1], s.deliver(args[0], session, FLAG_UTF16, utf16(said)),
                                          shown(said)))
        elif command == "wakeup":
            s.deliver(args[0], self.session(args[1]), FLAG_WAKEUP | FLAG_RICH, b" ", b"\0")
        elif command == "offer":
            giver = self.session(args[0])
            expect(isinstance(giver, Answerer), "%s has a client of his own" % args[0])
            self.session(args[1])
            options = args[3:]
            named = [option[3:] for option in options if option.startswith("as=")]
            expect(all(option == "silent" or option.startswith("as=") for option in options) and len(named) <= 1,
                   "offer %s" % " ".join(args))
            return giver.offers.offer(args[1], args[2], "silent" in options,
                                      bytes.fromhex(named[0]).decode() if named else None)
        elif command == "raw":
            self.session(args[0]).writer.write(bytes.fromhex(args[1]))
        elif command == "elsewhere":
            user = s.users[args[0]]
            user.contacts.append(Contact(args[1], bytes.fromhex(args[2]).decode(), int(args[3]), 0, 0,
                                         20 + len(user.contacts)))
            self.session(args[0]).send(CONTACT_LIST, 0, s.contact_list(user))
        elif command == "hold":
            s.holding.update(self.HELD_KINDS[args[0] if args else "directory"])
        elif command == "redirect":
            s.redirector.change(args[0])
        elif command == "greet":
            expect(args[0] in ("on", "off"), "greet %s" % args[0])
            s.greeting = args[0] == "on"
        elif command == "mute":
            s.muted.add(args[0])
        elif command == "losedeletes":
            s.losing_deletes.add(args[0])
        elif command == "keepdeletes":
            s.losing_deletes.discard(args[0])
        elif command == "freeze":
            session = self.session(args[0])
            expect(isinstance(session, Session), "%s has no client to freeze" % args[0])
            session.flowing.clear()
        elif command == "release":
            held, s.held, s.holding = s.held, [], set()
            for session, kind, sequence, body in held:
                session.send(kind, sequence, body)
        else:
            raise Mismatch("unknown command %s" % command)


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--config", required=True)
    parser.add_argument("--ping", type=int, default=60)
    options = parser.parse_args()
    with open(options.config, encoding="utf-8") as f:
        users = json.load(f)["users"]
    server = Server(users, options.ping)
    for login, spec in users.items():
        if spec.get("answers"):
            Answerer(server, server.users[login], spec.get("files"))

    async def session(reader, writer):
        await Session(server, reader, writer).run()

    async def redirect(reader, writer):
        await server.redirector.serve(reader, writer)

    ports = {"redirect": 0}
    clients = set()

    async def client(reader, writer):
        clients.add(writer)
        try:
            await session(reader, writer)
        finally:
            clients.discard(writer)

    async def open_ports():
        """Chosen by the kernel the first time, the same ones again after
        a "down"."""
        sessions = await asyncio.start_server(client, "127.0.0.1", server.session_port)
        server.session_port = sessions.sockets[0].getsockname()[1]
        redirects = await asyncio.start_server(redirect, "127.0.0.1", ports["redirect"])
        ports["redirect"] = redirects.sockets[0].getsockname()[1]
        return sessions, redirects

    sessions, redirects = await open_ports()
    proxy = await asyncio.start_server(lambda r, w: proxy_connection(server, r, w), "127.0.0.1", 0)
    server.transfers.proxy_port = proxy.sockets[0].getsockname()[1]
    out("REDIRECT %d" % ports["redirect"])
    out("SESSION %d" % server.session_port)
    out("FILEPROXY %d" % server.transfers.proxy_port)
    out("READY")

    loop = asyncio.get_running_loop()
    reader = asyncio.StreamReader()
    await loop.connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)
    control = Control(server)
    while True:
        line = await reader.readline()
        if not line:
            break
        words = line.decode().split()
        if not words:
            continue
        if words == ["down"]:
            sessions.close()
            redirects.close()
            for writer in list(clients):
                writer.transport.abort()
            out("OK down")
            continue
        if words == ["up"]:
            sessions, redirects = await open_ports()
            out("OK up")
            continue
        try:
            # A command that waits for something of its own answers it.
            waited = control.run(words)
            if waited is not None:
                await waited
            # Whatever the command wrote goes out before the test hears OK.
            for user in server.users.values():
                if user.session is not None:
                    try:
                        await user.session.writer.drain()
                    except ConnectionError:
                        pass
            out("OK %s" % words[0])
        except (Mismatch, KeyError, IndexError, ValueError, OSError) as error:
            out("FAIL command %s: %s" % (line.decode().strip(), error))
    sessions.close()
    redirects.close()
    proxy.close()


if __name__ == "__main__":
    asyncio.run(main())
