#!/usr/bin/env python3
"""RUMO.EXE in tmux in the legal mode with the simulator of TSE.SYS and an ESC/POS printer: a sale
printed with its signature block, the simulator's TESTBETRIEB mark and the QR code of the 12
DSFinV-K fields by the printer's own command (GS ( k), the same answer stored in FISKAL.DAT; a
sale while the device is unreachable (STOERUNG.SYS) goes on and prints "TSE ausgefallen"; the
Ausfallprotokoll printed from "Werte ausgeben" shows the failure. Then VONRUMO.EXE /A takes the
day with the device's answers into the journal, /P verifies the signature, and after one byte of
the stored signature is changed by hand /P fails and names the record."""

import os
import shutil
import sqlite3
import struct
import subprocess
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux import Tmux, bin_path  # noqa: E402
from flows import choose_escape, demo_shop, key_position, leave_rumo, pay_cash  # noqa: E402
from flows import start_sale, wait_cursor  # noqa: E402
from test_fiscal_sale import FISCAL_LINES, frames, write_fiscal  # noqa: E402


def answers(path):
    """The 'T' frames of FISKAL.DAT: (failed, transaction number, signature counter)."""
    with open(path, 'rb') as f:
        data = f.read()
    out, pos = [], 16
    while pos < len(data):
        length, = struct.unpack_from('<H', data, pos)
        if data[pos + 2:pos + 3] == b'T':
            payload = data[pos + 3:pos + 3 + length]
            out.append((payload[5], struct.unpack_from('<q', payload, 14)[0],
                        struct.unpack_from('<q', payload, 38)[0]))
        pos += 3 + length + 4
    return out


def check_journal(shop):
    """/A, then /P passes with the signature counted; a signature byte changed, /P fails."""
    vonrumo = os.path.join(shop, 'VONRUMO.EXE')
    shutil.copy(bin_path('VONRUMO.EXE'), vonrumo)
    run = subprocess.run([vonrumo, '/A'], cwd=shop, capture_output=True)
    assert run.returncode == 0, (run.returncode, run.stdout, run.stderr)
    run = subprocess.run([vonrumo, '/P'], cwd=shop, capture_output=True)
    out = run.stdout.decode()
    assert run.returncode == 0, (run.returncode, out, run.stderr)
    assert 'TSE-Antworten unversehrt: 1 Signatur gültig, 1 ohne TSE' in out, out
    db = sqlite3.connect(os.path.join(shop, 'DATEN', 'JOURNAL.DB'))
    db.execute('DROP TRIGGER journal_tse_no_update')
    signature, = db.execute('SELECT signature FROM journal_tse WHERE owner_number = 1').fetchone()
    changed = signature[:-1] + ('0' if signature[-1] != '0' else '1')
    db.execute('UPDATE journal_tse SET signature = ? WHERE owner_number = 1', (changed,))
    db.commit()
    db.close()
    run = subprocess.run([vonrumo, '/P'], cwd=shop, capture_output=True)
    out = run.stdout.decode()
    assert run.returncode == 1, (run.returncode, out, run.stderr)
    assert 'Filiale 0, Fiskalsatz 1: Signatur ungültig: passt nicht zu den Daten' in out, out
    assert 'TSE-Antworten NICHT unversehrt' in out, out


def sell(t):
    """One article for cash, "Drucken und speichern", until the next sale waits."""
    key_position(t, '4711', '1', 4)
    pay_cash(t, '20')
    t.send('Enter')  # "Drucken und speichern"
    t.wait_until(lambda s: t.cursor()[:2] == (4, 5) and 'Drucken' not in s, what='the next sale')


def main():
    with demo_shop('kasse-fiscal-tse-') as (shop, printer):
        write_fiscal(shop, FISCAL_LINES)
        with open(os.path.join(shop, 'DATEN', 'TSE.SYS'), 'wb') as f:
            f.write(b'SIM\r\nC:/DATEN/TSE/\r\nESCPOS\r\n')
        fault = os.path.join(shop, 'DATEN', 'TSE', 'STOERUNG.SYS')
        with Tmux([bin_path('RUMO.EXE')], cwd=shop, env={'DOSPRN': printer}) as t:
            start_sale(t)
            sell(t)
            with open(printer, 'rb') as f:
                signed = f.read()
            with open(fault, 'wb') as f:
                f.write(b'UNERREICHBAR\r\n')
            sell(t)
            t.send('Escape')
            t.wait_for('Eingabe:  Ok  Wiederholen  Abbrechen')
            choose_escape(t, 16, 29, t.style_at(16, 12))
            # "2  Werte ausgeben", "3  TSE-Ausfallprotokoll" on the printer.
            t.wait_for('Programmwahl')
            wait_cursor(t, 19, 11, 'the main menu waiting')
            t.send_text('2')
            t.send('Enter')
            t.wait_for('3  TSE-Ausfallprotokoll')
            t.send_text('3')
            t.send('Enter')
            t.wait_for('Ausgabe über:  Bildschirm  Drucker')
            t.send('Right')
            t.send('Enter')
            t.wait_for('Bis Blattende  Ja  Nein')
            t.send('Enter')
            t.wait_for('Eingabe richtig:  Ja  Nein')
            t.send('Enter')
            t.wait_until(lambda s: 'Ausgabe' not in s and '3  TSE-Ausfallprotokoll' in s,
                         what='the report menu again')
            t.send('Escape')
            leave_rumo(t, 7, entries=7)
        with open(printer, 'rb') as f:
            printed = f.read()

        stored = answers(os.path.join(shop, 'DATEN', 'FISKAL.DAT'))
        assert [f[0] for f in frames(os.path.join(shop, 'DATEN', 'FISKAL.DAT'))][:2] == \
            [b'P', b'S'], stored
        assert len(stored) == 2 and stored[0][0] == 0 and stored[1][0] == 1, stored
        _, transaction, counter = stored[0]
        for part in (b'Kasse: KASSE-0001', b'TSE-Transaktion: %d' % transaction,
                     b'Signaturz\x84hler: %d' % counter, b'Beginn (UTC): ', b'Signatur:',
                     b'TESTBETRIEB - keine zertifizierte TSE'):
            assert part in signed, (part, signed)
        store = signed.find(b'\x1d(k')
        assert store > 0 and b'TSE ausgefallen' not in signed, signed
        qr_at = signed.find(b'1P0V0;')
        length, = struct.unpack_from('<H', signed, qr_at - 2)
        qr = signed[qr_at + 3:qr_at + length]  # after "1P0", length - 3 bytes
        fields = qr.split(b';')
        assert len(fields) == 12 and fields[0] == b'V0', fields
        assert fields[1:4] == [b'KASSE-0001', b'Kassenbeleg-V1',
                               b'Beleg^12.95_0.00_0.00_0.00_0.00^12.95:Bar'] and \
            fields[4] == b'%d' % transaction and fields[5] == b'%d' % counter, fields
        assert signed[qr_at + length:].startswith(b'\x1d(k\x03\x001Q0'), signed  # the print
        failed = printed[len(signed):]
        assert b'TSE ausgefallen' in failed and b'nicht erreichbar' in failed, failed
        assert b'TSE-Transaktion' not in failed.split(b'TSE-Ausfallprotokoll')[0], failed
        report = printed[printed.find(b'TSE-Ausfallprotokoll'):]
        for part in (b'Beginn ', b'Ende   (dauert an)', b'Grund  TSE nicht erreichbar',
                     b'Vorg\x84nge ohne Signatur: 1'):
            assert part in report, (part, report)
        check_journal(shop)
    print('1 passed, 0 failed')


if __name__ == '__main__':
    main()
