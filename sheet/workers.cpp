#include "sheet/workers.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <array>
#include <utility>

namespace {

// How long the end of the program waits for the work the pools have begun.
constexpr int kExitWaitMs = 2000;

std::mutex poolsMutex;
// Made when first asked for, never destroyed while work may run: a pool's destructor waits for
// its work without end.
std::array<QThreadPool*, 2> pools{};
bool poolsEnded = false;
bool endArranged = false;

QThreadPool* makePool(WorkerPool which) {
    auto* pool = new QThreadPool;
    if (which == WorkerPool::Thumbnails) {
        pool->setObjectName(QStringLiteral("thumbnailWorkers"));
        // Only the newest thumbnail is wanted: two decodes at most are held at once.
        pool->setMaxThreadCount(std::min(2, QThread::idealThreadCount()));
    } else {
        pool->setObjectName(QStringLiteral("pathCheckWorkers"));
    }
    return pool;
}

} // namespace

QThreadPool* workerPool(WorkerPool which) {
    const std::lock_guard<std::mutex> lock(poolsMutex);
    if (poolsEnded) return nullptr;
    if (!endArranged) {
        endArranged = true;
        // While the interface still stands (decoders may draw text), and as the application
        // object goes for programs that run no event loop.
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, &endWorkerPools);
        qAddPostRoutine(&endWorkerPools);
    }
    QThreadPool*& pool = pools[size_t(which)];
    if (!pool) pool = makePool(which);
    return pool;
}

void endWorkerPools() {
    std::array<QThreadPool*, 2> ending{};
    {
        const std::lock_guard<std::mutex> lock(poolsMutex);
        if (poolsEnded) return;
        poolsEnded = true;
        ending = std::exchange(pools, {});
    }
    for (QThreadPool* pool : ending)
        if (pool) pool->clear();
    const QDeadlineTimer deadline(kExitWaitMs);
    for (QThreadPool* pool : ending) {
        // A pool that is done goes; one that is not is left to end with the process.
        if (pool && pool->waitForDone(int(deadline.remainingTime()))) delete pool;
    }
}
