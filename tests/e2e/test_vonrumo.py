#!/usr/bin/env python3
"""BELVIN.EXE, its entry "3  Daten übertragen" starting VONRUMO.EXE, a transfer of the demo
shop's day file into the SQLite journal, the day's totals on the screen, and "E  Ende" handing
back to BELVIN.EXE, whose title screen comes afresh; then VONRUMO.EXE /A and /P in the same shop
directory without a screen, /P on copies of the journal with a row changed, deleted or put in
by hand, and the day file made anew after its transfer going over as its second generation. With
KASSE_PG_CONNINFO (the server scripts/test starts) two shop directories transfer into one
PostgreSQL journal and the range totals count the receipts of both."""

# Rows changed by hand (the append-only guards dropped first), and what /P says of each.
GUARDS = ['journal_receipt_no_update', 'journal_receipt_no_delete', 'journal_position_no_update',
          'journal_position_no_delete']
TAMPERING = [
    ('changed', ['UPDATE journal_position SET total = total + 1 WHERE sequence_number = 2'],
     'Filiale 0, Satz 2 (T_050391.DAT, Platz 4): verändert'),
    ('deleted', ['DELETE FROM journal_position WHERE sequence_number = 1',
                 'DELETE FROM journal_receipt WHERE sequence_number = 1'],
     'Satz 1 fehlt'),
    ('inserted', ['INSERT INTO journal_receipt SELECT shop, 3, row_kind, business_date, day_file,'
                  ' generation, 99, receipt_number, sale_time, payment_kind, text_number,'
                  ' receipt_sum, discount, quantity_decimals, position_count, transferred_at, previous_hash,'
                  ' row_hash FROM journal_receipt WHERE sequence_number = 2'],
     ': eingefügt'),
]


def check_tampering(shop):
    journal = os.path.join(shop, 'DATEN', 'JOURNAL.DB')
    with open(journal, 'rb') as f:
        original = f.read()
    for what, statements, finding in TAMPERING:
        with open(journal, 'wb') as f:
            f.write(original)
        db = sqlite3.connect(journal)
        for guard in GUARDS:
            db.execute('DROP TRIGGER IF EXISTS ' + guard)
        for statement in statements:
            db.execute(statement)
        db.commit()
        db.close()
        run = subprocess.run([os.path.join(shop, 'VONRUMO.EXE'), '/P'], cwd=shop,
                             capture_output=True)
        out = run.stdout.decode()
        check(run.returncode == 1, '%s: /P exit status %d: %r' % (what, run.returncode, out))
        check(finding in out, '%s: finding %r not in %r' % (what, finding, out))
        check('Journal NICHT unversehrt' in out, '%s: verdict in %r' % (what, out))
    with open(journal, 'wb') as f:
        f.write(original)


def run_p(shop, *heads, prefix=()):
    run = subprocess.run(list(prefix) + [os.path.join(shop, 'VONRUMO.EXE'), '/P'] + list(heads),
                         cwd=shop, capture_output=True)
    return run.returncode, run.stdout.decode(), run.stderr.decode()


def check_noted_head(shop, head):
    """The head on the printout, typed as /P's argument: held; after the last receipt is taken
    out by hand (the chain alone cannot tell) no longer, and /P says so."""
    status, out, _ = run_p(shop, head.split(' ')[1])
    check(status == 0 and head + ': in der Kette' in out, '/P HEAD: %d %r' % (status, out))
    status, out, _ = run_p(shop, 'Kette', head.split(' ')[1].upper())
    check(status == 0, '/P Kette HEAD in capitals: %d %r' % (status, out))
    status, _, err = run_p(shop, '0/2/2/xyz')
    check(status == 64 and 'Aufruf' in err, '/P with a head that is none: %d %r' % (status, err))
    journal = os.path.join(shop, 'DATEN', 'JOURNAL.DB')
    with open(journal, 'rb') as f:
        original = f.read()
    db = sqlite3.connect(journal)
    for guard in GUARDS:
        db.execute('DROP TRIGGER IF EXISTS ' + guard)
    db.execute('PRAGMA foreign_keys=OFF')
    db.execute('DELETE FROM journal_position WHERE sequence_number = 2')
    db.execute('DELETE FROM journal_receipt WHERE sequence_number = 2')
    db.commit()
    db.close()
    status, out, _ = run_p(shop, head.split(' ')[1])
    check(status == 1 and head + ': NICHT in der Kette' in out, '/P HEAD cut off: %d %r'
          % (status, out))
    check('Schutz des Journals fehlt: journal_receipt_no_delete' in out, '/P guards %r' % out)
    check('Journal NICHT unversehrt: 1 Befund(e) in 1 Bons' in out, '/P verdict %r' % out)
    with open(journal, 'wb') as f:
        f.write(original)


