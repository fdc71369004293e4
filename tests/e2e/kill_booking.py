#!/usr/bin/env python3
"""RUMO.EXE killed with SIGKILL again and again while it books sales, in tmux at 80x25 in a demo
shop: half of the kills land a few milliseconds after the closing choice (inside the booking),
the others at a random moment of the sale. After every kill the day file, read by a reader of
its own here, is whole (its counts describe its receipts), holds every sale whose booking RUMO
had finished and at most the one that was being booked, never a receipt twice; and the next
start of RUMO sells again without a message (the locks died with the process).

Then the same in a shop of the legal mode, every receipt booked with its record in FISKAL.DAT:
after a kill the file holds at most the one receipt in flight unsettled, as its last record; the
next start settles it (the message it shows is answered), and then the records and the day file
agree: the numbers run from 1 without a gap, every record in flight has its outcome, none is
undecided, and the receipts settled as booked are the day file's receipts, slot for slot with
the digest of their bytes.

Then, in a shop of the legal mode with VONRUMO.EXE beside RUMO, RUMO is killed as often again
during its Kassenabschluss: half of the kills a few milliseconds after the count's "Ok" (in the
record, the Z report or the transfer after it), the others at a random moment from the entry
on (the transfer before, the figures, the count). After every kill FISKAL.DAT is whole but for
a torn last frame, holds every closing that RUMO finished and at most the one being recorded,
whole (a Z frame checks), its Z numbers run from 1 without a gap, and the next start of RUMO
closes again under the next Z number.

The legal-mode rounds sign with the simulator of TSE.SYS: after every start the device's
signature counters and transaction numbers of the stored answers run up without one given twice,
and every record that names a device transaction (every booked receipt, Belegabbruch, movement,
closing) has its stored answer or a recorded failure.

Then ZEP.EXE, in a shop whose sales VONRUMO.EXE /A has put into the journal, is killed as often
again: every other kill a few milliseconds after the "Ok" of a goods in of two articles, the
others at a random moment of `ZEP.EXE /V`, each from the shop as it was before the take-over.
After every kill the next `ZEP.EXE /V` brings the stock data up to the movements: the goods in is
there with both its rows or not at all, every sold position is taken over once, each article's
stock extension is its last movement's stock and number, and `VONRUMO.EXE /P` finds the chains
whole.

KASSE_KILLS sets the number of kills of each kind (default 6); KASSE_SEED the random seed. The
last line is "kills N survived M receipts R closings Z" for scripts/reliability."""

import glob
import os
import random
import shutil
import signal
import sqlite3
import struct
import subprocess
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
TSE_SYS = b'SIM\r\nC:/DATEN/TSE/\r\n'


def write_legal_mode(shop):
    with open(os.path.join(shop, 'DATEN', 'FISKAL.SYS'), 'wb') as f:
        f.write(FISCAL_SYS)
    with open(os.path.join(shop, 'DATEN', 'TSE.SYS'), 'wb') as f:
        f.write(TSE_SYS)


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


MAX_FRAME = 7 + 105 + 50 * 56  # the longest frame: a Belegabbruch of 50 positions, signed


