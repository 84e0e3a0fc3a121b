#include "rulessession.h"

#include "linediff.h"

#include "references/referencemodel.h"
#include "references/rulesfile.h"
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

// The name of the section whose header is the line at [begin, end), if it is one.
std::optional<QString> headerName(QByteArrayView line, rules::Encoding encoding)
{
    qsizetype at = 0;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
        ++at;
    if (at >= line.size() || line[at] != '[')
        return std::nullopt;
    const QByteArrayView text = line.sliced(at + 1);
    const qsizetype close = rules::headerClose(text, encoding);
    if (close < 0)
        return std::nullopt;
    return rules::decodeAs(text.first(close), encoding).trimmed();
}

// Adds to \a sections those whose lines [begin, end) of \a bytes touches: the
// section of the line at \a begin and every one whose header lies in the range.
void addSectionsTouched(const QByteArray& bytes, qsizetype begin, qsizetype end, rules::Encoding encoding,
                        QStringList& sections)
{
    auto add = [&](const QString& name) {
        if (!name.isEmpty() && !sections.contains(name, Qt::CaseInsensitive))
            sections << name;
    };
    auto lineEnd = [&](qsizetype from) {
        while (from < bytes.size() && bytes[from] != '\n' && bytes[from] != '\r')
            ++from;
        return from;
    };
    const QByteArrayView view(bytes);
    qsizetype start = std::min(begin, bytes.size());
    while (start > 0 && bytes[start - 1] != '\n' && bytes[start - 1] != '\r')
        --start;
    // The header above: the section the first line belongs to.
    for (qsizetype line = start;;) {
        if (const auto name = headerName(view.sliced(line, lineEnd(line) - line), encoding)) {
            add(*name);
            break;
        }
        if (line == 0)
            break;
        qsizetype previous = line - 1;
        if (previous > 0 && bytes[previous] == '\n' && bytes[previous - 1] == '\r')
            --previous;
        while (previous > 0 && bytes[previous - 1] != '\n' && bytes[previous - 1] != '\r')
            --previous;
        line = previous;
    }
    for (qsizetype line = start; line < bytes.size() && line <= end;) {
        const qsizetype stop = lineEnd(line);
        if (const auto name = headerName(view.sliced(line, stop - line), encoding))
            add(*name);
        line = stop < bytes.size() && bytes[stop] == '\r' && stop + 1 < bytes.size() && bytes[stop + 1] == '\n'
            ? stop + 2
            : stop + 1;
    }
}

// The lines of \a bytes from \a begin, a line's start, to \a end, the start
// of a later line (or the end), as text; none when the range is empty.
QStringList wholeLines(const QByteArray& bytes, qsizetype begin, qsizetype end, rules::Encoding encoding)
{
    if (end <= begin)
        return {};
    QByteArrayView text = QByteArrayView(bytes).sliced(begin, end - begin);
    if (text.endsWith('\n'))
        text.chop(1);
    if (text.endsWith('\r'))
        text.chop(1);
    QString decoded = rules::decodeAs(text, encoding);
    decoded.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    decoded.replace(u'\r', u'\n');
    return decoded.split(u'\n');
}

// How many lines may differ for a whole write to be told line by line.
constexpr int MaxLineEdits = 2000;

