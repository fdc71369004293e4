#!/usr/bin/env python3
"""RUMO.EXE in tmux at 80x25 with the printer as a command (DOSPRN=|command), in a demo shop:

- a command that talks on its standard output and error ("request id is ...", as lp does) gets
  the receipt, and nothing of what it says reaches the screen: the next sale screen stands as
  drawn;
- a command that fails (exit status 3) is reported after the job with the message box, and the
  sale is booked all the same."""

import glob
import os
import shutil
import struct
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux import Tmux, bin_path  # noqa: E402
from test_sale import check, make_shop, pay_cash, type_and_wait, wait_cursor  # noqa: E402

FAILED = 'Bon nicht gedruckt (Drucker). Er ist gebucht: Nachdruck über Werte ausgeben'
CLOSING = 'Drucken und speichern  Nur drucken  Speichern  Wiederholen  Abbrechen'


def sell_one_article(t):
    """Article 4711 once, no discount, cash, text 1, 20.00 paid, up to the closing choice."""
    wait_cursor(t, 4, 5, 'the first article number')
    type_and_wait(t, '4711', ['Enter'], 4, 19, 'the quantity')
    for column in (30, 51, 62, 76):
        type_and_wait(t, '', ['Enter'], 4, column, 'field at column %d' % column)
    type_and_wait(t, '', ['Enter'], 5, 5, 'the article number of position 2')
    pay_cash(t, '20')


def expect_fresh_sale_screen(t, title):
    t.wait_until(lambda s: t.cursor()[:2] == (4, 5) and CLOSING not in s, what='the next sale')
    screen = t.screen().split('\n')
    check(screen[0] == title, 'row 1 moved: %r' % screen[0], t)
    for text in ('request', 'Warnung', 'lp-42'):
        check(text not in t.screen(), 'the command wrote on the screen: %r' % text, t)
    for row in range(5, 14):  # positions 2 to 10, empty
        check(screen[row - 1].strip() == '%d' % (row - 3), 'row %d: %r' % (row, screen[row - 1]), t)


def receipts_booked(shop):
    day_files = glob.glob(os.path.join(shop, 'DATEN', 'T_*.DAT'))
    assert len(day_files) == 1, day_files
    with open(day_files[0], 'rb') as f:
        return struct.unpack('<hih', f.read(8))[2]


def run_sale(shop, command, failing):
    with Tmux([bin_path('RUMO.EXE')], cwd=shop, env={'DOSPRN': '|' + command}) as t:
        t.wait_for('Programmwahl')
        t.send('Enter')
        t.wait_for('Barverkauf (')
        title = t.row(1)
        sell_one_article(t)
        t.send('Enter')  # "Drucken und speichern"
        if failing:
            t.wait_for(FAILED)
            t.wait_for('Bitte CR-Taste drücken')
            t.send('Enter')
        expect_fresh_sale_screen(t, title)
        t.send('Escape')
        t.wait_for('Eingabe:  Ok  Wiederholen  Abbrechen')


def main():
    shop = tempfile.mkdtemp(prefix='kasse-printer-')
    try:
        make_shop(shop)
        run_sale(shop, 'echo request id is lp-42; echo Warnung >&2; cat > BON.PRN', False)
        with open(os.path.join(shop, 'BON.PRN'), 'rb') as f:
            printed = f.read()
        assert b'Kassenbon' in printed and b'12.95' in printed, printed
        assert receipts_booked(shop) == 1
        run_sale(shop, 'cat > /dev/null; exit 3', True)
        assert receipts_booked(shop) == 2
    finally:
        shutil.rmtree(shop, ignore_errors=True)
    print('1 passed, 0 failed')


if __name__ == '__main__':
    main()
