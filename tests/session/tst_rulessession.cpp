// The open rules file: one commit path for every write, checked against what
// the window showed, backed up, and undone and redone byte for byte.

#include "session/rulessession.h"

#include "rules/profile.h"
#include "rules/profiletesting.h"
#include "files.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace zerabel;
using namespace zerabel::session;
using namespace Qt::StringLiterals;

namespace {

QByteArray read(const QString& path)
{
    return test::readBytes(path);
}

CommitRequest keys(std::vector<rules::KeyEdit> edits)
{
    CommitRequest request;
    request.window = u"测试"_s;
    request.keys = std::move(edits);
    return request;
}

rules::KeyEdit edit(const QString& section, const QString& key, const QString& value, const QString& shown)
{
    return rules::KeyEdit{section, key, value, shown, true};
}

// Every line and header of a reading, with their places.
QStringList describe(const rules::RulesReading& r)
{
    QStringList out;
    for (const rules::RulesReading::Line& line : r.lines())
        out << QStringLiteral("%1:%2 %3-%4-%5-%6 %7=%8 %9")
                   .arg(line.file)
                   .arg(line.number)
                   .arg(line.begin)
                   .arg(line.valueBegin)
                   .arg(line.valueEnd)
                   .arg(line.end)
                   .arg(line.key.toString(), line.value.toString())
                   .arg(line.replacedBy);
    for (const rules::RulesReading::Section& section : r.sections())
        for (const rules::RulesReading::Header& header : section.headers)
            out << QStringLiteral("[%1] %2:%3 %4-%5-%6")
                       .arg(section.name)
                       .arg(header.file)
                       .arg(header.number)
                       .arg(header.begin)
                       .arg(header.body)
                       .arg(header.end);
    return out;
}

} // namespace

class TestRulesSession : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void saveUndoRedo();
    void saveIntoTwoFiles();
    void undoRefusedAfterAnotherProgram();
    void valueChangedBehindTheWindow();
    void notices();
    void wholeFilesInTheSameStep();
    void fileMadeByAStep();
    void aNewFileUndone();
    void restoreBeforeAStep();
    void restoresTellTheSectionsTheyChange();
    void lineEditAfterLinesMoved();
    void artFile();
    void readingAfterASaveIsTheFilesReading();
    void keysAddedAfterValuesEmptied();
    void randomSavesUndoneAndRedone_data();
    void randomSavesUndoneAndRedone();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<rules::Backups> backups_;
    QString rules_;
    const QByteArray original_ = "; my mod\r\n[General]\r\nName=x\r\n[#include]\r\n1=part.ini\r\n"
                                 "[E1]\r\nStrength=100 ; hp\r\nCost=200\r\n"_ba;
};

void TestRulesSession::init()
{
    rules::setVirtualWaitsForTests(true);
    dir_ = std::make_unique<QTemporaryDir>();
    backups_ = std::make_unique<rules::Backups>();
    rules_ = dir_->filePath(u"rulesmd.ini"_s);
    test::writeBytes(rules_, original_);
    test::writeBytes(dir_->filePath(u"part.ini"_s), "\r\n[E2]\r\nStrength=50\r\n"_ba);
}

void TestRulesSession::cleanup()
{
    rules::clearProfileCache();
    rules::setVirtualWaitsForTests(false);
}

