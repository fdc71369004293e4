#!/usr/bin/env python3
"""RUMO.EXE in tmux at 80x25, in a demo shop laid out in a temporary directory (PARAM.SYS, the
data directory DATEN and its base files from demo-shop-files): the main menu "Programmwahl" with
its entries, the selection, the F1 help line, arrows, Blank, "e" and ESC, and the end with the
backup reminder on a clean terminal (there is no BELVIN.EXE in the shop to hand over to)."""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux import Tmux, bin_path  # noqa: E402

REMINDER = 'Vergessen Sie die Datensicherung nicht ! ! !'
TITLE = ' ' + '═' * 32 + ' Programmwahl ' + '═' * 32 + ' '
HELP = 'ESC=Ende. Auswählen mit: Anfangszeichen, Pfeil-/Leertaste. CR=Bestätigen.'
ENTRIES = ['1  Barverkauf', '2  Werte ausgeben', '3  Artikel eingeben, ändern, löschen',
           '4  Dienstprogramme', 'E  Ende']


def make_shop(directory):
    os.mkdir(os.path.join(directory, 'DATEN'))
    with open(os.path.join(directory, 'PARAM.SYS'), 'wb') as f:
        f.write(b'C:/\r\nC:/DATEN/\r\n')
    subprocess.run([bin_path('demo-shop-files'), directory], check=True, stdout=subprocess.DEVNULL)
    for name in ('BELVIN.SYS', 'MWST.SYS', 'DRUCK.SYS'):
        assert os.path.isfile(os.path.join(directory, 'DATEN', name)), name


def check(condition, message, t):
    if not condition:
        raise AssertionError(message + '\n' + t.screen())


def look_at(t, row, column):
    """The look of a cell with the terminal's default colours taken as grey on black, as the
    capture leaves them out where they do not change."""
    fg, bg, flags = t.style_at(row, column)
    return (7 if fg is None else fg, 0 if bg is None else bg, flags)


def check_menu(t, selected):
    """The main menu exactly, with entry `selected` (1 to 5) in the selection look."""
    screen = t.screen().split('\n')
    check(screen[0] == TITLE, 'title row: %r' % screen[0], t)
    looks = []
    for i, entry in enumerate(ENTRIES):
        row = 5 + 2 * i
        line = screen[row - 1]
        check(line == ' ' * 10 + entry + ' ' * (70 - len(entry)), 'row %d: %r' % (row, line), t)
        check(screen[row].strip() == '', 'row %d not empty' % (row + 1), t)
        # Every character of an entry has one look (blanks carry only their background).
        look = look_at(t, row, 11)
        check(all(look_at(t, row, 11 + k) == look for k, ch in enumerate(entry) if ch != ' '),
              'entry %d not one look' % (i + 1), t)
        looks.append(look)
    chosen = looks[selected - 1]
    others = [look for k, look in enumerate(looks) if k != selected - 1]
    check(all(look == others[0] for look in others), 'unselected entries differ', t)
    check(chosen != others[0], 'entry %d not shown selected' % selected, t)
    # The selection covers the entry and one blank on each side, no more.
    row = 5 + 2 * (selected - 1)
    end = 11 + len(ENTRIES[selected - 1])
    check(look_at(t, row, 10)[1] == chosen[1] == look_at(t, row, end)[1],
          'selection does not cover the blanks around the entry', t)
    check(look_at(t, row, 9)[1] != chosen[1] and look_at(t, row, end + 1)[1] != chosen[1],
          'selection wider than the entry', t)
    return chosen, others[0]


def main():
    shop = tempfile.mkdtemp(prefix='kasse-rumo-')
    try:
        make_shop(shop)
        with Tmux([bin_path('RUMO.EXE')], cwd=shop) as t:
            t.wait_for('Programmwahl')
            selected_look, normal_look = check_menu(t, 1)
            check(selected_look[:2] == (0, 7), 'selection is not black on grey: %r' % (selected_look,), t)
            check(normal_look[:2] == (7, 0), 'entries are not grey on black: %r' % (normal_look,), t)
            t.send('F1')
            t.wait_for(HELP)
            check(t.row(25) == '═ ' + HELP + ' ══  ', 'help line: %r' % t.row(25), t)
            t.send('Down')
            t.wait_until(lambda s: HELP not in s, what='help line cleared')
            t.wait_until(lambda s: look_at(t, 7, 11) == selected_look, what='entry 2 selected')
            check_menu(t, 2)
            check(t.row(25).strip() == '', 'row 25 not cleared', t)
            for keys, entry in ((['e'], 5), (['Up'], 4), (['Space'], 5), (['Space'], 1),
                                (['Down', 'Down'], 3), (['Escape'], 5)):
                t.send(*keys)
                row = 5 + 2 * (entry - 1)
                t.wait_until(lambda s: look_at(t, row, 11) == selected_look,
                             what='entry %d selected after %s' % (entry, keys))
                check_menu(t, entry)
            t.send('Enter')
            status = t.wait_exit()
            screen = t.screen()
            check(REMINDER in screen, 'no reminder after the end', t)
            check('Programmwahl' not in screen and 'Barverkauf' not in screen,
                  'the menu is left on the terminal', t)
            flags = t.flags()
            check(not flags['alternate_on'], 'alternate screen still on', t)
            check(flags['cursor_flag'], 'cursor hidden after the end', t)
            check(status == 0, 'exit status %s' % status, t)
    finally:
        shutil.rmtree(shop, ignore_errors=True)
    print('1 passed, 0 failed')


if __name__ == '__main__':
    main()
