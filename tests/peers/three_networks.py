#!/usr/bin/python3
"""The three networks on loopback, with the same person on each: Prosody
(prosody_rig.py) with alice and bob in each other's rosters and bob logged
in (xmpp_peer.py), the scripted OSCAR server (oscar_server.py, scenario
"answer") and the scripted MRIM server (mrim_server.py) with a bob who is
always there. On every network bob is online, answers each message "You
wrote: TEXT" and takes every file offered to him (XMPP: in band or over
SOCKS5, as offered; OSCAR: through the server's rendezvous proxy; MRIM: on a
port he listens on), keeping it in a folder of the rig's; deleted from
alice's list and added back, he shows online again (on XMPP he grants her
request for his presence). On each network there is also someone alice's
list does not hold, online and answering the same way, whom the network's
user search finds: erin on XMPP (by her JID; her vCard names her) and on
MRIM (by her address), and the users of the OSCAR server's directory (by
number). alice's accounts are for the program.

    three_networks.py

Once all three are up it prints, one per line:

    ACCOUNT NETWORK LOGIN PASSWORD HOST PORT   alice's account on each network
    PEER NETWORK LOGIN                         bob on each network
    STRANGER NETWORK LOGIN                     the one not in alice's list
    READY

(NETWORK: xmpp, oscar, mrim; the ACCOUNT fields are those of yol-account's
--account) and then reads commands on standard input, answering each with
one line:

    stop NETWORK    -> OK stop NETWORK: the network's server is gone (its
                       ports closed, every connection cut)
    start NETWORK   -> OK start NETWORK: the server is back on the same
                       ports, bob online again | FAIL start NETWORK <why>
    mrim COMMAND    -> OK mrim COMMAND: the MRIM server carried out one of its
                       own commands (mrim_server.py), such as "say" for bob
                       to send alice a text | FAIL mrim COMMAND
    oscar COMMAND   -> OK oscar COMMAND: the same for the OSCAR server's
                       commands (oscar_server.py, scenario "answer"), such as
                       "stored" for messages bob left alice, or "hold" to
                       leave searches unanswered | FAIL oscar COMMAND
    xmpp COMMAND ARG [TEXT]
                    -> OK xmpp COMMAND ARG [TEXT]: bob's XMPP client carried
                       out one of its commands (xmpp_peer.py), the rest of
                       the line its last field: "xmpp presence dnd In a
                       meeting" | FAIL xmpp ...

What the servers report comes as "LOG NETWORK LINE" (what erin's XMPP
client reads as "LOG xmpp ERIN LINE"); a scripted server that found a
client's bytes out of layout says "LOG NETWORK FAIL ...". Each
file bob took whole is told, on every network alike, as

    LOG NETWORK RECEIVED SIZE SHA1 NAME

(SHA1 the digest of the bytes in hex, NAME the name he saved it under). The
end of standard input, SIGTERM and SIGINT stop everything.
"""

import json
import os
import queue
import signal
import subprocess
import sys
import tempfile
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = "/usr/bin/python3"

XMPP_ALICE, XMPP_BOB, XMPP_ERIN = ("alice", "alice-pw"), ("bob", "bob-pw"), ("erin", "erin-pw")
OSCAR_ALICE, OSCAR_BOB, OSCAR_STRANGER = ("100200", "alice-pw"), "100300", "100400"
MRIM_ALICE, MRIM_BOB, MRIM_ERIN = ("alice@mail.ru", "alice-pw"), "bob@mail.ru", "erin@mail.ru"
# How long a server may take to come up or answer a command, in seconds.
PATIENCE = 60

said = threading.Lock()


def say(line):
    with said:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()


def xmpp_received(line):
    """bob's XMPP client tells a whole file as "FILE NAME SIZE SHA1", fields
    apart by tabs: told here as the other networks' servers tell it."""
    fields = line.split("\t")
    if fields[0] == "FILE" and len(fields) == 4:
        return "RECEIVED %s %s %s" % (fields[2], fields[3], fields[1])
    return line


