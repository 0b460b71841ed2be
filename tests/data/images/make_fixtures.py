#!/usr/bin/env python3
"""Makes the image fixtures of imageload_test with outside tools; run it in this folder.

Every picture is white with a black rectangle:
  raster files and metafiles: 40 x 30 px (metafiles at 96 dpi), rectangle x 10..19, y 5..14;
  rect.pdf and rect.xps: a 1 x 0.5 inch page, at 300 dpi 300 x 150 px, rectangle x 100..199,
  y 25..74.
"""
import os
import struct
import subprocess
import zipfile

W, H, RECT = 40, 30, (10, 5, 20, 15)  # left, top, right, bottom (exclusive)


def run(command, out):
    with open(out, 'wb') as f:
        subprocess.run(command, stdout=f, check=True, shell=True)


def rasters():
    left, top, right, bottom = RECT
    pixels = bytearray()
    for y in range(H):
        for x in range(W):
            pixels += b'\0\0\0' if left <= x < right and top <= y < bottom else b'\xff\xff\xff'
    with open('rect.ppm', 'wb') as f:
        f.write(b'P6\n%d %d\n255\n' % (W, H) + bytes(pixels))
    run('pnmtopng rect.ppm', 'rect.png')
    run('pnmtojpeg -quality 90 rect.ppm', 'rect.jpg')
    run('ppmtogif rect.ppm', 'rect.gif')
    run('ppmtobmp rect.ppm', 'rect.bmp')
    subprocess.run('ppm2tiff -c lzw rect.ppm rect.tif', check=True, shell=True)
    os.remove('rect.ppm')


def wmf(path, window, rect, anisotropic=False):
    """A placeable WMF of a 40 x 30 box at 96 units per inch; window is (org x, org y, ext x, ext y)."""
    records = []

    def record(function, *params):
        records.append(struct.pack('<IH', 3 + len(params), function) +
                       b''.join(struct.pack('<H', p & 0xFFFF) for p in params))

    if anisotropic:
        record(0x0103, 8)                       # SETMAPMODE MM_ANISOTROPIC
    record(0x020B, window[1], window[0])        # SETWINDOWORG y, x
    record(0x020C, window[3], window[2])        # SETWINDOWEXT y, x
    record(0x02FC, 0, 0, 0, 0)                  # CREATEBRUSHINDIRECT solid black
    record(0x012D, 0)                           # SELECTOBJECT
    record(0x02FA, 5, 0, 0, 0, 0)               # CREATEPENINDIRECT PS_NULL
    record(0x012D, 1)
    l, t, r, b = rect
    record(0x041B, b, r, t, l)                  # RECTANGLE bottom, right, top, left
    record(0x0000)                              # EOF
    body = b''.join(records)
    header = struct.pack('<HHHIHIH', 1, 9, 0x0300, (18 + len(body)) // 2, 2,
                         max(len(r) // 2 for r in records), 0)
    placeable = struct.pack('<IHhhhhHI', 0x9AC6CDD7, 0, 0, 0, W, H, 96, 0)
    checksum = 0
    for i in range(0, 20, 2):
        checksum ^= struct.unpack('<H', placeable[i:i + 2])[0]
    with open(path, 'wb') as f:
        f.write(placeable + struct.pack('<H', checksum) + header + body)


def emf(path):
    """An EMF recorded on a 96-dpi reference device, frame 40 x 30 px. As Windows records them,
    its bounds are those of the drawing (inclusive), not of the frame."""
    records = []

    def record(kind, *params):
        records.append(struct.pack('<II', kind, 8 + 4 * len(params)) +
                       b''.join(struct.pack('<I', p) for p in params))

    record(39, 1, 0, 0, 0)           # CREATEBRUSHINDIRECT ih 1, solid black
    record(37, 1)                    # SELECTOBJECT
    record(37, 0x80000008)           # SELECTOBJECT NULL_PEN
    record(43, *RECT)                # RECTANGLE
    record(14, 0, 16, 20)            # EOF
    body = b''.join(records)
    frame = (0, 0, round(W * 2540 / 96), round(H * 2540 / 96))
    header = struct.pack('<II4i4iIIIIHHIIIiiiiIIIii', 1, 108, RECT[0], RECT[1], RECT[2] - 1, RECT[3] - 1, *frame,
                         0x464D4520, 0x10000, 108 + len(body), len(records) + 1, 2, 0, 0, 0, 0,
                         960, 480, 254, 127, 0, 0, 0, 254000, 127000)
    with open(path, 'wb') as f:
        f.write(header + body)


def pdf(path):
    content = b'0 g 24 18 24 12 re f\n'
    objects = [b'<< /Type /Catalog /Pages 2 0 R >>',
               b'<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
               b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 72 36] /Contents 4 0 R >>',
               b'<< /Length %d >>\nstream\n' % len(content) + content + b'endstream']
    out = b'%PDF-1.4\n'
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b'%d 0 obj\n' % number + body + b'\nendobj\n'
    xref = len(out)
    out += b'xref\n0 %d\n0000000000 65535 f \n' % (len(objects) + 1)
    out += b''.join(b'%010d 00000 n \n' % o for o in offsets)
    out += b'trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n' % (len(objects) + 1, xref)
    with open(path, 'wb') as f:
        f.write(out)


def xps(path):
    ns = 'http://schemas.microsoft.com/xps/2005/06'
    parts = {
        '[Content_Types].xml':
            '<?xml version="1.0" encoding="UTF-8"?>'
            '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="fdseq" ContentType="application/vnd.ms-package.xps-fixeddocumentsequence+xml"/>'
            '<Default Extension="fdoc" ContentType="application/vnd.ms-package.xps-fixeddocument+xml"/>'
            '<Default Extension="fpage" ContentType="application/vnd.ms-package.xps-fixedpage+xml"/>'
            '</Types>',
        '_rels/.rels':
            '<?xml version="1.0" encoding="UTF-8"?>'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="R1" Type="http://schemas.microsoft.com/xps/2005/06/fixedrepresentation"'
            ' Target="/FixedDocSeq.fdseq"/></Relationships>',
        'FixedDocSeq.fdseq':
            f'<FixedDocumentSequence xmlns="{ns}">'
            '<DocumentReference Source="/Documents/1/FixedDoc.fdoc"/></FixedDocumentSequence>',
        'Documents/1/FixedDoc.fdoc':
            f'<FixedDocument xmlns="{ns}"><PageContent Source="Pages/1.fpage"/></FixedDocument>',
        'Documents/1/Pages/1.fpage':
            f'<FixedPage xmlns="{ns}" Width="96" Height="48" xml:lang="en">'
            '<Path Data="M 32,8 L 64,8 L 64,24 L 32,24 Z" Fill="#FF000000"/></FixedPage>',
    }
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        for name, text in parts.items():
            z.writestr(zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0)), text)


rasters()
wmf('rect.wmf', (0, 0, W, H), RECT)
# The window is ten times the box: Windows fits it onto the box, so the rectangle lands in the
# same place.
wmf('rect-window.wmf', (0, 0, 10 * W, 10 * H), tuple(10 * v for v in RECT), anisotropic=True)
emf('rect.emf')
pdf('rect.pdf')
xps('rect.xps')
