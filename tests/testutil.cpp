#include "tests/testutil.h"

#include <QTextDocument>
#include <QWidget>

#include "platform/numconv.h"

#include <cups/cups.h>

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

ScopedEnv::ScopedEnv(const char* name, std::optional<QByteArray> value)
    : var(name), had(qEnvironmentVariableIsSet(name)), old(qgetenv(name)) {
    if (value)
        qputenv(var, *value);
    else
        qunsetenv(var);
}

ScopedEnv::~ScopedEnv() {
    if (had)
        qputenv(var, old);
    else
        qunsetenv(var);
}

void reconnectCups() {
    cupsSetServer(nullptr);
}

NoCupsEnvironment::NoCupsEnvironment() {
    reconnectCups();
}

NoCupsEnvironment::~NoCupsEnvironment() {
    // The variables are restored after this body: look for the server again on next use.
    cupsSetServer(nullptr);
}

QString shownToolTip(const QWidget& widget) {
    QTextDocument document;
    document.setHtml(widget.toolTip());
    return document.toPlainText();
}
