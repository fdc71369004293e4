#!/usr/bin/env python3
"""The terminal backend in tmux, through the terminal probe: glyphs, attributes and keys under
xterm, screen, tmux and Linux console descriptions; the size request; the cursor and the bell;
exec; and the terminal given back at the end, after a failed and a real exec and on signals."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux import Tmux, bin_path, run_tests  # noqa: E402

PROBE = bin_path('terminal_probe')
TERMS = ['xterm-256color', 'screen', 'tmux-256color', 'linux', 'xterm-mono']  # the last without colours

# The glyphs of 0 (a blank) to 31 and 127; 32-126 are ASCII, 128-255 Python's cp437.
LOW_GLYPHS = ' ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼'


def glyph(code):
    if code < 32:
        return LOW_GLYPHS[code]
    if code == 127:
        return '⌂'
    return bytes([code]).decode('cp437')


def glyph_row(r):
    return '%02X: ' % (r * 32) + ''.join(glyph(r * 32 + k) for k in range(32))


# (tmux keys, key word the probe must get)
KEYS = [
    (['F1'], (0, 59)), (['F2'], (0, 60)), (['F3'], (0, 61)), (['F4'], (0, 62)), (['F5'], (0, 63)),
    (['F6'], (0, 64)), (['F7'], (0, 65)), (['F8'], (0, 66)), (['F9'], (0, 67)),
    (['Up'], (0, 72)), (['Down'], (0, 80)), (['Left'], (0, 75)), (['Right'], (0, 77)),
    (['PPage'], (0, 73)), (['NPage'], (0, 81)), (['Home'], (0, 71)), (['End'], (0, 79)),
    (['C-End'], (0, 117)), (['IC'], (0, 82)), (['DC'], (0, 83)),
    (['BSpace'], (8, 14)), (['C-h'], (8, 14)), (['Enter'], (13, 28)), (['C-j'], (13, 28)),
    (['Tab'], (9, 15)), (['Space'], (32, 57)), (['a'], (97, 30)), (['Z'], (90, 44)),
    (['5'], (53, 6)), ([','], (44, 51)),
]
# Sequences of other terminals than tmux, whatever TERM says: (bytes, key word)
FOREIGN_SEQUENCES = [
    (b'\x1b[[A', (0, 59)), (b'\x1b[[E', (0, 63)),                 # Linux console F1, F5
    (b'\x1b[1~', (0, 71)), (b'\x1b[4~', (0, 79)),                 # VT220 Home, End
    (b'\x1bOH', (0, 71)), (b'\x1bOF', (0, 79)), (b'\x1b[H', (0, 71)),  # xterm Home, End
    (b'\x1b[1;5F', (0, 117)), (b'\x1b[4;5~', (0, 117)),           # Ctrl+End: xterm, VT220 style
    (b'\x1b[8^', (0, 117)), (b'\x1b[7~', (0, 71)),                # rxvt Ctrl+End, Home
    (b'\x1bOA', (0, 72)), (b'\x1b[B', (0, 80)),                   # both cursor key modes
    (b'\x1b[20~', (0, 67)),                                        # F9
    (b'\x7f', (8, 14)), (b'\x08', (8, 14)),                        # DEL and ^H
    (b'\n', (13, 28)), (b'\r', (13, 28)),
    (b'\x1bOp', (48, 11)), (b'\x1bOM', (13, 28)),                  # application keypad: 0, Enter,
    (b'\x1bOw', (55, 8)), (b'\x1bOu', (53, 6)), (b'\x1bOs', (51, 4)),  # 7, 5, 3
    (b'\x1bOx', (56, 9)), (b'\x1bOt', (52, 5)), (b'\x1bOn', (46, 52)),  # 8, 4, the point
]
UMLAUTS = 'äöüÄÖÜß'
UMLAUT_CODES = [132, 148, 129, 142, 153, 154, 225]


class Probe:
    """The probe in tmux, inside a shell that notes the terminal modes (stty -g) before and
    after it and takes signals without dying itself."""

    def __init__(self, term='xterm-256color', env=None, cwd=None):
        self.dir = cwd or tempfile.mkdtemp(prefix='kasse-probe-')
        script = ('trap : INT QUIT; ulimit -c 0; stty -g > before; "$@"; s=$?; '
                  'stty -g > after; exit $s')
        variables = {'TERM': term}
        variables.update(env or {})
        self.t = Tmux(['sh', '-c', script, 'sh', PROBE], cwd=self.dir, env=variables)
        self.keys = 0

    def file(self, name):
        with open(os.path.join(self.dir, name)) as f:
            return f.read()

    def wait_started(self):
        # The bottom right cell is drawn last.
        return self.t.wait_until(lambda s: s.startswith('Terminal-Probe PID') and s.endswith('┘'),
                                 what='the probe screen')

    def press(self, keys, expected, what=None):
        """Sends keys (one key word expected) and waits until the probe shows it."""
        self.t.send(*keys)
        self.keys += 1
        want = 'Taste %d: ch=%d scan=%d' % (self.keys, expected[0], expected[1])
        self.t.wait_until(lambda s: s.split('\n')[13].rstrip() == want, what=what or want)

    def end(self):
        """Presses the end key (F10); the probe gives the screen back at once."""
        self.t.send('F10')

    def pid(self):
        """The probe's process id, as it shows it."""
        return int(self.t.row(1).split('PID')[1].split()[0])

    def history(self):
        return self.t.row(17).split(':', 1)[1].split()

    def expect_restored(self, status):
        assert self.t.wait_exit() == status, (self.t.exit_status(), self.t.screen())
        flags = self.t.flags()
        assert not flags['alternate_on'], flags
        assert not flags['keypad_cursor_flag'] and not flags['keypad_flag'], flags
        assert flags['cursor_flag'], flags
        assert self.file('after') == self.file('before'), 'terminal modes not restored'

    def close(self):
        self.t.close()
        shutil.rmtree(self.dir, ignore_errors=True)


