#!/usr/bin/env python3
"""A tour through the three real programs in tmux at 80x25, in a fresh shop directory that holds
only PARAM.SYS, the empty data directory DATEN and the programs BELVIN.EXE, BELVINAN.EXE and
RUMO.EXE: BELVIN starts BELVINAN, which creates the base files ("Grund-Dateien anlegen") and
hands back to BELVIN; BELVIN starts RUMO, which loads the new files, shows its main menu and
hands back to BELVIN; BELVIN ends with its closing line on a clean terminal. At every hand-over
the next program's first screen is checked whole, with nothing of the one before left on it."""

import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux import Tmux, bin_path  # noqa: E402
from flows import check, HAND_OVER, pass_launcher_start, PROMPT, rows, title_line  # noqa: E402

PROGRAMS = ('BELVIN.EXE', 'BELVINAN.EXE', 'RUMO.EXE')
CLOSING = 'Wir würden uns freuen, wenn das Programm auch Ihr Interesse fände.'
LAUNCHER_ENTRIES = ['1  Computer-Kasse', '2  Lagerverwaltung', '3  Daten übertragen',
                    '4  Grundwerte anlegen/ändern', 'E  Ende']
SETUP_ENTRIES = ['1  Grund-Dateien anlegen', '2  Adresse ändern', '3  Text ändern',
                 '4  Druckerwerte ändern', '5  Laufwerke/Pfadnamen ändern',
                 '6  MwSt-Sätze ändern', '7  Währung ändern', '8  Bonformat ändern', 'E  Ende']
REGISTER_ENTRIES = ['1  Barverkauf', '2  Werte ausgeben', '3  Artikel eingeben, ändern, löschen',
                    '4  Dienstprogramme', 'E  Ende']
# After the launcher: the terminal modes the shell gets back.
AFTER = ('./BELVIN.EXE; status=$?; stty -a | tr " " "\\n" | grep -x -e "-*icanon" -e "-*echo"; '
         'exit $status')

# The base files as "Grund-Dateien anlegen" writes them with 2 decimal places of quantities.
BELVIN_SYS = ('DM\r\n2\r\n36\r\nAdresse 1\r\nAdresse 2\r\nAdresse 3\r\n'
              'Text 1\r\nText 2\r\nText 3\r\nText 4\r\nText 5\r\n1111100000\r\n2\r\n1\r\n'
              '\r\n\r\n\r\n\r\n').encode('ascii')
MWST_SYS = bytes([0, 0, 0x78, 0x05, 0xBC, 0x02] + [0] * 14)
DRUCK_SYS = bytes([72, 0, 2, 0, 72, 0,
                   0, 0, 0, 0, 0, 13, 10, 0, 0, 0, 27, 69, 0, 0, 0, 27, 70, 0, 0, 0,
                   14, 0, 0, 0, 0, 20, 0, 0, 0, 0, 15, 0, 0, 0, 0, 18, 0, 0, 0, 0,
                   0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                   1, 0, 1, 0, 2, 0, 1, 0])
DATEN_SCH = bytes([18, 0, 0, 0, 0, 0])
DATEN_DAT = bytes([68, 0] + [0] * 8)


def look(t, row, column):
    fg, bg, flags = t.style_at(row, column)
    return (7 if fg is None else fg, 0 if bg is None else bg, flags)


SELECTED = (0, 7)  # black on grey


def check_menu(t, title, entries, first_row, selected):
    """A menu exactly: its title row, the entries from column 11 every second row, nothing else
    on the screen, and entry `selected` (1-based) as the only one black on grey."""
    def shown(screen):
        lines = screen.split('\n')
        return (lines[0] == title_line(title) and
                look(t, first_row + 2 * (selected - 1), 11)[:2] == SELECTED)

    t.wait_until(shown, timeout=HAND_OVER, what='menu "%s" on entry %d' % (title, selected))
    screen = rows(t)
    menu_rows = {}
    for i, entry in enumerate(entries):
        row = first_row + 2 * i
        menu_rows[row] = entry
        check(screen[row - 1] == ' ' * 10 + entry + ' ' * (70 - len(entry)),
              'row %d: %r' % (row, screen[row - 1]), t)
        is_selected = look(t, row, 11)[:2] == SELECTED
        check(is_selected == (i + 1 == selected), 'entry %d selection look' % (i + 1), t)
    for row in range(2, 26):
        if row not in menu_rows:
            check(screen[row - 1].strip() == '', 'row %d not empty: %r' % (row, screen[row - 1]), t)


