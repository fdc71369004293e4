#!/usr/bin/env python3
"""One complete cash sale with RUMO.EXE in tmux at 80x25, in the shop of the flows (flows.py):
two positions found by article number (one typed with an umlaut), a 10 % discount, cash, the
payment and the change, "Drucken und speichern"; then the receipt in the printer file (DOSPRN)
and the day file, byte for byte.

Every question discards keys typed ahead of it, so each key is sent only once the program
waits in the field or choice that takes it."""

import glob
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux import Tmux, bin_path  # noqa: E402
from flows import (check, choose_escape, demo_shop, leave_rumo, position_record,  # noqa: E402
                   start_sale, type_and_wait)

SI, DC2, NL = b'\x0f', b'\x12', b'\r\n'


def amount_row(label, amount):
    return '%-17s%4s%12s' % (label, 'DM', amount)


def condensed(text):
    return SI + text + DC2 + NL


def expected_receipt(date, time):
    """The receipt of this sale on the printer of the flows: margin 2, Epson codes, IBM character
    set, receipt format 36."""
    out = NL * 2
    for k in (1, 2, 3):
        out += condensed(b' ' * 28 + b'Adresse %d' % k)
    out += DC2 + NL
    out += SI + b'  ' + (b'%s %26s %25s' % (b'Kassenbon', date, time)) + DC2 + NL + NL
    out += condensed(b'  Pos Menge      Bezeichnung            Vk-Preis    Ges-Preis MW')
    out += condensed(b'  ' + ' 1  2          Kölnisch Wasser           12.95        25.90  1'
                     .encode('cp437'))
    out += condensed(b'  ' + ' 2  1          Müsli mit Früchten         3.79         3.79  2'
                     .encode('cp437'))
    out += condensed(b' ' * 56 + b'-----')
    for label, amount in (('Gesamtsumme', '29.69'), ('Rabatt', '-2.97'), ('Endsumme', '26.72'),
                          ('Gegeben (Bar)', '30.00'), ('Zurück', '3.28')):
        out += condensed(b' ' * 28 + amount_row(label, amount).encode('cp437'))
    out += NL
    out += condensed(b'  Mehrwertsteuer-Anteil:')
    out += condensed(b'  MW=1=14.00%=DM 2.86')
    out += condensed(b'  MW=2= 7.00%=DM 0.23')
    out += NL
    out += condensed(b'  Text 1')
    return out + NL * 13  # 23 lines written, the feed to line 36


def check_day_file(path):
    with open(path, 'rb') as f:
        data = f.read()
    assert len(data) == 4 * 56, 'day file of %d bytes' % len(data)
    length, slots, receipts, sums, discounts, booked = struct.unpack('<hihddi', data[:28])
    assert (length, slots, receipts, booked) == (56, 3, 1, 0), (length, slots, receipts, booked)
    assert abs(sums - 29.69) < 1e-9 and abs(discounts + 2.97) < 1e-9, (sums, discounts)
    n, total, discount, reserved = struct.unpack('<hiih', data[56:68])
    assert (n, total, discount, reserved) == (2, 2969, -297, 0), (n, total, discount, reserved)
    time = data[68:72]
    assert time.isdigit() and data[72:74] == b'\0\0', data[68:74]
    assert struct.unpack('<hh', data[74:78]) == (1, 1), data[74:78]
    for offset, record in ((112, position_record('4711', 'Kölnisch Wasser', 1295, 2, 2590, -259,
                                                  b'1')),
                           (168, position_record('müsli', 'Müsli mit Früchten', 379, 1, 379, -38,
                                                  b'2'))):
        number, description, numbers = record
        slot = data[offset:offset + 56]
        assert slot[:slot.index(b'\0') + 1] == number.rstrip(b'\0') + b'\0', slot
        assert slot[14:14 + len(description) + 1] == description + b'\0', slot
        assert slot[36:56] == numbers, slot[36:56]
    return time