def check_screen(p, colours=True):
    screen = p.wait_started().split('\n')
    for r in range(8):
        assert screen[2 + r][:36] == glyph_row(r), (screen[2 + r], glyph_row(r))
    for text in ('═', '·', 'ä', 'ß', '▓'):
        assert text in '\n'.join(screen), text
    assert screen[24][79] == '┘', 'bottom right cell: %r' % screen[24]
    # Attributes 7, 112 and 240 look different from each other; 31 and 78 have colours of
    # their own where the terminal has colours.
    normal, selected, confirmed = (p.t.style_at(12, c) for c in (1, 12, 27))
    assert len({normal, selected, confirmed}) == 3, (normal, selected, confirmed)
    assert p.t.style_at(12, 11) == selected and p.t.style_at(12, 26) == confirmed
    assert p.t.style_at(12, 2) == normal and p.t.style_at(13, 1) == normal
    if colours:
        assert len({normal, p.t.style_at(12, 42), p.t.style_at(12, 52), selected}) == 4


def check_keys(p):
    for keys, expected in KEYS:
        p.press(keys, expected, 'key %s' % keys)
    for data, expected in FOREIGN_SEQUENCES:
        p.t.send_bytes(data)
        p.keys += 1
        want = 'Taste %d: ch=%d scan=%d' % (p.keys, expected[0], expected[1])
        p.t.wait_until(lambda s: s.split('\n')[13].rstrip() == want, what='%r: %s' % (data, want))
    # A lone Escape comes without ncurses' second of waiting.
    start = time.monotonic()
    p.press(['Escape'], (27, 1))
    assert time.monotonic() - start < 0.5, 'Escape took %.3f s' % (time.monotonic() - start)
    # Escape and a character in one piece are two keys.
    p.t.send('Escape', 'x')
    p.keys += 2
    p.t.wait_for('Taste %d: ch=120 scan=45' % p.keys)
    assert p.history()[-2:] == ['27/1', '120/45'], p.history()
    p.t.send_text(UMLAUTS)
    p.keys += len(UMLAUTS)
    p.t.wait_for('Taste %d: ch=225 scan=0' % p.keys)
    assert p.history()[-7:] == ['%d/0' % c for c in UMLAUT_CODES], p.history()
    # A character that CP437 lacks is a key too: the one that nothing takes.
    p.t.send_text('€')
    p.keys += 1
    p.t.wait_for('Taste %d: ch=0 scan=255' % p.keys)


def test_screen_and_keys_under_each_terminal_description():
    for term in TERMS:
        p = Probe(term)
        try:
            check_screen(p, colours=term != 'xterm-mono')
            check_keys(p)
            p.end()
            p.expect_restored(0)
            assert 'Probe beendet: äöüß' in p.t.screen(), p.t.screen()
        except AssertionError as e:
            raise AssertionError('TERM=%s: %s' % (term, e)) from e
        finally:
            p.close()


def test_cursor_and_bell():
    p = Probe()
    try:
        p.wait_started()
        p.press(['a'], (97, 30))
        row, column, visible = p.t.cursor()
        assert (row, column, visible) == (14, len('Taste 1: ch=97 scan=30') + 1, True), p.t.cursor()
        p.press(['h'], (104, 35))   # the probe hides the cursor from now on
        assert not p.t.cursor()[2]
        p.press(['h'], (104, 35))
        assert p.t.cursor()[2]
        assert p.t.tmux('display-message', '-p', '-t', 'kasse', '#{window_bell_flag}').strip() == '0'
        p.press(['b'], (98, 48))
        p.t.wait_until(lambda s: p.t.tmux('display-message', '-p', '-t', 'kasse',
                                          '#{window_bell_flag}').strip() == '1', what='bell')
    finally:
        p.close()


