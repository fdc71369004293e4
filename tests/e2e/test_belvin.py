#!/usr/bin/env python3
"""BELVIN.EXE in tmux at 80x25, in a shop directory laid out in a temporary directory: the title
screen with its two boxes, both information screens, the menu "Programmwahl", a missing program
with its message, the start of a present program (a script standing in for RUMO.EXE, which hands
back to BELVIN.EXE as RUMO does), the title screen of the fresh launcher, and the end with the
closing line on a clean terminal."""

import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux import Tmux, bin_path  # noqa: E402

CLOSING = 'Wir würden uns freuen, wenn das Programm auch Ihr Interesse fände.'
PROMPT = 'Bitte eine Taste drücken '
ENTRIES = ['1  Computer-Kasse', '2  Lagerverwaltung', '3  Daten übertragen',
           '4  Grundwerte anlegen/ändern', 'E  Ende']
# The stand-in for RUMO: notes each start with its argument count, then hands back to the
# launcher as RUMO does when it is left.
RUMO_STAND_IN = '#!/bin/sh\necho "RUMO $#" >> MARKER\nexec ./BELVIN.EXE\n'
# After the launcher: the terminal modes the shell gets back (icanon and echo restored).
AFTER = './BELVIN.EXE; status=$?; stty -a | tr " " "\\n" | grep -x -e "-*icanon" -e "-*echo"; exit $status'


def check(condition, message, t):
    if not condition:
        raise AssertionError(message + '\n' + t.screen())


def look(t, row, column):
    """The look of a cell, the terminal's default colours taken as grey on black (the capture
    leaves them out where they do not change)."""
    fg, bg, flags = t.style_at(row, column)
    return (7 if fg is None else fg, 0 if bg is None else bg, flags)


def rows(t):
    return t.screen().split('\n')


def title_line(text):
    left = (78 - len(text) - 2) // 2
    return ' ' + '═' * left + ' ' + text + ' ' + '═' * (78 - left - len(text) - 2) + ' '


def pass_title_screen(t):
    # The prompt is drawn last and the cursor set behind it.
    t.wait_until(lambda s: PROMPT in s and t.cursor()[:2] == (20, 28 + len(PROMPT)),
                 what='title screen with its prompt')
    screen = rows(t)
    check(screen[1] == ' ╔' + '═' * 76 + '╗ ', 'upper box top: %r' % screen[1], t)
    check(screen[8] == ' ╚' + '═' * 76 + '╝ ', 'upper box bottom: %r' % screen[8], t)
    for row in range(3, 9):
        check(screen[row - 1][1] == '║' and screen[row - 1][78] == '║', 'upper box row %d' % row, t)
    check(screen[10][19:59] == '╔' + '═' * 38 + '╗', 'lower box top: %r' % screen[10], t)
    check(screen[16][19:59] == '╚' + '═' * 38 + '╝', 'lower box bottom: %r' % screen[16], t)
    check(screen[7][3:15] == 'Version 1.04', 'version line: %r' % screen[7], t)
    check('Kassen-Team Nordlicht' in screen[11], 'first maker line: %r' % screen[11], t)
    check(screen[19][27:27 + len(PROMPT)] == PROMPT, 'prompt: %r' % screen[19], t)
    t.send_text('x')


def pass_information_screens(t):
    t.wait_until(lambda s: s.startswith(title_line('Software-Philosophie')) and PROMPT in s,
                 what='"Software-Philosophie"')
    screen = rows(t)
    check(screen[1].strip() == '' and screen[2].strip() != '', 'text from row 3', t)
    check('"Nicht speichern"' in t.screen(), 'neutral entries named', t)
    t.send('Enter')
    t.wait_until(lambda s: s.startswith(title_line('Hinweis')) and PROMPT in s, what='"Hinweis"')
    screen = rows(t)
    prompt_rows = [n for n, line in enumerate(screen) if line.startswith(PROMPT)]
    check(prompt_rows and screen[prompt_rows[0] - 1].strip() == '', 'prompt after a blank line', t)
    t.send('Space')


