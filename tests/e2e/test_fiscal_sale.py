#!/usr/bin/env python3
"""RUMO.EXE in tmux in the legal mode (FISKAL.SYS on): "Nur drucken" refused, a sale printed
with its receipt number and booked with its record in FISKAL.DAT (without TSE.SYS its device
part the failure "keine TSE eingerichtet"); then a FISKAL.SYS that does
not read ends RUMO after its text."""

import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux import Tmux, bin_path  # noqa: E402
from flows import check, choose_escape, demo_shop, key_position, leave_rumo, pay_cash  # noqa: E402
from flows import start_sale  # noqa: E402

FISCAL_LINES = ['1', 'Kurz & Gut', 'Hauptstr. 12', '24103', 'Kiel', 'DE123456789', 'KASSE-0001',
                '5', '1', '2', '3', '4', '6', '7', '8', '7', '1', '0']


def write_fiscal(shop, lines):
    with open(os.path.join(shop, 'DATEN', 'FISKAL.SYS'), 'wb') as f:
        f.write(b''.join(line.encode('cp437') + b'\r\n' for line in lines))


def frames(path):
    """The frame types and numbers of FISKAL.DAT after its 16-byte head."""
    with open(path, 'rb') as f:
        data = f.read()
    assert data[:12] == b'KASSE-FISKAL', data[:16]
    out, pos = [], 16
    while pos < len(data):
        length, = struct.unpack_from('<H', data, pos)
        out.append((data[pos + 2:pos + 3], struct.unpack_from('<i', data, pos + 3)[0]))
        pos += 3 + length + 4
    return out


def main():
    with demo_shop('kasse-fiscal-') as (shop, printer):
        write_fiscal(shop, FISCAL_LINES)
        with Tmux([bin_path('RUMO.EXE')], cwd=shop, env={'DOSPRN': printer}) as t:
            start_sale(t)
            key_position(t, '4711', '1', 4)
            pay_cash(t, '20')
            t.send('Right')
            t.send('Enter')
            t.wait_for('Im Fiskalmodus wird jeder Bon gespeichert')
            t.send('Enter')
            t.wait_for('Drucken und speichern  Nur drucken  Speichern  Wiederholen  Abbrechen')
            t.send('Home')
            t.send('Enter')
            t.wait_until(lambda s: t.cursor()[:2] == (4, 5) and 'Drucken' not in s,
                         what='the next sale')
            t.send('Escape')
            t.wait_for('Eingabe:  Ok  Wiederholen  Abbrechen')
            choose_escape(t, 16, 29, t.style_at(16, 12))
            leave_rumo(t, 5, entries=7)  # the legal mode's menu
        with open(printer, 'rb') as f:
            printed = f.read()
        assert printed.count(b'Kassenbon') == 1 and b'Bon-Nr. 1' in printed, printed
        # Without TSE.SYS the receipt's device part is the failure on record ('T').
        recorded = frames(os.path.join(shop, 'DATEN', 'FISKAL.DAT'))
        assert recorded[:2] == [(b'P', 1), (b'S', 1)] and [f[0] for f in recorded[2:]] == [b'T']
        assert b'TSE ausgefallen' in printed and b'keine TSE eingerichtet' in printed, printed

        write_fiscal(shop, FISCAL_LINES[:3])
        with Tmux([bin_path('RUMO.EXE')], cwd=shop, env={'DOSPRN': printer}) as t:
            t.wait_for('FISKAL.SYS')
            check('Programmwahl' not in t.screen(), 'the menu stands', t)
            t.send('Enter')
            t.wait_exit()
    print('1 passed, 0 failed')


if __name__ == '__main__':
    main()
