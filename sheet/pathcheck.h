#pragma once

#include "sheet/workers.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <optional>

// The checks of an image list's paths in the list editor: a path is bad when no file of that name
// exists or its extension is not a list image extension (an empty path is never bad). Whether a
// file exists is asked on worker threads and kept per path, so that painting a list never waits
// for the disk; a path whose answer has not come yet counts as good until it comes.
class ImagePathChecks : public QObject {
    Q_OBJECT

public:
    explicit ImagePathChecks(QObject* parent = nullptr);
    ~ImagePathChecks() override;

    // True when path is bad. A path in badPaths is bad; a path found bad here joins badPaths with
    // its problem text ("File not found." in the interface language, or "Unsupported image file
    // format."). Never touches the disk: an unknown path is queued for a worker.
    bool checkImagePath(const QString& path);
    // The same, but a path whose answer has not come yet is looked up here and now.
    bool checkImagePathNow(const QString& path);
    // Asks again whether path exists (its row was edited).
    void recheck(const QString& path);
    // Asks again for every path asked so far (the files may have changed while the editor was not
    // active). The earlier answers stand until the new ones come; a path that was bad only for
    // want of its file is good again once its file is there.
    void recheckAll();
    // Path is bad because no file of that name exists (found so elsewhere), with its problem.
    void markMissing(const QString& path, const QString& problem);
    // No question is waiting for its answer, and every answer has been announced.
    bool idle() const { return inFlight.isEmpty() && !announcePending; }
    // File-system queries made on the interface thread (only checkImagePathNow makes them).
    int interfaceThreadQueries() const { return directQueries; }

    // Every path known to be bad.
    QSet<QString> badPaths;
    // A bad path's problem as the editor shows it.
    QHash<QString, QString> pathProblems;

signals:
    // Answers came and were applied; newlyBad: a path joined badPaths through them; newlyGood: a
    // missing file has come, and its path left badPaths.
    void answersArrived(bool newlyBad, bool newlyGood);

private:
    bool judge(const QString& path, bool exists);
    // The answer from what is known already; nothing when the disk must be asked.
    std::optional<bool> knownAnswer(const QString& path);
    void ask(const QString& path);
    void sendQuestions();
    void takeAnswers(const std::vector<std::pair<QString, bool>>& answers);
    void announce();
    static constexpr int announceIntervalMs = 50;
    QTimer announceTimer;
    bool announcePending = false;
    bool pendingNewlyBad = false;
    bool pendingNewlyGood = false;

    QHash<QString, bool> exists;
    // The paths in badPaths for want of their file alone: the only ones a new answer can clear
    // (a file that fails to decode stays bad though it exists).
    QSet<QString> missing;
    QSet<QString> inFlight;
    QStringList questions;
    bool sendScheduled = false;
    int directQueries = 0;
    WorkerMailbox workers{this, WorkerPool::PathChecks};
};
