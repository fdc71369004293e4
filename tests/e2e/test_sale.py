#!/usr/bin/env python3
"""One complete cash sale with RUMO.EXE in tmux at 80x25, in a demo shop laid out by
demo-shop-files (base files and demo articles): two positions found by article number (one
typed with an umlaut), a 10 % discount, cash, the payment and the change, "Drucken und
speichern"; then the receipt in the printer file (DOSPRN) and the day file, byte for byte.

Every question discards keys typed ahead of it, so each key is sent only once the program
waits in the field or choice that takes it."""

import contextlib
import glob
import os
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux import Tmux, bin_path  # noqa: E402

SI, DC2, NL = b'\x0f', b'\x12', b'\r\n'


def make_shop(directory, articles=None):
    """PARAM.SYS, the base files and the article files of the demo shop; with articles, that many
    generated articles instead of the few demo ones."""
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


@contextlib.contextmanager
def demo_shop(prefix, articles=None):
    """A demo shop in a directory of its own (with articles, that many generated articles), and
    the file its printer writes to (DOSPRN); removed again afterwards."""
    shop = tempfile.mkdtemp(prefix=prefix)
    try:
        make_shop(shop, articles)
        yield shop, os.path.join(shop, 'PRN.OUT')
    finally:
        shutil.rmtree(shop, ignore_errors=True)


def leave_rumo(t, selected_row):
    """From RUMO's main menu, with the entry on selected_row selected, "E  Ende": RUMO ends."""
    t.wait_for('Programmwahl')
    wait_cursor(t, 15, 11, 'the main menu waiting')
    choose_escape(t, 13, 11, t.style_at(selected_row, 11))  # "E  Ende"
    status = t.wait_exit()
    check(status == 0, 'exit status %s' % status, t)


def start_sale(t):
    """From RUMO's main menu as it starts, "Barverkauf" with the first article number waiting."""
    t.wait_for('Programmwahl')
    t.send('Enter')
    t.wait_for('Barverkauf (')
    wait_cursor(t, 4, 5, 'the first article number')


def pay_cash(t, paid):
    """From the empty article number after the positions of a sale: "Ok", no discount, cash,
    text 1 and the amount paid, up to the closing choice."""
    t.send('Escape')
    t.wait_for('Eingabe:  Ok  Wiederholen  Abbrechen')
    type_and_wait(t, '', ['Enter'], 16, 11, 'the discount')
    t.send('Enter')
    t.wait_for('Bezahlung:  Bar  Scheck')
    t.send('Enter')
    t.wait_for('Text:  1  2  3  4  5')
    type_and_wait(t, '', ['Enter'], 20, 62, 'the payment')
    t.send_text(paid)
    t.send('Enter')
    t.wait_for('Drucken und speichern  Nur drucken  Speichern  Wiederholen  Abbrechen')


def choose_escape(t, row, column, selected_look):
    """ESC in a menu or choice line, then CR once the ESC entry (at row, column) is selected:
    an ESC followed at once by CR would read as one key sequence."""
    t.send('Escape')
    t.wait_until(lambda s: t.style_at(row, column) == selected_look, what='ESC entry selected')
    t.send('Enter')


def amount_row(label, amount):
    return '%-17s%4s%12s' % (label, 'DM', amount)


def condensed(text):
    return SI + text + DC2 + NL


def expected_receipt(date, time):
    """The receipt of this sale on the demo printer: margin 2, Epson codes, IBM character set,
    receipt format 36."""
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


def position_record(number, description, price, quantity, total, share, vat_key):
    return (number.encode('cp437').ljust(14, b'\0')[:14], description.encode('cp437'),
            struct.pack('<iiiicbh', price, quantity, total, share, vat_key, 0, 0))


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
