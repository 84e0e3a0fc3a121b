#include "rulessession.h"

#include "references/referencemodel.h"
#include "rules/platform.h"
#include "rules/bytes.h"
#include "rules/encoding.h"
#include "rules/profile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace zerabel::session {

using rules::IniDocument;
using rules::RulesReading;

size_t bytesHash(QByteArrayView bytes)
{
    return qHashBits(bytes.data(), size_t(bytes.size()), 0x5a2eb31u);
}

namespace {

// The lines of \a bytes that [begin, end) touches, whole, as text.
QStringList touchedLines(const QByteArray& bytes, qsizetype begin, qsizetype end, rules::Encoding encoding)
{
    qsizetype from = begin;
    while (from > 0 && bytes[from - 1] != '\n' && bytes[from - 1] != '\r')
        --from;
    qsizetype to = std::max(end, begin);
    // A change of a whole file (a new rules file) shows its first lines: the
    // history lists what changed, it is no viewer of the file.
    constexpr qsizetype ShownBytes = 16 * 1024;
    const bool more = to - from > ShownBytes;
    if (more)
        to = from + ShownBytes;
    while (to < bytes.size() && bytes[to] != '\n' && bytes[to] != '\r')
        ++to;
    QString text = rules::decodeAs(QByteArrayView(bytes).sliced(from, to - from), encoding);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    if (more)
        lines << QStringLiteral("……");
    return lines;
}

// The splices that take \a forward (splices of \a before) back, as splices of the bytes after them.
std::vector<IniDocument::Splice> inverseOf(const QByteArray& before, const std::vector<IniDocument::Splice>& forward)
{
    std::vector<IniDocument::Splice> back;
    qsizetype shift = 0;
    for (const auto& s : forward) {
        const qsizetype begin = s.begin + shift;
        back.push_back(IniDocument::Splice{begin, begin + s.bytes.size(), before.mid(s.begin, s.end - s.begin)});
        shift += s.bytes.size() - (s.end - s.begin);
    }
    return back;
}

// One file a commit writes: the splices of the bytes it must hold now.
struct Pending {
    QString path;
    std::optional<QByteArray> expected; // nullopt: whatever it holds (then the write replaces all of it)
    std::vector<IniDocument::Splice> splices;
    QByteArray whole; // the new bytes when splices are empty
    bool backup = true;
    rules::Encoding encoding = rules::Encoding::Gbk;
};

} // namespace

struct RulesSession::Snapshot {
    std::shared_ptr<const RulesReading> reading;
    // The art file, read when first asked for.
    bool artLooked = false;
    QString artPath;
    std::shared_ptr<const RulesReading> art;
    quint64 checkedInCommand = 0;
};

RulesSession::RulesSession(const QString& path, rules::Backups& backups, QObject* parent)
    : QObject(parent)
    , path_(path)
    , id_(0)
    , backups_(backups)
{
    static quint64 sessions = 0;
    id_ = ++sessions;
}

RulesSession::~RulesSession() = default;

QString RulesSession::fileName() const
{
    return QFileInfo(path_).fileName();
}

QString RulesSession::gameFolder() const
{
    return QFileInfo(path_).absolutePath();
}

rules::Engine RulesSession::engine()
{
    const auto now = reading();
    return now ? now->engine() : chosenEngine_.value_or(rules::Engine::Game);
}

void RulesSession::setChosenEngine(std::optional<rules::Engine> engine)
{
    if (engine == chosenEngine_)
        return;
    chosenEngine_ = engine;
    snapshot_.reset();
    derived_.clear();
    emit changed({path_}, {}, this);
}

rules::Edition RulesSession::edition()
{
    const auto now = reading();
    return rules::editionFromName(now ? now->value(u"General", u"Name") : QString());
}

namespace {

// Include files are read from the profile layer's copies, regular files only.
std::optional<QByteArray> includeBytes(const QString& file)
{
    if (!rules::platform::fileIdentity(file).exists)
        return std::nullopt;
    return rules::wholeFile(file);
}

// Whether the files of a reading are still on disk as it read them: the
// paths of those that changed (or appeared, for missing include files).
QStringList changedSince(const RulesReading& reading)
{
    QStringList changed;
    for (const rules::ReadFile& file : reading.files()) {
        if (file.missing) {
            if (rules::platform::fileIdentity(file.path).exists)
                changed << file.path;
            continue;
        }
        const auto now = rules::wholeFile(file.path);
        if (!now || !rules::sameCopy(file.bytes, *now))
            changed << file.path;
    }
    return changed;
}

} // namespace

