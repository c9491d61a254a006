#!/usr/bin/env python3
"""Writes the fuzz_xmpp_session seeds for the file transfers an account
makes and takes to their end, as steps of fuzz/AccountSessionRig.h:

    python3 fuzz/seeds/xmpp_session.py      (from the worktree root)

The request ids (yol_N) are those the account sends, which a run of the
target on a seed with YOL_FUZZ_TRACE=1 shows step by step."""

import os

# Step kinds (the kind byte modulo 8).
DATA, SERVER_DATA, SEND_RESULT, ACTION, TIMER, CLOSE = 0, 3, 4, 5, 6, 7
# Actions (the argument modulo 4; the rest picks the contact).
ACCEPT_OFFER, REFUSE_OFFER, SEND_MESSAGE, OFFER_FILE = 0, 1, 2, 3
# Send results: on the newest socket or on the oldest live one (the
# server's), success.
ON_NEWEST, ON_SERVER = 0, 1

STREAM = ("<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
          "xmlns:stream='http://etherx.jabber.org/streams' id='s1' from='example.org' version='1.0'>")
BYTESTREAMS = "http://jabber.org/protocol/bytestreams"
IBB = "http://jabber.org/protocol/ibb"
SI = "http://jabber.org/protocol/si"
FILE_PROFILE = "http://jabber.org/protocol/si/profile/file-transfer"


def data(text, kind=DATA):
    """Bytes from a socket, cut into reads of at most 255 bytes."""
    raw = text.encode() if isinstance(text, str) else text
    return [(kind, raw[i:i + 255]) for i in range(0, len(raw), 255)]


def server(text):
    """Bytes from the server's connection while a transfer's socket is newer."""
    return data(text, SERVER_DATA)


def step(kind, argument):
    return [(kind, argument)]


# Signed in with SASL PLAIN, bound and in session; Bob is listed, and the
# server's disco answer names the bytestreams feature.
LOGIN = (
    data(STREAM + "<stream:features><mechanisms xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>"
         "<mechanism>PLAIN</mechanism></mechanisms></stream:features>")
    + data("<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl'/>")
    + data(STREAM + "<stream:features><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/>"
           "<session xmlns='urn:ietf:params:xml:ns:xmpp-session'/></stream:features>")
    + data("<iq type='result' id='yol_1'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'>"
           "<jid>alice@example.org/Yol PDA</jid></bind></iq>")
    + data("<iq type='result' id='yol_2'/>")
    + data("<iq type='result' id='yol_3'><query xmlns='jabber:iq:roster'>"
           "<item jid='bob@example.org' name='Bob' subscription='both'><group>Friends</group></item>"
           "<item jid='carol@example.org' subscription='to'/></query></iq>")
    + data("<iq type='result' from='example.org' id='yol_4'>"
           "<query xmlns='http://jabber.org/protocol/disco#info'><identity category='server' type='im'/>"
           f"<feature var='{BYTESTREAMS}'/></query></iq>")
    + data("<presence from='bob@example.org/Phone'/>")
)


def si_answer(iq_id, method):
    return data(f"<iq type='result' from='bob@example.org/Phone' id='{iq_id}'><si xmlns='{SI}'>"
                "<feature xmlns='http://jabber.org/protocol/feature-neg'><x xmlns='jabber:x:data' type='submit'>"
                f"<field var='stream-method'><value>{method}</value></field></x></feature></si></iq>")


GREETING_REPLY = b"\x05\x00"
# Connect replies naming the bound address by domain (the digest, as a proxy
# echoes it) and by IPv4 address.
CONNECT_REPLY_DOMAIN = b"\x05\x00\x00\x03\x28" + b"0123456789abcdef0123456789abcdef01234567" + b"\x00\x00"
CONNECT_REPLY_IPV4 = b"\x05\x00\x00\x01\x7f\x00\x00\x01\x1e\x61"