def check_read_only(shop):
    """/P on a data directory that takes no writes (an archive) checks the journal as it stands;
    one without a journal is a finding, and none is made. As root the capabilities that pass
    permissions by are dropped for VONRUMO, so that the directory is read only for it too."""
    data = os.path.join(shop, 'DATEN')
    prefix = []
    if os.geteuid() == 0:
        prefix = ['setpriv', '--bounding-set', '-dac_override,-dac_read_search,-fowner']
    os.chmod(os.path.join(data, 'JOURNAL.DB'), 0o444)
    os.chmod(data, 0o555)
    try:
        status, out, err = run_p(shop, prefix=prefix)
        check(status == 0 and 'Journal unversehrt: 2 Bons' in out,
              '/P read only: %d %r %r' % (status, out, err))
    finally:
        os.chmod(data, 0o755)
        os.chmod(os.path.join(data, 'JOURNAL.DB'), 0o644)
    os.rename(os.path.join(data, 'JOURNAL.DB'), os.path.join(data, 'JOURNAL.SAV'))
    try:
        status, out, _ = run_p(shop)
        check(status == 1 and 'Journal C:/DATEN/JOURNAL.DB nicht vorhanden' in out,
              '/P without a journal: %d %r' % (status, out))
        check(not os.path.exists(os.path.join(data, 'JOURNAL.DB')), '/P made a journal')
    finally:
        os.rename(os.path.join(data, 'JOURNAL.SAV'), os.path.join(data, 'JOURNAL.DB'))


def day_file_made_anew(shop):
    """The transferred day file deleted and made anew by a sale of the same day: /A takes it as
    the second generation of T_050391.DAT, a repeat takes nothing, and /P finds it agreeing."""
    with open(os.path.join(shop, 'DATEN', 'T_050391.DAT'), 'wb') as f:
        f.write(day_file([('1400', 1, [('1002', 'Brötchen', 35, 2, 70, '2')])]))
    for receipts in (1, 0):
        run = subprocess.run([os.path.join(shop, 'VONRUMO.EXE'), '/A'], cwd=shop,
                             capture_output=True)
        check(run.returncode == 0, '/A exit status %d: %r' % (run.returncode, run.stderr))
        check(run.stdout.decode().startswith(
              'VONRUMO: 1 Tages-Datei(en), %d Bons mit %d Positionen übertragen, Kette 0/3/3/'
              % (receipts, receipts)), '/A summary %r' % run.stdout)
    run = subprocess.run([os.path.join(shop, 'VONRUMO.EXE'), '/P'], cwd=shop, capture_output=True)
    out = run.stdout.decode()
    check(run.returncode == 0, '/P exit status %d: %r' % (run.returncode, out))
    check('Journal unversehrt: 3 Bons in 1 Filiale(n) geprüft' in out, '/P chain %r' % out)
    check('Summen: 1 Tages-Datei(en) stimmen mit dem Journal überein' in out, '/P figures %r' % out)
    db = sqlite3.connect(os.path.join(shop, 'DATEN', 'JOURNAL.DB'))
    rows = db.execute('SELECT generation, slot FROM journal_receipt ORDER BY sequence_number')
    generations = rows.fetchall()
    db.close()
    check(generations == [(1, 1), (1, 4), (2, 1)], 'generations %r' % generations)