def create_base_files(t, data):
    """Menu entry 1 of BELVINAN: 2 decimal places, the proposed directories, Speichern."""
    t.send('Enter')
    t.wait_until(lambda s: s.startswith(title_line('Grund-Dateien anlegen')) and
                 'Anzahl der Nachkomma-Stellen bei Menge (0-3): ·0·' in s,
                 what='the decimal places')
    check(t.cursor()[:2] == (3, 48), 'cursor not in the decimal-places field: %r' % (t.cursor(),), t)
    t.send_text('2')
    t.send('Enter')
    t.wait_for('Eingabe richtig:  Ja  Nein')
    t.send('Enter')
    t.wait_for('Laufwerk für Programm:   A  B  C  D  E  F  G')
    check(look(t, 8, 32)[:2] == SELECTED, 'drive C not proposed for the programs', t)
    t.send('Enter')
    t.wait_for('Directory für Programm: ·')
    t.send('Enter')
    t.wait_for('Laufwerk für Daten:      A  B  C  D  E  F  G')
    t.send('Enter')
    t.wait_for('Directory für Daten:    ·DATEN\\')
    t.send('Enter')
    t.wait_for(' Speichern  Wiederholen  Nicht speichern')
    t.send('Enter')
    t.wait_for('  Angelegt: DATEN.SCH, DATEN.DAT, DRUCK.SYS, MWST.SYS, BELVIN.SYS ')
    t.send('Enter')
    check_menu(t, 'Grundwerte eingeben/ändern', SETUP_ENTRIES, 4, 1)
    expected = {'DATEN.SCH': DATEN_SCH, 'DATEN.DAT': DATEN_DAT, 'DRUCK.SYS': DRUCK_SYS,
                'MWST.SYS': MWST_SYS, 'BELVIN.SYS': BELVIN_SYS}
    check(sorted(os.listdir(data)) == sorted(expected), 'data directory: %r' % os.listdir(data), t)
    for name, content in expected.items():
        with open(os.path.join(data, name), 'rb') as f:
            check(f.read() == content, '%s not as created' % name, t)


def main():
    for name in PROGRAMS:
        if not os.path.isfile(bin_path(name)):
            # The programs are built by the same build; one that is missing is a build failure.
            raise AssertionError('%s is not built (looked in %s)' % (name, os.environ['KASSE_BIN']))
    shop = tempfile.mkdtemp(prefix='kasse-tour-')
    try:
        for name in PROGRAMS:
            shutil.copy(bin_path(name), os.path.join(shop, name))
        data = os.path.join(shop, 'DATEN')
        os.mkdir(data)
        param = os.path.join(shop, 'PARAM.SYS')
        with open(param, 'wb') as f:
            f.write(b'C:/\r\nC:/DATEN/\r\n')
        installed = os.stat(param)

        with Tmux(['sh', '-c', AFTER], cwd=shop) as t:
            # BELVIN, then BELVINAN from entry 4.
            pass_launcher_start(t)
            check_menu(t, 'Programmwahl', LAUNCHER_ENTRIES, 5, 1)
            t.send_text('4')
            t.wait_until(lambda s: look(t, 11, 11)[:2] == SELECTED, what='entry 4 selected')
            t.send('Enter')
            check_menu(t, 'Grundwerte eingeben/ändern', SETUP_ENTRIES, 4, 1)
            create_base_files(t, data)
            # The directories confirmed as PARAM.SYS names them: it is not written again.
            with open(param, 'rb') as f:
                check(f.read() == b'C:/\r\nC:/DATEN/\r\n', 'PARAM.SYS changed', t)
            check(os.stat(param).st_ino == installed.st_ino, 'PARAM.SYS written again', t)

            # Leaving BELVINAN: ESC selects "E  Ende", CR hands back to a fresh BELVIN.
            t.send('Escape')
            t.wait_until(lambda s: look(t, 20, 11)[:2] == SELECTED, what='"E  Ende" selected')
            t.send('Enter')
            pass_launcher_start(t)
            check_menu(t, 'Programmwahl', LAUNCHER_ENTRIES, 5, 1)  # no state survives

            # RUMO loads the new base files and shows its main menu.
            t.send('Enter')
            check_menu(t, 'Programmwahl', REGISTER_ENTRIES, 5, 1)
            t.send('Escape')
            t.wait_until(lambda s: look(t, 13, 11)[:2] == SELECTED, what='RUMO\'s "E  Ende" selected')
            t.send('Enter')

            # Back in BELVIN, which ends.
            pass_launcher_start(t)
            check_menu(t, 'Programmwahl', LAUNCHER_ENTRIES, 5, 1)
            t.send('Escape')
            t.wait_until(lambda s: look(t, 13, 11)[:2] == SELECTED, what='"E  Ende" selected')
            t.send('Enter')
            status = t.wait_exit(timeout=HAND_OVER)
            check(status == 0, 'exit status %s' % status, t)
            screen = t.screen()
            lines = screen.split('\n')
            check(screen.count(CLOSING) == 1, 'closing line not shown once', t)
            closing_row = [n for n, line in enumerate(lines) if CLOSING in line][0]
            after = [line.strip() for line in lines[closing_row + 1:] if line.strip()]
            check(after[:2] == ['icanon', 'echo'], 'terminal modes not restored: %r' % after, t)
            for leftover in ('Programmwahl', 'Grundwerte', 'Barverkauf', '═', '╔', PROMPT.strip()):
                check(leftover not in screen, 'left on the terminal: %r' % leftover, t)
            flags = t.flags()
            check(not flags['alternate_on'], 'alternate screen still on', t)
            check(flags['cursor_flag'], 'cursor hidden after the end', t)
            check(not flags['keypad_flag'] and not flags['keypad_cursor_flag'], 'keypad mode left on', t)

        # RUMO changed nothing; the files are as BELVINAN created them.
        for name, content in (('BELVIN.SYS', BELVIN_SYS), ('MWST.SYS', MWST_SYS),
                              ('DRUCK.SYS', DRUCK_SYS), ('DATEN.SCH', DATEN_SCH),
                              ('DATEN.DAT', DATEN_DAT)):
            with open(os.path.join(data, name), 'rb') as f:
                assert f.read() == content, '%s changed after the tour' % name
    finally:
        shutil.rmtree(shop, ignore_errors=True)
    print('1 passed, 0 failed')


if __name__ == '__main__':
    main()
