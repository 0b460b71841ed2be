#include "platform/metafile.h"

#include <QPainter>
#include <QRectF>
#include <QSvgRenderer>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include <libwmf/api.h>
#include <libwmf/svg.h>

#include <emf2svg.h>

namespace {

QString notValidText() {
    return QStringLiteral("Metafile is not valid");
}
QString tooLargeText() {
    return QStringLiteral("Metafile is too large");
}

// A bigger picture is refused before it is allocated: a header can ask for any size.
constexpr qint64 maxSide = 32767;
constexpr qint64 maxBytes = qint64(1) << 30;

bool sizeAcceptable(int width, int height) {
    return width <= maxSide && height <= maxSide && qint64(width) * height * 4 <= maxBytes;
}

// libwmf and libemf2svg keep state of their own between calls: one conversion at a time.
std::mutex converterMutex;

// The size to draw at: the rule's answer for the own size, never empty.
QSize drawnSize(double width, double height, const MetafileSizeRule& sizeFor) {
    const QSize own{int(width), int(height)};
    if (!sizeFor) return own;
    const QSize wanted = sizeFor(own);
    return wanted.isEmpty() ? own : wanted;
}

quint16 u16At(const QByteArray& b, qsizetype at) {
    return qFromLittleEndian<quint16>(b.constData() + at);
}
qint16 i16At(const QByteArray& b, qsizetype at) {
    return qFromLittleEndian<qint16>(b.constData() + at);
}
quint32 u32At(const QByteArray& b, qsizetype at) {
    return qFromLittleEndian<quint32>(b.constData() + at);
}
qint32 i32At(const QByteArray& b, qsizetype at) {
    return qFromLittleEndian<qint32>(b.constData() + at);
}

void putU16(QByteArray& b, quint16 v) {
    char le[2];
    qToLittleEndian(v, le);
    b.append(le, 2);
}
void putU32(QByteArray& b, quint32 v) {
    char le[4];
    qToLittleEndian(v, le);
    b.append(le, 4);
}

// Draws an SVG document on white; viewBox (when valid) is the part of the drawing that fills the
// picture.
MetafilePicture drawSvg(const QByteArray& svg, int width, int height, const QRectF& viewBox) {
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) return {{}, notValidText()};
    if (viewBox.isValid()) renderer.setViewBox(viewBox);
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) return {{}, tooLargeText()};
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(0, 0, width, height));
    painter.end();
    return {image, {}};
}

// ---- WMF ----------------------------------------------------------------------------------

constexpr quint32 placeableKey = 0x9AC6CDD7;
constexpr int placeableSize = 22;
constexpr int metaHeaderWords = 9;

// Record functions that set up the mapping from logical units to the device.
bool isMappingRecord(quint16 function) {
    switch (function) {
    case 0x0103: // SETMAPMODE
    case 0x020B: // SETWINDOWORG
    case 0x020C: // SETWINDOWEXT
    case 0x020D: // SETVIEWPORTORG
    case 0x020E: // SETVIEWPORTEXT
    case 0x020F: // OFFSETWINDOWORG
    case 0x0211: // OFFSETVIEWPORTORG
    case 0x0410: // SCALEWINDOWEXT
    case 0x0412: // SCALEVIEWPORTEXT
        return true;
    default:
        return false;
    }
}

// Record functions that put something on the page.
bool isDrawingRecord(quint16 function) {
    switch (function) {
    case 0x0817: // ARC
    case 0x0830: // CHORD
    case 0x0418: // ELLIPSE
    case 0x0548: // EXTFLOODFILL
    case 0x0419: // FLOODFILL
    case 0x0228: // FILLREGION
    case 0x0429: // FRAMEREGION
    case 0x012A: // INVERTREGION
    case 0x012B: // PAINTREGION
    case 0x0213: // LINETO
    case 0x061D: // PATBLT
    case 0x081A: // PIE
    case 0x0324: // POLYGON
    case 0x0325: // POLYLINE
    case 0x0538: // POLYPOLYGON
    case 0x041B: // RECTANGLE
    case 0x061C: // ROUNDRECT
    case 0x041F: // SETPIXEL
    case 0x0521: // TEXTOUT
    case 0x0A32: // EXTTEXTOUT
    case 0x062F: // DRAWTEXT
    case 0x0922: // BITBLT
    case 0x0940: // DIBBITBLT
    case 0x0B23: // STRETCHBLT
    case 0x0B41: // DIBSTRETCHBLT
    case 0x0F43: // STRETCHDIB
    case 0x0D33: // SETDIBTODEV
        return true;
    default:
        return false;
    }
}

struct WmfApi {
    wmfAPI* api = nullptr;
    bool opened = false;
    ~WmfApi() {
        if (!api) return;
        if (opened) wmf_mem_close(api);
        wmf_api_destroy(api);
    }
};