def check_menu(t, selected):
    """The menu exactly, with entry `selected` (1 to 5) in the selection look."""
    def looks():
        return [look(t, 5 + 2 * i, 11) for i in range(len(ENTRIES))]

    def shown(screen):
        if screen.split('\n')[0] != title_line('Programmwahl'):
            return False
        others = [look for k, look in enumerate(looks()) if k != selected - 1]
        return all(look == others[0] for look in others) and looks()[selected - 1] != others[0]

    t.wait_until(shown, what='menu with entry %d selected' % selected)
    screen = rows(t)
    for i, entry in enumerate(ENTRIES):
        row = 5 + 2 * i
        check(screen[row - 1] == ' ' * 10 + entry + ' ' * (70 - len(entry)),
              'row %d: %r' % (row, screen[row - 1]), t)
    return looks()[selected - 1]


def main():
    shop = tempfile.mkdtemp(prefix='kasse-belvin-')
    try:
        shutil.copy(bin_path('BELVIN.EXE'), os.path.join(shop, 'BELVIN.EXE'))
        rumo = os.path.join(shop, 'RUMO.EXE')
        with open(rumo, 'w') as f:
            f.write(RUMO_STAND_IN)
        os.chmod(rumo, 0o755)
        marker = os.path.join(shop, 'MARKER')

        with Tmux(['sh', '-c', AFTER], cwd=shop) as t:
            pass_title_screen(t)
            pass_information_screens(t)
            selected_look = check_menu(t, 1)
            check(selected_look[:2] == (0, 7), 'selection is not black on grey: %r' % (selected_look,), t)

            # Stock management is not in the shop: the message, then the menu on that entry.
            t.send_text('2')
            t.wait_until(lambda s: look(t, 7, 11) == selected_look, what='entry 2 selected')
            t.send('Enter')
            t.wait_for(' 2  Lagerverwaltung ist nicht vorhanden ')
            check(t.row(25).startswith('  Bitte CR-Taste drücken '), 'CR line: %r' % t.row(25), t)
            t.send('Enter')
            t.wait_until(lambda s: 'nicht vorhanden' not in s, what='message gone')
            check_menu(t, 2)
            check(not os.path.exists(marker), 'a program was started', t)

            # The cash register is there: it takes the launcher's place and starts it afresh.
            t.send_text('1')
            t.wait_until(lambda s: look(t, 5, 11) == selected_look, what='entry 1 selected')
            t.send('Enter')
            t.wait_until(lambda s: os.path.exists(marker) and PROMPT in s, what='RUMO.EXE, then BELVIN.EXE')
            with open(marker) as f:
                check(f.read() == 'RUMO 0\n', 'RUMO.EXE not run once without arguments', t)
            pass_title_screen(t)
            pass_information_screens(t)
            check_menu(t, 1)  # no state survives the hand-over

            t.send('Escape')
            t.wait_until(lambda s: look(t, 13, 11) == selected_look, what='"E  Ende" selected')
            t.send('Enter')
            status = t.wait_exit()
            screen = t.screen()
            check(status == 0, 'exit status %s' % status, t)
            check(screen.count(CLOSING) == 1, 'closing line not shown once', t)
            lines = rows(t)
            after = lines[[n for n, line in enumerate(lines) if CLOSING in line][0] + 1:]
            check([line.strip() for line in after if line.strip()][:2] == ['icanon', 'echo'],
                  'terminal modes not restored', t)
            for leftover in ('Programmwahl', '╔', '═', PROMPT.strip(), 'Computer-Kasse'):
                check(leftover not in screen, 'left on the terminal: %r' % leftover, t)
            flags = t.flags()
            check(not flags['alternate_on'], 'alternate screen still on', t)
            check(flags['cursor_flag'], 'cursor hidden after the end', t)
            check(not flags['keypad_flag'] and not flags['keypad_cursor_flag'], 'keypad mode left on', t)
    finally:
        shutil.rmtree(shop, ignore_errors=True)
    print('1 passed, 0 failed')


if __name__ == '__main__':
    main()
