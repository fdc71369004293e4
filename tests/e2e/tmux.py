"""A program in a fresh tmux server at 80x25, for the end-to-end tests (plain python3, no pytest).

    sys.dont_write_bytecode = True   # keeps __pycache__ out of the source tree
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    from tmux import Tmux, bin_path

    with Tmux([bin_path('RUMO.EXE')], cwd=shop, env={'TERM': 'screen'}) as t:
        t.wait_for('Hauptmenü')            # polls the screen until the text is there (AssertionError
                                           # with the screen after `timeout` seconds, default 5)
        t.send('Down', 'Enter')            # tmux key names: Up Down Left Right Home End PPage NPage
                                           # IC DC BSpace Enter Escape Tab Space F1..F12 C-End C-c
        t.send_text('Müller 12,50')        # literal text, typed as UTF-8
        t.send_bytes(b'\x1b[[A')           # raw bytes (here F1 as the Linux console sends it)
        t.row(3)                           # row 3 (1-based), 80 characters
        t.screen()                         # the 25 rows, '\n' between them
        t.style_at(3, 10)                  # the look of a cell (colours, bold, reverse): compare
                                           # cells with each other, e.g. selected vs confirmed
        t.screen_with_attributes()         # the raw capture with escape sequences (capture-pane -e)
        t.cursor()                         # (row, column, visible), 1-based
        t.resize(60, 20)                   # the window size
        status = t.wait_exit()             # the program's exit status; the pane stays open
                                           # with its last output
        t.pid()                            # the program's process id while it runs
    # close() (done by `with`) kills the session's tmux server.

Each Tmux runs its own tmux server on a socket of its own (tmux -L), so tests may run in
parallel. The program gets a small fixed environment: PATH, HOME, LANG=C.UTF-8 and
TERM=xterm-256color, updated by `env` (a value None removes a variable). Never sleep to
synchronise: wait_for / wait_until poll.
"""

import atexit
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

DEFAULT_TIMEOUT = 5.0
_POLL = 0.02
_open = []


def bin_path(name):
    """A file of the build's bin directory (KASSE_BIN, set by ctest)."""
    directory = os.environ.get('KASSE_BIN')
    assert directory, 'KASSE_BIN is not set (ctest sets it; or export it by hand)'
    return os.path.join(directory, name)


