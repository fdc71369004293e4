#!/usr/bin/env python3
"""A shop of 200 000 generated articles (demo-shop-files SHOPDIR 200000): both article files in
the shop's format, and RUMO's sale finds an article in the middle and the last one."""

import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux import Tmux, bin_path  # noqa: E402
from flows import (check, choose_escape, demo_shop, leave_rumo, start_sale,  # noqa: E402
                   type_and_wait, wait_cursor)

COUNT = 200000


def main():
    with demo_shop('kasse-generated-', COUNT) as (shop, _):
        with open(os.path.join(shop, 'DATEN', 'DATEN.SCH'), 'rb') as f:
            index = f.read()
        with open(os.path.join(shop, 'DATEN', 'DATEN.DAT'), 'rb') as f:
            data = f.read()
        assert len(index) == 18 * (COUNT + 1) and struct.unpack('<hi', index[:6]) == (18, COUNT)
        assert len(data) == 68 * (COUNT + 1) and struct.unpack('<hii', data[:10]) == (68, COUNT, 0)
        assert index[18:36] == b'000001       \0' + struct.pack('<i', 1), index[18:36]
        assert data[68 * COUNT:68 * COUNT + 22] == b'Artikel 200000'.ljust(20) + b'\0\0'

        with Tmux([bin_path('RUMO.EXE')], cwd=shop) as t:
            start_sale(t)
            for row, number in ((4, '123456'), (5, '200000')):
                type_and_wait(t, number, ['Enter'], row, 19, 'the quantity of %s' % number)
                check('Artikel ' + number in t.row(row), 'row %d: %r' % (row, t.row(row)), t)
                for column in (30, 51, 62, 76):
                    type_and_wait(t, '', ['Enter'], row, column, 'field at column %d' % column)
                type_and_wait(t, '', ['Enter'], row + 1, 5, 'the next article number')
            # One behind the last article is not there.
            t.send_text('200001')
            t.send('Enter')
            t.wait_for('200001 ist nicht vorhanden')
            t.send('Enter')
            t.wait_for('Schlüssel anzeigen  Ja  Nein')
            t.send('Enter')
            wait_cursor(t, 6, 5, 'the article number again')
            t.send('Escape')
            t.wait_for('Eingabe:  Ok  Wiederholen  Abbrechen')
            choose_escape(t, 16, 29, t.style_at(16, 12))  # "Abbrechen" leaves the sale
            leave_rumo(t, 5)
    print('1 passed, 0 failed')


if __name__ == '__main__':
    main()