std::shared_ptr<const RulesReading> RulesSession::readNow()
{
    const auto main = rules::wholeFile(path_);
    if (!main)
        return {};
    rules::Engine engine = chosenEngine_.value_or(rules::Engine::Game);
    if (!chosenEngine_)
        engine = rules::detectEngine(rules::engineMarks(*main), gameFolder());
    auto reading = std::make_shared<const RulesReading>(RulesReading::read(path_, *main, engine, includeBytes));
    if (!chosenEngine_ && engine != rules::Engine::Phobos && reading->files().size() > 1) {
        // An include file may show what the main file does not.
        rules::EngineMarks marks = rules::engineMarks(*main);
        for (const rules::ReadFile& file : reading->files()) {
            const rules::EngineMarks more = rules::engineMarks(file.bytes);
            marks.phobosInclude |= more.phobosInclude;
            marks.phobosInherits |= more.phobosInherits;
        }
        if (const rules::Engine found = rules::detectEngine(marks, gameFolder()); found != engine)
            reading = std::make_shared<const RulesReading>(RulesReading::read(path_, *main, found, includeBytes));
    }
    return reading;
}

QString RulesSession::artPathFor(const RulesReading* rules) const
{
    const bool redAlert2 =
        rules && rules::editionFromName(rules->value(u"General", u"Name")) == rules::Edition::RedAlert2;
    return rules::findIncludeFile(gameFolder(), redAlert2 ? QStringLiteral("art.ini") : QStringLiteral("artmd.ini"));
}

QString RulesSession::artPath()
{
    return artPathFor(reading().get());
}

std::shared_ptr<const RulesReading> RulesSession::reading()
{
    const quint64 command = rules::currentFreshnessCommand();
    if (snapshot_ && command != 0 && snapshot_->checkedInCommand == command)
        return snapshot_->reading;
    QStringList changedFiles;
    if (snapshot_ && snapshot_->reading) {
        changedFiles = changedSince(*snapshot_->reading);
        if (snapshot_->art)
            changedFiles += changedSince(*snapshot_->art);
        else if (snapshot_->artLooked)
            // An art file made since, in whichever capitals.
            if (const QString art = artPathFor(snapshot_->reading.get()); rules::platform::fileIdentity(art).exists)
                changedFiles << art;
        if (changedFiles.isEmpty()) {
            snapshot_->checkedInCommand = command;
            return snapshot_->reading;
        }
    }
    const bool hadOne = snapshot_ && snapshot_->reading;
    snapshot_ = std::make_unique<Snapshot>();
    snapshot_->reading = readNow();
    snapshot_->checkedInCommand = command;
    derived_.clear();
    if (hadOne)
        emit changed(changedFiles, {}, nullptr);
    return snapshot_->reading;
}

std::shared_ptr<const RulesReading> RulesSession::artReading()
{
    const auto rules = reading();
    if (!rules || !snapshot_)
        return {};
    if (!snapshot_->artLooked) {
        snapshot_->artLooked = true;
        snapshot_->artPath = artPathFor(rules.get());
        if (const auto bytes = includeBytes(snapshot_->artPath))
            snapshot_->art = std::make_shared<const RulesReading>(
                RulesReading::read(snapshot_->artPath, *bytes, rules->engine(), includeBytes));
    }
    return snapshot_->art;
}

std::shared_ptr<const rules::ReferenceModel> RulesSession::references()
{
    // The model shares the reading it is made of.
    const std::shared_ptr<const RulesReading> now = reading();
    return derived<rules::ReferenceModel>("references",
                                          [now](const RulesReading&) { return rules::ReferenceModel(now); });
}