class Child:
    """A helper process: every line it prints is told as LOG (in the words
    `told` gives it) and kept for whoever waits for an answer."""

    def __init__(self, network, argv, log, told=lambda line: line):
        self.network = network
        self.told = told
        self.lines = queue.Queue()
        self.process = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=log,
                                        text=True, bufsize=1)
        threading.Thread(target=self.read, daemon=True).start()

    def read(self):
        for line in self.process.stdout:
            line = line.rstrip("\n")
            say("LOG %s %s" % (self.network, self.told(line)))
            self.lines.put(line)
        self.lines.put(None)

    def send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def wait_for(self, prefix):
        """The first line from now on that starts with `prefix`; None when
        the process ended, failed or kept silent too long."""
        while True:
            try:
                line = self.lines.get(timeout=PATIENCE)
            except queue.Empty:
                return None
            if line is None or line.startswith("FAIL"):
                return None
            if line.startswith(prefix):
                return line

    def ask(self, command, answer):
        while not self.lines.empty():
            self.lines.get_nowait()
        self.send(command)
        return self.wait_for(answer) is not None

    def stop(self):
        try:
            self.process.stdin.close()
        except OSError:
            pass
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


class Networks:
    def __init__(self, folder):
        self.folder = folder
        self.log = open(os.path.join(folder, "servers.log"), "w")
        self.prosody = self.bob = self.erin = self.oscar = self.mrim = None
        # Where bob keeps the files he takes on each network.
        self.files = {network: os.path.join(folder, "bob", network) for network in ("xmpp", "oscar", "mrim")}
        for path in self.files.values():
            os.makedirs(path)

    def start_prosody(self):
        self.prosody = Child("xmpp", [PYTHON, os.path.join(HERE, "prosody_rig.py"), "--user", "%s:%s" % XMPP_ALICE,
                                      "--user", "%s:%s" % XMPP_BOB, "--user", "%s:%s" % XMPP_ERIN,
                                      "--mutual", "alice:bob"], self.log)
        fields = {}
        while True:
            line = self.prosody.wait_for("")
            if line is None:
                raise RuntimeError("Prosody did not start (see servers.log)")
            if line == "READY":
                break
            key, _, value = line.partition(" ")
            fields[key] = value
        self.domain, self.xmpp_port, self.ca = fields["DOMAIN"], int(fields["PLAIN"]), fields["CA"]

    def start_bob(self):
        """bob's XMPP client, which ends with the server's connection."""
        if self.bob is not None:
            self.bob.stop()
        self.bob = Child("xmpp", [PYTHON, os.path.join(HERE, "xmpp_peer.py"), "bob@" + self.domain, XMPP_BOB[1],
                                  "127.0.0.1", str(self.xmpp_port), "--ca", self.ca, "--resource", "three"], self.log,
                         xmpp_received)
        if self.bob.wait_for("READY") is None:
            raise RuntimeError("bob could not log in to Prosody")
        # He grants whoever asks for his presence: alice deleting him and
        # adding him back sees him online again.
        for command in ("autoanswer\ton", "autoaccept\ton", "files\taccept\t" + self.files["xmpp"],
                        "presence\tchat\tHappy to chat: write me anything"):
            if not self.bob.ask(command, "OK"):
                raise RuntimeError("bob did not take " + command.split("\t")[0])

    def start_erin(self):
        """erin's XMPP client, which ends with the server's connection."""
        if self.erin is not None:
            self.erin.stop()
        self.erin = Child("xmpp", [PYTHON, os.path.join(HERE, "xmpp_peer.py"), "erin@" + self.domain, XMPP_ERIN[1],
                                   "127.0.0.1", str(self.xmpp_port), "--ca", self.ca, "--resource", "three"], self.log,
                          lambda line: "ERIN " + line)
        if self.erin.wait_for("READY") is None:
            raise RuntimeError("erin could not log in to Prosody")
        for command in ("setvcard\tErin Example\tErin", "autoanswer\ton"):
            if not self.erin.ask(command, "OK"):
                raise RuntimeError("erin did not take " + command.split("\t")[0])

    def start_oscar(self):
        self.oscar = Child("oscar", [PYTHON, os.path.join(HERE, "oscar_server.py"), "answer", "--user", OSCAR_ALICE[0],
                                     "--password", OSCAR_ALICE[1], "--peer", OSCAR_BOB, "--peer-nick", "Bob",
                                     "--timeout", "86400", "--files", self.files["oscar"]], self.log)
        line = self.oscar.wait_for("PORT ")
        if line is None:
            raise RuntimeError("the OSCAR server did not start")
        self.oscar_port = int(line.split()[1])

    def start_mrim(self):
        config = os.path.join(self.folder, "mrim.json")
        with open(config, "w", encoding="utf-8") as f:
            json.dump({"users": {
                MRIM_ALICE[0]: {"password": MRIM_ALICE[1], "groups": ["Friends"],
                                "contacts": [{"address": MRIM_BOB, "nick": "Bob", "group": 0}]},
                MRIM_BOB: {"password": "bob-pw", "groups": ["Friends"],
                           "contacts": [{"address": MRIM_ALICE[0], "nick": "Alice", "group": 0}], "answers": True,
                           "files": self.files["mrim"]},
                MRIM_ERIN: {"password": "erin-pw", "answers": True, "details": {"Nickname": "Erin"}},
            }}, f)
        self.mrim = Child("mrim", [PYTHON, os.path.join(HERE, "mrim_server.py"), "--config", config], self.log)
        line = self.mrim.wait_for("REDIRECT ")
        if line is None or self.mrim.wait_for("READY") is None:
            raise RuntimeError("the MRIM server did not start")
        self.mrim_port = int(line.split()[1])

    def command(self, words):
        if len(words) > 2 and words[0] == "xmpp":
            told = " ".join(words[1:])
            fields = words[1:3] + ([" ".join(words[3:])] if len(words) > 3 else [])
            return "OK xmpp %s" % told if self.bob.ask("\t".join(fields), "OK") else "FAIL xmpp %s" % told
        if len(words) > 1 and words[0] in ("mrim", "oscar"):
            server, told = self.mrim if words[0] == "mrim" else self.oscar, " ".join(words[1:])
            ok = server.ask(told, "OK " + words[1])
            return "%s %s %s" % ("OK" if ok else "FAIL", words[0], told)
        if len(words) != 2 or words[0] not in ("stop", "start") or words[1] not in ("xmpp", "oscar", "mrim"):
            return "FAIL %s: not a command" % " ".join(words)
        verb, network = words
        try:
            if network == "xmpp":
                ok = self.prosody.ask(verb, "OK")
                if ok and verb == "start":
                    self.start_bob()
                    self.start_erin()
            else:
                server = self.oscar if network == "oscar" else self.mrim
                ok = server.ask("down" if verb == "stop" else "up", "OK")
        except RuntimeError as error:
            return "FAIL %s %s %s" % (verb, network, error)
        return "OK %s %s" % (verb, network) if ok else "FAIL %s %s no answer" % (verb, network)

    def stop(self):
        for child in (self.bob, self.erin, self.prosody, self.oscar, self.mrim):
            if child is not None:
                child.stop()
        self.log.close()


