"""What the flows of RUMO in a demo shop share: the shop laid out by demo-shop-files, and the
waits for the field or choice that takes the next keys (every question discards keys typed
ahead of it, so each key is sent only once the program waits for it)."""

import os
import subprocess

from tmux import bin_path


def make_demo_shop(directory, articles=None):
    """PARAM.SYS, the base files and the article files of the demo shop in directory; with
    articles, that many generated articles instead of the few demo ones."""
    os.mkdir(os.path.join(directory, 'DATEN'))
    with open(os.path.join(directory, 'PARAM.SYS'), 'wb') as f:
        f.write(b'C:/\r\nC:/DATEN/\r\n')
    command = [bin_path('demo-shop-files'), directory]
    if articles is not None:
        command.append(str(articles))
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    for name in ('DATEN.SCH', 'DATEN.DAT'):
        assert os.path.isfile(os.path.join(directory, 'DATEN', name)), name


def check(condition, message, t):
    if not condition:
        raise AssertionError(message + '\n' + t.screen())


def wait_cursor(t, row, column, what):
    t.wait_until(lambda s: t.cursor()[:2] == (row, column), what=what)


def type_and_wait(t, text, keys, row, column, what):
    """Types text (may be empty) and presses keys in the field that waits, then waits until the
    cursor stands at (row, column): the next field or choice is then waiting for its keys."""
    if text:
        t.send_text(text)
    t.send(*keys)
    wait_cursor(t, row, column, what)


def choose_escape(t, row, column, selected_look):
    """ESC in a menu or choice line, then CR once the ESC entry (at row, column) is selected:
    an ESC followed at once by CR would read as one key sequence."""
    t.send('Escape')
    t.wait_until(lambda s: t.style_at(row, column) == selected_look, what='ESC entry selected')
    t.send('Enter')


def choose_entry(t, key, text, cursor_row, what):
    """The entry of a menu that waits with its cursor below its last entry (column 11), by its
    key character, once the menu shows text."""
    t.wait_for(text)
    wait_cursor(t, cursor_row, 11, what)
    t.send_text(key)
    t.send('Enter')


def leave_sale_and_rumo(t):
    """From the empty first position of a sale: ESC, "Abbrechen" at "Eingabe:", then "E  Ende"
    in the main menu; RUMO ends with status 0."""
    t.send('Escape')
    t.wait_for('Eingabe:  Ok  Wiederholen  Abbrechen')
    choose_escape(t, 16, 29, t.style_at(16, 12))  # "Abbrechen" leaves the sale
    t.wait_for('Programmwahl')
    wait_cursor(t, 15, 11, 'the main menu waiting')
    choose_escape(t, 13, 11, t.style_at(5, 11))  # "E  Ende"
    status = t.wait_exit()
    check(status == 0, 'exit status %s' % status, t)
