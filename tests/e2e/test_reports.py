#!/usr/bin/env python3
"""A business day with RUMO.EXE in tmux at 80x25, in the shop of the flows (flows.py):
two sales booked and printed (cash with a 10 % discount, and cheque), then "Werte ausgeben":
the day files listed with "?", the second receipt on the screen, and the day's totals printed
to the printer file (DOSPRN), every line as laid out, the VAT per rate matching the VAT lines of
the two receipts printed during the day."""

import glob
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux import Tmux, bin_path  # noqa: E402
from flows import (check, choose_escape, complete, demo_shop, key_position,  # noqa: E402
                   leave_rumo, MORE, start_sale, wait_cursor, wait_report_menu)

def expected_totals(name, date):
    """The totals of the two sales: Kölnisch Wasser 2 x 12.95 (14 %) and Müsli 3.79 (7 %) with
    10 % discount paid cash, Brötchen 3 x 0.35 (7 %) by cheque."""
    return [
        '  Datei: %s   Datum: %s   Zeit: ' % (name, date),
        '',
        '  Anzahl Bons:                          2',
        '  Anzahl Positionen:                    3',
        '  Gebuchte Positionen:                  0',
        '',
        '                                   Brutto         MwSt        Netto',
        '  Summe (14% MwSt)                  25.90         3.18        22.72',
        '  Summe ( 7% MwSt)                   4.84         0.32         4.52',
        '  Gesamtsumme                       30.74         3.50        27.24',
        '',
        '  Rabatt (14% MwSt)                 -2.59        -0.32        -2.27',
        '  Rabatt ( 7% MwSt)                 -0.38        -0.02        -0.36',
        '  Rabattsumme                       -2.97        -0.34        -2.63',
        '',
        '  Endsumme                          27.77         3.16        24.61',
        '',
        '  Bar                               26.72',
        '  Scheck                             1.05',
    ]


def vat_of_receipts(receipts):
    """The VAT per key that the receipts printed, in hundredths."""
    vat = {}
    for key, amount in re.findall(r'MW=(\d)=[ \d.]+%=DM (-?\d+\.\d\d)', receipts):
        vat[key] = vat.get(key, 0) + round(float(amount) * 100)
    return vat


def vat_of_totals(lines):
    """The VAT per rate of the totals: the VAT of the sums plus the VAT of the discounts."""
    keys = {'14': '1', ' 7': '2'}
    vat = {}
    for line in lines:
        m = re.match(r'  (?:Summe|Rabatt) \((..)% MwSt\) +\S+ +(-?\d+\.\d\d) ', line)
        if m:
            key = keys[m.group(1)]
            vat[key] = vat.get(key, 0) + round(float(m.group(2)) * 100)
    return vat


