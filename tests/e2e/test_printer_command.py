#!/usr/bin/env python3
"""RUMO.EXE in tmux at 80x25 with the printer as a command (DOSPRN=|command), in a demo shop:

- a command that talks on its standard output and error ("request id is ...", as lp does) gets
  the receipt, and nothing of what it says reaches the screen: the next sale screen stands as
  drawn;
- a command that fails (exit status 3) is reported after the job with the message box, and the
  sale is booked all the same; the first line that a failing command wrote to its error output
  follows in a box of its own ("Drucker meldet: ..."), cut to the box, however much it wrote,
  and nothing else of it reaches the screen;
- while a slow command takes the job, " Wird gedruckt ... " stands at the start of row 25; it
  goes when the job has ended, and the receipt is printed as by a quick command."""

import glob
import os
import shutil
import struct
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux import Tmux, bin_path  # noqa: E402
from flows import check, make_shop, pay_cash, type_and_wait, wait_cursor  # noqa: E402

FAILED = 'Bon nicht gedruckt (Drucker). Er ist gebucht: Nachdruck über Werte ausgeben'
NOTE = ' Wird gedruckt ... '
CLOSING = 'Drucken und speichern  Nur drucken  Speichern  Wiederholen  Abbrechen'


def sell_one_article(t):
    """Article 4711 once, no discount, cash, text 1, 20.00 paid, up to the closing choice."""
    wait_cursor(t, 4, 5, 'the first article number')
    type_and_wait(t, '4711', ['Enter'], 4, 19, 'the quantity')
    for column in (30, 51, 62, 76):
        type_and_wait(t, '', ['Enter'], 4, column, 'field at column %d' % column)
    type_and_wait(t, '', ['Enter'], 5, 5, 'the article number of position 2')
    pay_cash(t, '20')


def expect_fresh_sale_screen(t, title):
    t.wait_until(lambda s: t.cursor()[:2] == (4, 5) and CLOSING not in s, what='the next sale')
    screen = t.screen().split('\n')
    check(screen[0] == title, 'row 1 moved: %r' % screen[0], t)
    for text in ('request', 'Warnung', 'lp-42'):
        check(text not in t.screen(), 'the command wrote on the screen: %r' % text, t)
    for row in range(5, 14):  # positions 2 to 10, empty
        check(screen[row - 1].strip() == '%d' % (row - 3), 'row %d: %r' % (row, screen[row - 1]), t)


def receipts_booked(shop):
    day_files = glob.glob(os.path.join(shop, 'DATEN', 'T_*.DAT'))
    assert len(day_files) == 1, day_files
    with open(day_files[0], 'rb') as f:
        return struct.unpack('<hih', f.read(8))[2]


def run_sale(shop, command, failing, reason=None, slow=False):
    """One sale printed through the command; with `failing` the failure is answered, with
    `reason` the box of the command's words after it (the text it begins with)."""
    with Tmux([bin_path('RUMO.EXE')], cwd=shop, env={'DOSPRN': '|' + command}) as t:
        t.wait_for('Programmwahl')
        t.send('Enter')
        t.wait_for('Barverkauf (')
        title = t.row(1)
        sell_one_article(t)
        check(NOTE not in t.screen(), 'the note before the job', t)
        t.send('Enter')  # "Drucken und speichern"
        if slow:
            t.wait_until(lambda s: t.row(25).startswith(NOTE), what='the note while it prints')
        if failing:
            t.wait_for(FAILED)
            t.wait_for('Bitte CR-Taste drücken')
            t.send('Enter')
        if reason:
            t.wait_until(lambda s: t.row(24).startswith('  Drucker meldet: ' + reason),
                         what='the command\'s reason')
            check(len(t.row(24).rstrip()) <= 78, 'the reason beyond the box: %r' % t.row(24), t)
            t.send('Enter')
        expect_fresh_sale_screen(t, title)
        for text in (NOTE, 'Drucker meldet', 'zweite Zeile'):
            check(text not in t.screen(), 'left on the screen: %r' % text, t)
        t.send('Escape')
        t.wait_for('Eingabe:  Ok  Wiederholen  Abbrechen')


def main():
    shop = tempfile.mkdtemp(prefix='kasse-printer-')
    try:
        make_shop(shop)
        run_sale(shop, 'echo request id is lp-42; echo Warnung >&2; cat > BON.PRN', False)
        with open(os.path.join(shop, 'BON.PRN'), 'rb') as f:
            printed = f.read()
        assert b'Kassenbon' in printed and b'12.95' in printed, printed
        assert receipts_booked(shop) == 1
        run_sale(shop, 'cat > /dev/null; exit 3', True)
        assert receipts_booked(shop) == 2
        reason = 'lp: Drucker KASSE1 nicht erreichbar'
        run_sale(shop, 'cat > /dev/null; echo "%s" >&2; echo zweite Zeile >&2; exit 1' % reason,
                 True, reason=reason)
        # Far more than a pipe holds, before the command reads the job: neither waits for the
        # other, and the box shows the beginning of the one long line.
        run_sale(shop, 'head -c 200000 /dev/zero | tr "\\0" x >&2; cat > /dev/null; exit 2', True,
                 reason='x' * 58)
        run_sale(shop, 'sleep 2; cat > BON2.PRN', False, slow=True)
        with open(os.path.join(shop, 'BON2.PRN'), 'rb') as f:
            slowly_printed = f.read()
        assert len(slowly_printed) == len(printed), (printed, slowly_printed)
        assert slowly_printed.count(b'\n') == printed.count(b'\n'), slowly_printed
        assert b'Kassenbon' in slowly_printed and b'gedruckt' not in slowly_printed, slowly_printed
        assert receipts_booked(shop) == 5
    finally:
        shutil.rmtree(shop, ignore_errors=True)
    print('1 passed, 0 failed')


if __name__ == '__main__':
    main()
