#!/usr/bin/env python3
"""Checks a shared folder before Tallivos's nodes on several machines trust it.

Run the same command on two machines at once, on the folder both see (the
program directory on the network file system):

    python3 fscheck.py /home/bbs/tallivos 2000

Each run adds 1 to a counter in FSCHECK.DAT that many times, each time under
the same kind of lock the nodes take on their tables: a whole-file POSIX
byte-range lock, the count read after the lock is taken (this machine's
cached pages of the file dropped first) and written back, and through to the
server, before it is released. When both runs have ended, the one that ends last
prints the counter: it must be twice the number given (or, in general, the
sum of all runs since the file was made). A smaller number means that the
file system lost changes made under its locks: Tallivos's network mode is not
safe on it. "locks refused" means that it offers no locks at all.

Delete FSCHECK.DAT before a new check.
"""
import fcntl
import os
import sys
import time

NAME = "FSCHECK.DAT"
# Record layout: the counter, then the number of runs that have ended, each
# as ten digits and a line end.
WIDTH = 11


def read_numbers(fd):
    # What this machine cached of the file may be older than what the other
    # machine wrote under its lock: drop it, as the nodes do.
    os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
    data = os.pread(fd, 2 * WIDTH, 0)
    if len(data) < 2 * WIDTH:
        return 0, 0
    return int(data[:10]), int(data[WIDTH:WIDTH + 10])


def write_numbers(fd, count, ended):
    os.pwrite(fd, b"%010d\n%010d\n" % (count, ended), 0)
    # On to the server before the lock goes, as the nodes do.
    os.fdatasync(fd)


def main():
    if len(sys.argv) != 3 or not sys.argv[2].isdigit() or int(sys.argv[2]) < 1:
        sys.stderr.write("usage: fscheck.py FOLDER COUNT\n")
        return 2
    folder, rounds = sys.argv[1], int(sys.argv[2])
    fd = os.open(os.path.join(folder, NAME), os.O_RDWR | os.O_CREAT, 0o666)
    try:
        started = time.monotonic()
        for _ in range(rounds):
            try:
                fcntl.lockf(fd, fcntl.LOCK_EX)
            except OSError as error:
                sys.stderr.write("fscheck: locks refused: %s\n" % error.strerror)
                return 1
            count, ended = read_numbers(fd)
            write_numbers(fd, count + 1, ended)
            fcntl.lockf(fd, fcntl.LOCK_UN)
        fcntl.lockf(fd, fcntl.LOCK_EX)
        count, ended = read_numbers(fd)
        write_numbers(fd, count, ended + 1)
        fcntl.lockf(fd, fcntl.LOCK_UN)
        seconds = time.monotonic() - started
        print("fscheck: %d rounds in %.1f s; counter %d after %d run(s) ended"
              % (rounds, seconds, count, ended + 1))
    finally:
        os.close(fd)
    return 0


if __name__ == "__main__":
    sys.exit(main())
