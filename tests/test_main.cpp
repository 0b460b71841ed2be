#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "editor/app.h"

namespace {

// Every test starts without stored preferences: what one test's window stores when it closes
// must not place or translate the next one's.
class ForgetPreferences : public ::testing::EmptyTestEventListener {
public:
    explicit ForgetPreferences(QString folder) : folder(std::move(folder)) {}
    void OnTestEnd(const ::testing::TestInfo&) override {
        QDir(folder + QStringLiteral("/Orvandell")).removeRecursively();
    }

private:
    QString folder;
};

} // namespace

int main(int argc, char** argv) {
    // A death test's child is this program run again for one statement, which ends it without
    // unwinding: it keeps the folder of the test that runs it, which that test removes.
    bool deathTestChild = false;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0)
            deathTestChild = true;
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // The user's own preferences are never read or written by a test, nor by the programs the
    // tests start (they inherit this).
    std::optional<QTemporaryDir> config;
    if (!deathTestChild || qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME")) {
        config.emplace();
        if (!config->isValid()) return 1;
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config->path()));
        ::testing::UnitTest::GetInstance()->listeners().Append(
            new ForgetPreferences(config->path()));
    }
    ZembrolatApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
