#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into the folders beside this script: well-formed
replies, unasked frames and scope traces as the sensor sends them, and complete parameter,
panel settings and table attributes files. Run it again after a format changes."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def crc_table():
    table = []
    for i in range(256):
        value = i
        for _ in range(8):
            out = value & 1
            value >>= 1
            if out:
                value ^= 0x8C
        table.append(value)
    return table


TABLE = crc_table()


def crc8(data):
    reg = 0xAA
    for b in data:
        reg = TABLE[reg ^ b]
    return reg


def frame(command, parameter, data=b""):
    head = struct.pack("<BBHHB", 0x55, command, parameter, len(data), crc8(data) if data else 0xAA)
    return head + bytes([crc8(head)]) + data


def words(values):
    return b"".join(struct.pack("<H", v & 0xFFFF) for v in values)


def write(target, name, content):
    folder = os.path.join(HERE, target)
    os.makedirs(folder, exist_ok=True)
    mode = "wb" if isinstance(content, bytes) else "w"
    with open(os.path.join(folder, name), mode, newline="" if mode == "w" else None) as f:
        f.write(content)


def reply_frame_seeds():
    write("fuzz_reply_frame", "data_frame.bin", frame(8, 0, words(range(100, 120))))
    write("fuzz_reply_frame", "error_reply.bin", frame(0, 2))
    write("fuzz_reply_frame", "longest.bin", frame(102, 0, bytes(range(256)) * 7 + bytes(248)))


def link_seeds():
    # Prefix: request kind, chunk seed (2 bytes), chunk bound; then the sensor's bytes.
    data_frame = frame(8, 0, words(range(100, 120)))
    write("fuzz_link_receive", "data_frame_then_two_unasked.bin",
          bytes([0, 1, 0, 3]) + data_frame + frame(30, 0, words(range(20))) * 2)
    write("fuzz_link_receive", "parameter_part.bin",
          bytes([1, 7, 0, 0]) + frame(2, 0, words([500, 0, 1, 1, 10, 0, 1, 0, 0, 0, 0, 3200, 3300,
                                                    0, 0, 5, 1])))
    write("fuzz_link_receive", "firmware_text.bin",
          bytes([2, 3, 0, 1]) + frame(7, 0, b"KOLVEX V1.1 FW 2.04\x00\x00"))
    write("fuzz_link_receive", "write_plausibility.bin", bytes([3, 9, 9, 2]) + frame(1, 3))
    write("fuzz_link_receive", "error_reply_1.bin", bytes([0, 0, 0, 0]) + frame(0, 1))
    write("fuzz_link_receive", "error_reply_2.bin", bytes([4, 5, 0, 10]) + frame(0, 2))
    write("fuzz_link_receive", "baud_change.bin", bytes([4, 5, 0, 10]) + frame(190, 4))


def scope_seeds():
    def traces(trigger_index):
        out = b""
        for trace in range(4):
            ring = [(trace * 1000 + i * 7) & (3 if trace == 3 else 0xFFF) for i in range(128)]
            out += frame(110, 1, words(ring + [trigger_index]))
        return out

    settings = words([0, 0, 100, 1, 0])
    write("fuzz_scope_traces", "single_shot.bin", settings + words([1]) + bytes([5]) + traces(0))
    write("fuzz_scope_traces", "rising_edge_pretrigger.bin",
          words([1, 40, 2000, 3, 1]) + words([77]) + bytes([0]) + traces(93))
    write("fuzz_scope_traces", "in0_full_pretrigger.bin",
          words([4, 128, 0, 1, 0]) + words([3]) + bytes([63]) + traces(127))


def parameter_seeds():
    names = ["POWER", "POWER MODE", "AVERAGE", "EVALUATION MODE", "HOLD FAIL", "INTLIM",
             "MAX VEC NO", "DIGITAL OUTMODE", "TRIGGER", "EXTERN TEACH", "CALCULATION MODE",
             "DYNWIN LO", "DYNWIN HI", "COLOR GROUP", "LED MODE", "GAIN", "INTEGRAL"]
    values = [500, 0, 1, 1, 10, 0, 1, 0, 0, 0, 0, 3200, 3300, 0, 0, 5, 1]
    text = ("[GENERAL INFO]\r\nFILE TYPE: = \"Parameter File\"\r\n"
            "SCOPE VERSION: = \"KOLVEX-Dodid V1.1\"\r\n\r\n[PARAMETER]\r\n")
    text += "".join(f"{n} = {v}\r\n" for n, v in zip(names, values))
    for row in range(64):
        text += f"\r\n[TEACH VECTOR {row}]\r\n"
        text += "".join(f"CELL {c} = {(row * 37 + c * 11) % 4096}\r\n" for c in range(6))
        text += f"GROUP  = {row % 4}\r\nHOLD  = {10 + row}\r\n"
    write("fuzz_parameter_file", "complete.ini", text)
    write("fuzz_parameter_file", "out_of_range.ini",
          "[PARAMETER]\nPOWER = 70000\nGAIN = -1\nTRIGGER = x\nLED MODE = 99\n"
          "[TEACH VECTOR 63]\nCELL 0 = 5\n[TEACH VECTOR 64]\nCELL 0 = 5\n")


