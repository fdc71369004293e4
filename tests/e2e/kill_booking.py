#!/usr/bin/env python3
"""RUMO.EXE killed with SIGKILL again and again while it books sales, in tmux at 80x25 in a demo
shop: half of the kills land a few milliseconds after the closing choice (inside the booking),
the others at a random moment of the sale. After every kill the day file, read by a reader of
its own here, is whole (its counts describe its receipts), holds every sale whose booking RUMO
had finished and at most the one that was being booked, never a receipt twice; and the next
start of RUMO sells again without a message (the locks died with the process).

KASSE_KILLS sets the number of kills (default 6); KASSE_SEED the random seed. The last line is
"kills N survived M receipts R" for scripts/reliability."""

import glob
import os
import random
import shutil
import signal
import struct
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux import Tmux, bin_path  # noqa: E402
from flows import make_shop, pay_cash, type_and_wait  # noqa: E402


def read_day_file(path):
    """The receipts of a day file as (position count, sum) pairs; AssertionError when it is
    torn: counts that do not describe the receipts, records cut short."""
    with open(path, 'rb') as f:
        data = f.read()
    assert len(data) >= 28, 'day file of %d bytes' % len(data)
    length, slots, receipts, sums, discounts, booked = struct.unpack('<hihddi', data[:28])
    assert length == 56, 'record length %d' % length
    assert 0 <= receipts <= slots and (slots == 0 or (slots + 1) * 56 <= len(data)), \
        'counts %d/%d in %d bytes' % (slots, receipts, len(data))
    found = []
    slot = 1
    total = 0
    while slot <= slots:
        n, amount = struct.unpack('<hi', data[slot * 56:slot * 56 + 6])
        assert 1 <= n <= 50 and slot + n <= slots, 'receipt at slot %d with %d positions' % (slot, n)
        for k in range(1, n + 1):
            record = data[(slot + k) * 56:(slot + k + 1) * 56]
            assert record[:5] == b'4711\0', 'position %r' % record[:14]
        found.append((n, amount))
        total += amount
        slot += n + 1
    assert slot == slots + 1 and len(found) == receipts, 'counts do not describe the receipts'
    assert abs(total / 100.0 - sums) < 0.005, 'sum total %.2f, receipts %.2f' % (sums, total / 100)
    return found


def one_sale(t):
    """Keys one sale of article 4711 up to the closing choice."""
    type_and_wait(t, '4711', ['Enter'], 4, 19, 'the quantity')
    type_and_wait(t, '1', ['Enter'], 4, 30, 'the description')
    for column in (51, 62, 76):
        type_and_wait(t, '', ['Enter'], 4, column, 'field at column %d' % column)
    type_and_wait(t, '', ['Enter'], 5, 5, 'the second position')
    pay_cash(t, '20')


def main():
    kills = int(os.environ.get('KASSE_KILLS', '6'))
    rng = random.Random(int(os.environ.get('KASSE_SEED', str(time.time_ns()))))
    shop = tempfile.mkdtemp(prefix='kasse-kill-')
    printer = os.path.join(shop, 'PRN.OUT')
    booked = 0  # receipts that the day file holds after the last check
    survived = 0
    try:
        make_shop(shop)
        for round_number in range(kills):
            at_booking = round_number % 2 == 0
            with Tmux([bin_path('RUMO.EXE')], cwd=shop, env={'DOSPRN': printer}) as t:
                # A start may take longer than a key (a cold start of a sanitizer build).
                t.wait_for('Programmwahl', timeout=30)
                t.send('Enter')
                t.wait_for('Barverkauf (', timeout=30)
                type_and_wait(t, '', [], 4, 5, 'the first article number')
                screen = t.screen()
                assert 'Fehler' not in screen and 'benutzt' not in screen, screen
                pid = t.pid()
                finished = 0  # bookings that RUMO finished in this round
                killed = threading.Event()
                timer = None
                if not at_booking:
                    def kill_now():
                        os.kill(pid, signal.SIGKILL)
                        killed.set()
                    timer = threading.Timer(rng.uniform(0.05, 2.5), kill_now)
                    timer.start()
                try:
                    while not killed.is_set():
                        one_sale(t)
                        t.send('Enter')  # "Drucken und speichern"
                        if at_booking:
                            time.sleep(rng.uniform(0, 0.03))
                            os.kill(pid, signal.SIGKILL)
                            killed.set()
                            break
                        t.wait_until(lambda s: t.cursor()[:2] == (4, 5) and 'Drucken' not in s,
                                     what='the next sale')
                        finished += 1
                except AssertionError:
                    if not killed.is_set():
                        raise
                if timer:
                    timer.join()
                t.wait_exit()
            files = glob.glob(os.path.join(shop, 'DATEN', 'T_*.DAT'))
            assert len(files) == 1, files
            receipts = read_day_file(files[0])
            # Every finished booking is there; at most the one in flight besides.
            assert booked + finished <= len(receipts) <= booked + finished + 1, \
                'round %d: %d receipts, %d before and %d finished' % (
                    round_number, len(receipts), booked, finished)
            booked = len(receipts)
            survived += 1
    finally:
        shutil.rmtree(shop, ignore_errors=True)
    print('kills %d survived %d receipts %d' % (kills, survived, booked))


if __name__ == '__main__':
    main()