def frames(path):
    """The whole frames of FISKAL.DAT as (type, payload), as RUMO reads the file: a frame that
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
        found.append((data[at + 2:at + 3], data[at + 3:end - 4]))
        at = end
    return found


def z_numbers(path):
    """The Z numbers of FISKAL.DAT's closings, in order; AssertionError when they do not run
    from 1 without a gap."""
    found = [struct.unpack_from('<i', payload, 0)[0] for kind, payload in frames(path)
             if kind == b'Z']
    assert found == list(range(1, len(found) + 1)), 'Z numbers %r' % found
    return found


def check_signing(path, settled):
    """The device's part of FISKAL.DAT: the answers' signature counters and transaction numbers
    rise from answer to answer (none given twice); with `settled` (after a start) every record
    that names a device transaction has its answer or failure. The number of answers."""
    named = {}  # (owner, number) -> device transaction of the record
    answered = set()
    counters, transactions = [], []
    for kind, payload in frames(path):
        if kind in (b'P', b'A', b'M'):
            number, = struct.unpack_from('<i', payload, 0)
            at = {b'P': 97, b'A': 97, b'M': 57}[kind]
            extra = (len(payload) - at) % 56 if kind == b'A' else len(payload) - at
            if extra == 8:
                named[(1, number)] = struct.unpack_from('<q', payload, at)[0]
        elif kind == b'Z' and len(payload) == 259 + 8:
            named[(2, struct.unpack_from('<i', payload, 0)[0])] = struct.unpack_from(
                '<q', payload, 259)[0]
        elif kind == b'T':
            owner, number, failed = payload[0], struct.unpack_from('<i', payload, 1)[0], payload[5]
            if owner != 3:
                assert (owner, number) not in answered, 'answer of %r twice' % ((owner, number),)
                answered.add((owner, number))
            if not failed:
                counters.append(struct.unpack_from('<q', payload, 38)[0])
                transactions.append(struct.unpack_from('<q', payload, 14)[0])
    assert counters == sorted(set(counters)), 'signature counters %r' % counters
    assert len(transactions) == len(set(transactions)), 'transactions %r' % transactions
    if settled:
        missing = sorted(set(named) - answered)
        assert not missing, 'records without the device\'s answer: %r' % missing
    return len(counters)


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


def check_records(shop, day_file, settled):
    """FISKAL.DAT's receipts against the day file; `settled` when a start has settled the receipt
    in flight, else (just after a kill) that one may still be in flight as the last record. The
    number of receipts settled as booked."""
    records, order = {}, []  # number -> [kind, slot, digest, outcome (None in flight)]
    for kind, payload in frames(os.path.join(shop, 'DATEN', 'FISKAL.DAT')):
        number, = struct.unpack_from('<i', payload, 0)
        if kind == b'S':
            assert records[number][3] is None, 'outcome of %d twice' % number
            records[number][3] = payload[4]
        elif kind in (b'T', b'K'):
            continue  # the device's part (check_signing)
        elif kind in (b'P', b'A', b'M'):
            slot, digest = (struct.unpack_from('<i', payload, 37)[0],
                            struct.unpack_from('<I', payload, 53)[0]) if kind == b'P' else (0, 0)
            records[number] = [kind, slot, digest, None if kind == b'P' else 1]
            order.append(number)
    assert order == list(range(1, len(order) + 1)), 'numbers %r' % order
    for number in order:
        outcome = records[number][3]
        assert outcome is not None or (not settled and number == order[-1]), \
            'record %d in flight' % number
        assert outcome != 3, 'record %d undecided' % number
    booked = sorted((slot, digest) for kind, slot, digest, outcome in records.values()
                    if kind == b'P' and outcome == 1)
    pending = [(slot, digest) for kind, slot, digest, outcome in records.values()
               if outcome is None]
    in_day_file = day_file_receipts(day_file)
    # Just after a kill the receipt in flight may be in the day file without its outcome yet.
    assert booked == in_day_file or (not settled and booked + pending == in_day_file), \
        'booked records %r, in flight %r, day file %r' % (booked, pending, in_day_file)
    return len(booked)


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
        write_legal_mode(shop)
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
            if found:
                check_signing(records, False)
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


def start_sale(t, fiscal):
    """From RUMO's start to the first article number of a sale; in the legal mode the
    settlement of a receipt left in flight, shown at the start, is answered (never undecided)."""
    # A start may take longer than a key (a cold start of a sanitizer build).
    if fiscal:
        t.wait_until(lambda s: 'Programmwahl' in s or 'beim Abbruch' in s, timeout=30,
                     what='the menu or the settlement')
        screen = t.screen()
        if 'beim Abbruch' in screen:
            assert 'ungekl' not in screen, screen
            t.send('Enter')
    t.wait_for('Programmwahl', timeout=30)
    t.send('Enter')
    t.wait_for('Barverkauf (', timeout=30)
    type_and_wait(t, '', [], 4, 5, 'the first article number')
    screen = t.screen()
    assert 'Fehler' not in screen and 'benutzt' not in screen, screen


def kill_bookings(kills, rng, fiscal):
    """The booking rounds, in the legal mode with `fiscal`; returns (survived, receipts)."""
    shop = tempfile.mkdtemp(prefix='kasse-kill-')
    printer = os.path.join(shop, 'PRN.OUT')
    booked = 0  # receipts that the day file holds after the last check
    survived = 0
    day_files = lambda: glob.glob(os.path.join(shop, 'DATEN', 'T_*.DAT'))  # noqa: E731
    try:
        make_shop(shop)
        if fiscal:
            write_legal_mode(shop)
        # In the legal mode one start more: it settles the last kill's receipt in flight.
        for round_number in range(kills + (1 if fiscal else 0)):
            at_booking = round_number % 2 == 0
            with Tmux([bin_path('RUMO.EXE')], cwd=shop, env={'DOSPRN': printer}) as t:
                start_sale(t, fiscal)
                pid = t.pid()
                if fiscal and round_number > 0:
                    files = day_files()
                    assert len(files) == 1, files
                    check_records(shop, files[0], True)
                    check_signing(os.path.join(shop, 'DATEN', 'FISKAL.DAT'), True)
                if round_number == kills:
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
                check_signing(os.path.join(shop, 'DATEN', 'FISKAL.DAT'), False)
            # Every finished booking is there; at most the one in flight besides.
            assert booked + finished <= len(receipts) <= booked + finished + 1, \
                'round %d: %d receipts, %d before and %d finished' % (
                    round_number, len(receipts), booked, finished)
            booked = len(receipts)
            survived += 1
    finally:
        shutil.rmtree(shop, ignore_errors=True)
    return survived, booked


def run_program(shop, name, *arguments):
    return subprocess.run([bin_path(name)] + list(arguments), cwd=shop, capture_output=True,
                          env={k: v for k, v in os.environ.items() if k != 'VONRUMO_PG'})


def check_stock(shop, positions):
    """After a kill and the next ZEP.EXE /V: the stock as the movements give it."""
    taken = run_program(shop, 'ZEP.EXE', '/V')
    assert taken.returncode == 0, taken
    check = run_program(shop, 'VONRUMO.EXE', '/P')
    assert check.returncode == 0, check
    db = sqlite3.connect(os.path.join(shop, 'DATEN', 'JOURNAL.DB'))
    try:
        sold = db.execute('SELECT COUNT(*) FROM stock_sale_taken').fetchone()[0]
        kinds = dict(db.execute('SELECT movement_kind, COUNT(*) FROM stock_movement'
                                ' GROUP BY movement_kind').fetchall())
        last = {record: (stock, sequence) for record, stock, sequence in db.execute(
            'SELECT record_number, stock_after, sequence_number FROM stock_movement m'
            ' WHERE sequence_number = (SELECT MAX(sequence_number) FROM stock_movement'
            ' WHERE record_number = m.record_number)')}
    finally:
        db.close()
    assert sold == positions and kinds.get(2, 0) == positions, (sold, kinds)
    assert kinds.get(1, 0) % 2 == 0, kinds  # a goods in whole or not at all
    with open(os.path.join(shop, 'DATEN', 'DATEN.DAT'), 'rb') as f:
        data = f.read()
    for record, (stock, sequence) in last.items():
        part = data[record * 68 + 28:record * 68 + 68]
        found = (struct.unpack('<i', part[4:8])[0], struct.unpack('<I', part[36:40])[0])
        assert part[0:1] == b'L' and found == (stock, sequence), (record, found, stock, sequence)
    return kinds.get(1, 0) // 2


def zep_goods_in(t):
    """ZEP's goods in of 4711 and 1001 up to the "Ok" of the delivery."""
    t.wait_until(lambda s: '8  Bestand pr' in s and t.cursor()[:2] == (23, 11), timeout=30,
                 what='the ZEP menu')
    t.send_text('1')
    t.send('Enter')
    t.wait_for('Lieferant:')
    for text in ('7', 'LS 1'):
        t.send_text(text)
        t.send('Enter')
    t.wait_for('Datum:')
    t.send('Enter')
    for row, number in enumerate(('4711', '1001')):
        wait_cursor(t, 6 + row, 5, 'article number on row %d' % (6 + row))
        type_and_wait(t, number, ['Enter'], 6 + row, 42, 'the quantity')
        type_and_wait(t, '5', ['Enter'], 6 + row, 55, 'the price')
        t.send('C-End')
        t.send_text('1,25')
        t.send('Enter')
    wait_cursor(t, 8, 5, 'the third article number')
    t.send('Enter')
    t.wait_for('Eingabe:  Ok  Wiederholen  Abbrechen')