def main():
    with demo_shop('kasse-reports-') as (shop, printer):
        with Tmux([bin_path('RUMO.EXE')], cwd=shop, env={'DOSPRN': printer}) as t:
            start_sale(t)
            key_position(t, '4711', '2', 4)
            key_position(t, 'müsli', '1', 5)
            complete(t, '10', False, '30')
            key_position(t, '1002', '3', 4)
            complete(t, '', True, '5')
            t.send('Escape')
            t.wait_for('Eingabe:  Ok  Wiederholen  Abbrechen')
            choose_escape(t, 16, 29, t.style_at(16, 12))  # "Abbrechen" leaves the sale
            t.wait_for('Programmwahl')
            wait_cursor(t, 15, 11, 'the main menu waiting')

            day_files = glob.glob(os.path.join(shop, 'DATEN', 'T_*.DAT'))
            assert len(day_files) == 1, day_files
            name = os.path.basename(day_files[0])
            short = name[2:8]
            date = '%s.%s.%s' % (short[0:2], short[2:4], short[4:6])

            # The receipts: the day files listed, then receipt 2 on the screen.
            t.send_text('2')
            t.send('Enter')
            wait_report_menu(t, 5)
            t.send('Enter')
            t.wait_for('Werte ausgeben ... Bon aus Tages-Datei')
            wait_cursor(t, 3, 36, 'the date of the day file')
            t.send_text('?')
            t.send('Enter')
            t.wait_until(lambda s: 'Bitte eine Taste drücken' in s.split('\n')[24],
                         what='the listing')
            screen = t.screen()
            check(' Verzeichnis von C:\\DATEN' in screen, 'no directory line', t)
            check(re.search(r'\n%s DAT +336 ' % name[:8], screen), 'day file not listed', t)
            check('        1 Datei(en)        336 Byte' in screen, 'count line', t)
            t.send('Space')
            t.wait_until(lambda s: 'Verzeichnis' not in s and t.cursor()[:2] == (3, 36),
                         what='the date asked again')
            t.send_text(short)
            t.send('Enter')
            t.wait_for('Welchen Bon (0=Alle) (0-2): ·0·')
            wait_cursor(t, 5, 30, 'the receipt number')
            t.send_text('2')
            t.send('Enter')
            t.wait_for('Ausgabe über:  Bildschirm  Drucker')
            t.send('Enter')
            t.wait_for('Eingabe richtig:  Ja  Nein')
            t.send('Enter')
            t.wait_for(MORE)
            screen = t.screen().split('\n')
            check(screen[0].startswith('Datei: %s    Datum: %s    Zeit: ' % (name, date)),
                  'page head %r' % screen[0], t)
            check(screen[2].rstrip() == 'Pos Art-Nr        Menge      Bezeichnung            '
                  'Vk-Preis    Ges-Preis MW  G', 'column header %r' % screen[2], t)
            check(screen[4].rstrip() == ' 1  1002          3          Brötchen               '
                  '    0.35         1.05  2  0', 'position %r' % screen[4], t)
            check(re.fullmatch(r'Zeit: \d\d:\d\d {41}Ges-Sum: {9}1\.05  S  0', screen[5].rstrip()),
                  'receipt line %r' % screen[5], t)
            check(screen[7].rstrip() == MORE, 'prompt %r' % screen[7], t)
            t.send('Space')
            wait_report_menu(t, 5)

            # The totals on the printer.
            t.send('Down')
            t.send('Enter')
            t.wait_for('Werte ausgeben ... Gesamtwerte aus Tages-Datei')
            wait_cursor(t, 3, 36, 'the date of the day file')
            t.send_text(short)
            t.send('Enter')
            t.wait_for('Ausgabe über:  Bildschirm  Drucker')
            t.send('Right')
            t.send('Enter')
            t.wait_for('Bis Blattende  Ja  Nein')
            t.send('Enter')
            t.wait_for('Eingabe richtig:  Ja  Nein')
            t.send('Enter')
            wait_report_menu(t, 7)
            t.send('Escape')
            leave_rumo(t, 7)

        with open(printer, 'rb') as f:
            printed = f.read().decode('cp437')
        start = printed.find('  Datei: ')
        assert start > 0, 'no totals in the printer file:\n%r' % printed
        receipts, totals = printed[:start], printed[start:]
        assert receipts.count('Kassenbon') == 2, receipts
        lines = totals.split('\r\n')
        assert lines[-1] == '', 'the totals do not end with a line end: %r' % lines[-1]
        lines = lines[:-1]
        want = expected_totals(name, date)
        assert re.fullmatch(r'\d\d:\d\d', lines[0][len(want[0]):]), lines[0]
        lines[0] = lines[0][:len(want[0])]
        assert lines == want, 'totals:\n%s\nexpected:\n%s' % ('\n'.join(lines), '\n'.join(want))
        assert vat_of_totals(lines) == vat_of_receipts(receipts) == {'1': 286, '2': 30}, \
            (vat_of_totals(lines), vat_of_receipts(receipts))
    print('1 passed, 0 failed')


if __name__ == '__main__':
    main()
