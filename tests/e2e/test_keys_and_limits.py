#!/usr/bin/env python3
"""The three real programs in tmux at 80x25, at the edges of keyboard and disk:

- Ctrl+C and Ctrl+\\ are keys, never an end: RUMO refuses them in the article number of a sale
  (with a beep) and keeps what was typed, as it refuses a "€" (not in the code page); BELVIN
  takes Ctrl+C at its title screen as any key and refuses it in its menu; BELVINAN refuses it
  in a text line;
- an address pasted in one piece, longer than the key queue, reaches BELVINAN's field whole and
  is saved whole;
- a save beyond the file-size limit of the process (prlimit --fsize) is the write error of a
  full disk in BELVINAN, and the old file stays."""

import os
import shutil
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux import Tmux, bin_path, run_tests  # noqa: E402
from flows import check, make_shop, type_and_wait, wait_cursor  # noqa: E402

SAVE_LINE = 'Speichern  Wiederholen  Nicht speichern'


def bell(t):
    return t.tmux('display-message', '-p', '-t', 'kasse', '#{window_bell_flag}').strip() == '1'


def wait_bell(t):
    t.wait_until(lambda s: bell(t), what='a beep')


def rumo_refuses_in_the_article_number(refused, then=()):
    """RUMO's first article number of a sale: "47" typed, then `refused` (a function sending
    keys) beeps and is not taken, nor are the keys `then`, and "11" completes the number 4711."""
    shop = tempfile.mkdtemp(prefix='kasse-keys-')
    try:
        make_shop(shop)
        with Tmux([bin_path('RUMO.EXE')], cwd=shop, env={'DOSPRN': os.path.join(shop, 'PRN')}) as t:
            t.wait_for('Programmwahl')
            t.send('Enter')
            t.wait_for('Barverkauf (')
            wait_cursor(t, 4, 5, 'the first article number')
            type_and_wait(t, '47', [], 4, 7, 'two digits typed')
            check(not bell(t), 'a beep before the refused key', t)
            refused(t)
            wait_bell(t)
            t.send(*then)
            type_and_wait(t, '11', ['Enter'], 4, 19, 'the quantity of position 1')
            check(t.row(4).startswith(' 1  4711 ') and 'Kölnisch Wasser' in t.row(4),
                  'row 4: %r' % t.row(4), t)
            check(t.exit_status() is None, 'RUMO ended', t)
    finally:
        shutil.rmtree(shop, ignore_errors=True)


def test_rumo_refuses_ctrl_c_in_a_sale_and_keeps_the_typed_number():
    rumo_refuses_in_the_article_number(lambda t: t.send('C-c'), then=['C-\\'])


def test_rumo_refuses_a_euro_sign_with_a_beep():
    rumo_refuses_in_the_article_number(lambda t: t.send_text('€'))


def test_belvin_takes_ctrl_c_as_a_key():
    shop = tempfile.mkdtemp(prefix='kasse-keys-')
    try:
        with Tmux([bin_path('BELVIN.EXE')], cwd=shop) as t:
            t.wait_for('Bitte eine Taste drücken')
            t.send('C-c')  # any key goes on from the title screen
            t.wait_for('Software-Philosophie')
            t.send('Enter')
            t.wait_for('Hinweis')
            t.send('Enter')
            t.wait_for('Programmwahl')
            wait_cursor(t, 15, 11, 'the menu waiting')
            selected = t.style_at(5, 11)  # entry 1
            check(selected != t.style_at(13, 11), 'entry 1 not selected', t)
            check(not bell(t), 'a beep before Ctrl+C in the menu', t)
            t.send('C-c')
            wait_bell(t)
            t.send('C-\\')
            t.send_text('E')
            t.wait_until(lambda s: t.style_at(13, 11) == selected, what='"E  Ende" selected')
            check(t.style_at(5, 11) != selected, 'Ctrl+C or Ctrl+\\ selected an entry', t)
            t.send('Enter')
            status = t.wait_exit()
            check(status == 0, 'exit status %s' % status, t)
    finally:
        shutil.rmtree(shop, ignore_errors=True)


def belvin_sys(shop):
    with open(os.path.join(shop, 'DATEN', 'BELVIN.SYS'), 'rb') as f:
        return f.read()


def edit_first_address_line(t, text, interrupt=False):
    """BELVINAN's "Adresse ändern": the first line replaced by text (pasted in one piece) and
    taken with CR, then ESC and "Speichern". With interrupt, Ctrl+C is pressed in the emptied
    line first: a beep, and BELVINAN goes on."""
    t.wait_for('E  Ende')
    t.send_text('2')
    t.send('Enter')
    t.wait_for('Adresse 1:')
    wait_cursor(t, 4, 2, 'the first address line')
    t.send('C-End')  # the line emptied from the cursor on
    t.wait_until(lambda s: s.split('\n')[3][1:10] == ' ' * 9, what='the line emptied')
    if interrupt:
        check(not bell(t), 'a beep before Ctrl+C', t)
        t.send('C-c')
        wait_bell(t)
        check(t.exit_status() is None and t.cursor()[:2] == (4, 2), 'Ctrl+C was taken', t)
    t.send_text(text)
    wait_cursor(t, 4, 2 + len(text), 'the pasted text')
    t.send('Enter')
    wait_cursor(t, 6, 2, 'the second address line')
    t.send('Escape')
    t.wait_for(SAVE_LINE)
    t.send('Enter')


def test_belvinan_keeps_a_pasted_address_whole():
    text = 'Kurz & Gut Lebensmittel, Hauptstraße 123, 24103 Kiel'  # 52 characters
    shop = tempfile.mkdtemp(prefix='kasse-keys-')
    try:
        make_shop(shop)
        with Tmux([bin_path('BELVINAN.EXE')], cwd=shop) as t:
            edit_first_address_line(t, text, interrupt=True)
            t.wait_until(lambda s: 'Grundwerte eingeben/ändern' in s and SAVE_LINE not in s,
                         what='the setup menu again')
        lines = belvin_sys(shop).split(b'\r\n')
        assert lines[3] == text.encode('cp437'), lines[3]
    finally:
        shutil.rmtree(shop, ignore_errors=True)


def test_belvinan_reports_a_file_size_limit_as_a_write_error():
    shop = tempfile.mkdtemp(prefix='kasse-keys-')
    try:
        make_shop(shop)
        before = belvin_sys(shop)
        assert len(before) > 100, len(before)
        # Hidden files of the shop before (the spare of DATEN.SCH): a failed save adds none.
        hidden = [name for name in os.listdir(os.path.join(shop, 'DATEN')) if name.startswith('.')]
        with Tmux(['prlimit', '--fsize=100', bin_path('BELVINAN.EXE')], cwd=shop) as t:
            edit_first_address_line(t, 'Neue Adresse')
            t.wait_for('Fehler beim Schreiben auf C:/DATEN/BELVIN.SYS')
            t.wait_for('CR=wiederholen, ESC=abbrechen')
            check(t.exit_status() is None, 'BELVINAN ended', t)
            t.send('Escape')
            t.wait_until(lambda s: 'Grundwerte eingeben/ändern' in s and 'Fehler' not in s,
                         what='the setup menu again')
            check(t.exit_status() is None, 'BELVINAN ended', t)
        assert belvin_sys(shop) == before, 'BELVIN.SYS changed'
        leftovers = [name for name in os.listdir(os.path.join(shop, 'DATEN'))
                     if name.startswith('.') and name not in hidden]
        assert not leftovers, leftovers
    finally:
        shutil.rmtree(shop, ignore_errors=True)


if __name__ == '__main__':
    run_tests(globals())
