#!/usr/bin/env python3
"""The demo shop as demo-shop-files lays it out and scripts/demo starts it, tried in RUMO.EXE in
tmux at 80x25: a shop of today (euro, 19 % and 7 %, an address and receipt texts of a shop, a
receipt printer for 80 mm rolls), whose receipt of a sale fits the 64 columns of the printer's
small font; a second run of the tool leaves every file as it is; the sale goes into the journal
with the rates it was sold with, at once (the shop never had other rates); its articles have
stock data, which the sale taken over by ZEP.EXE /V moves, and VONRUMO.EXE /P and ZEP's "Bestand
prüfen" pass on it."""

import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux import Tmux, bin_path, run_tests  # noqa: E402
from flows import pay_cash, type_and_wait, wait_cursor  # noqa: E402

SMALL_ON, SMALL_OFF = b'\x1bM1', b'\x1bM0'  # ESC/POS: font B (64 columns on 80 mm) and font A
BASE_FILES = ('BELVIN.SYS', 'MWST.SYS', 'DRUCK.SYS', 'DATEN.SCH', 'DATEN.DAT')


def lay_out(shop):
    os.mkdir(os.path.join(shop, 'DATEN'))
    with open(os.path.join(shop, 'PARAM.SYS'), 'wb') as f:
        f.write(b'C:/\r\nC:/DATEN/\r\n')
    subprocess.run([bin_path('demo-shop-files'), shop], check=True, stdout=subprocess.DEVNULL)


def data_file(shop, name):
    with open(os.path.join(shop, 'DATEN', name), 'rb') as f:
        return f.read()


def sell(shop, printer):
    """4711 and 1001 once each, cash, 20.00 paid, "Drucken und speichern"."""
    with Tmux([bin_path('RUMO.EXE')], cwd=shop, env={'DOSPRN': printer}) as t:
        t.wait_for('Programmwahl')
        t.send('Enter')
        t.wait_for('Barverkauf (')
        for row, number in ((4, '4711'), (5, '1001')):
            wait_cursor(t, row, 5, 'the article number of position %d' % (row - 3))
            type_and_wait(t, number, ['Enter'], row, 19, 'the quantity')
            for column in (30, 51, 62, 76):
                type_and_wait(t, '', ['Enter'], row, column, 'field at column %d' % column)
            t.send('Enter')
        wait_cursor(t, 6, 5, 'the article number of position 3')
        for text in ('Gesamtsumme       EUR       15.94', '12.95', '2.99'):
            t.wait_for(text)
        pay_cash(t, '20')
        t.send('Enter')
        t.wait_until(lambda s: t.cursor()[:2] == (4, 5), what='the next sale')


def check_stock(shop, environment):
    """The sale into stock: the demo articles' stock data (no stock yet) goes below zero, and the
    movements' chain and the extensions agree."""
    def run(program, option):
        return subprocess.run([bin_path(program), option], cwd=shop, env=environment,
                              capture_output=True)
    taken = run('ZEP.EXE', '/V')
    assert taken.returncode == 0 and taken.stdout.decode() == \
        'Lager: 2 Position(en) übernommen, 0 schon im Bestand, 0 ohne Artikel\n', taken
    data = data_file(shop, 'DATEN.DAT')
    stocks = {}
    for record in range(1, len(data) // 68):
        part = data[record * 68:record * 68 + 68]
        assert part[28:32] == b'LStk', part
        stocks[part[:20].decode('cp437').strip()] = int.from_bytes(part[32:36], 'little', signed=True)
    assert stocks['Kölnisch Wasser'] == -1000 and stocks['Äpfel 1 kg'] == -1000, stocks
    assert sum(stocks.values()) == -2000, stocks
    check = run('VONRUMO.EXE', '/P')
    assert check.returncode == 0 and \
        'Lagerbewegungen unversehrt: 2 in 1 Filiale(n) geprüft' in check.stdout.decode(), check
    with Tmux([bin_path('ZEP.EXE')], cwd=shop, env=environment) as t:
        t.wait_until(lambda s: '8  Bestand prüfen' in s, what='the ZEP menu')
        t.send_text('8')
        t.send('Enter')
        t.wait_for('Artikel geprüft: 6, Abweichungen: 0')


def test_the_demo_shop_is_one_of_today():
    shop = tempfile.mkdtemp(prefix='kasse-demo-')
    try:
        lay_out(shop)
        lines = data_file(shop, 'BELVIN.SYS').decode('cp437').split('\r\n')
        assert lines[0] == 'EUR' and lines[2] == '-5', lines[:3]
        assert all(line and not re.fullmatch(r'(Adresse|Text) \d', line) for line in lines[3:11]), \
            lines[3:11]
        assert data_file(shop, 'MWST.SYS') == bytes([0, 0, 0x6c, 0x07, 0xbc, 0x02] + [0] * 14)
        assert not os.path.exists(os.path.join(shop, 'DATEN', 'MWST.HIS')), 'a change of rates'
        before = {name: data_file(shop, name) for name in BASE_FILES}
        subprocess.run([bin_path('demo-shop-files'), shop], check=True, stdout=subprocess.DEVNULL)
        assert {name: data_file(shop, name) for name in BASE_FILES} == before

        printer = os.path.join(shop, 'BON.PRN')
        sell(shop, printer)
        with open(printer, 'rb') as f:
            receipt = f.read()
        for text in (b'MW=1=19.00%=EUR 2.07', b'MW=2= 7.00%=EUR 0.20', b'Endsumme          EUR',
                     lines[3].encode('cp437'), lines[6].encode('cp437')):
            assert text in receipt, (text, receipt)
        for line in receipt.split(b'\r\n'):
            assert line == b'' or line == SMALL_OFF or (
                line.startswith(SMALL_ON) and line.endswith(SMALL_OFF)), line
            printed = line.replace(SMALL_ON, b'').replace(SMALL_OFF, b'')
            assert len(printed) <= 64, (len(printed), printed)
        # After the receipt text the blank lines to the tear-off edge, and no feed to a sheet's end.
        assert receipt.endswith(SMALL_OFF + b'\r\n' + b'\r\n' * 5), receipt[-40:]

        environment = {k: v for k, v in os.environ.items() if k != 'VONRUMO_PG'}
        transfer = subprocess.run([bin_path('VONRUMO.EXE'), '/A'], cwd=shop, env=environment,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        assert transfer.returncode == 0 and transfer.stderr == b'', transfer
        journal = sqlite3.connect(os.path.join(shop, 'DATEN', 'JOURNAL.DB'))
        try:
            rates = journal.execute('SELECT article_number, vat_key, vat_rate FROM journal_position'
                                    ' ORDER BY position_number').fetchall()
        finally:
            journal.close()
        assert rates == [('4711', '1', 1900), ('1001', '2', 700)], rates
        check_stock(shop, environment)
    finally:
        shutil.rmtree(shop, ignore_errors=True)


if __name__ == '__main__':
    run_tests(globals())
