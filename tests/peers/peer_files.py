"""The files a scripted peer takes (the demo's bob on each network): each is
written into the peer's folder under the last component of its offered name,
never over a file that is there already ("name (2)", "name (3)"... take its
place), and, once whole, reported in one line that a test can wait on:

    RECEIVED SIZE SHA1 NAME

SIZE is the byte count, SHA1 the digest of the bytes in hex and NAME the
name the file was saved under (last, as it may hold blanks). A file that
ended short is removed.
"""

import hashlib
import os


def saved_name(offered):
    """The last component of an offered name, as a file name of the folder:
    separators of either kind end a component, control characters become
    "_", and a name of dots or of nothing becomes "file"."""
    name = offered.replace("\\", "/").rsplit("/", 1)[-1]
    name = "".join("_" if ord(ch) < 32 or ch == "\x7f" else ch for ch in name)
    return "file" if name.strip(".") == "" else name


class Incoming:
    """One file on its way in: opened at once under a free name, written as
    its bytes come, then kept or discarded."""

    def __init__(self, folder, offered, size):
        os.makedirs(folder, exist_ok=True)
        base = saved_name(offered)
        stem, dot, extension = base.rpartition(".")
        if not stem:
            stem, dot, extension = base, "", ""
        number = 1
        while True:
            self.name = base if number == 1 else "%s (%d)%s%s" % (stem, number, dot, extension)
            self.path = os.path.join(folder, self.name)
            try:
                self.file = open(self.path, "xb")
                break
            except FileExistsError:
                number += 1
        self.size = size
        self.done = 0
        self.digest = hashlib.sha1()

    def missing(self):
        return self.size - self.done

    def write(self, data):
        """Takes the bytes; False when they run past the offered size."""
        if len(data) > self.missing():
            return False
        self.file.write(data)
        self.digest.update(data)
        self.done += len(data)
        return True

    def keep(self):
        """Closes the whole file and answers its report line."""
        self.file.close()
        return "RECEIVED %d %s %s" % (self.done, self.digest.hexdigest(), self.name)

    def discard(self):
        self.file.close()
        os.remove(self.path)