def kill_stock(kills, rng):
    """The stock rounds; returns the rounds survived."""
    shop = tempfile.mkdtemp(prefix='kasse-kill-zep-')
    printer = os.path.join(shop, 'PRN.OUT')
    survived = 0
    try:
        make_shop(shop)
        sales = 8
        with Tmux([bin_path('RUMO.EXE')], cwd=shop, env={'DOSPRN': printer}) as t:
            start_sale(t, False)
            for _ in range(sales):
                one_sale(t)
                t.send('Enter')
                t.wait_until(lambda s: t.cursor()[:2] == (4, 5) and 'Drucken' not in s,
                             what='the next sale')
        transfer = run_program(shop, 'VONRUMO.EXE', '/A')
        assert transfer.returncode == 0, transfer
        before = os.path.join(shop, 'VORHER')
        shutil.copytree(os.path.join(shop, 'DATEN'), before)
        started = time.monotonic()
        whole = run_program(shop, 'ZEP.EXE', '/V')
        duration = time.monotonic() - started
        assert whole.returncode == 0, whole
        check_stock(shop, sales)
        deliveries = 0
        for round_number in range(kills):
            if round_number % 2 == 0:
                with Tmux([bin_path('ZEP.EXE')], cwd=shop, env={'DOSPRN': printer}) as t:
                    zep_goods_in(t)
                    pid = t.pid()
                    t.send('Enter')
                    time.sleep(rng.uniform(0, 0.03))
                    os.kill(pid, signal.SIGKILL)
                    t.wait_exit()
                now = check_stock(shop, sales)
                assert deliveries <= now <= deliveries + 1, (deliveries, now)
                deliveries = now
            else:
                # From the shop before the take-over; killed within the time a whole one takes.
                shutil.rmtree(os.path.join(shop, 'DATEN'))
                shutil.copytree(before, os.path.join(shop, 'DATEN'))
                child = subprocess.Popen([bin_path('ZEP.EXE'), '/V'], cwd=shop,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                time.sleep(rng.uniform(0, duration))
                child.kill()
                child.wait()
                deliveries = check_stock(shop, sales)
            survived += 1
    finally:
        shutil.rmtree(shop, ignore_errors=True)
    return survived


def main():
    kills = int(os.environ.get('KASSE_KILLS', '6'))
    rng = random.Random(int(os.environ.get('KASSE_SEED', str(time.time_ns()))))
    survived, booked = kill_bookings(kills, rng, False)
    fiscal_survived, fiscal_booked = kill_bookings(kills, rng, True)
    closing_survived, closings = kill_closings(kills, rng)
    stock_survived = kill_stock(kills, rng)
    print('kills %d survived %d receipts %d closings %d' % (
        4 * kills, survived + fiscal_survived + closing_survived + stock_survived,
        booked + fiscal_booked, closings))


if __name__ == '__main__':
    main()
