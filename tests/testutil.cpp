#include "tests/testutil.h"

#include "platform/numconv.h"

FakeLabelHost::FakeLabelHost(int px, int mm)
    : panel(std::make_unique<QWidget>()), widthPx(px), widthMm(mm) {
    panel->resize(1200, 1600);
    setLabelHost(this);
}

FakeLabelHost::~FakeLabelHost() {
    // Labels still on the panel go first, while they can still reach their host.
    panel.reset();
    setLabelHost(nullptr);
}

int FakeLabelHost::mmToPxX(double mm) const {
    return roundHalfAway(widthPx * mm / widthMm);
}

QString testDataPath(const QString& name) {
    return QStringLiteral(ZBL_TEST_DATA "/") + name;
}
