// How labels look on the sheet: rotated text, fitted pictures, the placeholder and the frames.

#include "platform/exception.h"
#include "platform/numconv.h"
#include "sheet/labelhost.h"
#include "sheet/mylabel.h"
#include "sheet/textlayout.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

namespace {

// Grey 128 drawn not-xor onto white (255) gives 128 back: NOT(128 XOR 255) = 128.
const QColor frameColor(128, 128, 128);

// A one-pixel grey frame around (0, 0, w, h), drawn not-xor as the frames always were.
void drawNotXorFrame(QImage& image, int w, int h, Qt::PenStyle style) {
    if (image.isNull() || w <= 0 || h <= 0) return;
    QPainter p(&image);
    // NOT(src XOR dst) applied twice restores the destination, so a frame drawn twice over the
    // same spot cancels.
    p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    QPen pen(frameColor, 0, style);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Qt puts a zero-width rectangle's right and bottom edges on x+w and y+h, so w-1 and h-1 keep
    // the frame inside the image.
    p.drawRect(0, 0, w - 1, h - 1);
}

// A label's picture is made at the label's size only up to this many pixels (256 MB): a damaged
// project file can ask for a label kilometres wide.
constexpr qint64 maxLabelPicturePixels = qint64(1) << 26;

bool fitsLabelPicture(int w, int h) {
    // Sizes below 1 count as 1, as whiteImage makes them; 8192 by 8192 is exactly 2^26 and fits,
    // 8193 by 8192 does not.
    return qint64(std::max(w, 1)) * qint64(std::max(h, 1)) <= maxLabelPicturePixels;
}

QImage whiteImage(int w, int h) {
    QImage image(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

} // namespace

QFont fontAtDpi(const LabelFont& font, int dpi) {
    QFont f = font.font;
    // When pointSize is not positive, pointSizeF rounded half away is used instead, and 1 when
    // that is not positive either.
    const int points =
        std::max(1, font.font.pointSize() > 0 ? font.font.pointSize()
                                              : roundHalfAway(font.font.pointSizeF()));
    // Point size becomes pixels at the given dpi, e.g. 10 points at 96 dpi is 960/72, 13 pixels.
    f.setPixelSize(std::max(1, mulDiv(points, dpi, 72)));
    return f;
}

void paintRotatedText(QPainter& painter, QPoint start, const QString& text, const QFont& font,
                      const QColor& color, int normalizedAngle, const QColor* background) {
    const QFontMetrics fm(font, painter.device());
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.translate(start);
    // Angles are in tenths of a degree, counter-clockwise; Qt rotates clockwise on screen, so 900
    // becomes rotate(-90).
    painter.rotate(-normalizedAngle / 10.0);
    if (background) {
        int w = fm.horizontalAdvance(text);
        // Italic text overhangs its advance, so the width of an "i" is added, as drawRotatedText
        // measures the cell.
        if (font.italic()) w += fm.horizontalAdvance(QStringLiteral("i"));
        painter.fillRect(QRect(0, 0, w, fm.height()), *background);
    }
    painter.setFont(font);
    painter.setPen(color);
    // The baseline is placed at the ascent so the text's top edge sits at start.
    painter.drawText(QPoint(0, fm.ascent()), text);
    painter.restore();
}

void MyLabel::setTextLayout(const QString& text, QSize textCell, int normalizedAngle,
                            QPoint cellStart) {
    textShown = text;
    cell = textCell;
    angle = normalizedAngle;
    start = cellStart;
    update();
}

void MyLabel::paintTextAt(QPainter& painter, QPoint origin) const {
    // An opaque label is filled whole before the text, so its colour also covers the corners that
    // a rotated text cell leaves bare.
    if (!transparent) painter.fillRect(QRect(origin, size()), labelHighlightColor);
    paintRotatedText(painter, origin + start, textShown, fontAtDpi(canvasFont, logicalDpiY()),
                     canvasFont.color, angle, transparent ? nullptr : &labelHighlightColor);
}

void MyLabel::setPicture(const QImage& image, bool framed) {
    pictureImage = image;
    pictureFramed = framed;
    update();
}

void MyLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (isTextKind()) {
        paintTextAt(p, QPoint(0, 0));
        if (frameShown) {
            p.setPen(QPen(frameColor, 0, Qt::DotLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(0, 0, width() - 1, height() - 1);
        }
        return;
    }
    p.fillRect(rect(), Qt::white);
    if (!pictureImage.isNull()) {
        QPoint at(0, 0);
        // With a picture larger than the label the offsets go negative and the picture is cut
        // evenly on both sides.
        if (center)
            at = QPoint((width() - pictureImage.width()) / 2,
                        (height() - pictureImage.height()) / 2);
        p.drawImage(at, pictureImage);
    }
    if (pictureFramed) {
        p.setPen(QPen(frameColor, 0, Qt::DashDotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(0, 0, width() - 1, height() - 1);
    }
}

void MyLabel::drawPlaceholder() {
    if (!imagenEnBlanco) return;
    // The placeholder is one pixel wider and taller than the label; an oversized one keeps only
    // the white ground and frame paintEvent draws.
    if (!fitsLabelPicture(width() + 1, height() + 1)) {
        setPicture(QImage(), true);
        return;
    }
    // Labels of one size share one picture (a sheet may hold thousands of them): it is drawn
    // again only for another size. Interface thread only.
    static QImage blank;
    // Assigning a new image leaves labels that hold the previous size with their own copy, since
    // QImage is implicitly shared.
    if (blank.size() != QSize(width() + 1, height() + 1)) {
        blank = whiteImage(width() + 1, height() + 1);
        drawNotXorFrame(blank, width(), height(), Qt::DashDotLine);
    }
    setPicture(blank);
}

void MyLabel::drawSelectionFrame() {
    // Picture kinds are skipped: their frame is part of the picture set by setPicture.
    if (frameShown || !isTextKind()) return;
    frameShown = true;
    update();
}

void MyLabel::eraseSelectionFrame() {
    if (!frameShown) return;
    frameShown = false;
    update();
}

void drawRotatedText(MyLabel* label, const QString& text, const LabelFont& font, int angle,
                     bool realign) {
    const QRect before = label->geometry();
    const int a = normalizeAngle(angle);

    label->canvasFont = font;
    // The stored font keeps the normalized angle, so it matches the layout set below.
    label->canvasFont.escapement = a;
    const QFont f = fontAtDpi(font, label->logicalDpiY());
    const QFontMetrics fm(f, label);
    int w = fm.horizontalAdvance(text);
    if (f.italic()) w += fm.horizontalAdvance(QStringLiteral("i"));
    const int h = fm.height();

    // rotatedTextBox gives the label size and the point where the unrotated cell starts inside it.
    const RotatedTextBox box = rotatedTextBox(w, h, a);
    label->setTextLayout(text, QSize(w, h), a, box.start);
    label->resize(box.size);

    if (!realign) return;
    const QSize now = label->size();
    // At 90 and 270 degrees the text runs vertically, so alignment moves the label up or down;
    // e.g. top 100, height 50 grown to 80, bottom kept: top becomes 70.
    if (a == 900 || a == 2700) {
        const bool bottomStays =
            (a == 900 && label->alignment == laLeft) || (a == 2700 && label->alignment == laRight);
        if (label->alignment == laCenter)
            label->move(before.left(), before.top() + (before.height() - now.height()) / 2);
        else if (bottomStays)
            label->move(before.left(), before.top() + before.height() - now.height());
    } else if (label->alignment == laCenter) {
        label->move(before.left() + (before.width() - now.width()) / 2, before.top());
    } else if (label->alignment == laRight) {
        label->move(before.left() + before.width() - now.width(), before.top());
    }
}

QSize fitPictureSize(int bw, int bh, int w, int h) {
    // A non-positive size on either side yields an empty size, which callers take as nothing to
    // draw.
    if (bw <= 0 || bh <= 0 || w <= 0 || h <= 0) return QSize(0, 0);
    if (bw <= w && bh <= h) return QSize(bw, bh);
    const double ratio = static_cast<double>(bw) / bh;
    int fw = bw;
    int fh = bh;
    // The side with the larger overshoot is clamped and the other scaled by the ratio; e.g.
    // 400x200 into 100x100: 300 > 100, so 100 by int(100/2) = 50.
    while (fw > w || fh > h) {
        if (fw - w > fh - h) {
            fw = w;
            fh = static_cast<int>(w / ratio);
        } else {
            fw = static_cast<int>(h * ratio);
            fh = h;
        }
    }
    return QSize(fw, fh);
}

void paintLabelBitmap(MyLabel* label) {
    const int w = label->width();
    const int h = label->height();
    if (!fitsLabelPicture(w, h)) {
        // Only the fitted picture is kept; the label paints its white ground and frame.
        label->setPicture(QImage(), true);
        const QImage& source = label->bitmap;
        if (source.width() == 0 || source.height() == 0)
            throw Exception(QStringLiteral("Invalid image."));
        const QSize fit = fitPictureSize(source.width(), source.height(), w, h);
        if (!fit.isEmpty())
            label->setPicture(fit == source.size() ? source
                                                   : source.scaled(fit, Qt::IgnoreAspectRatio,
                                                                   Qt::SmoothTransformation),
                              true);
        label->imagenEnBlanco = false;
        return;
    }
    QImage shown = whiteImage(w, h);
    // The white ground is shown first, so an invalid source throws with the label blank rather
    // than showing its earlier picture.
    label->setPicture(shown);
    const QImage& source = label->bitmap;
    if (source.width() == 0 || source.height() == 0)
        throw Exception(QStringLiteral("Invalid image."));

    const QSize fit = fitPictureSize(source.width(), source.height(), w, h);
    if (!fit.isEmpty()) {
        // Painting detaches shown from the copy the label holds, so the label is given the
        // finished image again at the end.
        QPainter p(&shown);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The fitted picture is centred: e.g. 100x50 in a 100x100 label starts at (0, 25).
        p.drawImage(QRect(QPoint((w - fit.width()) / 2, (h - fit.height()) / 2), fit), source);
    }
    drawNotXorFrame(shown, w, h, Qt::DashDotLine);
    label->setPicture(shown);
    label->imagenEnBlanco = false;
}

void paintBrokenImage(MyLabel* label) {
    QImage broken(QStringLiteral(":/BrokenImage.bmp"));
    try {
        // A missing resource and any failure while painting it end in the one exception below.
        if (broken.isNull()) throw Exception(QString());
        label->bitmap = broken;
        paintLabelBitmap(label);
    } catch (const Exception&) {
        throw Exception(QStringLiteral("Error al intentar mostrar la imagen de error!"));
    }
}

void keepLabelsInsidePage(const std::vector<MyLabel*>& labels, int pw, int ph) {
    for (MyLabel* label : labels) {
        int left = label->x();
        int top = label->y();
        // The right edge is checked first, so a label wider than pw ends with a negative left.
        if (left + label->width() > pw)
            left = pw - label->width();
        else if (left < 0)
            left = 0;
        if (top + label->height() > ph)
            top = ph - label->height();
        else if (top < 0)
            top = 0;
        label->move(left, top);
    }
}
