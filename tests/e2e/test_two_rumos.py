#!/usr/bin/env python3
"""Two RUMO.EXE in one shop, each in a tmux of its own: while the first sells, the second's sale
is told that another program uses the day file, with the retry question; after the first has
left its sale, CR at the second opens the sale. A first RUMO killed in its sale leaves no lock
behind."""

import os
import shutil
import signal
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux import Tmux, bin_path  # noqa: E402
from flows import choose_escape, make_shop, start_sale  # noqa: E402


def main():
    shop = tempfile.mkdtemp(prefix='kasse-two-')
    env = {'DOSPRN': os.path.join(shop, 'PRN.OUT')}
    try:
        make_shop(shop)
        with Tmux([bin_path('RUMO.EXE')], cwd=shop, env=env) as first, \
                Tmux([bin_path('RUMO.EXE')], cwd=shop, env=env) as second:
            start_sale(first)
            second.wait_for('Programmwahl')
            second.send('Enter')  # the sale opens the day file before it draws its screen
            second.wait_for('wird von einem anderen Programm benutzt')
            assert 'T_' in second.row(24) and 'CR=wiederholen, ESC=abbrechen' in second.row(25), \
                second.screen()

            # The first leaves its sale: "Abbrechen" at the end prompt.
            first.send('Escape')
            first.wait_for('Eingabe:  Ok  Wiederholen  Abbrechen')
            choose_escape(first, 16, 29, first.style_at(16, 12))
            first.wait_for('Programmwahl')
            second.send('Enter')
            second.wait_until(lambda s: 'benutzt' not in s and second.cursor()[:2] == (4, 5),
                              what='the second RUMO selling')

            # Killed in its sale, the second leaves no lock: the first sells again.
            os.kill(second.pid(), signal.SIGKILL)
            second.wait_exit()
            first.send('Enter')
            first.wait_until(lambda s: 'benutzt' not in s and first.cursor()[:2] == (4, 5),
                             what='the first RUMO selling again')
    finally:
        shutil.rmtree(shop, ignore_errors=True)
    print('1 passed, 0 failed')


if __name__ == '__main__':
    main()