// The change from \a before to \a after as splices of the runs of whole
// lines it changed (their line ends included); nullopt when too many lines
// differ to tell them apart.
std::optional<std::vector<IniDocument::Splice>> lineHunks(const QByteArray& before, const QByteArray& after)
{
    // Where each line starts, and the end.
    auto starts = [](const QByteArray& bytes) {
        std::vector<qsizetype> at;
        qsizetype i = 0;
        while (i < bytes.size()) {
            at.push_back(i);
            while (i < bytes.size() && bytes[i] != '\n' && bytes[i] != '\r')
                ++i;
            if (i < bytes.size())
                i += bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n' ? 2 : 1;
        }
        at.push_back(bytes.size());
        return at;
    };
    const std::vector<qsizetype> a = starts(before);
    const std::vector<qsizetype> b = starts(after);
    auto line = [](const QByteArray& bytes, const std::vector<qsizetype>& at, int i) {
        return QByteArrayView(bytes).sliced(at[std::size_t(i)], at[std::size_t(i) + 1] - at[std::size_t(i)]);
    };
    const auto edits = shortestEdit(
        int(a.size()) - 1, int(b.size()) - 1, [&](int i, int j) { return line(before, a, i) == line(after, b, j); },
        MaxLineEdits);
    if (!edits)
        return std::nullopt;
    std::vector<IniDocument::Splice> hunks;
    std::vector<std::pair<qsizetype, qsizetype>> replacements; // of after, per hunk
    int x = 0;                                                 // the lines of before and after passed
    int y = 0;
    for (const SequenceEdit& edit : *edits) {
        // The lines both share before the edit are passed in both.
        const int common = edit.added ? edit.index - y : edit.index - x;
        x += common;
        y += common;
        if (hunks.empty() || common > 0) {
            hunks.push_back({a[std::size_t(x)], a[std::size_t(x)], {}});
            replacements.emplace_back(b[std::size_t(y)], b[std::size_t(y)]);
        }
        if (edit.added)
            replacements.back().second = b[std::size_t(++y)];
        else
            hunks.back().end = a[std::size_t(++x)];
    }
    for (std::size_t i = 0; i < hunks.size(); ++i)
        hunks[i].bytes = after.mid(replacements[i].first, replacements[i].second - replacements[i].first);
    return hunks;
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
        // A copy read anew (another command read the file after a change
        // that was undone, or the cache let it go) is the same file when its
        // bytes are.
        const auto now = rules::wholeFile(file.path);
        if (!now || !(rules::sameCopy(file.bytes, *now) || file.bytes == *now))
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
    return rules::artFileOf(path_, rules);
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
    std::optional<rules::EditPlan> rulesPlan;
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
        rulesPlan = plan;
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
    // The sections of rules files written whole (a restore) are found from what changed in them.
    QStringList iniFiles;
    for (const auto& read : {current, request.writes.empty() ? nullptr : artReading()})
        if (read)
            for (const rules::ReadFile& file : read->files())
                iniFiles << file.path;
    allowLostContent_ = request.allowLostContent;
    CommitReport written = writeFiles(writes, request.from, true, iniFiles);
    allowLostContent_ = false;
    if (!written.saved()) {
        written.changedKeys = 0;
        return written;
    }
    written.changedKeys = std::max(report.changedKeys, written.changedKeys);
    for (const QString& section : written.sections)
        if (!report.sections.contains(section, Qt::CaseInsensitive))
            report.sections << section;
    written.sections = report.sections;
    afterCommit(current, rulesPlan, request);
    Step& step = steps_.back();
    step.undoOf = restoring_;
    step.window = request.window;
    step.summary = request.summary;
    step.sections = report.sections;
    step.changedKeys = written.changedKeys;
    emit changed(written.files, written.sections, request.from);
    emit historyChanged();
    return written;
}

void RulesSession::afterCommit(const std::shared_ptr<const RulesReading>& before,
                               const std::optional<rules::EditPlan>& plan, const CommitRequest& request)
{
    derived_.clear();
    // A whole file of the reading written, or the art file: read them again.
    bool whole = !request.artKeys.empty() || !request.artLines.empty() || !before;
    if (before)
        for (const FileWrite& write : request.writes)
            for (const rules::ReadFile& file : before->files())
                whole = whole || file.path == write.path;
    if (whole) {
        snapshot_.reset();
        return;
    }
    // Values changed in their lines: the reading of the files now, made from
    // the one before instead of reading every file again.
    std::optional<RulesReading> next;
    if (plan)
        for (const auto& file : plan->files) {
            const auto it = written_.constFind(before->files()[std::size_t(file.file)].path);
            if (it == written_.constEnd()) {
                snapshot_.reset();
                return;
            }
            std::vector<RulesReading::Splice> values;
            for (const auto& splice : file.splices)
                values.push_back(RulesReading::Splice{splice.begin, splice.end, splice.bytes});
            next = (next ? *next : *before).withSplices(file.file, values, *it);
            if (!next) {
                snapshot_.reset();
                return;
            }
        }
    if (!next)
        return; // nothing of the reading was written (new.dat, a string table)
    takeReading(std::move(*next));
}

