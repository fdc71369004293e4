#!/usr/bin/env python3
"""RUMO.EXE killed with SIGKILL again and again while it books sales, in tmux at 80x25 in a demo
shop: half of the kills land a few milliseconds after the closing choice (inside the booking),
the others at a random moment of the sale. After every kill the day file, read by a reader of
its own here, is whole (its counts describe its receipts), holds every sale whose booking RUMO
had finished and at most the one that was being booked, never a receipt twice; and the next
start of RUMO sells again without a message (the locks died with the process).

Then, in a shop of the legal mode with VONRUMO.EXE beside RUMO, RUMO is killed as often again
during its Kassenabschluss: half of the kills a few milliseconds after the count's "Ok" (in the
record, the Z report or the transfer after it), the others at a random moment from the entry
on (the transfer before, the figures, the count). After every kill FISKAL.DAT is whole but for
a torn last frame, holds every closing that RUMO finished and at most the one being recorded,
whole (a Z frame checks), its Z numbers run from 1 without a gap, and the next start of RUMO
closes again under the next Z number.

KASSE_KILLS sets the number of kills of each kind (default 6); KASSE_SEED the random seed. The
last line is "kills N survived M receipts R closings Z" for scripts/reliability."""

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
from flows import make_shop, pay_cash, type_and_wait, wait_cursor  # noqa: E402

FISCAL_SYS = b''.join(line + b'\r\n' for line in [
    b'1', b'Kurz & Gut', b'Hauptstr. 12', b'24103', b'Kiel', b'DE123456789', b'KASSE-0001', b'5',
    b'1', b'2', b'3', b'4', b'6', b'7', b'8', b'7', b'1', b'0'])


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


MAX_FRAME = 7 + 97 + 50 * 56  # the longest frame: a Belegabbruch of 50 positions


def z_numbers(path):
    """The Z numbers of FISKAL.DAT's closings, in order, as RUMO reads the file: a frame that
    does not check ends the whole frames, and what follows it is a write a crash cut short when
    it is at most one frame's worth (AssertionError when more)."""
    with open(path, 'rb') as f:
        data = f.read()
    assert data[:12] == b'KASSE-FISKAL', data[:16]
    found, at = [], 16
    while at < len(data):
        if at + 3 > len(data):
            break  # a torn last frame
        length, = struct.unpack_from('<H', data, at)
        end = at + 3 + length + 4
        if end > len(data) or struct.unpack_from('<I', data, end - 4)[0] != zlib.crc32(
                data[at:end - 4]):
            assert len(data) - at <= MAX_FRAME, 'frame at %d does not check' % at
            break
        if data[at + 2:at + 3] == b'Z':
            found.append(struct.unpack_from('<i', data, at + 3)[0])
        at = end
    assert found == list(range(1, len(found) + 1)), 'Z numbers %r' % found
    return found


def closing_keys(t, rng, at_record):
    """From the main menu of the legal mode: "6  Kassenabschluss", on through the transfer and
    the figures, 1 x 500 EUR counted and "Ok". With at_record the kill comes a few milliseconds
    after "Ok"; True when RUMO finished the closing (its main menu back)."""
    t.wait_for('Programmwahl', timeout=30)
    wait_cursor(t, 19, 11, 'the main menu waiting')
    t.send_text('6')
    t.send('Enter')
    t.wait_for('Weiter zum Z', timeout=30)
    t.send('Enter')
    wait_cursor(t, 4, 12, 'the pieces of 500 EUR')
    t.send_text('1')
    t.send('Escape')
    t.wait_for('Eingabe:  Ok  Wiederholen  Abbrechen')
    t.send('Enter')
    if at_record:
        time.sleep(rng.uniform(0, 0.03))
        return False
    t.wait_for('Programmwahl', timeout=30)
    wait_cursor(t, 19, 11, 'the main menu after the closing')
    return True


def kill_closings(kills, rng):
    """The closing rounds; returns (survived, closings recorded)."""
    shop = tempfile.mkdtemp(prefix='kasse-kill-closing-')
    printer = os.path.join(shop, 'PRN.OUT')
    records = os.path.join(shop, 'DATEN', 'FISKAL.DAT')
    closed = 0
    survived = 0
    try:
        make_shop(shop)
        with open(os.path.join(shop, 'DATEN', 'FISKAL.SYS'), 'wb') as f:
            f.write(FISCAL_SYS)
        shutil.copy(bin_path('VONRUMO.EXE'), os.path.join(shop, 'VONRUMO.EXE'))
        for round_number in range(kills + 1):
            at_record = round_number % 2 == 0
            last = round_number == kills  # the start after the last kill closes once more, whole
            with Tmux([bin_path('RUMO.EXE')], cwd=shop, env={'DOSPRN': printer}) as t:
                t.wait_for('Programmwahl', timeout=30)
                screen = t.screen()
                assert 'Fehler' not in screen and 'benutzt' not in screen, screen
                pid = t.pid()
                killed = threading.Event()
                timer = None
                if not at_record and not last:
                    def kill_now():
                        os.kill(pid, signal.SIGKILL)
                        killed.set()
                    timer = threading.Timer(rng.uniform(0.05, 1.5), kill_now)
                    timer.start()
                finished = False
                try:
                    finished = closing_keys(t, rng, at_record and not last)
                except AssertionError:
                    if not killed.is_set():
                        raise
                if timer:
                    timer.join()
                if not killed.is_set() and not last:
                    os.kill(pid, signal.SIGKILL)
                t.wait_exit(timeout=30) if not last else None
            found = z_numbers(records) if os.path.exists(records) else []
            if last:
                assert len(found) == closed + 1, 'the closing after the kills: %r' % found
                closed = len(found)
                break
            # Every finished closing is there; at most the one being recorded besides.
            low = closed + (1 if finished else 0)
            assert low <= len(found) <= closed + 1, 'round %d: Z %r, %d before%s' % (
                round_number, found, closed, ', finished' if finished else '')
            closed = len(found)
            survived += 1
    finally:
        shutil.rmtree(shop, ignore_errors=True)
    return survived, closed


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
    closing_survived, closings = kill_closings(kills, rng)
    print('kills %d survived %d receipts %d closings %d' % (
        2 * kills, survived + closing_survived, booked, closings))


if __name__ == '__main__':
    main()
