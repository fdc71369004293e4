#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets: small valid files of every format, byte for byte.

    fuzz/make_corpus.py [DIR]     (default: fuzz/corpus beside this script)
"""
import os
import struct
import sys
import zlib


def le16(v):
    return struct.pack('<h', v)


def le32(v):
    return struct.pack('<i', v)


def text(s, width):
    b = s.encode('cp437')
    return b + bytes(width - len(b))


def day_file(receipts):
    """receipts: list of (sum, discount, [(article, description, price, quantity, vat)])."""
    body = b''
    slots = 0
    total = discount_total = 0.0
    for total_cents, discount, positions in receipts:
        body += (le16(len(positions)) + le32(total_cents) + le32(discount) + le16(0) +
                 text('1234', 6) + le16(1) + le16(1) + bytes(34))
        for article, description, price, quantity, vat in positions:
            body += (text(article, 14) + text(description, 22) + le32(price) + le32(quantity) +
                     le32(price * quantity) + le32(0) + vat.encode() + bytes(1) + le16(0))
        slots += len(positions) + 1
        total += total_cents / 100.0
        discount_total += discount / 100.0
    header = (le16(56) + le32(slots) + le16(len(receipts)) + struct.pack('<d', total) +
              struct.pack('<d', discount_total) + le32(0))
    if not receipts:
        return header
    return header + bytes(28) + body


def index_file(numbers):
    out = le16(18) + le32(len(numbers))
    if not numbers:
        return out
    out += bytes(12)
    for record, number in enumerate(numbers, 1):
        out += text(number.ljust(13), 14) + le32(record)
    return out


def data_file(articles, deleted=0):
    out = le16(68) + le32(len(articles)) + le32(deleted)
    if not articles:
        return out
    out += bytes(58)
    for description, price, vat in articles:
        out += text(description.ljust(20), 22) + le32(price) + vat.encode() + bytes(1) + bytes(40)
    return out


def lines(*values):
    return ''.join(v + '\r\n' for v in values).encode('cp437')


SHOP_LINES = ['DM', '0', '36', 'Adresse 1', 'Adresse 2', 'Adresse 3', 'Text 1', 'Text 2',
              'Text 3', 'Text 4', 'Text 5']

def with_le16(content, offset, value):
    return content[:offset] + le16(value) + content[offset + 2:]


def with_le32(content, offset, value):
    return content[:offset] + le32(value) + content[offset + 4:]


ONE_RECEIPT = day_file([(1499, 0, [('4711', 'Seife', 199, 1, '1'), ('', 'Brot', 300, 2, '2'),
                                   ('Müller', 'Käse', 700, 1, '1')])])
THREE_ENTRIES = index_file(['A', 'Müller', 'Z12'])
THREE_RECORDS = data_file([('Seife', 199, '1'), ('', 0, '\0'), ('Käse', 700, '2')], deleted=1)
CREATED_SHOP = lines(*SHOP_LINES, '1111100000', '2', '1', '', '', '', '')
# FISKAL.SYS: the defaults as the save writes them, and a shop with the legal mode on.
FISCAL_DEFAULTS = ['0', '', '', '', '', '', '', '5', '1', '2'] + ['7'] * 7 + ['0']
FISCAL_SHOP = ['1', 'Kurz & Gut', 'Hauptstr. 12', '24103', 'Kiel', 'DE123456789', 'KASSE-0001',
               '5', '1', '2', '3', '4', '6', '7', '8', '7', '1', '0']
CREATED_VAT = b''.join(le16(v) for v in (0, 1400, 700, 0, 0, 0, 0, 0, 0, 0))
CREATED_DEVICE = (le16(72) + le16(2) + le16(72) +
                  b''.join(bytes(codes) + bytes(5 - len(codes)) for codes in
                           ([], [13, 10], [27, 69], [27, 70], [14], [20], [15], [18], [], [])) +
                  le16(1) + le16(1) + le16(2) + le16(1))

def fiscal_frame(kind, payload):
    body = struct.pack('<H', len(payload)) + kind + payload
    return body + struct.pack('<I', zlib.crc32(body))


FISCAL_HEAD = b'KASSE-FISKAL' + le16(1) + le16(0)
FISCAL_TIME = le16(2027) + bytes([1, 2, 9, 30, 5])


def fiscal_receipt(number, kind, positions):
    return (le32(number) + bytes([kind, 0]) + le32(0) + FISCAL_TIME + FISCAL_TIME +
            text('T_020127.DAT', 13) + le32(1) + le16(positions) + le16(1) + le32(1808) +
            le32(0) + le32(0) + le32(0) + le32(1798) + le32(10) + bytes(28))


def fiscal_movement(number, kind, amount):
    return le32(number) + bytes([kind]) + FISCAL_TIME + le32(amount) + text('Wechselgeld', 41)


def fiscal_closing(z, first, last, difference_number, difference):
    return (le32(z) + FISCAL_TIME + le32(first) + le32(last) + le32(difference_number) +
            bytes(80) + struct.pack('<q', 1808) + bytes(8) + bytes(48) + struct.pack('<q', 1808) +
            struct.pack('<q', 1808 + difference) + struct.pack('<q', difference) + le32(1) +
            le32(0) + bytes(60))


SEEDS = {
    'day_file': {
        'new': day_file([]),
        'one_receipt': ONE_RECEIPT,
        'two_receipts': day_file([(1999, -60, [('1', 'Milch', 1999, 1, '2')]),
                                  (501, 0, [('2', 'Salz', 501, 1, '0')])]),
        # More positions than a screen page holds: the report asks for a key on the way.
        'fifty_positions': day_file([(5000, 0, [('%d' % k, 'Artikel', 100, 1, '1')
                                                for k in range(50)])]),
        # Damaged: what the opening or the reading of a receipt must refuse.
        'record_length_57': with_le16(ONE_RECEIPT, 0, 57),
        'header_cut_short': ONE_RECEIPT[:27],
        'slots_beyond_end': with_le32(ONE_RECEIPT, 2, 40),
        'more_receipts_than_slots': with_le16(ONE_RECEIPT, 6, 9),
        'position_count_51': with_le16(ONE_RECEIPT, 56, 51),
        'negative_position_count': with_le16(ONE_RECEIPT, 56, -1),
        'last_position_cut_short': ONE_RECEIPT[:-1],
    },
    'fiscal_records': {
        'head_only': FISCAL_HEAD,
        'movement': FISCAL_HEAD + fiscal_frame(b'M', fiscal_movement(1, 10, 5000)),
        'in_flight': FISCAL_HEAD + fiscal_frame(b'P', fiscal_receipt(1, 1, 2)),
        'booked_and_closed': FISCAL_HEAD + fiscal_frame(b'P', fiscal_receipt(1, 1, 2)) +
        fiscal_frame(b'S', le32(1) + bytes([1, 0])) +
        fiscal_frame(b'Z', fiscal_closing(1, 1, 2, 2, -100)),
        'abandoned': FISCAL_HEAD + fiscal_frame(b'A', fiscal_receipt(1, 3, 1) +
                                                text('2002', 14) + text('Kaffee', 22) +
                                                le32(899) + le32(2) + le32(1798) + le32(0) +
                                                b'1' + bytes(3)),
        # Damaged or torn.
        'torn_last_frame': FISCAL_HEAD + fiscal_frame(b'M', fiscal_movement(1, 10, 5000))[:20],
        'number_twice': FISCAL_HEAD + 2 * fiscal_frame(b'M', fiscal_movement(1, 10, 5000)),
        'other_version': b'KASSE-FISKAL' + le16(2) + le16(0),
    },
    'article_index': {
        'empty': index_file([]),
        'three': THREE_ENTRIES,
        # Enough entries for the search over the file's slots to estimate and read windows.
        'six_hundred': index_file(['%06d' % (k * 7) for k in range(600)]),
        # Damaged.
        'record_length_17': with_le16(THREE_ENTRIES, 0, 17),
        'header_cut_short': THREE_ENTRIES[:5],
        'entries_beyond_end': with_le32(THREE_ENTRIES, 2, 4),
        'negative_count': with_le32(THREE_ENTRIES, 2, -1),
        'out_of_order': index_file(['Z12', 'A', 'Müller', 'A']),
        'bad_record_numbers': index_file(['A', 'B'])[:18 + 14] + le32(-5) + bytes(14) + le32(0),
    },
    'article_data': {
        'empty': data_file([]),
        'three': THREE_RECORDS,
        # Damaged.
        'record_length_67': with_le16(THREE_RECORDS, 0, 67),
        'header_cut_short': THREE_RECORDS[:9],
        'records_beyond_end': with_le32(THREE_RECORDS, 2, 4),
        'negative_count': with_le32(THREE_RECORDS, 2, -3),
        'description_unterminated': THREE_RECORDS[:68] + b'X' * 22 + THREE_RECORDS[90:],
    },
    'path_settings': {
        'install': lines('C:/', 'C:/DATEN/'),
        'backslashes': lines('C:\\', 'C:\\DATEN\\'),
        # Damaged.
        'second_line_without_end': b'C:/\r\nC:/DATEN/',
        'one_line': lines('C:/'),
        'empty': b'',
        'lines_too_long': lines('C:/' + 'P' * 70 + '/', 'C:/' + 'D' * 70 + '/'),
        'lone_cr': b'C:/\rC:/DATEN/\r\n\r\n',
    },
    'shop_settings': {
        'created': CREATED_SHOP,
        'presets': lines(*SHOP_LINES[:2], '-72', *SHOP_LINES[3:], '1031100000', '2', '1',
                         'KG', '0.500', 'ST', '2'),
        'older_release': lines(*SHOP_LINES),
        # Damaged.
        'ten_lines': lines(*SHOP_LINES[:10]),
        'nine_coded_presets': lines(*SHOP_LINES, '1111100000', '9', '1', 'A', '2', 'B', '3',
                                    'C', '4'),
        'ends_inside_presets': lines(*SHOP_LINES, '1111100000', '2', '1', 'KG'),
        'lines_too_long': lines('EURO', '12', '-720', *(['X' * 90] * 8), '1' * 14, '222', '1' * 12),
        'ctrl_z_inside': CREATED_SHOP[:40] + b'\x1a' + CREATED_SHOP[40:],
        'lone_cr': CREATED_SHOP.replace(b'\r\n', b'\r', 4),
    },
    'vat_table': {
        'created': CREATED_VAT,
        # Damaged.
        'nineteen_bytes': CREATED_VAT[:19],
        'twenty_one_bytes': CREATED_VAT + b'\x07',
        'empty': b'',
    },
    'device_record': {
        'created': CREATED_DEVICE,
        # Damaged.
        'sixty_three_bytes': CREATED_DEVICE[:63],
        'sixty_five_bytes': CREATED_DEVICE + b'\x01',
        'sequence_with_zero': CREATED_DEVICE[:11] + bytes([27, 0, 69, 0, 0]) + CREATED_DEVICE[16:],
        'empty': b'',
    },
    'fiscal_settings': {
        'defaults': lines(*FISCAL_DEFAULTS),
        'shop': lines(*FISCAL_SHOP),
        'steuernummer': lines(*FISCAL_SHOP[:5], '21/815/08150', *FISCAL_SHOP[6:]),
        # Damaged.
        'seventeen_lines': lines(*FISCAL_SHOP[:17]),
        'mode_two': lines('2', *FISCAL_SHOP[1:]),
        'name_too_long': lines('1', 'N' * 41, *FISCAL_SHOP[2:]),
        'vat_key_nine': lines(*FISCAL_SHOP[:10], '9', *FISCAL_SHOP[11:]),
        'serial_missing': lines(*FISCAL_SHOP[:6], '', *FISCAL_SHOP[7:]),
        'empty': b'',
    },
}


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), 'corpus')
    for target, seeds in SEEDS.items():
        os.makedirs(os.path.join(root, target), exist_ok=True)
        for name, content in seeds.items():
            with open(os.path.join(root, target, name), 'wb') as f:
                f.write(content)


if __name__ == '__main__':
    main()
