#!/usr/bin/env python3
"""Day files beyond the ordinary with RUMO.EXE in tmux at 80x25, in a demo shop laid out by
demo-shop-files, each day file written byte for byte: a receipt of 50 positions shown on the
screen page by page (its head on the first page, the question at each full page, Esc ending the
report), and a day file cut short that "Bon aus Tages-Datei" shows up to the cut and
"Tages-Datei löschen" deletes after naming the damage."""

import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux import Tmux, bin_path, run_tests  # noqa: E402
from flows import (check, demo_shop, leave_rumo, MORE, open_entry, position_record,  # noqa: E402
                   wait_cursor, wait_report_menu, wait_utilities)

PAGE = 'Weiter mit beliebiger Taste, Abbruch mit ESC'
SHORT = '010391'
NAME = 'T_%s.DAT' % SHORT


def day_file(receipts):
    """A day file of receipts, each a list of (article number, total) cash positions."""
    body = b''
    slots = 0
    total = 0
    for positions in receipts:
        receipt_sum = sum(p[1] for p in positions)
        body += struct.pack('<hiih6shh', len(positions), receipt_sum, 0, 0, b'0930\0\0', 1,
                            1).ljust(56, b'\0')
        for number, amount in positions:
            fields = position_record(number, 'Artikel ' + number, amount, 1, amount, 0, b'1')
            body += fields[0] + fields[1].ljust(22, b'\0') + fields[2]
        slots += 1 + len(positions)
        total += receipt_sum
    header = struct.pack('<hihddi', 56, slots, len(receipts), total / 100.0, 0.0, 0)
    return header.ljust(56, b'\0') + body


def rumo(shop, printer):
    t = Tmux([bin_path('RUMO.EXE')], cwd=shop, env={'DOSPRN': printer})
    t.wait_for('Programmwahl')
    wait_cursor(t, 15, 11, 'the main menu waiting')
    return t


def receipts_on_screen(t, number):
    """From the main menu, "Werte ausgeben", "Bon aus Tages-Datei" of the day file, receipt
    `number` on the screen."""
    t.send_text('2')
    t.send('Enter')
    wait_report_menu(t, 5)
    t.send('Enter')
    t.wait_for('Werte ausgeben ... Bon aus Tages-Datei')
    wait_cursor(t, 3, 36, 'the date of the day file')
    t.send_text(SHORT)
    t.send('Enter')
    t.wait_for('Welchen Bon (0=Alle)')
    t.send_text(number)
    t.send('Enter')
    t.wait_for('Ausgabe über:  Bildschirm  Drucker')
    t.send('Enter')
    t.wait_for('Eingabe richtig:  Ja  Nein')
    t.send('Enter')


def test_long_receipt_pages():
    with demo_shop('kasse-pages-') as (shop, printer):
        numbers = ['%04d' % (1000 + k) for k in range(1, 51)]
        with open(os.path.join(shop, 'DATEN', NAME), 'wb') as f:
            f.write(day_file([[(n, 100) for n in numbers]]))
        with rumo(shop, printer) as t:
            receipts_on_screen(t, '1')
            t.wait_until(lambda s: s.split('\n')[24].rstrip() == PAGE, what='the first page')
            rows = t.screen().split('\n')
            check(rows[0].startswith('Datei: %s' % NAME), 'page head %r' % rows[0], t)
            check(rows[4].startswith(' 1  1001 '), 'first position %r' % rows[4], t)
            check(rows[23].startswith('20  1020 '), 'last row of the page %r' % rows[23], t)
            t.send('Space')
            t.wait_until(lambda s: s.split('\n')[0].startswith('21  1021 ') and
                         s.split('\n')[24].rstrip() == PAGE, what='the second page')
            check(t.row(24).startswith('44  1044 '), 'second page ends %r' % t.row(24), t)
            t.send('Space')
            t.wait_until(lambda s: s.split('\n')[0].startswith('45  1045 ') and MORE in s,
                         what='the last page')
            check(t.row(7).startswith('Zeit: 09:30 '), 'receipt line %r' % t.row(7), t)
            t.send('Space')
            wait_report_menu(t, 5)

            # Esc at the first full page: back in the menu at once.
            t.send('Escape')
            t.wait_for('Programmwahl')
            receipts_on_screen(t, '0')
            t.wait_until(lambda s: s.split('\n')[24].rstrip() == PAGE, what='the first page')
            t.send('Escape')
            wait_report_menu(t, 5)
            t.send('Escape')
            leave_rumo(t, 7)
        assert not os.path.exists(printer) or os.path.getsize(printer) == 0, 'printed'


def test_damaged_day_file_shown_and_deleted():
    with demo_shop('kasse-damaged-') as (shop, printer):
        path = os.path.join(shop, 'DATEN', NAME)
        whole = day_file([[('4711', 1295)], [('1002', 105), ('4712', 379)]])
        with open(path, 'wb') as f:
            f.write(whole[:len(whole) - 30])  # the last position torn
        with rumo(shop, printer) as t:
            receipts_on_screen(t, '0')
            t.wait_for(MORE)
            check(t.row(5).startswith(' 1  4711 '), 'first receipt %r' % t.row(5), t)
            t.send('Space')
            t.wait_for('Fehler beim Lesen von C:/DATEN/%s' % NAME)
            t.send('Enter')
            wait_report_menu(t, 5)
            t.send('Escape')
            t.wait_for('Programmwahl')
            wait_cursor(t, 15, 11, 'the main menu waiting')

            t.send_text('4')
            t.send('Enter')
            wait_utilities(t)
            open_entry(t, '5', 'Tages-Datei löschen')
            wait_cursor(t, 3, 36, 'the date of the day file')
            t.send_text(SHORT)
            t.send('Enter')
            t.wait_for(' Löschen  Wiederholen  Nicht löschen')
            check(t.row(5).rstrip() == 'Tages-Datei beschädigt: kürzer, als der Kopf angibt',
                  'damage %r' % t.row(5), t)
            check(t.row(7).rstrip() == '0 von 3 Sätzen gebucht', 'warning %r' % t.row(7), t)
            check(os.path.exists(path), 'deleted before the answer', t)
            selected = t.style_at(9, 24)
            t.send_text('l')
            t.wait_until(lambda s: t.style_at(9, 2) == selected, what='"Löschen" selected')
            t.send('Enter')
            wait_utilities(t)
            check(not os.path.exists(path), 'the damaged day file is still there', t)
            t.send('Escape')
            leave_rumo(t, 11)


if __name__ == '__main__':
    run_tests(globals())