def test_too_small_window_asks_to_enlarge_and_repaints():
    p = Probe()
    try:
        p.wait_started()
        p.press(['a'], (97, 30))
        whole = p.t.screen()
        p.t.resize(60, 20)
        screen = p.t.wait_for('mindestens 80x25')
        assert 'Bitte das Fenster auf mindestens 80x25 vergrößern.' in screen, screen
        assert '60x20' in screen and 'Terminal-Probe' not in screen, screen
        assert p.t.tmux('display-message', '-p', '-t', 'kasse', '#{window_bell_flag}').strip() == '0'
        p.t.send('z')  # not seen by the program: the screen cannot be read, and it beeps
        p.t.wait_until(lambda s: p.t.tmux('display-message', '-p', '-t', 'kasse',
                                          '#{window_bell_flag}').strip() == '1', what='bell')
        p.t.resize(70, 25)
        p.t.wait_for('70x25')
        p.t.resize(80, 25)
        p.t.wait_until(lambda s: s == whole, what='the whole screen again')
        p.press(['q'], (113, 16))  # the key typed while too small was dropped
        p.end()
        p.expect_restored(0)
    finally:
        p.close()


def test_signals_give_the_terminal_back():
    for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGSEGV, signal.SIGINT):
        # The sanitizer's own SEGV report is not what this test is about.
        p = Probe(env={'ASAN_OPTIONS': 'handle_segv=0:detect_leaks=0'})
        try:
            p.wait_started()
            p.press(['a'], (97, 30))
            os.kill(p.pid(), sig)
            p.expect_restored(128 + sig)
        except AssertionError as e:
            raise AssertionError('signal %d: %s' % (sig, e)) from e
        finally:
            p.close()


def test_interrupt_and_quit_keys_are_characters():
    # Ctrl+C, Ctrl+\ and Ctrl+Z are keys as on the PC keyboard, never signals that end or stop
    # the program.
    p = Probe()
    try:
        p.wait_started()
        p.press(['C-c'], (3, 46))
        p.press(['C-\\'], (28, 43))
        p.press(['C-z'], (26, 44))
        p.press(['a'], (97, 30))
        assert p.history() == ['3/46', '28/43', '26/44', '97/30'], p.history()
        assert p.t.exit_status() is None, p.t.screen()
        p.end()
        p.expect_restored(0)
    finally:
        p.close()


def test_pasted_text_beyond_the_key_queue_is_kept():
    # Far more characters than the key queue holds, arriving at once: every one reaches the
    # program, in order.
    text = ''.join(chr(ord('a') + k % 26) for k in range(70))
    p = Probe()
    try:
        p.wait_started()
        p.t.send_text(text)
        p.keys += len(text)
        want = 'Taste %d: ch=%d scan=' % (len(text), ord(text[-1]))
        p.t.wait_until(lambda s: s.split('\n')[13].startswith(want), what=want)
        last = [entry.split('/')[0] for entry in p.history()]
        assert last == [str(ord(c)) for c in text[-8:]], (last, text[-8:])
        p.press(['Z'], (90, 44))  # the next key is the next one counted: nothing came twice
        p.end()
        p.expect_restored(0)
    finally:
        p.close()


def test_exec_gives_the_terminal_back_and_a_failed_exec_takes_it_again():
    directory = tempfile.mkdtemp(prefix='kasse-probe-')
    with open(os.path.join(directory, 'KAPUTT.EXE'), 'w') as f:
        f.write('kein Programm\n')
    with open(os.path.join(directory, 'WEITER.EXE'), 'w') as f:
        f.write('#!/bin/sh\nstty -g > during\necho "WEITER läuft"\n')
    for name in ('KAPUTT.EXE', 'WEITER.EXE'):
        os.chmod(os.path.join(directory, name), 0o755)
    p = Probe(cwd=directory)
    try:
        whole = p.wait_started()
        p.press(['x'], (120, 45))  # the exec fails: the probe has the screen again
        p.press(['a'], (97, 30))
        screen = p.t.screen().split('\n')
        assert screen[:12] == whole.split('\n')[:12], p.t.screen()
        assert p.t.flags()['alternate_on'] and p.t.flags()['keypad_cursor_flag']
        p.t.send('e')
        p.t.wait_for('WEITER läuft')
        p.expect_restored(0)
        assert p.file('during') == p.file('before'), 'terminal modes not restored before exec'
    finally:
        p.close()


def test_locale_without_utf8_falls_back_to_c_utf8():
    p = Probe(env={'LANG': 'C', 'LC_ALL': 'C'})
    try:
        check_screen(p)
        p.t.send_text('ß')
        p.keys += 1
        p.t.wait_for('Taste 1: ch=225 scan=0')
    finally:
        p.close()


def test_refuses_without_a_usable_terminal():
    result = subprocess.run([PROBE], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    assert result.returncode == 1, result
    assert b'Kein Terminal' in result.stderr, result.stderr
    assert result.stdout == b'', result.stdout
    for term, message in (('kasse-unbekannt', 'Unbekannter Terminaltyp TERM=kasse-unbekannt'),
                          ('dumb', 'TERM=dumb kann den Cursor nicht setzen')):
        with Tmux(['sh', '-c', '"$@" 2>&1', 'sh', PROBE], env={'TERM': term}) as t:
            assert t.wait_exit() == 1, t.screen()
            assert message in t.screen(), t.screen()


if __name__ == '__main__':
    run_tests(globals())