def older_copy_and_new_journal(shop):
    """A copy of the day file from before its last transfer brought back: /A takes nothing of it
    and names it as older than the journal, as /P does, both with exit status 1. Then a new
    journal (the old one moved aside): /A names the positions marked that it does not hold, exits
    1 and keeps them out of the booked count; the menu's transfer asks and takes them in."""
    day_path = os.path.join(shop, 'DATEN', 'T_050391.DAT')
    with open(day_path, 'rb') as f:
        present = f.read()
    # The first generation's morning: its first receipt alone, before it went over.
    with open(day_path, 'wb') as f:
        f.write(day_file([('0930', 1, [('4711', 'Kölnisch Wasser', 1295, 1, 1295, '1'),
                                       ('1002', 'Brötchen', 35, 3, 105, '2')])]))
    run = subprocess.run([os.path.join(shop, 'VONRUMO.EXE'), '/A'], cwd=shop, capture_output=True)
    check(run.returncode == 1, '/A of an older copy: exit status %d' % run.returncode)
    check(run.stdout.decode().startswith(
          'VONRUMO: 1 Tages-Datei(en), 0 Bons mit 0 Positionen übertragen, Kette 0/3/3/'),
          '/A summary %r' % run.stdout)
    older = 'T_050391.DAT: älter als das Journal (ihr fehlen 1 Bon(s) der Generation 1)'
    check(run.stderr.decode() == 'VONRUMO: ' + older + '\n', '/A notice %r' % run.stderr)
    run = subprocess.run([os.path.join(shop, 'VONRUMO.EXE'), '/P'], cwd=shop, capture_output=True)
    check(run.returncode == 1 and older in run.stdout.decode(), '/P of an older copy: %d %r'
          % (run.returncode, run.stdout))
    with open(day_path, 'wb') as f:
        f.write(present)

    journal = os.path.join(shop, 'DATEN', 'JOURNAL.DB')
    os.rename(journal, journal + '.alt')
    for suffix in ('-wal', '-shm'):
        if os.path.exists(journal + suffix):
            os.rename(journal + suffix, journal + '.alt' + suffix)
    run = subprocess.run([os.path.join(shop, 'VONRUMO.EXE'), '/A'], cwd=shop, capture_output=True)
    check(run.returncode == 1, '/A into a new journal: exit status %d' % run.returncode)
    check(run.stderr.decode() == 'VONRUMO: T_050391.DAT: 1 markierte Position(en) fehlen im '
          'Journal (übernehmen: /A /N)\n', '/A %r' % run.stderr)
    with open(day_path, 'rb') as f:
        check(struct.unpack('<i', f.read()[24:28])[0] == 0, 'booked count kept out')
    with Tmux([os.path.join(shop, 'VONRUMO.EXE')], cwd=shop) as t:
        t.wait_for('1  Übertragen')
        wait_cursor(t, 15, 11, 'the menu waiting')
        t.send('Enter')
        t.wait_for('Tages-Dateien:')
        t.send('Enter')
        t.wait_for('1 markierte Positionen ohne Journal übernehmen?  Ja  Nein')
        check(t.row(9).rstrip() == 'T_050391.DAT: 1 markierte Position(en) fehlen im Journal '
              '(übernehmen: /A /N)', 'the notice on row 9', t)
        t.send('Left')
        t.send('Enter')
        t.wait_for('Übertragen: 1 Bons mit 1 Positionen aus 1 Tages-Datei(en)')
        t.send('Enter')
        t.wait_until(lambda s: '2  Auswerten' in s and 'Tages-Dateien' not in s, what='menu')
    with open(day_path, 'rb') as f:
        check(struct.unpack('<i', f.read()[24:28])[0] == 1, 'booked count after taking them in')
    run = subprocess.run([os.path.join(shop, 'VONRUMO.EXE'), '/A'], cwd=shop, capture_output=True)
    check(run.returncode == 0 and run.stderr == b'', '/A after taking them in: %d %r'
          % (run.returncode, run.stderr))


import os
import shutil
import sqlite3
import struct
import subprocess
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux import Tmux, bin_path  # noqa: E402
from flows import (choose_escape, demo_shop, pass_launcher_start, PROMPT,  # noqa: E402
                   type_and_wait, wait_cursor)


def check(condition, message, t=None):
    if not condition:
        raise AssertionError(message + ('\n' + t.screen() if t else ''))


def day_file(receipts):
    """A day file byte for byte: receipts of (time, payment kind, [(article, text, price, qty,
    total, vat key)])."""
    body = b''
    slots = 0
    sums = 0.0
    for time, kind, positions in receipts:
        total = sum(p[4] for p in positions)
        body += struct.pack('<hiih', len(positions), total, 0, 0) + time.encode() + b'\0\0'
        body += struct.pack('<hh', kind, 1) + b'\0' * 34
        for article, text, price, quantity, line_total, key in positions:
            body += article.encode('cp437').ljust(14, b'\0') + text.encode('cp437').ljust(22, b'\0')
            body += struct.pack('<iiii', price, quantity, line_total, 0) + key.encode() + b'\0'
            body += struct.pack('<h', 0)
        slots += 1 + len(positions)
        sums += total / 100.0
    head = struct.pack('<hih', 56, slots, len(receipts)) + struct.pack('<dd', sums, 0.0)
    return head + struct.pack('<i', 0) + b'\0' * 28 + body