CommitReport RulesSession::commit(const CommitRequest& request)
{
    CommitReport report;
    std::vector<FileWrite> writes;
    auto current = reading();
    if (!request.keys.empty() || !request.lines.empty()) {
        if (!current) {
            report.outcome = CommitReport::Failed;
            report.write.status =
                QFileInfo::exists(path_) ? rules::WriteStatus::SystemError : rules::WriteStatus::FileMissing;
            report.failedFile = path_;
            return report;
        }
        std::vector<rules::KeyEdit> keys = request.keys;
        rules::EditPlan plan = rules::planEdits(*current, keys, request.lines);
        if (plan.refused()) {
            report.outcome = CommitReport::Refused;
            report.refusedIndex = plan.refusedIndex;
            report.refusedPart = plan.refusedPart;
            report.refusal = plan.refusal;
            return report;
        }
        if (!plan.conflicts.empty()) {
            bool lineConflict = false;
            for (const rules::EditConflict& conflict : plan.conflicts)
                lineConflict |= conflict.line > 0;
            if (!request.overwriteConflicts || lineConflict) {
                report.outcome = CommitReport::Conflict;
                report.conflicts = plan.conflicts;
                return report;
            }
            for (rules::KeyEdit& key : keys)
                key.checked = false;
            plan = rules::planEdits(*current, keys, request.lines);
        }
        report.changedKeys = plan.changedKeys;
        report.sections = plan.sections;
        for (const auto& file : plan.files) {
            const rules::ReadFile& read = current->files()[std::size_t(file.file)];
            writes.push_back(FileWrite{read.path, rules::applySplices(read.bytes, file.splices), read.bytes, true,
                                       false, file.splices});
        }
    }
    if (!request.artKeys.empty() || !request.artLines.empty()) {
        const auto art = artReading();
        if (!art) {
            report.outcome = CommitReport::Failed;
            report.write.status = rules::WriteStatus::FileMissing;
            report.failedFile = artPath();
            return report;
        }
        std::vector<rules::KeyEdit> keys = request.artKeys;
        if (request.overwriteConflicts)
            for (rules::KeyEdit& key : keys)
                key.checked = false;
        const rules::EditPlan plan = rules::planEdits(*art, keys, request.artLines);
        if (plan.refused()) {
            report.outcome = CommitReport::Refused;
            report.refusedIndex = int(request.keys.size() + request.lines.size()) + plan.refusedIndex;
            report.refusedPart = plan.refusedPart;
            report.refusal = plan.refusal;
            return report;
        }
        if (!plan.conflicts.empty()) {
            report.outcome = CommitReport::Conflict;
            report.conflicts = plan.conflicts;
            return report;
        }
        report.changedKeys += plan.changedKeys;
        for (const QString& section : plan.sections)
            if (!report.sections.contains(section))
                report.sections << section;
        for (const auto& file : plan.files) {
            const rules::ReadFile& read = art->files()[std::size_t(file.file)];
            writes.push_back(FileWrite{read.path, rules::applySplices(read.bytes, file.splices), read.bytes, true,
                                       false, file.splices});
        }
    }
    for (const FileWrite& write : request.writes)
        writes.push_back(write);
    if (writes.empty()) {
        report.outcome = CommitReport::NothingChanged;
        return report;
    }
    if (request.checkOnly) {
        report.outcome = CommitReport::Saved;
        return report;
    }
    allowLostContent_ = request.allowLostContent;
    CommitReport written = writeFiles(writes, request.from, true);
    allowLostContent_ = false;
    if (!written.saved()) {
        written.changedKeys = 0;
        return written;
    }
    written.changedKeys = std::max(report.changedKeys, written.changedKeys);
    written.sections = report.sections;
    Step& step = steps_.back();
    step.window = request.window;
    step.summary = request.summary;
    step.sections = report.sections;
    step.changedKeys = written.changedKeys;
    emit changed(written.files, written.sections, request.from);
    emit historyChanged();
    return written;
}

