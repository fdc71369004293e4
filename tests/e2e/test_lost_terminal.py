#!/usr/bin/env python3
"""RUMO.EXE on a terminal that goes away while the hang-up signal is ignored (as under a start
script with trap '' HUP): the program must end as the hang-up ends it, and not wait on for keys
that can never come (at full speed, for ever).

The terminal is a pseudo-terminal of this test, the controlling terminal of the program's own
session at 80x25; it goes away when the test closes its side. Once in the main menu, once in a
sale with the day file open."""

import fcntl
import os
import pty
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux import bin_path, run_tests  # noqa: E402
from flows import make_shop  # noqa: E402

END_WITHIN = 5.0  # seconds


class LostTerminal:
    """RUMO.EXE on a pseudo-terminal, with SIGHUP ignored from its start."""

    def __init__(self, shop):
        self.master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack('HHHH', 25, 80, 0, 0))

        def own_terminal():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)
            signal.signal(signal.SIGHUP, signal.SIG_IGN)

        environment = {'PATH': os.environ.get('PATH', '/usr/bin:/bin'), 'LANG': 'C.UTF-8',
                       'TERM': 'xterm-256color', 'DOSPRN': os.path.join(shop, 'PRN.OUT')}
        for name in ('ASAN_OPTIONS', 'UBSAN_OPTIONS', 'LSAN_OPTIONS'):
            if name in os.environ:
                environment[name] = os.environ[name]
        self.process = subprocess.Popen([bin_path('RUMO.EXE')], cwd=shop, stdin=slave,
                                        stdout=slave, stderr=slave, env=environment,
                                        preexec_fn=own_terminal)
        os.close(slave)
        self.output = b''

    def wait_for(self, text):
        """Reads what the program draws until text has appeared in it."""
        wanted = text.encode('utf-8')
        deadline = time.monotonic() + 10
        while wanted not in self.output:
            left = deadline - time.monotonic()
            assert left > 0, 'timed out waiting for %r' % text
            ready, _, _ = select.select([self.master], [], [], left)
            if ready:
                self.output += os.read(self.master, 65536)

    def send(self, data):
        os.write(self.master, data)

    def hang_up(self):
        """The terminal goes: the test closes its side. Returns the program's exit status
        (negative: ended by that signal), or None when it has not ended in time."""
        os.close(self.master)
        try:
            return self.process.wait(timeout=END_WITHIN)
        except subprocess.TimeoutExpired:
            return None

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def run(place, steps):
    shop = tempfile.mkdtemp(prefix='kasse-lost-')
    try:
        make_shop(shop)
        program = LostTerminal(shop)
        try:
            steps(program)
            status = program.hang_up()
            assert status is not None, '%s: the program did not end without its terminal' % place
            assert status == -signal.SIGHUP, '%s: exit status %s' % (place, status)
        finally:
            program.close()
        return shop
    except BaseException:
        shutil.rmtree(shop, ignore_errors=True)
        raise


def test_lost_terminal_in_the_main_menu_ends_the_program():
    shop = run('main menu', lambda p: p.wait_for('Programmwahl'))
    shutil.rmtree(shop, ignore_errors=True)


def test_lost_terminal_in_a_sale_ends_the_program_with_the_day_file_whole():
    def into_a_sale(p):
        p.wait_for('Programmwahl')
        p.send(b'\r')
        p.wait_for('Barverkauf (')
    shop = run('sale', into_a_sale)
    try:
        days = [name for name in os.listdir(os.path.join(shop, 'DATEN')) if name.startswith('T_')]
        assert len(days) == 1, days
        with open(os.path.join(shop, 'DATEN', days[0]), 'rb') as f:
            header = f.read()
        # The day file as the sale created it: the 28 bytes of its header with the record
        # length 56 and no receipt.
        assert header == struct.pack('<h', 56) + bytes(26), (header, days)
    finally:
        shutil.rmtree(shop, ignore_errors=True)


if __name__ == '__main__':
    run_tests(globals())