def panel_settings_seeds():
    text = ("[GENERAL INFO]\r\nFILE TYPE: = \"Panel Settings\"\r\n"
            "SCOPE VERSION: = \"KOLVEX-Dodid V1.1\"\r\nPANEL ID: = \"SENSOR 42\"\r\n\r\n"
            "[PANEL POSITION]\r\nMAINPANEL FULLSCREEN = 0\r\nMAINPANEL LEFT = 40\r\n"
            "MAINPANEL TOP = 30\r\nMAINPANEL WIDTH = 1200\r\nMAINPANEL HEIGHT = 800\r\n\r\n"
            "[DIRECTORIES]\r\nPARAMETER FILE = \"/tmp/p/Parameter.ini\"\r\n"
            "RECORDER FILE = \"/tmp/p/Record.dat\"\r\nHARDWARE INI FILE = \"/tmp/p/hw.ini\"\r\n"
            "TABLE ATTRIBUTES FILE = \"/tmp/p/TableAttributes.ini\"\r\n\r\n"
            "[IP ADDRESSES]\r\nLIST ITEMS = 3\r\nIP ADDR 1 = \"192.168.0.10\"\r\n"
            "IP ADDR 2 = \"10.0.0.1\"\r\nIP ADDR 3 = \"sensor.local\"\r\n\r\n"
            "[COMMUNICATION SETTINGS]\r\nCOMPROTOCOL = 1\r\nCOMPORT = 3\r\nBAUDRATE = 4\r\n"
            "IP ADRESS = \"192.168.0.10\"\r\nPORT NUMBER = \"10001\"\r\n"
            "SERIAL DEVICE = \"/dev/ttyUSB0\"\r\n")
    for row in range(64):
        text += (f"\r\n[TABLE ATTR OF TEACH VECTOR {row}]\r\nRow color = {row * 0x030507}\r\n"
                 f"Row specification = \"row {row}\"\r\n")
    write("fuzz_panel_settings", "complete.cfg", text)
    write("fuzz_panel_settings", "odd_values.cfg",
          "[GENERAL INFO]\nFILE TYPE: = \"Panel Settings\"\n[PANEL POSITION]\n"
          "MAINPANEL FULLSCREEN = 2\nMAINPANEL LEFT = -2147483648\nMAINPANEL WIDTH = 2147483647\n"
          "[IP ADDRESSES]\nLIST ITEMS = 2147483647\nIP ADDR 1 = \"\"\n"
          "[COMMUNICATION SETTINGS]\nCOMPROTOCOL = 7\nCOMPORT = -1\nBAUDRATE = 99\n"
          "PORT NUMBER = \"99999\"\n")


def table_attribute_seeds():
    text = ("[GENERAL INFO]\r\nFILE TYPE: = \"Table Attributes\"\r\n"
            "SCOPE VERSION: = \"KOLVEX-Dodid V1.1\"\r\n")
    for row in range(64):
        text += (f"\r\n[TABLE ATTR OF TEACH VECTOR {row}]\r\nRow color = {row * 0x040302}\r\n"
                 f"Row specification = \"{'x' * (row + 36)}\"\r\n")
    write("fuzz_table_attributes", "complete.ini", text)
    write("fuzz_table_attributes", "bad_rows.ini",
          "[TABLE ATTR OF TEACH VECTOR 0]\nRow color = red\n"
          "[TABLE ATTR OF TEACH VECTOR 1]\nRow color = -1\nRow specification = \"" + "y" * 300 +
          "\"\n[TABLE ATTR OF TEACH VECTOR 64]\nRow color = 1\n")


def varint(value):
    out = b""
    while value >= 0x80:
        out += bytes([(value & 0x7F) | 0x80])
        value >>= 7
    return out + bytes([value])


def field(number, wire_type, content):
    # wire type 0: content is an integer; 2: bytes, written with their length.
    head = varint(number << 3 | wire_type)
    return head + (varint(content) if wire_type == 0 else varint(len(content)) + content)


def metric(name, datatype, value_field, value):
    return (field(1, 2, name.encode()) + field(4, 0, datatype) +
            field(value_field, 2 if isinstance(value, bytes) else 0, value))


def sparkplug_seeds():
    rebirth = metric("Node Control/Rebirth", 11, 14, 1)
    write("fuzz_sparkplug_command", "rebirth.bin",
          field(1, 0, 1765618201123) + field(2, 2, rebirth))
    write("fuzz_sparkplug_command", "every_value_kind.bin",
          field(1, 0, 1) + field(2, 2, metric("deltaC", 3, 10, 0xFFFFFFFF)) +
          field(2, 2, metric("bdSeq", 4, 11, 255)) +
          field(2, 2, metric("Properties/Firmware", 12, 15, b"FW 2.07")) +
          field(3, 0, 255) + field(4, 2, b"uuid"))


reply_frame_seeds()
link_seeds()
scope_seeds()
parameter_seeds()
panel_settings_seeds()
table_attribute_seeds()
sparkplug_seeds()
