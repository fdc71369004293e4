#!/usr/bin/env python3
"""The utilities of RUMO.EXE in tmux at 80x25, in the shop of the flows (flows.py): the
business day moved to another day of its month, a sale keyed that lands in that day's file, the
system date shown and kept with CR (the clock is never set), the data directory listed, the day
file deleted after the booking warning, the sale sequence without the discount question and a
quantity preset of 2, and a next sale that follows both and begins the deleted day file anew."""

import os
import re
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux import Tmux, bin_path  # noqa: E402
from flows import (check, choose_escape, complete, demo_shop, key_position,  # noqa: E402
                   leave_rumo, open_entry, type_and_wait, wait_cursor, wait_utilities)

def sale_from_utilities(t, display):
    """From the utilities menu to the main menu and into "Barverkauf" of the business day."""
    t.send('Escape')
    t.wait_for('Programmwahl')
    wait_cursor(t, 15, 11, 'the main menu waiting')
    t.send_text('1')
    t.send('Enter')
    t.wait_for('Barverkauf (%s)' % display)
    wait_cursor(t, 4, 5, 'the first article number')


def leave_sale(t):
    """ESC at an empty position, "Abbrechen" at the end prompt, back in the main menu."""
    t.send('Escape')
    t.wait_for('Eingabe:  Ok  Wiederholen  Abbrechen')
    choose_escape(t, 16, 29, t.style_at(16, 12))
    t.wait_for('Programmwahl')
    wait_cursor(t, 15, 11, 'the main menu waiting')


def read_day_file(path):
    with open(path, 'rb') as f:
        data = f.read()
    slots, receipts = struct.unpack_from('<ih', data, 2)
    return data, slots, receipts


