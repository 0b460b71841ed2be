#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// The pools the list editor's workers run on. Neither is the application's global pool, which
// the program waits for without end as it exits: a file stuck on a dead network mount must not
// hold the exit up. As the program ends, each pool drops the work it has not begun and waits a
// little for the work it has; what is still running then goes with the process. Thumbnails have
// a pool of their own, so that the path checks of a long list and a large picture's decoding
// never wait for each other.
enum class WorkerPool { PathChecks, Thumbnails };
QThreadPool* workerPool(WorkerPool which);
// Ends both pools as the program ends: when the event loop is about to return, or as the
// application object goes, whichever comes first. Afterwards no work is started.
void endWorkerPools();

// Runs work on a worker pool and hands each result back to the thread of an owner object, as long
// as the owner exists: a result that comes after the owner (or the mailbox) went is dropped, and
// work not yet started is skipped.
class WorkerMailbox {
public:
    WorkerMailbox(QObject* owner, WorkerPool pool)
        : state(std::make_shared<State>(owner)), pool(pool) {}
    ~WorkerMailbox() { close(); }
    WorkerMailbox(const WorkerMailbox&) = delete;
    WorkerMailbox& operator=(const WorkerMailbox&) = delete;

    // From now on no result is delivered.
    void close() {
        const std::lock_guard<std::mutex> lock(state->mutex);
        state->owner = nullptr;
        state->closed = true;
    }

    // work(stopped) runs on a pool thread (stopped() turns true once the mailbox closed, for long
    // work to end early); done(result) then runs on the owner's thread. An exception out of work
    // drops the result.
    template <typename Result>
    void run(std::function<Result(const std::function<bool()>& stopped)> work,
             std::function<void(Result&)> done) {
        QThreadPool* const threads = workerPool(pool);
        // The program is ending.
        if (!threads) return;
        std::shared_ptr<State> shared = state;
        threads->start([shared, work = std::move(work), done = std::move(done)]() mutable {
            if (shared->closed) return;
            const std::function<bool()> stopped = [&shared] { return shared->closed.load(); };
            std::shared_ptr<Result> result;
            try {
                result = std::make_shared<Result>(work(stopped));
            } catch (...) {
                return;
            }
            // The owner cannot finish closing while the result is being posted to it; once
            // it is gone, Qt drops what was posted to it.
            const std::lock_guard<std::mutex> lock(shared->mutex);
            if (!shared->owner) return;
            QMetaObject::invokeMethod(
                shared->owner, [result, done = std::move(done)] { done(*result); },
                Qt::QueuedConnection);
        });
    }

private:
    struct State {
        explicit State(QObject* owner) : owner(owner) {}
        std::mutex mutex;
        QObject* owner;
        std::atomic<bool> closed{false};
    };
    std::shared_ptr<State> state;
    WorkerPool pool;
};
