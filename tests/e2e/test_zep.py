#!/usr/bin/env python3
"""BELVIN.EXE, its entry "2  Lagerverwaltung" starting ZEP.EXE: a delivery of two articles,
"E  Ende" handing back to BELVIN.EXE; a sale of one of them in RUMO, then ZEP's "Verkäufe
übernehmen", which runs VONRUMO's transfer first, and the Bestandsliste on the printer, whose stock
and the extension bytes of DATEN.DAT agree; a second take-over changes nothing, and ZEP.EXE /V
neither, nor while another ZEP holds the article files; VONRUMO.EXE /P passes on the journal with
its stock movements, and fails after one of them is changed by hand."""

import os
import shutil
import struct
import subprocess
import sqlite3
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux import Tmux, bin_path  # noqa: E402
from flows import (check, choose_escape, complete, demo_shop, key_position,  # noqa: E402
                   pass_launcher_start, start_sale, type_and_wait, wait_cursor)


def launcher_menu(t):
    pass_launcher_start(t)
    t.wait_for('Programmwahl')
    wait_cursor(t, 15, 11, 'the launcher menu waiting')


def start_entry(t, key, title, first_entry):
    t.send_text(key)
    t.send('Enter')
    t.wait_until(lambda s: (' %s ' % title) in t.row(1) and first_entry in s,
                 what='%s main menu' % title)


def back_to_launcher(t, row):
    """ESC in a program's main menu selects "E  Ende" on `row`; CR hands over to BELVIN."""
    t.wait_until(lambda s: 'E  Ende' in t.row(row) and t.cursor()[:2] == (row + 2, 11),
                 what='the main menu waiting')
    t.send('Escape')
    t.wait_until(lambda s: t.style_at(row, 11) != t.style_at(5, 11), what='"E  Ende" selected')
    t.send('Enter')
    launcher_menu(t)


def zep_entry(t, key):
    t.wait_until(lambda s: '8  Bestand prüfen' in s and t.cursor()[:2] == (23, 11),
                 what='ZEP menu waiting')
    t.send_text(key)
    t.send('Enter')


def goods_in(t):
    zep_entry(t, '1')
    t.wait_for('Lieferant:')
    for text in ('7', 'LS 4711'):
        t.send_text(text)
        t.send('Enter')
    t.wait_for('Datum:')
    t.send('Enter')  # today
    for row, (number, quantity, price) in enumerate([('4711', '10', '1,20'),
                                                     ('1001', '3', '0,99')]):
        wait_cursor(t, 6 + row, 5, 'article number on row %d' % (6 + row))
        t.send_text(number)
        t.send('Enter')
        wait_cursor(t, 6 + row, 42, 'the quantity')
        t.send_text(quantity)
        t.send('Enter')
        wait_cursor(t, 6 + row, 55, 'the price')
        t.send('C-End')
        t.send_text(price)
        t.send('Enter')
    wait_cursor(t, 8, 5, 'the third article number')
    t.send('Enter')
    t.wait_for('Eingabe:  Ok  Wiederholen  Abbrechen')
    t.send('Enter')
    t.wait_for('Empfangsliste ausgeben')
    check('Wareneingang gebucht: 2 Position(en)' in t.screen(), 'booked', t)
    t.send('Right')
    t.send('Enter')


def stock_list_on_printer(t, printer):
    zep_entry(t, '4')
    t.wait_for('Artikel:  Mit Lagerdaten')
    t.send('Enter')
    t.wait_for('Ausgabe über:')
    t.send('Right')
    t.send('Enter')
    t.wait_until(lambda s: 'Eingabe richtig' in s or 'Blattende' in s, what='printer questions')
    while 'Eingabe richtig' not in t.screen():
        t.send('Enter')
        t.wait_until(lambda s: 'Eingabe richtig' in s, what='Eingabe richtig')
    t.send('Enter')
    t.wait_for('Als CSV-Datei schreiben')
    t.send('Enter')  # Nein
    with open(printer, 'rb') as f:
        return f.read().decode('cp437', errors='replace')


def verify(condition, message):
    if not condition:
        raise AssertionError(message)


def extension(shop, record):
    with open(os.path.join(shop, 'DATEN', 'DATEN.DAT'), 'rb') as f:
        data = f.read()
    part = data[record * 68 + 28:record * 68 + 68]
    marker, unit, stock = struct.unpack('<c3si', part[:8])
    return marker, unit, stock, struct.unpack('<I', part[36:40])[0]