def add_programs_and_day(shop):
    """Beside the demo shop's files: the three programs and one day file of two receipts."""
    day = day_file([('0930', 1, [('4711', 'Kölnisch Wasser', 1295, 1, 1295, '1'),
                                 ('1002', 'Brötchen', 35, 3, 105, '2')]),
                    ('1015', 2, [('1002', 'Brötchen', 35, 3, 105, '2')])])
    with open(os.path.join(shop, 'DATEN', 'T_050391.DAT'), 'wb') as f:
        f.write(day)
    for name in ('BELVIN.EXE', 'VONRUMO.EXE', 'RUMO.EXE'):
        shutil.copy(bin_path(name), os.path.join(shop, name))


def two_shops_in_postgres(server):
    """Two shop directories with their numbers in VONRUMO.SYS and one PostgreSQL journal, whose
    schema its owner made with /S and whose shops sign in as a role that may insert and read only
    (the README's grants): a shop's /A before /S names it; then each transfers its day file with
    /A; the range totals of the second shop's VONRUMO, all shops, count the receipts of both, and
    /P walks both chains."""
    database = 'vonrumo_e2e_%d' % os.getpid()
    role = 'vonrumo_e2e_shop_%d' % os.getpid()
    for sql in ('DROP DATABASE IF EXISTS %s' % database, 'CREATE DATABASE %s' % database,
                'DROP ROLE IF EXISTS %s' % role, 'CREATE ROLE %s LOGIN' % role):
        subprocess.run(['psql', server, '-q', '-c', sql], check=True, capture_output=True)
    owner = server + ' dbname=' + database
    connection = owner + ' user=' + role
    shops = []
    try:
        for number, receipts in ((1, 2), (2, 3)):
            context = demo_shop('kasse-vonrumo-%d-' % number)
            shop, _ = context.__enter__()
            shops.append(context)
            add_programs_and_day(shop)
            if receipts == 3:
                with open(os.path.join(shop, 'DATEN', 'T_060391.DAT'), 'wb') as f:
                    f.write(day_file([('0800', 1, [('1002', 'Brötchen', 35, 1, 35, '2')])]))
            if number == 1:
                with open(os.path.join(shop, 'VONRUMO.SYS'), 'w') as f:
                    f.write('%d\r\n%s\r\n' % (number, connection))
                run = subprocess.run([os.path.join(shop, 'VONRUMO.EXE'), '/A'], cwd=shop,
                                     capture_output=True)
                check(run.returncode == 3 and 'VONRUMO.EXE /S' in run.stderr.decode(),
                      '/A before /S: %d %r' % (run.returncode, run.stderr))
                # The owner's step, once, then the grants of the shops.
                with open(os.path.join(shop, 'VONRUMO.SYS'), 'w') as f:
                    f.write('0\r\n%s\r\n' % owner)
                run = subprocess.run([os.path.join(shop, 'VONRUMO.EXE'), '/S'], cwd=shop,
                                     capture_output=True)
                check(run.returncode == 0, '/S: %d %r' % (run.returncode, run.stderr))
                subprocess.run(['psql', owner, '-q', '-c',
                                'GRANT USAGE ON SCHEMA public TO %s; GRANT SELECT, INSERT ON'
                                ' journal_receipt, journal_position, journal_event,'
                                ' journal_installation TO %s'
                                % (role, role)], check=True, capture_output=True)
            with open(os.path.join(shop, 'VONRUMO.SYS'), 'w') as f:
                f.write('%d\r\n%s\r\n' % (number, connection))
            run = subprocess.run([os.path.join(shop, 'VONRUMO.EXE'), '/A'], cwd=shop,
                                 capture_output=True)
            check(run.returncode == 0, 'shop %d: /A %d %r' % (number, run.returncode, run.stderr))
        run = subprocess.run([os.path.join(shop, 'VONRUMO.EXE'), '/P'], cwd=shop,
                             capture_output=True)
        check(run.returncode == 0, '/P of the chain: %d %r' % (run.returncode, run.stdout))
        check('Journal unversehrt: 5 Bons in 2 Filiale(n) geprüft' in run.stdout.decode(),
              '/P %r' % run.stdout)
        with Tmux([os.path.join(shop, 'VONRUMO.EXE')], cwd=shop) as t:
            t.wait_for('2  Auswerten')
            wait_cursor(t, 15, 11, 'the menu waiting')
            t.send_text('2')
            t.send('Enter')
            for text in ('050391', '060391', ''):
                wait_cursor(t, 3 + ('050391', '060391', '').index(text), 35, 'a range question')
                if text:
                    t.send_text(text)
                t.send('Enter')
            t.wait_for('Ausgabe über:')
            t.send('Enter')
            t.wait_for('Eingabe richtig:')
            t.send('Enter')
            t.wait_for('Datei: Journal   Datum: 05.03.91-06.03.91')
            check('Anzahl Bons:                          5' in t.screen(), 'both shops', t)
            check('Anzahl Positionen:                    7' in t.screen(), 'both shops', t)
    finally:
        for context in shops:
            context.__exit__(None, None, None)
        subprocess.run(['psql', server, '-q', '-c', 'DROP DATABASE IF EXISTS %s' % database],
                       capture_output=True)
        subprocess.run(['psql', server, '-q', '-c', 'DROP ROLE IF EXISTS %s' % role],
                       capture_output=True)


