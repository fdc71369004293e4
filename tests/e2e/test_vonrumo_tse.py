#!/usr/bin/env python3
"""VONRUMO.EXE in tmux in the legal mode with the simulator: the menu's "5  TSE", a receipt's QR
text pasted into "Beleg prüfen" and found valid, then with one character changed found invalid,
the status, and "TSE-Export" into a directory named; then /T and /Q without a screen."""

import os
import subprocess
import sys
import tarfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux import Tmux, bin_path  # noqa: E402
from flows import check, demo_shop  # noqa: E402

FISCAL_LINES = ['1', 'Kurz & Gut', 'Hauptstr. 12', '24103', 'Kiel', 'DE123456789', 'KASSE-0001',
                '5', '1', '2', '3', '4', '6', '7', '8', '7', '1', '0']


def write_lines(path, lines):
    with open(path, 'wb') as f:
        f.write(b''.join(line.encode('cp437') + b'\r\n' for line in lines))


def signed_sale(shop):
    """One sale signed by the shop's simulator; its QR text."""
    run = subprocess.run([bin_path('tse_probe'), 'C:/DATEN/TSE/', 'qr'], cwd=shop,
                         capture_output=True, check=True)
    return run.stdout.decode().strip()


def changed(qr):
    """The QR text with one character of its signature changed."""
    at = qr.rfind(';', 0, qr.rfind(';')) + 5
    return qr[:at] + ('B' if qr[at] == 'A' else 'A') + qr[at + 1:]


def typed(screen):
    """The text of the six rows of the QR text, from column 2 to 79 of each."""
    return ''.join(row[1:79] for row in screen.split('\n')[4:10]).rstrip()


def check_receipt(t, qr, verdict):
    t.send('2')
    t.send('Enter')
    t.wait_for('QR-Text:  Eingeben  Aus Datei  Abbrechen')
    t.send('Enter')
    t.wait_for('CR = Prüfen')
    t.send_text(qr)  # as pasted: all at once
    t.wait_until(lambda s: qr in typed(s), what='the QR text over the rows')
    t.send('Enter')
    t.wait_for(verdict)
    check('Transaktion: 2   Signaturzähler: 4' in t.screen(), 'the fields', t)
    t.send('Enter')
    t.wait_for('3  Status und Selbsttest')


def main():
    with demo_shop('kasse-vonrumo-tse-') as (shop, _printer):
        write_lines(os.path.join(shop, 'DATEN', 'FISKAL.SYS'), FISCAL_LINES)
        write_lines(os.path.join(shop, 'DATEN', 'TSE.SYS'), ['SIM', 'C:/DATEN/TSE/'])
        signed_sale(shop)
        qr = signed_sale(shop)
        os.mkdir(os.path.join(shop, 'PRUEF'))
        with Tmux([bin_path('VONRUMO.EXE')], cwd=shop) as t:
            t.wait_for('5  TSE')
            check(t.screen().index('5  TSE') < t.screen().index('E  Ende'), 'E  Ende last', t)
            t.send('5')
            t.send('Enter')
            t.wait_for('1  TSE-Export')
            check_receipt(t, qr, 'Signatur gültig')
            check_receipt(t, changed(qr), 'Signatur UNGÜLTIG')
            t.send('3')
            t.send('Enter')
            t.wait_for('Selbsttest: bestanden')
            check('Letzte Transaktion: 2   Signaturzähler: 4' in t.screen(), 'status', t)
            check('TESTBETRIEB - keine zertifizierte TSE' in t.screen(), 'not certified', t)
            t.send('Enter')
            t.wait_for('3  Status und Selbsttest')
            t.send('1')
            t.send('Enter')
            t.wait_for('Von:')
            t.send_text('1')
            t.send('Enter')
            t.wait_for('Bis:')
            t.send_text('2')
            t.send('Enter')
            t.wait_for('Laufwerk für den Export')
            t.send('Enter')
            t.wait_for('Directory für den Export')
            t.send('C-End')
            t.send_text('PRUEF')
            t.send('Enter')
            t.wait_for('Geschrieben: C:/PRUEF/TSE_1-2.TAR')
            t.send('Enter')
            t.wait_for('3  Status und Selbsttest')
            t.send('Escape')
            t.wait_for('4  Journal prüfen')
            t.send('Escape')
            t.send('Enter')
            t.wait_exit()
        with tarfile.open(os.path.join(shop, 'PRUEF', 'TSE_1-2.TAR')) as archive:
            names = archive.getnames()
        assert len(names) == 5 and names[-1].endswith('_PublicKey.der'), names

        vonrumo = bin_path('VONRUMO.EXE')
        run = subprocess.run([vonrumo, '/T', '1', '2', 'C:/FEHLT/'], cwd=shop, capture_output=True)
        assert run.returncode == 2 and b'ist nicht vorhanden' in run.stderr, run
        run = subprocess.run([vonrumo, '/T', '2', '2', 'PRUEF'], cwd=shop, capture_output=True)
        assert run.returncode == 0 and b'PRUEF/TSE_2-2.TAR geschrieben' in run.stdout, run
        for text, status, verdict in ((qr, 0, 'Signatur gültig'),
                                      (changed(qr), 1, 'Signatur UNGÜLTIG')):
            with open(os.path.join(shop, 'BELEG.TXT'), 'w') as f:
                f.write(text + '\r\n')
            run = subprocess.run([vonrumo, '/Q', 'BELEG.TXT'], cwd=shop, capture_output=True)
            assert run.returncode == status and verdict in run.stdout.decode(), run
    print('1 passed, 0 failed')


if __name__ == '__main__':
    main()
