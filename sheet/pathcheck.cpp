/*
 * Answers whether image-list paths are bad without letting painting wait on the disk. knownAnswer
 * decides from badPaths and the cached existence answers. An unknown path is queued by ask and
 * sent on the next event-loop turn in worker jobs of up to 256 paths. takeAnswers stores each
 * answer, clears paths that were bad only because their file was missing, and judges the rest.
 * announce then emits answersArrived at most once per interval, with the flags of answers in
 * between merged. Only checkImagePathNow queries the file system on the calling thread.
 */
#include "sheet/pathcheck.h"

#include "sheet/imagelist.h"
#include "sheet/imageload.h"
#include "sheet/strings.h"

#include <QTimer>

namespace {

// Paths per worker job: large enough that the answers come in few batches, small enough that the
// first rows are answered at once.
constexpr qsizetype questionsPerJob = 256;

using Answers = std::vector<std::pair<QString, bool>>;

} // namespace

ImagePathChecks::ImagePathChecks(QObject* parent) : QObject(parent) {
    // Answers to a long list come in hundreds of batches; whoever listens (the editor looks for
    // the first bad row of the whole list) hears of them at most once per interval.
    announceTimer.setSingleShot(true);
    announceTimer.setInterval(announceIntervalMs);
    // Answers that came during the interval are announced when it ends; with none pending the
    // timer just lapses, and the next answer is announced at once.
    connect(&announceTimer, &QTimer::timeout, this, [this] {
        if (announcePending) announce();
    });
}

ImagePathChecks::~ImagePathChecks() {
    workers.close();
}

// Returns true for a bad path. A path already bad keeps its first problem text. Only not-found
// paths join missing, so a later found answer can clear them; the extension is checked only for
// files that exist.
bool ImagePathChecks::judge(const QString& path, bool found) {
    if (badPaths.contains(path)) return true;
    if (!found) {
        badPaths.insert(path);
        pathProblems.insert(path, langText(90));
        missing.insert(path);
        return true;
    }
    QString extension = fileExtension(path);
    if (isListImageExtension(extension)) return false;
    badPaths.insert(path);
    pathProblems.insert(path, QStringLiteral("Unsupported image file format."));
    return true;
}

std::optional<bool> ImagePathChecks::knownAnswer(const QString& path) {
    // An empty path is never bad, and a path in badPaths is bad even before any existence answer
    // comes.
    if (path.isEmpty()) return false;
    if (badPaths.contains(path)) return true;
    const auto known = exists.constFind(path);
    if (known != exists.constEnd()) return judge(path, *known);
    return std::nullopt;
}

bool ImagePathChecks::checkImagePath(const QString& path) {
    if (const std::optional<bool> bad = knownAnswer(path)) return *bad;
    // A path already asked is not queued twice; until its answer comes it counts as good.
    if (!inFlight.contains(path)) ask(path);
    return false;
}

bool ImagePathChecks::checkImagePathNow(const QString& path) {
    if (const std::optional<bool> bad = knownAnswer(path)) return *bad;
    ++directQueries;
    const bool found = fileExists(path);
    exists.insert(path, found);
    return judge(path, found);
}

void ImagePathChecks::recheck(const QString& path) {
    if (path.isEmpty()) return;
    // Dropping the stored answer makes the path unknown until the new one arrives.
    exists.remove(path);
    ask(path);
}

void ImagePathChecks::recheckAll() {
    for (auto it = exists.constBegin(); it != exists.constEnd(); ++it)
        ask(it.key());
}

void ImagePathChecks::markMissing(const QString& path, const QString& problem) {
    badPaths.insert(path);
    pathProblems.insert(path, problem);
    missing.insert(path);
    // Asked again with the others when the editor is active again.
    if (!exists.contains(path)) exists.insert(path, false);
}

void ImagePathChecks::ask(const QString& path) {
    inFlight.insert(path);
    questions.append(path);
    // All questions asked before the event loop runs go out in one send.
    if (sendScheduled) return;
    // The questions of one paint go out together.
    sendScheduled = true;
    QTimer::singleShot(0, this, &ImagePathChecks::sendQuestions);
}

void ImagePathChecks::sendQuestions() {
    sendScheduled = false;
    const QStringList all = std::exchange(questions, {});
    // For example, 600 questions become jobs of 256, 256 and 88 paths.
    for (qsizetype from = 0; from < all.size(); from += questionsPerJob) {
        const QStringList part = all.mid(from, questionsPerJob);
        workers.run<Answers>(
            [part](const std::function<bool()>& stopped) {
                Answers answers;
                answers.reserve(size_t(part.size()));
                for (const QString& path : part) {
                    // A stopped job returns only the paths it checked before stopping.
                    if (stopped()) break;
                    answers.emplace_back(path, fileExists(path));
                }
                return answers;
            },
            [this](Answers& answers) { takeAnswers(answers); });
    }
}

void ImagePathChecks::takeAnswers(const Answers& answers) {
    bool newlyBad = false;
    bool newlyGood = false;
    for (const auto& [path, found] : answers) {
        inFlight.remove(path);
        exists.insert(path, found);
        // Clearing comes first so that the next line judges the path afresh; a file that now
        // exists but has an unsupported extension becomes bad again with that problem.
        if (found && missing.remove(path) && badPaths.remove(path)) newlyGood = true;
        if (!badPaths.contains(path) && judge(path, found)) newlyBad = true;
    }
    pendingNewlyBad = pendingNewlyBad || newlyBad;
    pendingNewlyGood = pendingNewlyGood || newlyGood;
    announcePending = true;
    // With no interval running, announce at once; otherwise the timer's timeout announces.
    if (!announceTimer.isActive()) announce();
}

void ImagePathChecks::announce() {
    announcePending = false;
    const bool newlyBad = std::exchange(pendingNewlyBad, false);
    const bool newlyGood = std::exchange(pendingNewlyGood, false);
    // Restarting the timer opens a new interval during which answers are only collected.
    announceTimer.start();
    emit answersArrived(newlyBad, newlyGood);
}