def check_journal(shop):
    """/P passes on the goods in and the take-over; a stock movement changed by hand (its guard
    dropped first) is named and fails it."""
    def vonrumo_check():
        run = subprocess.run([os.path.join(shop, 'VONRUMO.EXE'), '/P'], cwd=shop,
                             capture_output=True)
        return run.returncode, run.stdout.decode()
    status, out = vonrumo_check()
    verify(status == 0 and 'Lagerbewegungen unversehrt: 3 in 1 Filiale(n) geprüft' in out,
           '/P on the stock movements: %d\n%s' % (status, out))
    db = sqlite3.connect(os.path.join(shop, 'DATEN', 'JOURNAL.DB'))
    db.execute('DROP TRIGGER stock_movement_no_update')
    db.execute('UPDATE stock_movement SET quantity = 99000 WHERE sequence_number = 1')
    db.commit()
    db.close()
    status, out = vonrumo_check()
    verify(status == 1 and 'Filiale 0, Lagerbewegung 1: verändert' in out and
           'Schutz des Journals fehlt: stock_movement_no_update' in out,
           '/P after a stock movement changed: %d\n%s' % (status, out))


def main():
    with demo_shop('kasse-zep-') as (shop, printer):
        for name in ('BELVIN.EXE', 'RUMO.EXE', 'VONRUMO.EXE', 'ZEP.EXE'):
            shutil.copy(bin_path(name), os.path.join(shop, name))
        with Tmux([os.path.join(shop, 'BELVIN.EXE')], cwd=shop, env={'DOSPRN': printer}) as t:
            launcher_menu(t)
            start_entry(t, '2', 'Lagerverwaltung', '1  Wareneingang')
            goods_in(t)
            back_to_launcher(t, 21)

            start_entry(t, '1', 'Programmwahl', '1  Barverkauf')
            start_sale(t)
            key_position(t, '4711', '2', 4)
            complete(t, '', False, '30')
            t.send('Escape')
            t.wait_for('Eingabe:  Ok  Wiederholen  Abbrechen')
            choose_escape(t, 16, 29, t.style_at(16, 12))  # "Abbrechen" leaves the sale
            t.wait_until(lambda s: t.cursor()[:2] == (15, 11), what='RUMO menu again')
            back_to_launcher(t, 13)

            start_entry(t, '2', 'Lagerverwaltung', '1  Wareneingang')
            # One key does both: VONRUMO's transfer of the day file, then the take-over.
            zep_entry(t, '2')
            t.wait_for('Übernommen: 1 Position(en), schon im Bestand: 0, ohne Artikel: 0')
            check(t.row(3).startswith('VONRUMO: 1 Tages-Datei(en), 1 Bons mit 1 Positionen'
                                      ' übertragen'), 'the transfer: %r' % t.row(3), t)
            t.send('Enter')
            printed = stock_list_on_printer(t, printer)
            zep_entry(t, '2')
            t.wait_for('Übernommen: 0 Position(en), schon im Bestand: 1, ohne Artikel: 0')
            t.send('Enter')
            back_to_launcher(t, 21)

        lines = [line.strip() for line in printed.replace('\r', '').split('\n')]
        verify(any(line.startswith('4711') and '8.000 Stk' in line and line.endswith('9.60')
                  for line in lines), 'stock list: 4711\n' + printed)
        verify(any(line.startswith('1001') and '3.000 Stk' in line and line.endswith('2.97')
                  for line in lines), 'stock list: 1001\n' + printed)
        verify(any(line.startswith('Summe gesamt (2 Artikel)') and line.endswith('12.57')
                  for line in lines), 'stock list: total\n' + printed)
        # 4711 is record 3 of the shop of the flows, 1001 record 6.
        verify(extension(shop, 3) == (b'L', b'Stk', 8000, 3), 'extension of 4711 %r'
              % (extension(shop, 3),))
        verify(extension(shop, 6) == (b'L', b'Stk', 3000, 2), 'extension of 1001 %r'
              % (extension(shop, 6),))
        run = subprocess.run([os.path.join(shop, 'ZEP.EXE'), '/V'], cwd=shop, capture_output=True)
        verify(run.returncode == 0, '/V exit status %d: %r' % (run.returncode, run.stderr))
        verify(run.stdout.decode() ==
              'Lager: 0 Position(en) übernommen, 1 schon im Bestand, 0 ohne Artikel\n',
              '/V summary %r' % run.stdout)
        # A second ZEP while the first holds the article files in its goods in: refused, nothing
        # booked twice.
        with Tmux([os.path.join(shop, 'ZEP.EXE')], cwd=shop) as t:
            zep_entry(t, '1')
            t.wait_for('Lieferant:')
            run = subprocess.run([os.path.join(shop, 'ZEP.EXE'), '/V'], cwd=shop,
                                 capture_output=True)
            verify(run.returncode == 3 and 'von einem anderen Programm benutzt' in
                   run.stderr.decode(), 'a second ZEP: %d %r' % (run.returncode, run.stderr))
        check_journal(shop)
    print('1 passed, 0 failed')


if __name__ == '__main__':
    main()