def main():
    with demo_shop('kasse-sale-') as (shop, printer):
        with Tmux([bin_path('RUMO.EXE')], cwd=shop, env={'DOSPRN': printer}) as t:
            start_sale(t)
            title = t.row(1)
            check(title.startswith(' ═') and 'Barverkauf (' in title, 'title %r' % title, t)

            type_and_wait(t, '4711', ['Enter'], 4, 19, 'the quantity of position 1')
            check('Kölnisch Wasser' in t.row(4), 'article 4711 not taken', t)
            type_and_wait(t, '2', ['Enter'], 4, 30, 'the description of position 1')
            for column in (51, 62, 76):
                type_and_wait(t, '', ['Enter'], 4, column, 'field at column %d' % column)
            type_and_wait(t, '', ['Enter'], 5, 5, 'the article number of position 2')
            type_and_wait(t, 'müsli', ['Enter'], 5, 19, 'the quantity of position 2')
            check('Müsli mit Früchten' in t.row(5), 'article müsli not taken', t)
            for column in (30, 51, 62, 76):
                type_and_wait(t, '', ['Enter'], 5, column, 'field at column %d' % column)
            type_and_wait(t, '', ['Enter'], 6, 5, 'the article number of position 3')
            screen = t.screen().split('\n')
            check(screen[3].rstrip() == ' 1  4711          2          Kölnisch Wasser'
                  '           12.95        25.90  1', 'row 4: %r' % screen[3], t)
            check(screen[4].rstrip() == ' 2  müsli         1          Müsli mit Früchten'
                  '         3.79         3.79  2', 'row 5: %r' % screen[4], t)
            check(screen[14][40:73] == amount_row('Gesamtsumme', '29.69'), 'running total', t)
            check(screen[15][59:73] == '=' * 14, 'underline of the running total', t)

            t.send('Escape')
            t.wait_for('Eingabe:  Ok  Wiederholen  Abbrechen')
            type_and_wait(t, '', ['Enter'], 16, 11, 'the discount')
            t.send_text('10')
            t.send('Enter')
            t.wait_for('Bezahlung:  Bar  Scheck')
            t.send('Enter')
            t.wait_for('Text:  1  2  3  4  5')
            type_and_wait(t, '', ['Enter'], 20, 62, 'the payment')
            t.send_text('30')
            t.send('Enter')
            t.wait_for('Drucken und speichern  Nur drucken  Speichern  Wiederholen  Abbrechen')
            screen = t.screen().split('\n')
            for row, text in ((16, amount_row('abzgl. 10% Rabatt', '-2.97')),
                              (18, amount_row('Endsumme', '26.72')),
                              (20, amount_row('Zahlung', '30.00')),
                              (22, amount_row('Rückgeld', '3.28'))):
                check(screen[row - 1][40:73] == text, 'row %d: %r' % (row, screen[row - 1]), t)

            t.send('Enter')  # "Drucken und speichern" is preselected
            t.wait_until(lambda s: t.cursor()[:2] == (4, 5) and 'Drucken' not in s,
                         what='the next sale')
            check(t.row(5).rstrip() == ' 2', 'the next sale is not empty', t)

            t.send('Escape')
            t.wait_for('Eingabe:  Ok  Wiederholen  Abbrechen')
            choose_escape(t, 16, 29, t.style_at(16, 12))  # "Abbrechen" leaves the sale
            leave_rumo(t, 5)

        day_files = glob.glob(os.path.join(shop, 'DATEN', 'T_*.DAT'))
        assert len(day_files) == 1, day_files
        time = check_day_file(day_files[0])
        short = os.path.basename(day_files[0])[2:8].encode()
        date = short[0:2] + b'.' + short[2:4] + b'.' + short[4:6]
        with open(printer, 'rb') as f:
            printed = f.read()
        expected = expected_receipt(date, time[:2] + b':' + time[2:])
        assert printed == expected, 'receipt:\n%r\nexpected:\n%r' % (printed, expected)
    print('1 passed, 0 failed')


if __name__ == '__main__':
    main()