def main():
    with demo_shop('kasse-utilities-') as (shop, printer):
        data = os.path.join(shop, 'DATEN')
        with open(os.path.join(data, 'BELVIN.SYS'), 'rb') as f:
            coded_presets = int(f.read().split(b'\r\n')[12])
        with Tmux([bin_path('RUMO.EXE')], cwd=shop, env={'DOSPRN': printer}) as t:
            t.wait_for('Programmwahl')
            wait_cursor(t, 15, 11, 'the main menu waiting')
            t.send_text('4')
            t.send('Enter')
            wait_utilities(t)

            # Another day of the business date's month.
            open_entry(t, '1', 'Anderen Tag in Programm eingeben')
            wait_cursor(t, 5, 35, 'the day')
            today = t.row(3)[34:42]
            check(re.fullmatch(r'\d\d\.\d\d\.\d\d', today), 'business date %r' % today, t)
            day = 1 if int(today[:2]) != 1 else 2
            moved = '%02d%s' % (day, today[3:5] + today[6:8])
            moved_display = '%02d.%s' % (day, today[3:])
            days = {'02': 29 if int(today[6:8]) % 4 == 0 else 28,
                    '04': 30, '06': 30, '09': 30, '11': 30}.get(today[3:5], 31)
            check(t.row(5).startswith('Bitte neuen Tag eingeben (1-%d): ·%s' %
                                      (days, today[:2].lstrip('0'))), 'day prompt', t)
            t.send('C-End')
            t.wait_until(lambda s: s.split('\n')[4][34:36] == '  ', what='the day blanked')
            type_and_wait(t, str(day), ['Enter'], 7, 28, 'Eingabe richtig')
            check(t.row(7).rstrip() == 'Eingabe richtig:  Ja  Nein', 'question %r' % t.row(7), t)
            t.send('Enter')
            wait_utilities(t)

            # A sale into that day.
            sale_from_utilities(t, moved_display)
            key_position(t, '4711', '1', 4)
            complete(t, '', False, '20')
            leave_sale(t)
            name = 'T_%s.DAT' % moved
            path = os.path.join(data, name)
            listed = sorted(n for n in os.listdir(data) if n.startswith('T_'))
            check(listed == [name], 'day files %r' % listed, t)
            _, slots, receipts = read_day_file(path)
            check((slots, receipts) == (2, 1), 'day file counts %r' % ((slots, receipts),), t)

            t.send_text('4')
            t.send('Enter')
            wait_utilities(t)
            check(t.style_at(5, 11) != t.style_at(7, 11), 'entry 1 not remembered', t)

            # The system date: shown by the command interpreter, CR keeps it.
            open_entry(t, '2', 'Datum in System eingeben')
            t.wait_for('Neues Datum (TT.MM.JJ):')
            wait_cursor(t, 4, 25, 'the new date')
            check(t.row(3).startswith('Aktuelles Datum: '), 'date %r' % t.row(3), t)
            t.send('Enter')
            wait_utilities(t)

            # The data directory.
            open_entry(t, '4', 'Platte/Diskette ansehen')
            wait_cursor(t, 3, 47, 'the drive')
            check(t.row(3).rstrip() == 'Laufwerk für Directory:   A  B  C  D  E  F  G',
                  'drives %r' % t.row(3), t)
            check(t.style_at(3, 33) != t.style_at(3, 30), 'drive C not preselected', t)
            t.send('Enter')
            wait_cursor(t, 4, 26, 'the directory')
            check(t.row(4)[25:32] == 'DATEN\\ ', 'directory %r' % t.row(4), t)
            t.send('Enter')
            t.wait_until(lambda s: 'Bitte eine Taste drücken' in s.split('\n')[24],
                         what='the listing')
            screen = t.screen()
            check(' Verzeichnis von C:\\DATEN' in screen, 'no directory line', t)
            check(re.search(r'\n%s DAT +168 ' % name[:8], screen), 'day file not listed', t)
            check(re.search(r'\nBELVIN   SYS ', screen), 'BELVIN.SYS not listed', t)
            t.send('Space')
            wait_utilities(t)

            # The day file deleted after the warning: none of its position is booked.
            open_entry(t, '5', 'Tages-Datei löschen')
            wait_cursor(t, 3, 36, 'the date of the day file')
            type_and_wait(t, moved, ['Enter'], 7, 38, 'the delete question')
            check(t.row(5).rstrip() == '0 von 1 Sätzen gebucht', 'warning %r' % t.row(5), t)
            check(t.row(7).rstrip() == ' Löschen  Wiederholen  Nicht löschen',
                  'question %r' % t.row(7), t)
            selected = t.style_at(7, 24)
            check(selected != t.style_at(7, 2), '"Nicht löschen" not preselected', t)
            t.send_text('l')
            t.wait_until(lambda s: t.style_at(7, 2) == selected, what='"Löschen" selected')
            t.send('Enter')
            wait_utilities(t)
            check(not os.path.exists(path), 'the day file is still there', t)

            # The sale sequence without the discount question.
            open_entry(t, '6', 'Ablauf ändern')
            wait_cursor(t, 3, 32, 'the discount line')
            check(t.row(3).rstrip() == 'Rabatt eingeben       Ja  Nein', 'row 3 %r' % t.row(3), t)
            t.send_text('n')
            t.wait_until(lambda s: t.style_at(3, 27) != t.style_at(3, 23), what='"Nein" chosen')
            type_and_wait(t, '', ['Enter'], 5, 32, 'the payment-kind line')
            type_and_wait(t, '', ['Enter'], 7, 32, 'the text line')
            type_and_wait(t, '', ['Enter'], 9, 32, 'the payment line')
            type_and_wait(t, '', ['Enter'], 11, 62, 'the closing entry')
            type_and_wait(t, '', ['Enter'], 14, 42, 'the save question')
            t.send('Enter')
            wait_utilities(t)

            # A general quantity preset of 2.
            open_entry(t, '7', 'Menge vorbesetzen')
            wait_cursor(t, 3, 27, 'the general preset')
            t.send('C-End')
            t.wait_until(lambda s: s.split('\n')[2][26:27] == ' ', what='the preset blanked')
            t.send_text('2')
            last = 3  # the last input row
            for code_row in range(5, 5 + 2 * coded_presets, 2):
                type_and_wait(t, '', ['Enter'], code_row, 10, 'the code on row %d' % code_row)
                type_and_wait(t, '', ['Enter'], code_row + 1, 16, 'the preset after it')
                last = code_row + 1
            type_and_wait(t, '', ['Enter'], last + 3, 42, 'the save question')
            t.send('Enter')
            wait_utilities(t)
            with open(os.path.join(data, 'BELVIN.SYS'), 'rb') as f:
                lines = f.read().split(b'\r\n')
            check(lines[11] == b'0111100000' and lines[13] == b'2', 'BELVIN.SYS %r' % lines, t)

            # The next sale: quantity 2 proposed, no discount question, a new day file.
            sale_from_utilities(t, moved_display)
            type_and_wait(t, '4711', ['Enter'], 4, 19, 'the quantity')
            check(t.row(4)[18:20] == '2 ', 'quantity preset %r' % t.row(4), t)
            type_and_wait(t, '', ['Enter'], 4, 30, 'the description')
            for column in (51, 62, 76):
                type_and_wait(t, '', ['Enter'], 4, column, 'field at column %d' % column)
            type_and_wait(t, '', ['Enter'], 5, 5, 'the next article number')
            t.send('Escape')
            t.wait_for('Eingabe:  Ok  Wiederholen  Abbrechen')
            type_and_wait(t, '', ['Enter'], 18, 25, 'the payment kind')
            check(t.row(16).strip() == '', 'discount asked: %r' % t.row(16), t)
            type_and_wait(t, '', ['Enter'], 20, 22, 'the receipt text')
            type_and_wait(t, '', ['Enter'], 20, 62, 'the payment')
            type_and_wait(t, '30', ['Enter'], 24, 72, 'the closing choice')
            t.send('Enter')
            t.wait_until(lambda s: t.cursor()[:2] == (4, 5) and 'Drucken' not in s,
                         what='the next sale')
            leave_sale(t)
            leave_rumo(t, 5)

        content, slots, receipts = read_day_file(path)
        assert (slots, receipts, len(content)) == (2, 1, 168), (slots, receipts, len(content))
        discount, = struct.unpack_from('<i', content, 56 + 6)
        quantity, = struct.unpack_from('<i', content, 2 * 56 + 40)
        assert (discount, quantity) == (0, 2), (discount, quantity)
        assert content[2 * 56:2 * 56 + 5] == b'4711\0', content[2 * 56:2 * 56 + 14]
    print('1 passed, 0 failed')


if __name__ == '__main__':
    main()
