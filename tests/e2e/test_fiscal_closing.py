#!/usr/bin/env python3
"""RUMO.EXE in tmux in the legal mode through a whole till period: an Anfangsbestand, three sales
(one of negative quantities, the Storno of the first, one given up after its first position), an Entnahme and the
Kassenabschluss with VONRUMO's transfer before and after and a count one euro short of the book
cash. The printed receipts carry continuous numbers and times that do not run back, the Z report
the period's figures and the difference -1.00, and `VONRUMO.EXE /P` then passes, and fails once a receipt number is
changed in the journal by hand."""

import os
import re
import shutil
import sqlite3
import subprocess
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux import Tmux, bin_path  # noqa: E402
from flows import check, choose_escape, demo_shop, key_position, leave_rumo, pay_cash  # noqa: E402
from flows import type_and_wait, wait_cursor  # noqa: E402
from test_fiscal_sale import FISCAL_LINES, write_fiscal  # noqa: E402

MENU_WAITING = (19, 11)  # the cursor below the seven entries of the legal mode
KINDS_WAITING = (17, 11)  # below the six kinds of cash movement


def main_menu(t):
    t.wait_for('Programmwahl')
    wait_cursor(t, *MENU_WAITING, 'the main menu waiting')


def cash_movement(t, digit, amount, text):
    """From the main menu: "Ein-/Auszahlung", the kind by its digit, amount, text and "Ja";
    back in the main menu once the receipt is out."""
    main_menu(t)
    t.send_text('5')
    t.send('Enter')
    t.wait_for('1  Anfangsbestand')
    wait_cursor(t, *KINDS_WAITING, 'the kinds waiting')
    t.send_text(digit)
    t.send('Enter')
    type_and_wait(t, '', [], 5, 10, 'the amount')
    type_and_wait(t, amount, ['Enter'], 7, 10, 'the text')
    t.send_text(text)
    t.send('Enter')
    t.wait_for('Eingabe richtig:')
    t.send('Enter')
    t.wait_for('1  Anfangsbestand')
    wait_cursor(t, *KINDS_WAITING, 'the kinds again')
    t.send('Escape')


def start_sale(t):
    """"1  Barverkauf" from the main menu, whichever entry stands selected."""
    main_menu(t)
    t.send_text('1')
    t.send('Enter')
    t.wait_for('Barverkauf (')
    wait_cursor(t, 4, 5, 'the first article number')


def sell(t, number, quantity, paid, cancels=''):
    """One sale of one position, "Drucken und speichern" (of a negative quantity: the Storno of
    the receipt `cancels`), then the sale left for the menu."""
    start_sale(t)
    if quantity.startswith('-'):  # typed as bytes: tmux takes a leading "-" for an option
        type_and_wait(t, number, ['Enter'], 4, 19, 'the quantity')
        t.send('C-End')
        t.send_bytes(quantity.encode())
        type_and_wait(t, '', ['Enter'], 4, 30, 'the description')
        for column in (51, 62, 76):
            type_and_wait(t, '', ['Enter'], 4, column, 'field at column %d' % column)
        type_and_wait(t, '', ['Enter'], 5, 5, 'the second position')
    else:
        key_position(t, number, quantity, 4)
    pay_cash(t, paid)
    t.send('Enter')
    if quantity.startswith('-'):  # every position negative: the receipt it cancels is asked
        wait_cursor(t, 24, 36, 'the receipt the Storno cancels')
        if cancels:
            t.send_text(cancels)
        t.send('Enter')
    t.wait_until(lambda s: t.cursor()[:2] == (4, 5) and 'Drucken' not in s, what='the next sale')
    leave_sale(t)


def leave_sale(t):
    t.send('Escape')
    t.wait_for('Eingabe:  Ok  Wiederholen  Abbrechen')
    choose_escape(t, 16, 29, t.style_at(16, 12))


def closing(t, pieces):
    """"Kassenabschluss": the transfer, the figures, the count of `pieces` (500 EUR first), "Ok";
    back in the main menu after the second transfer."""
    main_menu(t)
    t.send_text('6')
    t.send('Enter')
    t.wait_for('Weiter zum Zählprotokoll')
    screen = t.screen()
    t.send('Enter')
    for k in range(15):
        wait_cursor(t, 4 + k, 12, 'the pieces of denomination %d' % k)
        if pieces[k]:
            t.send_text(str(pieces[k]))
        t.send('Enter')
    t.wait_for('Eingabe:  Ok  Wiederholen  Abbrechen')
    count_screen = t.screen()
    t.send('Enter')
    main_menu(t)
    return screen, count_screen