class Tmux:
    """One program in a detached tmux session of exactly width x height."""

    _counter = 0

    def __init__(self, cmd, cwd=None, env=None, width=80, height=25):
        Tmux._counter += 1
        self.socket = 'kasse-%d-%d-%d' % (os.getpid(), Tmux._counter, time.monotonic_ns() % 100000)
        self._dir = tempfile.mkdtemp(prefix='kasse-tmux-')
        self._config = os.path.join(self._dir, 'tmux.conf')
        with open(self._config, 'w') as f:
            f.write('set -g status off\n'
                    'set -g remain-on-exit on\n'
                    'set -g escape-time 0\n'
                    'set -g history-limit 100\n')
        variables = {'PATH': os.environ.get('PATH', '/usr/bin:/bin'),
                     'HOME': os.environ.get('HOME', '/tmp'),
                     'LANG': 'C.UTF-8', 'TERM': 'xterm-256color'}
        for name in ('ASAN_OPTIONS', 'UBSAN_OPTIONS', 'LSAN_OPTIONS'):
            if name in os.environ:
                variables[name] = os.environ[name]
        for name, value in (env or {}).items():
            if value is None:
                variables.pop(name, None)
            else:
                variables[name] = value
        # A small shell waits for the program, notes its exit status and keeps the pane open,
        # so that the last screen stays readable (tmux may drop the output of a pane that dies
        # at once). It takes Ctrl+C without dying itself (the program gets it as usual).
        self._status_file = os.path.join(self._dir, 'status')
        keeper = ('trap : INT QUIT; "$@"; echo $? > %s; exec sleep 86400' %
                  _shell_quote(self._status_file))
        command = (['env', '-i'] + ['%s=%s' % item for item in variables.items()] +
                   ['sh', '-c', keeper, 'sh'] + list(cmd))
        self.tmux('new-session', '-d', '-s', 'kasse', '-x', str(width), '-y', str(height),
                  '-c', cwd or os.getcwd(), '--', *command)
        self.closed = False
        _open.append(self)

    # -- tmux itself -------------------------------------------------------------------------

    def tmux(self, *args):
        """Runs one tmux command on this server and returns its output."""
        environment = dict(os.environ, LC_ALL='C.UTF-8')
        environment.pop('TMUX', None)
        result = subprocess.run(['tmux', '-u', '-L', self.socket, '-f', self._config, *args],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=environment)
        if result.returncode != 0:
            raise AssertionError('tmux %s failed: %s' % (' '.join(args), result.stderr.decode()))
        return result.stdout.decode('utf-8', 'replace')

    def _display(self, fmt):
        return self.tmux('display-message', '-p', '-t', 'kasse', fmt).rstrip('\n')

    # -- input -------------------------------------------------------------------------------

    def send(self, *keys):
        """Presses keys by their tmux names, in one go."""
        self.tmux('send-keys', '-t', 'kasse', *keys)

    def send_text(self, text):
        """Types text literally."""
        self.tmux('send-keys', '-t', 'kasse', '-l', text)

    def send_bytes(self, data):
        """Sends raw bytes as the terminal would (to imitate another terminal's sequences)."""
        self.tmux('send-keys', '-t', 'kasse', '-H', *('%02x' % b for b in data))

    # -- output ------------------------------------------------------------------------------

    def _size(self):
        width, height = self._display('#{pane_width} #{pane_height}').split()
        return int(width), int(height)

    def screen(self):
        """The visible rows, each padded to the pane width, joined by '\\n'."""
        width, height = self._size()
        lines = self.tmux('capture-pane', '-p', '-N', '-t', 'kasse').split('\n')[:height]
        lines += [''] * (height - len(lines))
        return '\n'.join(line.ljust(width) for line in lines)

    def row(self, number):
        """Row `number` (1-based) of the screen."""
        return self.screen().split('\n')[number - 1]

    def screen_with_attributes(self):
        """The capture with SGR escape sequences (capture-pane -e)."""
        return self.tmux('capture-pane', '-p', '-e', '-N', '-t', 'kasse')

    def styles(self):
        """A list of rows, each a list of (character, style) per cell; see style_at."""
        rows = []
        for line in self.screen_with_attributes().split('\n'):
            cells = []
            state = _Style()
            for match in re.finditer(r'\x1b\[([0-9;:]*)([A-Za-z])|\x1b\][^\x07\x1b]*(?:\x07|\x1b\\)|(.)',
                                     line, re.S):
                if match.group(3) is not None:
                    cells.append((match.group(3), state.key()))
                elif match.group(2) == 'm':
                    state.apply(match.group(1))
            rows.append(cells)
        return rows

    def style_at(self, row, column):
        """The look of the cell at (row, column), 1-based: a tuple (foreground, background, set of
        'bold'/'reverse'/...). Colours are numbers (0-255) or None for the default. Two cells
        look alike exactly when their styles are equal."""
        cells = self.styles()[row - 1]
        if column - 1 < len(cells):
            return cells[column - 1][1]
        return _Style().key()

    def cursor(self):
        """(row, column, visible), 1-based."""
        x, y, flag = self._display('#{cursor_x} #{cursor_y} #{cursor_flag}').split()
        return int(y) + 1, int(x) + 1, flag == '1'

    def flags(self):
        """Terminal modes of the pane: alternate screen, cursor keys/keypad in application mode,
        cursor visible, insert mode."""
        names = ['alternate_on', 'keypad_cursor_flag', 'keypad_flag', 'cursor_flag', 'insert_flag']
        values = self._display(' '.join('#{%s}' % n for n in names)).split()
        return {name: value == '1' for name, value in zip(names, values)}

    def pid(self):
        """The process id of the program while it runs."""
        keeper = int(self._display('#{pane_pid}'))
        with open('/proc/%d/task/%d/children' % (keeper, keeper)) as f:
            children = f.read().split()
        assert children, 'the program is not running'
        return int(children[0])

    # -- waiting -----------------------------------------------------------------------------

    def wait_until(self, predicate, timeout=DEFAULT_TIMEOUT, what='condition'):
        """Polls predicate(screen) until it is true; returns the screen."""
        deadline = time.monotonic() + timeout
        while True:
            screen = self.screen()
            if predicate(screen):
                return screen
            if time.monotonic() > deadline:
                raise AssertionError('timed out waiting for %s; screen:\n%s' % (what, screen))
            time.sleep(_POLL)

    def wait_for(self, text, timeout=DEFAULT_TIMEOUT):
        """Waits until text is on the screen; returns the screen."""
        return self.wait_until(lambda s: text in s, timeout, repr(text))

    def exit_status(self):
        """The program's exit status (128 + n for signal n), or None while it runs."""
        try:
            with open(self._status_file) as f:
                text = f.read().strip()
        except FileNotFoundError:
            return None
        return int(text) if text else None

    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        """Waits until the program has ended; returns its exit status (128 + n for signal n).
        The pane stays open with the program's last output."""
        deadline = time.monotonic() + timeout
        while True:
            status = self.exit_status()
            if status is not None:
                return status
            if time.monotonic() > deadline:
                raise AssertionError('program did not end; screen:\n%s' % self.screen())
            time.sleep(_POLL)

    # -- size and end ------------------------------------------------------------------------

    def resize(self, width, height):
        self.tmux('resize-window', '-t', 'kasse', '-x', str(width), '-y', str(height))

    def close(self):
        if self.closed:
            return
        self.closed = True
        try:
            self.tmux('kill-server')
        except AssertionError:
            pass
        shutil.rmtree(self._dir, ignore_errors=True)
        if self in _open:
            _open.remove(self)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def run_tests(namespace):
    """Runs every function test_* of a test script's namespace (globals()), reports each with
    its time and the traceback of a failure, and ends the script with status 1 when one
    failed."""
    tests = [(name, f) for name, f in namespace.items() if name.startswith('test_')]
    failed = 0
    for name, test in tests:
        start = time.monotonic()
        try:
            test()
            print('PASS %s (%.1f s)' % (name, time.monotonic() - start))
        except Exception:  # noqa: BLE001 - report every failure and go on
            failed += 1
            print('FAIL %s' % name)
            traceback.print_exc()
    print('%d of %d failed' % (failed, len(tests)) if failed else 'all %d passed' % len(tests))
    sys.exit(1 if failed else 0)