void TestRulesSession::saveUndoRedo()
{
    RulesSession session(rules_, *backups_);
    QCOMPARE(session.engine(), rules::Engine::Ares);
    const CommitReport report = session.commit(keys({edit(u"E1"_s, u"Strength"_s, u"150"_s, u"100"_s)}));
    QVERIFY(report.saved());
    QCOMPARE(report.changedKeys, 1);
    QCOMPARE(report.files, QStringList{rules_});
    QCOMPARE(report.backups.size(), 1);
    QCOMPARE(read(report.backups[0]), original_);
    const QByteArray saved = read(rules_);
    QCOMPARE(saved, QByteArray(original_).replace("Strength=100 ;", "Strength=150 ;"));
    QCOMPARE(session.reading()->value(u"E1", u"Strength"), u"150"_s);
    QCOMPARE(session.steps().size(), std::size_t(1));
    QCOMPARE(session.steps()[0].sections, QStringList{u"E1"_s});
    QCOMPARE(session.changedLines(0)[0].before, QStringList{u"Strength=100 ; hp"_s});
    QCOMPARE(session.changedLines(0)[0].after, QStringList{u"Strength=150 ; hp"_s});

    QSignalSpy notices(&session, &RulesSession::changed);
    QVERIFY(session.undo().saved());
    QCOMPARE(read(rules_), original_);
    // The windows hear which sections the undo changed.
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices[0][1].toStringList(), QStringList{u"E1"_s});
    QVERIFY(!session.canUndo());
    // The reading after an undo or a redo is the files' as they are then.
    QCOMPARE(session.reading()->value(u"E1", u"Strength"), u"100"_s);
    QCOMPARE(session.reading()->files()[0].bytes, original_);
    QVERIFY(session.redo().saved());
    QCOMPARE(read(rules_), saved);
    QCOMPARE(session.reading()->value(u"E1", u"Strength"), u"150"_s);
    QCOMPARE(session.reading()->files()[0].bytes, saved);
    // One backup a run: undo and redo made no other.
    QCOMPARE(test::backups(dir_->path()).size(), 1);
    // A save after an undo drops what could be redone.
    QVERIFY(session.undo().saved());
    QVERIFY(session.commit(keys({edit(u"E1"_s, u"Cost"_s, u"300"_s, u"200"_s)})).saved());
    QVERIFY(!session.canRedo());
    QCOMPARE(session.steps().size(), std::size_t(1));
}

void TestRulesSession::saveIntoTwoFiles()
{
    RulesSession session(rules_, *backups_);
    const QByteArray part = read(dir_->filePath(u"part.ini"_s));
    const CommitReport report = session.commit(
        keys({edit(u"E1"_s, u"Cost"_s, u"250"_s, u"200"_s), edit(u"E2"_s, u"Strength"_s, u"60"_s, u"50"_s)}));
    QVERIFY(report.saved());
    QCOMPARE(report.files, (QStringList{rules_, dir_->filePath(u"part.ini"_s)}));
    QCOMPARE(report.backups.size(), 2);
    QCOMPARE(read(dir_->filePath(u"part.ini"_s)), "\r\n[E2]\r\nStrength=60\r\n"_ba);
    QCOMPARE(session.steps().size(), std::size_t(1));
    QVERIFY(session.undo().saved());
    QCOMPARE(read(rules_), original_);
    QCOMPARE(read(dir_->filePath(u"part.ini"_s)), part);
}

void TestRulesSession::undoRefusedAfterAnotherProgram()
{
    RulesSession session(rules_, *backups_);
    QVERIFY(session.commit(keys({edit(u"E1"_s, u"Cost"_s, u"250"_s, u"200"_s)})).saved());
    const QByteArray theirs = read(rules_) + "[NEW]\r\nX=1\r\n";
    test::writeBytes(rules_, theirs);
    const CommitReport report = session.undo();
    QCOMPARE(report.outcome, CommitReport::Failed);
    QCOMPARE(report.write.status, rules::WriteStatus::ChangedOnDisk);
    QCOMPARE(report.failedFile, rules_);
    QCOMPARE(read(rules_), theirs);
    QVERIFY(session.canUndo());
}

void TestRulesSession::valueChangedBehindTheWindow()
{
    RulesSession session(rules_, *backups_);
    QVERIFY(session.reading());
    test::writeBytes(rules_, QByteArray(original_).replace("Cost=200", "Cost=222"));
    CommitRequest request = keys({edit(u"E1"_s, u"Cost"_s, u"300"_s, u"200"_s)});
    CommitReport report = session.commit(request);
    QCOMPARE(report.outcome, CommitReport::Conflict);
    QCOMPARE(report.conflicts.size(), std::size_t(1));
    QCOMPARE(report.conflicts[0].now, std::optional<QString>(u"222"_s));
    QVERIFY(read(rules_).contains("Cost=222"));
    // The user said yes.
    request.overwriteConflicts = true;
    report = session.commit(request);
    QVERIFY(report.saved());
    QVERIFY(read(rules_).contains("Cost=300"));
}