// Opens a metafile held in memory for the SVG device and scans it; libwmf needs the scan before
// it can play. memory must outlive the returned object.
bool openWmf(WmfApi& w, QByteArray& memory, wmfD_Rect* scanned) {
    wmfAPI_Options options;
    std::memset(&options, 0, sizeof options);
    options.function = wmf_svg_function;
    const unsigned long flags =
        WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    if (wmf_api_create(&w.api, flags, &options) != wmf_E_None) return false;
    if (wmf_mem_open(w.api, reinterpret_cast<unsigned char*>(memory.data()), memory.size()) !=
        wmf_E_None)
        return false;
    w.opened = true;
    return wmf_scan(w.api, 0, scanned) == wmf_E_None;
}

// Where the frame of the picture lies in libwmf's device space. Windows fits the drawing's
// window (as its records set it before the first drawing) onto the picture; libwmf has mapping
// rules of its own, so a small metafile with just those mapping records and a PATBLT over the
// window is scanned, and its extent is the frame. Without a window extent the header's box is
// the window.
bool wmfDeviceFrame(const QByteArray& bytes, wmfD_Rect* frame) {
    const qsizetype recordsAt = placeableSize + metaHeaderWords * 2;
    QByteArray mapping;
    int left = i16At(bytes, 6), top = i16At(bytes, 8);
    int right = i16At(bytes, 10), bottom = i16At(bytes, 12);
    bool haveExtent = false;
    int orgX = 0, orgY = 0, extX = 0, extY = 0;
    quint32 longest = 3;
    for (qsizetype at = recordsAt; at + 6 <= bytes.size();) {
        const quint32 words = u32At(bytes, at);
        const quint16 function = u16At(bytes, at + 4);
        if (words < 3 || words > quint32((bytes.size() - at) / 2)) break;
        if (function == 0 || isDrawingRecord(function)) break;
        if (isMappingRecord(function)) {
            mapping.append(bytes.constData() + at, qsizetype(words) * 2);
            longest = std::max(longest, words);
            const auto param = [&](int i) {
                return (words >= quint32(3 + i + 1)) ? int(i16At(bytes, at + 6 + 2 * i)) : 0;
            };
            switch (function) {
            case 0x020B:
                orgY = param(0), orgX = param(1);
                break;
            case 0x020C:
                extY = param(0), extX = param(1), haveExtent = true;
                break;
            case 0x020F:
                orgY += param(0), orgX += param(1);
                break;
            case 0x0410:
                if (param(0) != 0 && param(2) != 0) {
                    extY = extY * param(1) / param(0);
                    extX = extX * param(3) / param(2);
                }
                break;
            }
        }
        at += qsizetype(words) * 2;
    }
    if (haveExtent) {
        left = orgX, top = orgY, right = orgX + extX, bottom = orgY + extY;
    }
    const auto clamp16 = [](int v) { return std::clamp(v, -32768, 32767); };
    left = clamp16(std::min(left, right)), right = clamp16(std::max(left, right));
    top = clamp16(std::min(top, bottom)), bottom = clamp16(std::max(top, bottom));
    if (right <= left || bottom <= top) return false;

    QByteArray records = mapping;
    putU32(records, 9); // PATBLT with PATCOPY over the window; its extent carries no pen width
    putU16(records, 0x061D);
    putU32(records, 0x00F00021);
    putU16(records, quint16(std::min(bottom - top, 32767)));
    putU16(records, quint16(std::min(right - left, 32767)));
    putU16(records, quint16(qint16(top)));
    putU16(records, quint16(qint16(left)));
    putU32(records, 3); // EOF
    putU16(records, 0);
    longest = std::max<quint32>(longest, 9);

    QByteArray probe = bytes.left(placeableSize);
    putU16(probe, 1);
    putU16(probe, metaHeaderWords);
    putU16(probe, 0x0300);
    putU32(probe, quint32(metaHeaderWords + records.size() / 2));
    putU16(probe, 0);
    putU32(probe, longest);
    putU16(probe, 0);
    probe += records;

    WmfApi w;
    if (!openWmf(w, probe, frame)) return false;
    return frame->BR.x > frame->TL.x && frame->BR.y > frame->TL.y;
}

// ---- EMF ----------------------------------------------------------------------------------

constexpr quint32 emfSignature = 0x464D4520; // " EMF"
constexpr int emfHeaderMinimum = 88;

} // namespace