def _shell_quote(text):
    return "'" + text.replace("'", "'\\''") + "'"


class _Style:
    def __init__(self):
        self.fg = None
        self.bg = None
        self.flags = set()

    _FLAG_ON = {1: 'bold', 2: 'dim', 3: 'italic', 4: 'underline', 5: 'blink', 7: 'reverse',
                8: 'hidden', 9: 'strike'}
    _FLAG_OFF = {22: ('bold', 'dim'), 23: ('italic',), 24: ('underline',), 25: ('blink',),
                 27: ('reverse',), 28: ('hidden',), 29: ('strike',)}

    def apply(self, parameters):
        codes = [int(p) if p.isdigit() else 0 for p in re.split('[;:]', parameters)] if parameters else [0]
        k = 0
        while k < len(codes):
            c = codes[k]
            if c == 0:
                self.__init__()
            elif c in self._FLAG_ON:
                self.flags.add(self._FLAG_ON[c])
            elif c in self._FLAG_OFF:
                self.flags.difference_update(self._FLAG_OFF[c])
            elif 30 <= c <= 37:
                self.fg = c - 30
            elif 90 <= c <= 97:
                self.fg = c - 90 + 8
            elif c == 39:
                self.fg = None
            elif 40 <= c <= 47:
                self.bg = c - 40
            elif 100 <= c <= 107:
                self.bg = c - 100 + 8
            elif c == 49:
                self.bg = None
            elif c in (38, 48) and k + 2 < len(codes) and codes[k + 1] == 5:
                if c == 38:
                    self.fg = codes[k + 2]
                else:
                    self.bg = codes[k + 2]
                k += 2
            elif c in (38, 48) and k + 4 < len(codes) and codes[k + 1] == 2:
                value = 'rgb(%d,%d,%d)' % tuple(codes[k + 2:k + 5])
                if c == 38:
                    self.fg = value
                else:
                    self.bg = value
                k += 4
            k += 1

    def key(self):
        return (self.fg, self.bg, frozenset(self.flags))


@atexit.register
def _close_all():
    for t in list(_open):
        t.close()