def printed_times(printed):
    """Every date and time to the second on the printout, in order."""
    return [(y, mo, d, h, mi, s) for d, mo, y, h, mi, s in
            re.findall(rb'(\d\d)\.(\d\d)\.(\d\d) (\d\d):(\d\d):(\d\d)', printed)]


def check_changed_number(shop):
    """A receipt number changed in the journal by hand (its guard dropped first): /P fails and
    names the record and the gap it leaves."""
    journal = os.path.join(shop, 'DATEN', 'JOURNAL.DB')
    db = sqlite3.connect(journal)
    db.execute('DROP TRIGGER IF EXISTS journal_fiscal_no_update')
    db.execute('UPDATE journal_fiscal SET fiscal_number = 7 WHERE fiscal_number = 2')
    db.commit()
    db.close()
    run = subprocess.run([os.path.join(shop, 'VONRUMO.EXE'), '/P'], cwd=shop,
                         capture_output=True)
    out = run.stdout.decode()
    assert run.returncode == 1, (run.returncode, out, run.stderr)
    assert 'Fiskalsätze NICHT unversehrt' in out, out
    assert 'Filiale 0, Fiskalsatz 2 fehlt' in out and 'Fiskalnummern nicht lückenlos' in out, out


def main():
    with demo_shop('kasse-closing-') as (shop, printer):
        write_fiscal(shop, FISCAL_LINES)
        shutil.copy(bin_path('VONRUMO.EXE'), os.path.join(shop, 'VONRUMO.EXE'))
        with Tmux([bin_path('RUMO.EXE')], cwd=shop, env={'DOSPRN': printer}) as t:
            cash_movement(t, '1', '100', 'Wechselgeld')
            sell(t, '4711', '1', '20')
            sell(t, '4711', '-1', '0', cancels='2')
            start_sale(t)  # given up after its first position
            key_position(t, '1002', '3', 4)
            leave_sale(t)
            cash_movement(t, '3', '20', 'Privat')
            figures, count_screen = closing(t, [0, 0, 0, 1, 1, 0, 1, 2] + [0] * 7)
            check('Abschluss Nr. 1' in figures and 'Bon-Nr. 1 bis 5' in figures,
                  'the figures\' head', t)
            check(re.search(r'Sollbestand +80\.00', figures) is not None, 'book cash shown', t)
            check(re.search(r'Differenz +-1\.00', count_screen) is not None,
                  'the difference counted: ' + count_screen, t)
            leave_rumo(t, 15, entries=7)
        with open(printer, 'rb') as f:
            printed = f.read()
        numbers = [int(n) for n in re.findall(rb'\x0f  (?:Bon-)?Nr\. (\d+)\x12', printed)]
        assert numbers == [1, 2, 3, 5], numbers
        times = printed_times(printed)
        # Anfangsbestand, two receipts with start and end, the Entnahme, the closing.
        assert len(times) == 7 and times == sorted(times), times
        for line in [b'Kassenabschluss Nr. 1', b'Bon-Nr. 1 bis 6', b'Bons 2, Abbr\x81che 1',
                     b'Bar                DM        0.00', b'Anfangsbestand     DM      100.00',
                     b'Entnahmen          DM      -20.00', b'Sollbestand        DM       80.00',
                     b'     1 x   50.00        50.00', b'     2 x    2.00         4.00',
                     b'Istbestand         DM       79.00', b'Differenz          DM       -1.00',
                     b'Differenz gebucht als Nr. 6', b'Storno zu Bon-Nr. 2']:
            assert line in printed, (line, printed)
        run = subprocess.run([os.path.join(shop, 'VONRUMO.EXE'), '/P'], cwd=shop,
                             capture_output=True)
        out = run.stdout.decode()
        assert run.returncode == 0, (run.returncode, run.stdout, run.stderr)
        assert 'Fiskalsätze unversehrt: 6 Sätze und 1 Abschluss geprüft' in out, out
        check_changed_number(shop)
    print('1 passed, 0 failed')


if __name__ == '__main__':
    main()