void TestRulesSession::notices()
{
    RulesSession session(rules_, *backups_);
    QVERIFY(session.reading());
    QSignalSpy spy(&session, &RulesSession::changed);
    QObject window;
    CommitRequest request = keys({edit(u"E1"_s, u"Cost"_s, u"250"_s, u"200"_s)});
    request.from = &window;
    QVERIFY(session.commit(request).saved());
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy[0][0].toStringList(), QStringList{rules_});
    QCOMPARE(spy[0][1].toStringList(), QStringList{u"E1"_s});
    QCOMPARE(spy[0][2].value<const QObject*>(), &window);
    // Another program's change is told at the next look, from nobody.
    QVERIFY(session.reading());
    test::writeBytes(dir_->filePath(u"part.ini"_s), "\r\n[E2]\r\nStrength=70\r\n"_ba);
    QCOMPARE(session.reading()->value(u"E2", u"Strength"), u"70"_s);
    QCOMPARE(spy.size(), 2);
    QCOMPARE(spy[1][0].toStringList(), QStringList{dir_->filePath(u"part.ini"_s)});
    QCOMPARE(spy[1][2].value<const QObject*>(), nullptr);
}

void TestRulesSession::wholeFilesInTheSameStep()
{
    RulesSession session(rules_, *backups_);
    const QString list = dir_->filePath(u"new.dat"_s);
    test::writeBytes(list, "OLD\r\n"_ba);
    CommitRequest request = keys({edit(u"VehicleTypes"_s, u"1"_s, u"NEWTANK"_s, QString())});
    request.keys[0].shown.reset();
    request.writes.push_back(FileWrite{list, "NEWTANK\r\n"_ba, std::nullopt, false, false, {}});
    const CommitReport report = session.commit(request);
    QVERIFY(report.saved());
    QCOMPARE(report.backups.size(), 1); // the rules file only
    QCOMPARE(read(list), "NEWTANK\r\n"_ba);
    QVERIFY(read(rules_).endsWith("\r\n\r\n[VehicleTypes]\r\n1=NEWTANK\r\n"));
    QCOMPARE(session.steps().size(), std::size_t(1));
    QVERIFY(session.reading()->findSection(u"VehicleTypes") >= 0);
    QVERIFY(session.undo().saved());
    QCOMPARE(read(rules_), original_);
    QCOMPARE(read(list), "OLD\r\n"_ba);
    // A line taken out again: the files are read again.
    QCOMPARE(session.reading()->findSection(u"VehicleTypes"), -1);
    // Written back as it was written: without a backup.
    QCOMPARE(test::backups(dir_->path()).filter(u"new.dat"_s), QStringList());
}

// A file a step made is gone again when the step is undone (a string table
// left empty would hide the archive's from the game), and is not backed up.
void TestRulesSession::fileMadeByAStep()
{
    RulesSession session(rules_, *backups_);
    const QString table = dir_->filePath(u"ra2md.csf"_s);
    CommitRequest request = keys({edit(u"E1"_s, u"Cost"_s, u"300"_s, u"200"_s)});
    request.writes.push_back(FileWrite{table, "TABLE"_ba, QByteArray(), true, false, {}});
    // Steps enough before it that recording the undo moves the history.
    for (int cost = 200; cost < 203; ++cost)
        QVERIFY(
            session.commit(keys({edit(u"E1"_s, u"Cost"_s, QString::number(cost + 1), QString::number(cost))})).saved());
    request.keys[0].shown = u"203"_s;
    QVERIFY(session.commit(request).saved());
    QCOMPARE(read(table), "TABLE"_ba);
    QVERIFY(session.undo().saved());
    QVERIFY(!QFile::exists(table));
    QCOMPARE(test::backups(dir_->path()).filter(u"ra2md.csf"_s), QStringList());
    QVERIFY(session.redo().saved());
    QCOMPARE(read(table), "TABLE"_ba);
}

void TestRulesSession::aNewFileUndone()
{
    // A file the step made is gone once it is undone, and back when redone.
    RulesSession session(rules_, *backups_);
    const QString made = dir_->filePath(u"changes.ini"_s);
    CommitRequest request = keys({edit(u"E1"_s, u"Cost"_s, u"300"_s, u"200"_s)});
    request.writes.push_back(FileWrite{made, "[E1]\r\nCost=300\r\n"_ba, QByteArray(), true, false, {}});
    QVERIFY(session.commit(request).saved());
    QCOMPARE(read(made), "[E1]\r\nCost=300\r\n"_ba);
    QVERIFY(session.undo().saved());
    QVERIFY(!QFileInfo::exists(made));
    QCOMPARE(read(rules_), original_);
    QVERIFY(session.redo().saved());
    QCOMPARE(read(made), "[E1]\r\nCost=300\r\n"_ba);
}