CommitReport RulesSession::writeFiles(const std::vector<FileWrite>& writes, const QObject* from, bool withBackups)
{
    Q_UNUSED(from);
    CommitReport report;
    Step step;
    step.when = QDateTime::currentDateTime();
    struct Done {
        QString path;
        QByteArray before;
        QByteArray after;
        bool existed;
        std::vector<IniDocument::Splice> splices;
        bool backup;
    };
    std::vector<Done> done;
    auto rollBack = [&] {
        for (auto it = done.rbegin(); it != done.rend(); ++it) {
            const Done& d = *it;
            rules::editFile(d.path, rules::IfMissing::Fail, [&](IniDocument& document, rules::WriteResult& result) {
                if (document.bytes() != d.after)
                    return false;
                document.splice({IniDocument::Splice{0, document.bytes().size(), d.before}});
                result.changedKeys = 1;
                return true;
            });
        }
    };
    for (const FileWrite& write : writes) {
        QByteArray before;
        QByteArray after;
        bool existed = true;
        bool mismatch = false;
        rules::WriteOptions options;
        options.ifMissing = rules::IfMissing::Create;
        // The file as it was is kept by the replacement itself (a link of the
        // old file, a copy where that cannot be), before its first save of the run.
        options.backups = withBackups && write.backup ? &backups_ : nullptr;
        options.backupAlways = write.backupAlways;
        options.allowLostContent = allowLostContent_;
        const rules::WriteResult result =
            rules::editFile(write.path, options, [&](IniDocument& document, rules::WriteResult& r) {
                before = document.bytes();
                existed = !before.isEmpty() || QFileInfo::exists(write.path);
                if (write.expected && before != *write.expected) {
                    mismatch = true;
                    r.status = rules::WriteStatus::ChangedOnDisk;
                    return false;
                }
                if (before == write.bytes)
                    return false;
                if (!write.splices.empty() && write.expected)
                    document.splice(write.splices);
                else
                    document.splice({IniDocument::Splice{0, before.size(), write.bytes}});
                after = document.bytes();
                r.changedKeys = 1;
                return true;
            });
        if (!result.ok() || mismatch) {
            rollBack();
            report.outcome = CommitReport::Failed;
            report.write = result;
            if (mismatch)
                report.write.status = rules::WriteStatus::ChangedOnDisk;
            if (result.status == rules::WriteStatus::BackupFailed) {
                report.backupFailed = true;
                report.write.systemMessage = result.backupError;
            }
            report.failedFile = write.path;
            return report;
        }
        if (result.changedKeys == 0)
            continue;
        if (!result.backupMade.isEmpty())
            report.backups << result.backupMade;
        report.files << write.path;
        done.push_back(Done{write.path, before, after, existed, write.splices, write.backup});
    }
    if (done.empty()) {
        report.outcome = CommitReport::NothingChanged;
        return report;
    }
    for (const Done& d : done) {
        Step::File file;
        file.path = d.path;
        file.beforeSize = d.before.size();
        file.afterSize = d.after.size();
        file.beforeHash = bytesHash(d.before);
        file.afterHash = bytesHash(d.after);
        file.existedBefore = d.existed;
        file.backup = d.backup;
        if (!d.splices.empty()) {
            file.forward = d.splices;
        } else {
            // The smallest splice that makes the change: the bytes both ends share are left out.
            qsizetype head = 0;
            const qsizetype shorter = std::min(d.before.size(), d.after.size());
            while (head < shorter && d.before[head] == d.after[head])
                ++head;
            qsizetype tail = 0;
            while (tail < shorter - head && d.before[d.before.size() - 1 - tail] == d.after[d.after.size() - 1 - tail])
                ++tail;
            file.forward = {
                IniDocument::Splice{head, d.before.size() - tail, d.after.mid(head, d.after.size() - tail - head)}};
        }
        file.backward = inverseOf(d.before, file.forward);
        const rules::Encoding encoding = rules::detectEncoding(d.after);
        for (std::size_t i = 0; i < file.forward.size() && i < 50; ++i) {
            const auto& f = file.forward[i];
            const auto& b = file.backward[i];
            file.linesBefore << touchedLines(d.before, f.begin, f.end, encoding);
            file.linesAfter << touchedLines(d.after, b.begin, b.end, encoding);
        }
        step.files.push_back(std::move(file));
    }
    steps_.resize(std::size_t(done_));
    steps_.push_back(std::move(step));
    if (int(steps_.size()) > KeptSteps)
        steps_.erase(steps_.begin(), steps_.begin() + (int(steps_.size()) - KeptSteps));
    done_ = int(steps_.size());
    snapshot_.reset();
    derived_.clear();
    report.outcome = CommitReport::Saved;
    report.changedKeys = int(done.size());
    return report;
}