# The account offers Bob its 3000-byte file; he takes the bytestream, the
# proxy names its stream host, Bob connects to it, the account does too,
# the proxy activates the stream and the file goes in two chunks, the
# second send result ending the transfer.
SEND_FILE_PROXY = (
    LOGIN
    + step(ACTION, OFFER_FILE)
    + si_answer("yol_5", BYTESTREAMS)
    + data(f"<iq type='result' from='proxy.example.org' id='yol_6'><query xmlns='{BYTESTREAMS}'>"
           "<streamhost jid='proxy.example.org' host='127.0.0.1' port='7777'/></query></iq>")
    + data(f"<iq type='result' from='bob@example.org/Phone' id='yol_7'><query xmlns='{BYTESTREAMS}'>"
           "<streamhost-used jid='proxy.example.org'/></query></iq>")
    + data(GREETING_REPLY)
    + data(CONNECT_REPLY_DOMAIN)
    + server("<iq type='result' from='proxy.example.org' id='yol_8'/>")
    + step(SEND_RESULT, ON_NEWEST)
    + step(SEND_RESULT, ON_NEWEST)
)

# The same stream, whose receiver hangs up once the last chunk went out,
# before its send result.
SEND_FILE_PROXY_HANGUP = SEND_FILE_PROXY[:-1] + step(CLOSE, 0)

# Bob takes the file in-band: the open is answered and every send result on
# the server's connection lets one chunk go, until the stream is closed.
SEND_FILE_IBB_DONE = (
    LOGIN
    + step(ACTION, OFFER_FILE)
    + si_answer("yol_5", IBB)
    + data("<iq type='result' from='bob@example.org/Phone' id='yol_6'/>")
    + step(SEND_RESULT, ON_SERVER)
    + step(SEND_RESULT, ON_SERVER)
    + data("<iq type='result' from='bob@example.org/Phone' id='yol_9'/>")
)

# Bob offers a 600-byte file over a bytestream; the account accepts,
# connects to the first stream host Bob names, tells him it is used, and
# reads the file, whose first bytes come with the connect reply.
PAYLOAD = bytes(range(256)) * 2 + bytes(88)
OFFER_SOCKS5_USED = (
    LOGIN
    + data(f"<iq type='set' from='bob@example.org/Phone' id='o1'><si xmlns='{SI}' id='s2' profile='{FILE_PROFILE}'>"
           f"<file xmlns='{FILE_PROFILE}' name='b.bin' size='{len(PAYLOAD)}'/>"
           "<feature xmlns='http://jabber.org/protocol/feature-neg'><x xmlns='jabber:x:data' type='form'>"
           f"<field var='stream-method' type='list-single'><option><value>{BYTESTREAMS}</value></option>"
           "</field></x></feature></si></iq>")
    + step(ACTION, ACCEPT_OFFER)
    + data(f"<iq type='set' from='bob@example.org/Phone' id='h1'><query xmlns='{BYTESTREAMS}' sid='s2'>"
           "<streamhost jid='bob@example.org/Phone' host='127.0.0.1' port='7777'/>"
           "<streamhost jid='proxy.example.org' host='127.0.0.2' port='7777'/></query></iq>")
    + data(GREETING_REPLY)
    + data(CONNECT_REPLY_IPV4 + PAYLOAD[:100])
    + data(PAYLOAD[100:])
)

SEEDS = {
    "send-file-proxy": SEND_FILE_PROXY,
    "send-file-proxy-hangup": SEND_FILE_PROXY_HANGUP,
    "send-file-ibb-done": SEND_FILE_IBB_DONE,
    "offer-socks5-used": OFFER_SOCKS5_USED,
}


def encode(steps):
    out = bytearray()
    for kind, argument in steps:
        if isinstance(argument, bytes):
            out += bytes([kind, len(argument)]) + argument
        else:
            out += bytes([kind, argument])
    return bytes(out)


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "corpus", "fuzz_xmpp_session")
    for name, steps in SEEDS.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(encode(steps))


if __name__ == "__main__":
    main()
