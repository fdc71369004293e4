#!/usr/bin/env python3
"""RUMO.EXE killed with SIGKILL again and again while it books sales, in tmux at 80x25 in a demo
shop: half of the kills land a few milliseconds after the closing choice (inside the booking),
the others at a random moment of the sale. After every kill the day file, read by a reader of
its own here, is whole (its counts describe its receipts), holds every sale whose booking RUMO
had finished and at most the one that was being booked, never a receipt twice; and the next
start of RUMO sells again without a message (the locks died with the process).

With KASSE_FISCAL=1 the shop runs the legal mode, and every receipt is booked with its record
in FISKAL.DAT: after a kill the file holds at most the one receipt in flight unsettled, as its
last record; the next start settles it (the message it shows is answered), and then the records
and the day file agree: the numbers run from 1 without a gap, every record in flight has its
outcome, none is undecided, and the receipts settled as booked are the day file's receipts,
slot for slot with the digest of their bytes.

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
import zlib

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


FISCAL_SYS = b''.join(line.encode('cp437') + b'\r\n' for line in [
    '1', 'Kurz & Gut', 'Hauptstr. 12', '24103', 'Kiel', 'DE123456789', 'KASSE-0001', '5', '1',
    '2', '3', '4', '6', '7', '8', '7', '1', '0'])


def day_file_receipts(path):
    """The receipts of a whole day file as (slot, digest): CRC-32 of the header's 22 bytes and of
    each position's first 54, as the legal records take it."""
    with open(path, 'rb') as f:
        data = f.read()
    slots, = struct.unpack_from('<i', data, 2)
    out, slot = [], 1
    while slot <= slots:
        n, = struct.unpack_from('<h', data, slot * 56)
        digest = zlib.crc32(data[slot * 56:slot * 56 + 22])
        for k in range(1, n + 1):
            digest = zlib.crc32(data[(slot + k) * 56:(slot + k) * 56 + 54], digest)
        out.append((slot, digest))
        slot += n + 1
    return out


def fiscal_records(path):
    """The transactions of FISKAL.DAT, a torn last frame left out: number -> [type, day file,
    slot, digest, outcome (None while in flight)]; and the numbers in their order."""
    with open(path, 'rb') as f:
        data = f.read()
    assert data[:12] == b'KASSE-FISKAL', data[:16]
    records, order, pos = {}, [], 16
    while pos + 3 <= len(data):
        length, = struct.unpack_from('<H', data, pos)
        end = pos + 3 + length + 4
        if end > len(data):
            break  # torn: the next writer cuts it off
        kind = data[pos + 2:pos + 3]
        payload = data[pos + 3:pos + 3 + length]
        crc, = struct.unpack_from('<I', data, end - 4)
        if crc != zlib.crc32(data[pos:end - 4]):
            assert end == len(data), 'a damaged frame at %d' % pos
            break
        number, = struct.unpack_from('<i', payload, 0)
        if kind == b'S':
            assert records[number][4] is None, 'outcome of %d twice' % number
            records[number][4] = payload[4]
        elif kind in (b'P', b'A', b'M'):
            name = payload[24:37].split(b'\0')[0].decode() if kind == b'P' else ''
            slot, = struct.unpack_from('<i', payload, 37) if kind == b'P' else (0,)
            digest, = struct.unpack_from('<I', payload, 53) if kind == b'P' else (0,)
            records[number] = [kind, name, slot, digest, None if kind == b'P' else 1]
            order.append(number)
        pos = end
    return records, order


def check_records(shop, day_file, settled):
    """The records against the day file; `settled` when the start has settled the receipt in
    flight, else (just after a kill) that one may still be in flight as the last record."""
    records, order = fiscal_records(os.path.join(shop, 'DATEN', 'FISKAL.DAT'))
    assert order == list(range(1, len(order) + 1)), 'numbers %r' % order
    for number in order:
        kind, name, slot, digest, outcome = records[number]
        if outcome is None:
            assert not settled and number == order[-1], 'record %d in flight' % number
        assert outcome != 3, 'record %d undecided' % number
    booked = sorted((slot, digest) for kind, name, slot, digest, outcome in records.values()
                    if kind == b'P' and outcome == 1)
    in_day_file = day_file_receipts(day_file)
    if settled:
        assert booked == in_day_file, 'booked records %r, day file %r' % (booked, in_day_file)
    else:  # the receipt in flight may be in the day file without its outcome yet
        pending = [(r[2], r[3]) for r in records.values() if r[4] is None]
        assert booked == in_day_file or booked + pending == in_day_file, \
            'booked records %r, in flight %r, day file %r' % (booked, pending, in_day_file)
    return len(booked)


def start_rumo(t, fiscal):
    """From the start to the first article number of a sale; in the legal mode the settlement
    of a receipt left in flight is shown at the start and answered."""
    if fiscal:
        t.wait_until(lambda s: 'Programmwahl' in s or 'beim Abbruch' in s, timeout=30,
                     what='the menu or the settlement')
        if 'beim Abbruch' in t.screen():
            screen = t.screen()
            assert 'ungekl' not in screen, screen
            t.send('Enter')
    t.wait_for('Programmwahl', timeout=30)
    t.send('Enter')
    t.wait_for('Barverkauf (', timeout=30)
    type_and_wait(t, '', [], 4, 5, 'the first article number')
    screen = t.screen()
    assert 'Fehler' not in screen and 'benutzt' not in screen, screen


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
    fiscal = os.environ.get('KASSE_FISCAL') == '1'
    rng = random.Random(int(os.environ.get('KASSE_SEED', str(time.time_ns()))))
    shop = tempfile.mkdtemp(prefix='kasse-kill-')
    printer = os.path.join(shop, 'PRN.OUT')
    booked = 0  # receipts that the day file holds after the last check
    survived = 0
    try:
        make_shop(shop)
        if fiscal:
            with open(os.path.join(shop, 'DATEN', 'FISKAL.SYS'), 'wb') as f:
                f.write(FISCAL_SYS)
        day_files = lambda: glob.glob(os.path.join(shop, 'DATEN', 'T_*.DAT'))
        # One start more than kills: the last one settles the last kill's receipt in flight.
        for round_number in range(kills + (1 if fiscal else 0)):
            at_booking = round_number % 2 == 0
            with Tmux([bin_path('RUMO.EXE')], cwd=shop, env={'DOSPRN': printer}) as t:
                # A start may take longer than a key (a cold start of a sanitizer build).
                start_rumo(t, fiscal)
                pid = t.pid()
                if fiscal and round_number > 0:
                    files = day_files()
                    assert len(files) == 1, files
                    check_records(shop, files[0], True)
                if round_number == kills:  # the start after the last kill
                    os.kill(pid, signal.SIGKILL)
                    t.wait_exit()
                    break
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
            files = day_files()
            assert len(files) == 1, files
            receipts = read_day_file(files[0])
            if fiscal:
                check_records(shop, files[0], False)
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