CommitReport RulesSession::applyStep(int index, bool forward, const QObject* from)
{
    CommitReport report;
    // A copy: writing the files records a step of its own, which may move the history.
    const Step step = steps_[std::size_t(index)];
    std::vector<FileWrite> writes;
    for (const Step::File& file : step.files) {
        auto now = rules::wholeFile(file.path);
        if (!now && forward && !file.existedBefore)
            now = QByteArray(); // a file the step made: not there while it is undone
        const qsizetype size = forward ? file.beforeSize : file.afterSize;
        const size_t hash = forward ? file.beforeHash : file.afterHash;
        if (!now || now->size() != size || bytesHash(*now) != hash) {
            report.outcome = CommitReport::Failed;
            report.write.status = now ? rules::WriteStatus::ChangedOnDisk : rules::WriteStatus::FileMissing;
            report.failedFile = file.path;
            return report;
        }
        const auto& splices = forward ? file.forward : file.backward;
        // A file the step made is removed again, and needs no backup.
        const bool backup = file.backup && (forward || file.existedBefore);
        writes.push_back(FileWrite{file.path, rules::applySplices(*now, splices), *now, backup, false, splices});
    }
    // The steps stay as they are: writeFiles records one more, which is taken off again.
    const std::vector<Step> kept = steps_;
    const int keptDone = done_;
    done_ = int(steps_.size());
    CommitReport written = writeFiles(writes, from, true);
    steps_ = kept;
    done_ = keptDone;
    if (!written.saved())
        return written;
    done_ = forward ? index + 1 : index;
    for (const Step::File& file : step.files)
        if (!forward && !file.existedBefore && file.beforeSize == 0)
            QFile::remove(file.path);
    written.sections = step.sections;
    written.changedKeys = step.changedKeys;
    emit changed(written.files, written.sections, from);
    emit historyChanged();
    return written;
}

CommitReport RulesSession::undo(const QObject* from)
{
    if (!canUndo())
        return {};
    return applyStep(done_ - 1, false, from);
}

CommitReport RulesSession::redo(const QObject* from)
{
    if (!canRedo())
        return {};
    return applyStep(done_, true, from);
}

CommitReport RulesSession::restoreBefore(int index, const QObject* from)
{
    CommitReport report;
    if (index < 0 || index >= done_)
        return report;
    // Each file as it was before the step: the later steps taken back in turn.
    QHash<QString, QByteArray> bytes;
    QStringList order;
    for (int i = done_ - 1; i >= index; --i)
        for (const Step::File& file : steps_[std::size_t(i)].files) {
            if (!bytes.contains(file.path)) {
                const auto now = rules::wholeFile(file.path);
                if (!now || now->size() != file.afterSize || bytesHash(*now) != file.afterHash) {
                    report.outcome = CommitReport::Failed;
                    report.write.status = now ? rules::WriteStatus::ChangedOnDisk : rules::WriteStatus::FileMissing;
                    report.failedFile = file.path;
                    return report;
                }
                bytes.insert(file.path, *now);
                order << file.path;
            }
            bytes[file.path] = rules::applySplices(bytes[file.path], file.backward);
        }
    CommitRequest request;
    request.window = QStringLiteral("修改历史");
    request.summary = QStringLiteral("还原到第 %1 步之前").arg(index + 1);
    request.from = from;
    for (const QString& path : order)
        request.writes.push_back(FileWrite{path, bytes.value(path), rules::wholeFile(path), true, false, {}});
    report = commit(request);
    if (report.saved())
        steps_.back().undoOf = true;
    return report;
}

CommitReport RulesSession::restoreBackup(const QString& backupPath, const QObject* from)
{
    CommitReport report;
    const auto bytes = rules::platform::readWholeFile(backupPath);
    if (!bytes) {
        report.outcome = CommitReport::Failed;
        report.write.status = rules::WriteStatus::FileMissing;
        report.failedFile = backupPath;
        return report;
    }
    CommitRequest request;
    request.window = QStringLiteral("修改历史");
    request.summary = QStringLiteral("还原为备份 %1").arg(QFileInfo(backupPath).fileName());
    request.from = from;
    request.writes.push_back(FileWrite{path_, *bytes, rules::wholeFile(path_), true, false, {}});
    report = commit(request);
    if (report.saved())
        steps_.back().undoOf = true;
    return report;
}

std::vector<RulesSession::ChangedLines> RulesSession::changedLines(int index) const
{
    std::vector<ChangedLines> out;
    if (index < 0 || index >= int(steps_.size()))
        return out;
    for (const Step::File& file : steps_[std::size_t(index)].files)
        out.push_back(ChangedLines{file.path, file.linesBefore, file.linesAfter});
    return out;
}

} // namespace zerabel::session
