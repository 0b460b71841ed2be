#include "platform/screen.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace {

std::function<ScreenGeometry()>& overrideSource() {
    static std::function<ScreenGeometry()> source;
    return source;
}

constexpr double kMmPerInch = 25.4;
constexpr double kDefaultDpi = 96.0;

} // namespace

ScreenGeometry screenGeometryFromMetrics(int widthPx, double physicalWidthMm, double logicalDpiX) {
    ScreenGeometry g;
    g.widthPx = widthPx;
    const double mm = std::isfinite(physicalWidthMm) ? std::round(physicalWidthMm) : 0.0;
    if (mm >= 1.0 && mm < 1e9) {
        g.widthMm = int(mm);
        return g;
    }
    // Virtual and some remote displays report no physical size; their logical DPI is the best
    // guess of how large a pixel is.
    const double dpi = std::isfinite(logicalDpiX) && logicalDpiX > 0 ? logicalDpiX : kDefaultDpi;
    g.widthMm = int(std::round(double(widthPx) * kMmPerInch / dpi));
    return g;
}

ScreenGeometry screenGeometry() {
    if (const auto& source = overrideSource()) return source();
    const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                ? QGuiApplication::primaryScreen()
                                : nullptr;
    if (!screen) {
        // No screen at all (no GUI application): a common 96-DPI desktop keeps the scale usable.
        return screenGeometryFromMetrics(1920, 0.0, kDefaultDpi);
    }
    return screenGeometryFromMetrics(screen->geometry().width(), screen->physicalSize().width(),
                                     screen->logicalDotsPerInchX());
}

void setScreenGeometryOverride(std::function<ScreenGeometry()> source) {
    overrideSource() = std::move(source);
}