MetafilePicture renderWmf(const QByteArray& bytes, double logicalDpi,
                          const MetafileSizeRule& sizeFor) {
    if (bytes.size() < placeableSize + metaHeaderWords * 2 || u32At(bytes, 0) != placeableKey ||
        u16At(bytes, placeableSize + 2) != metaHeaderWords)
        return {{}, notValidText()};
    const int inch = u16At(bytes, 14) ? u16At(bytes, 14) : 96;
    const double boxWidth = std::abs(i16At(bytes, 10) - i16At(bytes, 6));
    const double boxHeight = std::abs(i16At(bytes, 12) - i16At(bytes, 8));
    const double width = std::round(boxWidth * logicalDpi / inch);
    const double height = std::round(boxHeight * logicalDpi / inch);
    if (width < 1 || height < 1) return {{}, notValidText()};
    if (width > maxSide || height > maxSide || !sizeAcceptable(int(width), int(height)))
        return {{}, tooLargeText()};

    const QSize size = drawnSize(width, height, sizeFor);
    if (!sizeAcceptable(size.width(), size.height())) return {{}, tooLargeText()};

    const std::lock_guard<std::mutex> lock(converterMutex);
    wmfD_Rect frame;
    if (!wmfDeviceFrame(bytes, &frame)) return {{}, notValidText()};

    QByteArray memory = bytes;
    memory.detach();
    WmfApi w;
    wmfD_Rect scanned;
    if (!openWmf(w, memory, &scanned)) return {{}, notValidText()};
    wmf_svg_t* device = WMF_SVG_GetData(w.api);
    device->out = wmf_stream_create(w.api, nullptr);
    if (!device->out) return {{}, notValidText()};
    device->bbox = frame;
    device->width = unsigned(size.width());
    device->height = unsigned(size.height());
    device->flags |= WMF_SVG_INLINE_IMAGES; // never image files on disk
    const bool played = wmf_play(w.api, 0, &frame) == wmf_E_None;
    char* text = nullptr;
    unsigned long length = 0;
    wmf_stream_destroy(w.api, device->out, &text, &length);
    device->out = nullptr;
    // The text stays libwmf's; it goes with the API.
    const QByteArray svg = (played && text) ? QByteArray(text, qsizetype(length)) : QByteArray();
    if (svg.isEmpty()) return {{}, notValidText()};
    return drawSvg(svg, size.width(), size.height(), {});
}

MetafilePicture renderEmf(const QByteArray& bytes, double logicalDpi,
                          const MetafileSizeRule& sizeFor) {
    if (bytes.size() < emfHeaderMinimum || u32At(bytes, 0) != 1 ||
        u32At(bytes, 4) < quint32(emfHeaderMinimum) || u32At(bytes, 4) > quint32(bytes.size()) ||
        u32At(bytes, 40) != emfSignature)
        return {{}, notValidText()};
    const double boundsLeft = i32At(bytes, 8), boundsTop = i32At(bytes, 12);
    const double boundsRight = i32At(bytes, 16), boundsBottom = i32At(bytes, 20);
    double frameLeft = i32At(bytes, 24), frameTop = i32At(bytes, 28);
    double frameRight = i32At(bytes, 32), frameBottom = i32At(bytes, 36);
    const double deviceX = i32At(bytes, 72), deviceY = i32At(bytes, 76);
    const double millimetresX = i32At(bytes, 80), millimetresY = i32At(bytes, 84);

    // Device pixels of the reference device per hundredth of a millimetre.
    const double fallback = 96.0 / 2540.0;
    const double perHmmX =
        deviceX > 0 && millimetresX > 0 ? deviceX / (millimetresX * 100.0) : fallback;
    const double perHmmY =
        deviceY > 0 && millimetresY > 0 ? deviceY / (millimetresY * 100.0) : fallback;
    if (frameRight <= frameLeft || frameBottom <= frameTop) {
        // No frame recorded: the bounds of what is drawn stand in.
        frameLeft = boundsLeft / perHmmX, frameRight = boundsRight / perHmmX;
        frameTop = boundsTop / perHmmY, frameBottom = boundsBottom / perHmmY;
    }
    const double width = std::round((frameRight - frameLeft) * logicalDpi / 2540.0);
    const double height = std::round((frameBottom - frameTop) * logicalDpi / 2540.0);
    if (!(width >= 1 && height >= 1)) return {{}, notValidText()};
    if (width > maxSide || height > maxSide || !sizeAcceptable(int(width), int(height)))
        return {{}, tooLargeText()};
    const QSize size = drawnSize(width, height, sizeFor);
    if (!sizeAcceptable(size.width(), size.height())) return {{}, tooLargeText()};

    static char noNamespace[] = "";
    generatorOptions options{};
    options.nameSpace = noNamespace;
    options.svgDelimiter = true;
    // Width and height 0: the SVG keeps device pixels, shifted so that the bounds start at 0.
    options.imgWidth = 0;
    options.imgHeight = 0;
    QByteArray memory = bytes;
    memory.detach();
    char* text = nullptr;
    size_t length = 0;
    std::unique_lock<std::mutex> lock(converterMutex);
    const int converted = emf2svg(memory.data(), size_t(memory.size()), &text, &length, &options);
    lock.unlock();
    const std::unique_ptr<char, decltype(&std::free)> owned(text, &std::free);
    if (!converted || !text || length == 0) return {{}, notValidText()};

    const QRectF viewBox(frameLeft * perHmmX - boundsLeft, frameTop * perHmmY - boundsTop,
                         (frameRight - frameLeft) * perHmmX, (frameBottom - frameTop) * perHmmY);
    return drawSvg(QByteArray(text, qsizetype(length)), size.width(), size.height(), viewBox);
}