def pass_launcher_screens(t):
    pass_launcher_start(t)
    t.wait_for('Programmwahl')


def main():
    with demo_shop('kasse-vonrumo-') as (shop, _):
        add_programs_and_day(shop)
        with Tmux([os.path.join(shop, 'BELVIN.EXE')], cwd=shop) as t:
            pass_launcher_screens(t)
            selected = t.style_at(5, 11)
            t.send_text('3')
            t.wait_until(lambda s: t.style_at(9, 11) == selected, what='entry 3 selected')
            t.send('Enter')
            t.wait_until(lambda s: ' Daten übertragen ' in t.row(1) and '1  Übertragen' in s,
                         what='VONRUMO main menu')
            t.send('Enter')
            t.wait_for('Tages-Dateien:')
            t.send('Enter')
            t.wait_for('Übertragen: 2 Bons mit 3 Positionen aus 1 Tages-Datei(en)')
            check('Datei: T_050391.DAT   Bon 2 von 2   Positionen: 3' in t.screen(), 'progress', t)
            t.send('Enter')
            t.wait_until(lambda s: '2  Auswerten' in s and 'Tages-Dateien' not in s, what='menu')
            t.send_text('2')
            t.wait_until(lambda s: t.style_at(7, 11) == selected, what='entry 2 selected')
            t.send('Enter')
            t.wait_for('Von Tages-Datum (TTMMJJ):')
            # The range: today is preset; the day of the file typed over it.
            t.send_text('050391')
            t.send('Enter')
            t.wait_for('Bis Tages-Datum (TTMMJJ):')
            t.send('C-End')
            t.send_text('050391')
            t.send('Enter')
            t.wait_for('Filiale (leer=alle):')
            t.send('Enter')
            t.wait_for('Ausgabe über:')
            t.send('Enter')
            t.wait_for('Eingabe richtig:')
            t.send('Enter')
            t.wait_for('Summe (14% MwSt)                  12.95         1.59        11.36')
            check('Gebuchte Positionen:                  3' in t.screen(), 'booked positions', t)
            # Below the totals the head of the chain, to be noted on paper.
            heads = [row.strip() for row in t.screen().split('\n') if row.startswith('Kette ')]
            check(len(heads) == 1 and heads[0].startswith('Kette 0/2/2/'), 'chain head', t)
            printed_head = heads[0]
            t.send('Enter')
            t.wait_until(lambda s: '5  Ende' in s or 'E  Ende' in s, what='menu again')
            t.send('Escape')
            t.wait_until(lambda s: t.style_at(13, 11) == selected, what='"E  Ende" selected')
            t.send('Enter')
            # BELVIN afresh, from its title screen.
            t.wait_until(lambda s: PROMPT in s and 'Version 1.04' in s, what='BELVIN again')
            pass_launcher_screens(t)

            # RUMO deletes the transferred day file without the booking warning.
            t.send('Enter')
            t.wait_until(lambda s: '4  Dienstprogramme' in s, what='RUMO main menu')
            wait_cursor(t, 15, 11, 'the main menu waiting')
            t.send_text('4')
            t.send('Enter')
            t.wait_until(lambda s: '5  Tages-Datei löschen' in s and t.cursor()[:2] == (19, 11),
                         what='the utilities menu')
            t.send_text('5')
            t.send('Enter')
            wait_cursor(t, 3, 36, 'the date of the day file')
            type_and_wait(t, '050391', ['Enter'], 5, 38, 'the delete question on row 5')
            check(t.row(5).rstrip() == ' Löschen  Wiederholen  Nicht löschen',
                  'question %r' % t.row(5), t)
            check('gebucht' not in t.screen(), 'booking warning shown', t)
            choose_escape(t, 5, 24, t.style_at(5, 24))  # "Nicht löschen", preselected
            t.wait_until(lambda s: t.cursor()[:2] == (19, 11), what='the utilities menu again')

        with open(os.path.join(shop, 'DATEN', 'T_050391.DAT'), 'rb') as f:
            data = f.read()
        check(struct.unpack('<i', data[24:28])[0] == 3, 'booked count')

        env = dict(os.environ)
        run = subprocess.run([os.path.join(shop, 'VONRUMO.EXE'), '/A'], cwd=shop, env=env,
                             capture_output=True)
        check(run.returncode == 0, '/A exit status %d: %r' % (run.returncode, run.stderr))
        summary = run.stdout.decode()
        check(summary.startswith('VONRUMO: 1 Tages-Datei(en), 0 Bons mit 0 Positionen übertragen,'
                                 ' Kette 0/2/2/'), '/A summary %r' % summary)
        head = summary.split(', ')[-1].strip()
        check(head == printed_head, 'the head of /A %r and of the printout %r' % (head, printed_head))
        run = subprocess.run([os.path.join(shop, 'VONRUMO.EXE'), '/P'], cwd=shop, env=env,
                             capture_output=True)
        check(run.returncode == 0, '/P exit status %d: %r %r' % (run.returncode, run.stdout,
                                                                 run.stderr))
        check('Summen: 1 Tages-Datei(en) stimmen mit dem Journal überein' in run.stdout.decode(),
              '/P verdict %r' % run.stdout)
        check_noted_head(shop, printed_head)
        check_read_only(shop)
        check_tampering(shop)
        day_file_made_anew(shop)
        older_copy_and_new_journal(shop)

        # A day file of another format is refused and named; the others still go over.
        with open(os.path.join(shop, 'DATEN', 'T_070391.DAT'), 'wb') as f:
            f.write(struct.pack('<h', 64) + b'\0' * 62)
        with open(os.path.join(shop, 'DATEN', 'T_060391.DAT'), 'wb') as f:
            f.write(day_file([('0800', 1, [('1002', 'Brötchen', 35, 1, 35, '2')])]))
        run = subprocess.run([os.path.join(shop, 'VONRUMO.EXE'), '/A'], cwd=shop,
                             capture_output=True)
        check(run.returncode == 1, '/A with a foreign file: exit status %d' % run.returncode)
        # The journal made anew above holds the receipt taken in there and this one.
        check(run.stdout.decode().startswith(
              'VONRUMO: 2 Tages-Datei(en), 1 Bons mit 1 Positionen übertragen, Kette 0/2/2/'),
              '/A summary %r' % run.stdout)
        check(run.stderr.decode().startswith('VONRUMO: T_070391.DAT: andere Satzlänge'),
              '/A refusal %r' % run.stderr)
        # Without PARAM.SYS nothing can start.
        os.remove(os.path.join(shop, 'PARAM.SYS'))
        run = subprocess.run([os.path.join(shop, 'VONRUMO.EXE'), '/A'], cwd=shop,
                             capture_output=True)
        check(run.returncode == 3 and 'PARAM.SYS' in run.stderr.decode(),
              '/A without PARAM.SYS: %d %r' % (run.returncode, run.stderr))
    if os.environ.get('KASSE_PG_CONNINFO'):
        two_shops_in_postgres(os.environ['KASSE_PG_CONNINFO'])
    print('1 passed, 0 failed')


if __name__ == '__main__':
    main()
