"""A picture of the whole X screen as a PNG (xwd, then a small converter of its 24/32-bit images),
so that a failure shows what was on the screen."""
import struct
import subprocess
import zlib


def xwd_to_png(data):
    header = struct.unpack(">25I", data[:100])
    header_size, width, height = header[0], header[4], header[5]
    byte_order, bits_per_pixel, bytes_per_line, colours = header[7], header[11], header[12], header[19]
    step = bits_per_pixel // 8
    if step not in (3, 4):
        raise ValueError("xwd image of %d bits per pixel" % bits_per_pixel)
    start = header_size + colours * 12
    red, green, blue = (2, 1, 0) if byte_order == 0 else (step - 3, step - 2, step - 1)
    rows = []
    for y in range(height):
        line = data[start + y * bytes_per_line:start + y * bytes_per_line + width * step]
        pixels = bytearray(width * 3)
        pixels[0::3] = line[red::step]
        pixels[1::3] = line[green::step]
        pixels[2::3] = line[blue::step]
        rows.append(b"\x00" + bytes(pixels))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(b"".join(rows), 6)) + chunk(b"IEND", b""))


def save_screen(path):
    """Writes the screen to `path`; False when no picture could be taken."""
    try:
        data = subprocess.run(["xwd", "-root", "-silent"], capture_output=True, timeout=30, check=True).stdout
        with open(path, "wb") as out:
            out.write(xwd_to_png(data))
        return True
    except (OSError, subprocess.SubprocessError, ValueError, struct.error):
        return False