void TestRulesSession::restoreBeforeAStep()
{
    RulesSession session(rules_, *backups_);
    QVERIFY(session.commit(keys({edit(u"E1"_s, u"Cost"_s, u"1"_s, u"200"_s)})).saved());
    QVERIFY(session.commit(keys({edit(u"E1"_s, u"Cost"_s, u"2"_s, u"1"_s)})).saved());
    QVERIFY(session.restoreBefore(0).saved());
    QCOMPARE(read(rules_), original_);
    QCOMPARE(session.steps().size(), std::size_t(3));
    QVERIFY(session.steps()[2].undoOf);
    // And that too is undone as one step.
    QVERIFY(session.undo().saved());
    QVERIFY(read(rules_).contains("Cost=2\r\n"));
}

void TestRulesSession::restoresTellTheSectionsTheyChange()
{
    RulesSession session(rules_, *backups_);
    QVERIFY(session.commit(keys({edit(u"E1"_s, u"Cost"_s, u"1"_s, u"200"_s)})).saved());
    QVERIFY(session
                .commit(keys(
                    {edit(u"General"_s, u"Name"_s, u"y"_s, u"x"_s), edit(u"E2"_s, u"Strength"_s, u"5"_s, u"50"_s)}))
                .saved());
    QSignalSpy spy(&session, &RulesSession::changed);

    // Before an undone step: the steps before it done again, as one new step
    // (which, as any save, drops the steps that could be redone).
    QVERIFY(session.undo().saved());
    QVERIFY(session.undo().saved());
    QCOMPARE(read(rules_), original_);
    QVERIFY(session.restoreBefore(1).saved());
    QCOMPARE(read(rules_), QByteArray(original_).replace("Cost=200", "Cost=1"));
    QCOMPARE(spy.last()[1].toStringList(), QStringList{u"E1"_s});
    QCOMPARE(session.steps().size(), std::size_t(1));
    QCOMPARE(session.steps()[0].sections, QStringList{u"E1"_s});
    QCOMPARE(session.changedLines(0)[0].before, QStringList{u"Cost=200"_s});
    QCOMPARE(session.changedLines(0)[0].after, QStringList{u"Cost=1"_s});
    // The file is as before the step that would be redone next: nothing to do.
    QVERIFY(session.undo().saved());
    QCOMPARE(session.restoreBefore(session.done()).outcome, CommitReport::NothingChanged);
    QVERIFY(session.redo().saved());

    // A backup put back names the sections whose lines differ, however far apart.
    QVERIFY(session.commit(keys({edit(u"General"_s, u"Name"_s, u"y"_s, u"x"_s)})).saved());
    const std::vector<rules::BackupFile> backups = rules::backupFiles(rules_);
    QCOMPARE(backups.size(), std::size_t(1));
    CommitReport report = session.restoreBackup(backups[0].path);
    QVERIFY(report.saved());
    QCOMPARE(read(rules_), original_);
    const QStringList both{u"General"_s, u"E1"_s};
    QCOMPARE(report.sections, both);
    QCOMPARE(spy.last()[1].toStringList(), both);
    QCOMPARE(session.changedLines(2)[0].before, (QStringList{u"Name=y"_s, u"Cost=1"_s}));
    QCOMPARE(session.changedLines(2)[0].after, (QStringList{u"Name=x"_s, u"Cost=200"_s}));
    // Undoing the restore tells the same sections.
    report = session.undo();
    QVERIFY(report.saved());
    QCOMPARE(report.sections, both);
    QCOMPARE(spy.last()[1].toStringList(), both);
}

void TestRulesSession::lineEditAfterLinesMoved()
{
    RulesSession session(rules_, *backups_);
    QVERIFY(session.reading());
    // Another program adds lines above the one the window shows.
    test::writeBytes(rules_, QByteArray(original_).replace("[E1]\r\n", "[E1]\r\nCost=7\r\nArmor=wood\r\n"));
    CommitRequest request;
    request.lines.push_back(rules::LineEdit{rules::LineEdit::Remove, rules_, 8, "Cost=200"_ba, u"E1"_s, u"Cost"_s, {}});
    QVERIFY(session.commit(request).saved());
    const QByteArray now = read(rules_);
    QVERIFY(now.contains("Cost=7\r\n"));
    QVERIFY(!now.contains("Cost=200"));
    // A line that is gone is refused, naming it.
    request.lines[0].text = "Cost=999"_ba;
    const CommitReport report = session.commit(request);
    QCOMPARE(report.outcome, CommitReport::Conflict);
    QCOMPARE(report.conflicts[0].line, 8);
}

