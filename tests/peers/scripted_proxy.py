#!/usr/bin/python3
"""A proxy that does what its script says, for the replies real proxies will
not give: split replies, refusals, odd address types, silence, hang-ups.

    scripted_proxy.py STEP...

Listens on 127.0.0.1 at a port of the kernel's choosing and prints
"PORT <n>" first. Every accepted connection runs the steps in order:

    expect=HEX   read exactly these bytes; anything else is reported and ends
                 the connection
    send=HEX     write the bytes in one go
    split=HEX    write them one byte at a time, 20 ms apart
    text=TEXT    write the text (\\r and \\n spelled out), in one go
    sleep=MS     wait
    close        close the connection
    reset        close it with a reset
    silent       read and drop everything until the client hangs up (or
                 resets: a client closing with unread bytes does that)
    echo         send back whatever comes until the client hangs up

After each connection one line is printed: "DONE <n>", or
"FAIL <n> step <i>: expected <hex> got <hex>". A client that leaves while
the proxy writes (closes, or resets with bytes unread) is done with: the
steps that write send nothing more, and an expect step after it still
fails. Runs until terminated.
"""

import socket
import struct
import sys
import threading
import time

print_lock = threading.Lock()


def report(line):
    with print_lock:
        print(line, flush=True)


class Client:
    """The client's side of one connection. A client that leaves (closes,
    or resets with our bytes unread) leaves for good: what it had sent is
    still read and checked, what we still had to send goes nowhere."""

    def __init__(self, conn):
        self.conn = conn
        self.left = False

    def recv(self, count):
        try:
            return self.conn.recv(count)
        except ConnectionError:
            self.left = True
            return b""

    def send(self, data):
        if self.left:
            return
        try:
            self.conn.sendall(data)
        except ConnectionError:
            self.left = True


def read_exactly(client, count):
    data = b""
    while len(data) < count:
        chunk = client.recv(count - len(data))
        if not chunk:
            break
        data += chunk
    return data


def run_script(conn, number, steps):
    conn.settimeout(10)
    client = Client(conn)
    try:
        for index, step in enumerate(steps):
            name, _, value = step.partition("=")
            if name == "expect":
                wanted = bytes.fromhex(value)
                got = read_exactly(client, len(wanted))
                if got != wanted:
                    report("FAIL %d step %d: expected %s got %s" % (number, index, wanted.hex(), got.hex()))
                    return
            elif name == "send":
                client.send(bytes.fromhex(value))
            elif name == "split":
                for byte in bytes.fromhex(value):
                    if client.left:
                        break
                    client.send(bytes([byte]))
                    time.sleep(0.02)
            elif name == "text":
                client.send(value.replace("\\r", "\r").replace("\\n", "\n").encode())
            elif name == "sleep":
                time.sleep(int(value) / 1000)
            elif name == "close":
                break
            elif name == "reset":
                conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                break
            elif name in ("silent", "echo"):
                conn.settimeout(None)
                while not client.left:
                    data = client.recv(65536)
                    if not data:
                        break
                    if name == "echo":
                        client.send(data)
            else:
                report("FAIL %d step %d: unknown step %s" % (number, index, step))
                return
        report("DONE %d" % number)
    except OSError as error:
        report("FAIL %d: %s" % (number, error))
    finally:
        conn.close()


def main():
    steps = sys.argv[1:]
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    report("PORT %d" % listener.getsockname()[1])
    number = 0
    while True:
        conn, _ = listener.accept()
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        number += 1
        threading.Thread(target=run_script, args=(conn, number, steps), daemon=True).start()


if __name__ == "__main__":
    main()
