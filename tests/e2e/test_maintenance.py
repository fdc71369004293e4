#!/usr/bin/env python3
"""Article maintenance with RUMO.EXE in tmux at 80x25, in the shop of the flows (flows.py):
"Artikel eingeben" takes two new articles in one batch (the second copying the price and VAT
key of the first with "="), "Speichern" stores them; then "Barverkauf" sells one of them at its
new price, "Speichern" books it. Afterwards the key index holds both numbers in their sorted
places, the article data file their records, and the day file the sold article.

Every question discards keys typed ahead of it, so each key is sent only once the program
waits in the field or choice that takes it."""

import glob
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux import Tmux, bin_path  # noqa: E402
from flows import (check, choose_escape, demo_shop, leave_rumo, pay_cash,  # noqa: E402
                   type_and_wait, wait_cursor)


def read(directory, name):
    with open(os.path.join(directory, 'DATEN', name), 'rb') as f:
        return f.read()


def choose_entry(t, key, text, cursor_row, what):
    """The entry of a menu that waits with its cursor below its last entry (column 11), by its
    key character, once the menu shows text."""
    t.wait_for(text)
    wait_cursor(t, cursor_row, 11, what)
    t.send_text(key)
    t.send('Enter')


def index_entries(index):
    count = struct.unpack('<i', index[2:6])[0]
    return [(index[18 * s:18 * s + 13].decode('cp437').rstrip(),
             struct.unpack('<i', index[18 * s + 14:18 * s + 18])[0]) for s in range(1, count + 1)]


def main():
    with demo_shop('kasse-maintenance-') as (shop, printer):
        old_index, old_data = read(shop, 'DATEN.SCH'), read(shop, 'DATEN.DAT')
        old_entries = index_entries(old_index)
        old_records = struct.unpack('<i', old_data[2:6])[0]
        with Tmux([bin_path('RUMO.EXE')], cwd=shop, env={'DOSPRN': printer}) as t:
            choose_entry(t, '3', 'Programmwahl', 15, 'the main menu waiting')
            choose_entry(t, '1', '1  Artikel eingeben', 13, 'the maintenance menu waiting')
            t.wait_for('Artikel eingeben ═')
            wait_cursor(t, 4, 5, 'the article number of row 1')
            check(t.row(3).rstrip() == 'Pos Art-Nr(?)     Bezeichnung            Vk-Preis MW',
                  'column header %r' % t.row(3), t)
            check(t.row(14).rstrip() == '-' * 52, 'the dashes below the window', t)

            # A stored number is refused at once.
            t.send_text('4711')
            t.send('Enter')
            t.wait_for('4711 ist schon vorhanden')
            t.send('Enter')
            t.wait_for('Schlüssel anzeigen  Ja  Nein')
            t.send('Enter')  # "Nein"
            wait_cursor(t, 4, 5, 'the article number of row 1 again')

            type_and_wait(t, 'tee1', ['Enter'], 4, 19, 'the description of row 1')
            type_and_wait(t, 'Grüner Tee', ['Enter'], 4, 40, 'the price of row 1')
            type_and_wait(t, '4,20', ['Enter'], 4, 52, 'the VAT key of row 1')
            type_and_wait(t, '2', ['Enter'], 5, 5, 'the article number of row 2')
            type_and_wait(t, 'Kaffee2', ['Enter'], 5, 19, 'the description of row 2')
            type_and_wait(t, 'Kaffee Bohne', ['Enter'], 5, 40, 'the price of row 2')
            type_and_wait(t, '=', ['Enter'], 5, 52, 'the VAT key of row 2')
            type_and_wait(t, '=', ['Enter'], 6, 5, 'the article number of row 3')
            screen = t.screen().split('\n')
            check(screen[3].rstrip() == ' 1  tee1          Grüner Tee                 4.20  2',
                  'row 1: %r' % screen[3], t)
            check(screen[4].rstrip() == ' 2  Kaffee2       Kaffee Bohne               4.20  2',
                  'row 2: %r' % screen[4], t)

            t.send('Escape')  # an empty row passes: the confirmation
            t.wait_for('Speichern  Wiederholen  Nicht speichern')
            check(t.row(17).startswith(' Speichern  Wiederholen  Nicht speichern'),
                  'confirmation on row 17', t)
            t.send('Enter')  # "Speichern" is preselected
            t.wait_for('4  Art-Nr ändern')
            wait_cursor(t, 13, 11, 'the maintenance menu again')
            t.send('Escape')  # leaves to the main menu

            # The sale finds the new article at once.
            choose_entry(t, '1', 'Programmwahl', 15, 'the main menu again')
            t.wait_for('Barverkauf (')
            wait_cursor(t, 4, 5, 'the first article number')
            type_and_wait(t, 'KAFFEE2', ['Enter'], 4, 19, 'the quantity of position 1')
            check('Kaffee Bohne' in t.row(4) and '4.20' in t.row(4), 'row 4: %r' % t.row(4), t)
            type_and_wait(t, '3', ['Enter'], 4, 30, 'the description of position 1')
            for column in (51, 62, 76):
                type_and_wait(t, '', ['Enter'], 4, column, 'field at column %d' % column)
            type_and_wait(t, '', ['Enter'], 5, 5, 'the article number of position 2')
            line = '%2u  %-13s %-10s %-20s %10s %12s  %c' % (1, 'KAFFEE2', '3', 'Kaffee Bohne',
                                                           '4.20', '12.60', '2')
            check(t.row(4).rstrip() == line, 'row 4: %r' % t.row(4), t)
            pay_cash(t, '20')
            t.send('Enter')
            t.wait_until(lambda s: t.cursor()[:2] == (4, 5) and 'Drucken' not in s,
                         what='the next sale')
            t.send('Escape')
            t.wait_for('Eingabe:  Ok  Wiederholen  Abbrechen')
            choose_escape(t, 16, 29, t.style_at(16, 12))  # "Abbrechen" leaves the sale
            leave_rumo(t, 5)

        # The batch: records r + 1 (tee1, the larger key) and r + 2 (Kaffee2), both counted.
        entries = index_entries(read(shop, 'DATEN.SCH'))
        expected = sorted(old_entries + [('tee1', old_records + 1), ('Kaffee2', old_records + 2)],
                          key=lambda e: e[0].upper())
        assert entries == expected, entries
        data = read(shop, 'DATEN.DAT')
        assert struct.unpack('<ii', data[2:10]) == (old_records + 2, 0), data[2:10]
        assert data[10:68 * (old_records + 1)] == old_data[10:68 * (old_records + 1)]
        for record, description in ((old_records + 1, 'Grüner Tee'),
                                    (old_records + 2, 'Kaffee Bohne')):
            part = data[68 * record:68 * record + 68]
            assert part == (description.encode('cp437').ljust(20) + b'\0\0' +
                            struct.pack('<i', 420) + b'2\0' + b'\0' * 40), part
        day_files = glob.glob(os.path.join(shop, 'DATEN', 'T_*.DAT'))
        assert len(day_files) == 1, day_files
        with open(day_files[0], 'rb') as f:
            day = f.read()
        position = day[112:168]
        assert position[:8] == b'KAFFEE2\0' and position[14:27] == b'Kaffee Bohne\0', position
        assert struct.unpack('<iii', position[36:48]) == (420, 3, 1260), position[36:48]
    print('1 passed, 0 failed')


if __name__ == '__main__':
    main()