void TestRulesSession::artFile()
{
    RulesSession session(rules_, *backups_);
    QVERIFY(!session.artReading());
    // Found without regard to letter case, and read as the rules are.
    test::writeBytes(dir_->filePath(u"ArtMD.ini"_s), "[E1]\r\nCameo=GICON\r\n"_ba);
    const auto art = session.artReading();
    QVERIFY(art);
    QCOMPARE(art->value(u"E1", u"Cameo"), u"GICON"_s);
    CommitRequest request;
    request.artKeys.push_back(edit(u"E1"_s, u"Cameo"_s, u"NEWICON"_s, u"GICON"_s));
    const CommitReport report = session.commit(request);
    QVERIFY(report.saved());
    QCOMPARE(report.files.size(), 1);
    // Where the file system ignores letter case, the name may come back as the program looks for it.
#ifdef Q_OS_WIN
    QCOMPARE(report.files[0].toCaseFolded(), dir_->filePath(u"ArtMD.ini"_s).toCaseFolded());
#else
    QCOMPARE(report.files[0], dir_->filePath(u"ArtMD.ini"_s));
#endif
    QCOMPARE(read(dir_->filePath(u"ArtMD.ini"_s)), "[E1]\r\nCameo=NEWICON\r\n"_ba);
    QVERIFY(session.undo().saved());
    QCOMPARE(read(dir_->filePath(u"ArtMD.ini"_s)), "[E1]\r\nCameo=GICON\r\n"_ba);
}

// After a save of values the session makes its reading from the one before,
// without reading the files again: it must be the reading of the files now.
void TestRulesSession::readingAfterASaveIsTheFilesReading()
{
    test::writeBytes(rules_, original_ + "[E1]\r\nCost=300 ; again\r\n[E2]\r\nSpeed=4\r\n"_ba);
    RulesSession session(rules_, *backups_);
    const QString part = dir_->filePath(u"part.ini"_s);
    const std::vector<std::vector<rules::KeyEdit>> saves{
        {edit(u"E1"_s, u"Cost"_s, u"3"_s, u"300"_s)},
        {edit(u"E1"_s, u"Strength"_s, u"123456"_s, u"100"_s), edit(u"E2"_s, u"Speed"_s, u"12"_s, u"4"_s)},
        {edit(u"E2"_s, u"Strength"_s, u""_s, u"50"_s), edit(u"General"_s, u"Name"_s, u"坦克"_s, u"x"_s)},
    };
    for (const auto& save : saves) {
        QVERIFY(session.commit(keys(save)).saved());
        const auto made = session.reading();
        const rules::RulesReading fresh =
            rules::RulesReading::read(rules_, read(rules_), made->engine(), rules::diskIncludes());
        QCOMPARE(describe(*made), describe(fresh));
        QCOMPARE(made->files()[1].bytes, read(part));
    }
}

// Two values of a block emptied in one save, then a key added to it: the
// block still ends where it does in the file, and an empty value stands
// where a reading of the file puts it.
void TestRulesSession::keysAddedAfterValuesEmptied()
{
    test::writeBytes(rules_, "[A]\r\nK2 = 22222  ; note\r\nK1=1234567\r\n[B]\r\nX=1\r\n"_ba);
    RulesSession session(rules_, *backups_);
    QVERIFY(session.commit(keys({edit(u"A"_s, u"K2"_s, u""_s, u"22222"_s), edit(u"A"_s, u"K1"_s, u""_s, u"1234567"_s)}))
                .saved());
    QCOMPARE(read(rules_), "[A]\r\nK2 =   ; note\r\nK1=\r\n[B]\r\nX=1\r\n"_ba);
    const rules::RulesReading fresh = rules::RulesReading::ofBytes(read(rules_));
    // The reading the session made from the save is the file's.
    QCOMPARE(describe(*session.reading()), describe(fresh));
    QVERIFY(session
                .commit(keys({rules::KeyEdit{u"A"_s, u"K3"_s, u"5"_s, std::nullopt, true},
                              edit(u"A"_s, u"K2"_s, u"7"_s, u""_s)}))
                .saved());
    QCOMPARE(read(rules_), "[A]\r\nK2 =   7; note\r\nK1=\r\nK3=5\r\n[B]\r\nX=1\r\n"_ba);
}

void TestRulesSession::randomSavesUndoneAndRedone_data()
{
    QTest::addColumn<int>("seed");
    for (int seed = 1; seed <= 12; ++seed)
        QTest::addRow("seed %d", seed) << seed;
}

