#!/usr/bin/env python3
"""RUMO.EXE in tmux books while another program keeps the day file's records locked (as the
data transfer does while it writes its markers): after a few seconds the booking says that the
file is used by another program and offers CR to try again and ESC to give up. CR once the
lock is gone books the receipt; a booking given up leaves the receipt out of the day file and
the sale."""

import fcntl
import glob
import os
import struct
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux import Tmux, bin_path  # noqa: E402
from flows import check, demo_shop, pay_cash, start_sale, type_and_wait  # noqa: E402

IN_USE = 'wird von einem anderen Programm benutzt'


def one_position(t):
    """Article 4711 with the quantity and price it comes with, up to the next article number."""
    type_and_wait(t, '4711', ['Enter'], 4, 19, 'the quantity of position 1')
    for column in (30, 51, 62, 76):
        type_and_wait(t, '', ['Enter'], 4, column, 'field at column %d' % column)
    type_and_wait(t, '', ['Enter'], 5, 5, 'the article number of position 2')


def receipt_count(path):
    with open(path, 'rb') as f:
        return struct.unpack('<h', f.read(8)[6:8])[0]


def wait_in_use(t):
    t.wait_for(IN_USE)
    check('T_' in t.row(24) and 'CR=wiederholen, ESC=abbrechen' in t.row(25),
          'the retry question', t)


def main():
    with demo_shop('kasse-wait-') as (shop, printer):
        with Tmux([bin_path('RUMO.EXE')], cwd=shop, env={'DOSPRN': printer}) as t:
            start_sale(t)  # the sale makes the day file
            day_files = glob.glob(os.path.join(shop, 'DATEN', 'T_*.DAT'))
            assert len(day_files) == 1, day_files
            day_file = day_files[0]
            one_position(t)
            pay_cash(t, '20')

            with open(day_file, 'rb+') as holder:
                fcntl.lockf(holder, fcntl.LOCK_EX | fcntl.LOCK_NB)
                t.send('Enter')  # "Drucken und speichern"
                wait_in_use(t)
                check(receipt_count(day_file) == 0, 'booked while locked', t)
                fcntl.lockf(holder, fcntl.LOCK_UN)
            t.send('Enter')  # CR: tried again
            t.wait_until(lambda s: IN_USE not in s and t.cursor()[:2] == (4, 5),
                         what='the next sale')
            check(receipt_count(day_file) == 1, 'the receipt is not booked', t)

            # The next sale is given up at the question: not booked, and the sale is left.
            one_position(t)
            pay_cash(t, '20')
            with open(day_file, 'rb+') as holder:
                fcntl.lockf(holder, fcntl.LOCK_EX | fcntl.LOCK_NB)
                t.send('Enter')
                wait_in_use(t)
                t.send('Escape')
                t.wait_for('Programmwahl')
            check(receipt_count(day_file) == 1, 'a receipt given up was booked', t)
    print('1 passed, 0 failed')


if __name__ == '__main__':
    main()