void RulesSession::takeReading(RulesReading next)
{
    auto snapshot = std::make_unique<Snapshot>();
    snapshot->reading = std::make_shared<const RulesReading>(std::move(next));
    snapshot->checkedInCommand = rules::currentFreshnessCommand();
    if (snapshot_ && snapshot_->artLooked) {
        snapshot->artLooked = true;
        snapshot->artPath = snapshot_->artPath;
        snapshot->art = snapshot_->art;
    }
    snapshot_ = std::move(snapshot);
}

void RulesSession::readingAfterStep(const std::shared_ptr<const RulesReading>& before, const Step& step, bool forward,
                                    const QHash<QString, QByteArray>& was)
{
    derived_.clear();
    auto readAgain = [this] { snapshot_.reset(); };
    if (!before || !snapshot_ || snapshot_->reading != before)
        return readAgain();
    // The values of a save put back in their lines: the reading made from the
    // one before, as after the save; anything else is read again.
    std::optional<RulesReading> next;
    for (const Step::File& file : step.files) {
        if (snapshot_->artLooked) {
            bool art = file.path == snapshot_->artPath;
            if (snapshot_->art)
                for (const rules::ReadFile& read : snapshot_->art->files())
                    art = art || read.path == file.path;
            if (art)
                return readAgain();
        }
        int index = -1;
        for (int i = 0; i < int(before->files().size()); ++i)
            if (before->files()[std::size_t(i)].path == file.path)
                index = i;
        if (index < 0)
            continue; // not read with the rules (new.dat, a string table)
        const auto it = written_.constFind(file.path);
        if (it == written_.constEnd() || before->files()[std::size_t(index)].bytes != was.value(file.path))
            return readAgain();
        std::vector<RulesReading::Splice> values;
        for (const auto& splice : forward ? file.forward : file.backward)
            values.push_back(RulesReading::Splice{splice.begin, splice.end, splice.bytes});
        next = (next ? *next : *before).withSplices(index, values, *it);
        if (!next)
            return readAgain();
    }
    if (next)
        takeReading(std::move(*next));
}

CommitReport RulesSession::writeFiles(const std::vector<FileWrite>& writes, const QObject* from, bool withBackups,
                                      const QStringList& iniFiles, bool record)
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
    written_.clear();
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
        written_.insert(write.path, after);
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
        const rules::Encoding encoding = rules::detectEncoding(d.after);
        // A file written whole: its change as the runs of lines it changed.
        const std::optional<std::vector<IniDocument::Splice>> hunks =
            d.splices.empty() ? lineHunks(d.before, d.after) : std::nullopt;
        if (!d.splices.empty()) {
            file.forward = d.splices;
        } else if (hunks) {
            file.forward = *hunks;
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
        const bool ini = d.splices.empty() && iniFiles.contains(d.path);
        for (std::size_t i = 0; i < file.forward.size(); ++i) {
            const auto& f = file.forward[i];
            const auto& b = file.backward[i];
            if (hunks) {
                // Whole lines: those removed, then those put in their place.
                if (i < 50) {
                    file.linesBefore << wholeLines(d.before, f.begin, f.end, encoding);
                    file.linesAfter << wholeLines(d.after, b.begin, b.end, encoding);
                }
                if (ini && f.end > f.begin)
                    addSectionsTouched(d.before, f.begin, f.end - 1, encoding, report.sections);
                if (ini && b.end > b.begin)
                    addSectionsTouched(d.after, b.begin, b.end - 1, encoding, report.sections);
                continue;
            }
            if (i < 50) {
                file.linesBefore << touchedLines(d.before, f.begin, f.end, encoding);
                file.linesAfter << touchedLines(d.after, b.begin, b.end, encoding);
            }
            if (ini) {
                addSectionsTouched(d.before, f.begin, f.end, encoding, report.sections);
                addSectionsTouched(d.after, b.begin, b.end, encoding, report.sections);
            }
        }
        step.files.push_back(std::move(file));
    }
    if (record) {
        steps_.resize(std::size_t(done_));
        steps_.push_back(std::move(step));
        if (int(steps_.size()) > KeptSteps)
            steps_.erase(steps_.begin(), steps_.begin() + (int(steps_.size()) - KeptSteps));
        done_ = int(steps_.size());
    }
    report.outcome = CommitReport::Saved;
    report.changedKeys = int(done.size());
    return report;
}

