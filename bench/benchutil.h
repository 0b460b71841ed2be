#pragma once
// What the benchmarks share: the project they open, save and parse, and the timing.

#include "platform/printers.h"
#include "sheet/projectfile.h"
#include "sheet/prompt.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>

// No print queues and no settings of the user's, and no screen: the same work on every machine.
// Called before the application object is made.
inline void useQuietMachine() {
    qputenv("CUPS_SERVER", "/nonexistent/zbl-bench-no-cups.sock");
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
}

// Nothing may block: every question is answered at once, and counted so that a run that asked
// something (a failed open or save) shows in the output.
class SilentPrompter : public Prompter {
public:
    int shown = 0;
    void message(QWidget*, const QString&, const QString&) override { ++shown; }
    int ask(QWidget*, const QString& text, const QString&, Icon, Buttons) override {
        ++shown;
        std::fprintf(stderr, "asked: %s\n", qPrintable(text));
        return idNo;
    }
    QString openFileName(QWidget*, const FileDialogSettings&, const QString&) override {
        return {};
    }
    QString saveFileName(QWidget*, const FileDialogSettings&, const QString&) override {
        return {};
    }
};

// The shortest of runs calls of f, in milliseconds.
template <typename F> double bestMs(int runs, F&& f) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        f();
        const auto end = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(end - start).count());
    }
    return best;
}

// A sequential label, and names, image paths and QR texts sharing the items half, a quarter and
// a quarter; the image files do not exist, as on a machine that got only the project file.
inline ProjectData makeProject(int items) {
    ProjectData d;
    d.printerName = QStringLiteral("Office Laser");
    d.dmOrientation = 1;
    d.dmPaperSize = 9;
    d.paperName = QStringLiteral("A4");
    d.papermmx = 209.973;
    d.papermmy = 296.968;
    d.nPliegos = uint64_t(items / 2);

    ProjectLabel number;
    number.texto = QStringLiteral("No.000001");
    number.x = ProjectPosition{264.6, false};
    number.y = ProjectPosition{132.3, false};
    number.width = 120;
    number.desde = 1;
    number.hasta = items / 2;
    d.labels.push_back(number);

    ProjectLabel names = number;
    names.type = ltVariableText;
    for (int i = 0; i < items / 2; ++i)
        names.vData.append(QStringLiteral("Participant %1 P\u00E9rez G\u00F3mez").arg(i));
    d.labels.push_back(names);

    ProjectLabel images;
    images.type = ltVariableImage;
    images.imagenEnBlanco = false;
    images.x = ProjectPosition{529.2, false};
    images.y = ProjectPosition{132.3, false};
    images.width = 113;
    images.height = 113;
    for (int i = 0; i < items / 4; ++i)
        images.vData.append(QStringLiteral("/home/shop/photos/2024/badge_%1.jpg").arg(i));
    d.labels.push_back(images);

    ProjectLabel codes = images;
    codes.type = ltVariableQR;
    codes.x = ProjectPosition{793.8, false};
    codes.vData.clear();
    for (int i = 0; i < items - items / 2 - items / 4; ++i)
        codes.vData.append(
            QStringLiteral("https://example.org/t/%1").arg(i, 8, 10, QLatin1Char('0')));
    d.labels.push_back(codes);
    return d;
}

// Numbered tickets on A4 for the PDF printer, as a print shop prints them: a sequential number, a
// name from a list and a QR code with a different text on every sheet.
inline ProjectData ticketsProject(int sheets) {
    ProjectData d;
    d.printerName = pdfPrinterName();
    d.dmOrientation = 1;
    d.dmPaperSize = 9;
    d.paperName = QStringLiteral("A4");
    d.papermmx = 210;
    d.papermmy = 297;
    d.nPliegos = uint64_t(sheets);

    ProjectLabel number;
    number.texto = QStringLiteral("No.000001");
    number.x = ProjectPosition{300.0, false};
    number.y = ProjectPosition{400.0, false};
    number.width = 120;
    number.desde = 1;
    number.hasta = sheets;
    number.digitos = 6;
    number.textoPrevio = QStringLiteral("No.");
    d.labels.push_back(number);

    ProjectLabel names = number;
    names.type = ltVariableText;
    names.y = ProjectPosition{600.0, false};
    names.textoPrevio.clear();
    for (int i = 0; i < sheets; ++i)
        names.vData.append(QStringLiteral("Participant %1 P\u00E9rez G\u00F3mez").arg(i + 1));
    d.labels.push_back(names);

    ProjectLabel codes;
    codes.type = ltVariableQR;
    codes.x = ProjectPosition{1400.0, false};
    codes.y = ProjectPosition{400.0, false};
    codes.width = 113;
    codes.height = 113;
    for (int i = 0; i < sheets; ++i)
        codes.vData.append(
            QStringLiteral("https://example.org/t/%1").arg(i + 1, 8, 10, QLatin1Char('0')));
    d.labels.push_back(codes);
    return d;
}

// A ticket design at 300 dpi on A4: bands, frames and lettering, so that it compresses as a real
// one would.
inline QImage ticketBackground() {
    QImage image(2480, 3508, QImage::Format_RGB32);
    image.fill(QColor(250, 246, 236));
    QPainter p(&image);
    for (int band = 0; band < 12; ++band) {
        p.fillRect(QRect(0, band * 290, 2480, 60), QColor(200 - band * 10, 120, 60 + band * 12));
        p.setPen(QPen(QColor(40, 40, 90), 6));
        p.drawRect(QRect(80, band * 290 + 80, 2320, 180));
        p.setFont(QFont(QStringLiteral("DejaVu Serif"), 40));
        p.drawText(QRect(120, band * 290 + 100, 2200, 140), Qt::AlignCenter,
                   QStringLiteral("Gran Rifa Anual %1").arg(band + 1));
    }
    return image;
}