def main():
    folder = tempfile.mkdtemp(prefix="yol-three-")
    networks = Networks(folder)

    def end(*_):
        networks.stop()
        subprocess.run(["rm", "-rf", folder])
        os._exit(0)

    signal.signal(signal.SIGTERM, end)
    signal.signal(signal.SIGINT, end)
    try:
        networks.start_prosody()
        networks.start_bob()
        networks.start_erin()
        networks.start_oscar()
        networks.start_mrim()
    except (RuntimeError, KeyError) as error:
        say("FAIL %s" % error)
        with open(os.path.join(folder, "servers.log")) as log:
            sys.stderr.write(log.read())
        end()
    say("ACCOUNT xmpp alice@%s %s 127.0.0.1 %d" % (networks.domain, XMPP_ALICE[1], networks.xmpp_port))
    say("ACCOUNT oscar %s %s 127.0.0.1 %d" % (OSCAR_ALICE + (networks.oscar_port,)))
    say("ACCOUNT mrim %s %s 127.0.0.1 %d" % (MRIM_ALICE + (networks.mrim_port,)))
    say("PEER xmpp bob@%s" % networks.domain)
    say("PEER oscar %s" % OSCAR_BOB)
    say("PEER mrim %s" % MRIM_BOB)
    say("STRANGER xmpp erin@%s" % networks.domain)
    say("STRANGER oscar %s" % OSCAR_STRANGER)
    say("STRANGER mrim %s" % MRIM_ERIN)
    say("READY")
    for line in sys.stdin:
        words = line.split()
        if words:
            say(networks.command(words))
    end()


if __name__ == "__main__":
    main()