namespace {

// The bytes of a step's file now, when they are those it had before the step
// (\a before) or after it; else nullopt, and \a report says why.
std::optional<QByteArray> stepFileNow(const Step::File& file, bool before, CommitReport& report)
{
    auto now = rules::wholeFile(file.path);
    if (!now && before && !file.existedBefore)
        now = QByteArray(); // a file the step made: not there while it is undone
    const qsizetype size = before ? file.beforeSize : file.afterSize;
    const size_t hash = before ? file.beforeHash : file.afterHash;
    if (!now || now->size() != size || bytesHash(*now) != hash) {
        report.outcome = CommitReport::Failed;
        report.write.status = now ? rules::WriteStatus::ChangedOnDisk : rules::WriteStatus::FileMissing;
        report.failedFile = file.path;
        return std::nullopt;
    }
    return now;
}

} // namespace

CommitReport RulesSession::applyStep(int index, bool forward, const QObject* from)
{
    CommitReport report;
    const Step& step = steps_[std::size_t(index)];
    const std::shared_ptr<const RulesReading> before = snapshot_ ? snapshot_->reading : nullptr;
    QHash<QString, QByteArray> was; // the bytes of the step's files before it is taken back or done again
    std::vector<FileWrite> writes;
    for (const Step::File& file : step.files) {
        const std::optional<QByteArray> now = stepFileNow(file, forward, report);
        if (!now)
            return report;
        was.insert(file.path, *now);
        const auto& splices = forward ? file.forward : file.backward;
        // A file the step made is removed again, and needs no backup.
        const bool backup = file.backup && (forward || file.existedBefore);
        writes.push_back(FileWrite{file.path, rules::applySplices(*now, splices), *now, backup, false, splices});
    }
    // The steps stay as they are: only the place in them moves.
    CommitReport written = writeFiles(writes, from, true, {}, false);
    if (!written.saved())
        return written;
    readingAfterStep(before, step, forward, was);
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
    if (index < 0 || index >= int(steps_.size()) || index == done_)
        return report;
    // Each file as it was before the step: the later steps done taken back in
    // turn, or the undone steps before it done again.
    QHash<QString, QByteArray> bytes;
    QStringList order;
    auto take = [&](const Step::File& file, bool forward) {
        if (bytes.contains(file.path))
            return true;
        const std::optional<QByteArray> now = stepFileNow(file, forward, report);
        if (!now)
            return false;
        bytes.insert(file.path, *now);
        order << file.path;
        return true;
    };
    for (int i = done_ - 1; i >= index; --i)
        for (const Step::File& file : steps_[std::size_t(i)].files) {
            if (!take(file, false))
                return report;
            bytes[file.path] = rules::applySplices(bytes[file.path], file.backward);
        }
    for (int i = done_; i < index; ++i)
        for (const Step::File& file : steps_[std::size_t(i)].files) {
            if (!take(file, true))
                return report;
            bytes[file.path] = rules::applySplices(bytes[file.path], file.forward);
        }
    CommitRequest request;
    request.window = QStringLiteral("修改历史");
    request.summary = QStringLiteral("还原到第 %1 步之前").arg(index + 1);
    request.from = from;
    for (const QString& path : order)
        request.writes.push_back(FileWrite{path, bytes.value(path), rules::wholeFile(path), true, false, {}});
    restoring_ = true;
    report = commit(request);
    restoring_ = false;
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
    restoring_ = true;
    report = commit(request);
    restoring_ = false;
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