// Saves of every kind, drawn at random on mods of each engine and line
// break: after each the session's reading is the files' reading; then each
// is undone and redone byte for byte.
void TestRulesSession::randomSavesUndoneAndRedone()
{
    QFETCH(int, seed);
    QRandomGenerator random{quint32(seed)};
    const QByteArray breaks[] = {"\r\n", "\n", "\r"};
    const QByteArray lineBreak = breaks[seed % 3];
    const int engine = seed % 3; // the plain game, Ares, Phobos
    QByteArray text = seed % 2 ? u"; 中文说明"_s.toUtf8() + lineBreak : QByteArray();
    if (engine == 1)
        text += "[#include]" + lineBreak + "1=part.ini" + lineBreak;
    if (engine == 2)
        text += "[$Include]" + lineBreak + "0=part.ini" + lineBreak;
    for (int s = 0; s < 10; ++s) {
        text += "[S" + QByteArray::number(s) + ']' + (engine == 1 && s % 4 == 3 ? ":[S0]" : "") + lineBreak;
        if (engine == 2 && s % 4 == 3)
            text += "$Inherits=S0" + lineBreak;
        for (int k = 0; k < 5; ++k)
            text += "K" + QByteArray::number(random.bounded(8)) + " = " + QByteArray::number(random.bounded(100)) +
                (random.bounded(4) == 0 ? " ; c" : "") + lineBreak;
    }
    test::writeBytes(rules_, text);
    const QString part = dir_->filePath(u"part.ini"_s);
    test::writeBytes(part, "[S2]\nK1=7\n[P1]\nK2=1\n"_ba);
    RulesSession session(rules_, *backups_);
    const auto files = [&] { return read(rules_) + '\0' + read(part); };
    const auto readingIsTheFiles = [&] {
        const auto made = session.reading();
        return describe(*made) ==
            describe(rules::RulesReading::read(rules_, read(rules_), made->engine(), rules::diskIncludes()));
    };
    std::vector<QByteArray> states{files()};
    for (int round = 0; round < 25; ++round) {
        const rules::FreshnessScope command;
        CommitRequest request;
        for (int e = 1 + random.bounded(3); e > 0; --e) {
            const int pick = random.bounded(8);
            const QString section = pick == 0 ? u"NEW%1"_s.arg(random.bounded(4))
                : pick == 1                   ? u"P1"_s
                                              : u"S%1"_s.arg(random.bounded(10));
            const int kind = random.bounded(5);
            const QString value = kind == 0 ? QString()
                : kind == 1                 ? u"坦克%1"_s.arg(random.bounded(9))
                : kind == 2                 ? QString(random.bounded(2) ? 600 : 5, u'x')
                                            : QString::number(random.bounded(100000));
            request.keys.push_back(
                rules::KeyEdit{section, u"K%1"_s.arg(random.bounded(10)), value, std::nullopt, false});
        }
        if (random.bounded(3) == 0) {
            // A line changed or removed as the table of every key does it.
            const auto now = session.reading();
            const rules::RulesReading::Line line = now->line(random.bounded(int(now->lines().size())));
            const rules::ReadFile& file = now->files()[std::size_t(line.file)];
            rules::LineEdit edit;
            edit.kind = random.bounded(3) == 0 ? rules::LineEdit::Remove : rules::LineEdit::SetValue;
            edit.file = file.path;
            edit.number = line.number;
            edit.text = file.bytes.mid(line.begin, line.end - line.begin);
            edit.section = now->sectionName(line.section).toString();
            edit.key = line.key.toString();
            edit.value = QString::number(random.bounded(1000));
            request.lines.push_back(edit);
        }
        const CommitReport report = session.commit(request);
        if (report.saved())
            states.push_back(files());
        QVERIFY2(readingIsTheFiles(), qPrintable(u"after save %1"_s.arg(round)));
    }
    for (std::size_t k = states.size() - 1; k > 0; --k) {
        const rules::FreshnessScope command;
        QVERIFY(session.undo().saved());
        QCOMPARE(files(), states[k - 1]);
    }
    for (std::size_t k = 1; k < states.size(); ++k) {
        const rules::FreshnessScope command;
        QVERIFY(session.redo().saved());
        QCOMPARE(files(), states[k]);
        QVERIFY(readingIsTheFiles());
    }
}

QTEST_GUILESS_MAIN(TestRulesSession)
#include "tst_rulessession.moc"
