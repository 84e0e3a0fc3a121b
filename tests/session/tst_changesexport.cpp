// A mod's changes as an overlay: its bytes, the mod's values when it is read
// after the base (small pairs and the corpus), the merge into a file that
// exists, and the commit through the session with its backups and undo.
#include "session/changesexport.h"
#include "session/comparebases.h"

#include "files.h"
#include "rules/profile.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace zerabel;
using namespace zerabel::session;
using namespace Qt::StringLiterals;

namespace {

using Includes = test::IncludeFiles;

const QByteArray Base = "[General]\r\nName=Yuri\r\nSpeed=1\r\n[E1]\r\nCost=100\r\nGone=1\r\n"_ba;
const QByteArray Mod = test::gbk(u"[E1]\nCost=150 ; cheaper\nNew=新兵\n[General]\nName=Yuri\nSpeed=2\n[Mine]\nX=1\n"_s);

// What the mod reads that \a after, the base with the overlay, does not:
// only removed keys may stay, and the include list, which an overlay leaves out.
QStringList notAsTheMod(const std::shared_ptr<const rules::RulesReading>& after,
                        const std::shared_ptr<const rules::RulesReading>& mod)
{
    QStringList wrong;
    const auto again = compareReadings(after, mod);
    for (const SectionChanges& section : again->sections())
        for (const KeyChange& change : section.changes)
            if (change.kind != KeyChange::Removed && section.name != includeSectionOf(mod->engine()))
                wrong << u"[%1] %2: %3 → %4"_s.arg(section.name, change.key, change.base, change.value);
    return wrong;
}

} // namespace

class ChangesExportTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { rules::clearProfileCache(); }

    void theOverlayFile()
    {
        const auto comparison = compareReadings(test::readingWithIncludes(Base, rules::Engine::Game),
                                                test::readingWithIncludes(Mod, rules::Engine::Game));
        const OverlayContent content = overlayContent(*comparison);
        const OverlayFile file = overlayFile(content, comparison->mod(), u"mod.ini"_s, u"base.ini"_s);
        QVERIFY(!file.utf8Instead);
        // GBK as the mod is, CR LF, the removed key in the comment, the mod's order of sections.
        QCOMPARE(file.bytes,
                 test::gbk(u"; Zerabel 导出的修改：mod.ini 相对于 base.ini。\r\n"
                           "; 读在 base.ini 之后（例如作为包含文件、联机的 GlobalCode.ini），得到模组中的值。\r\n"
                           ";\r\n"
                           "; 以下 1 个键在模组中被删除。覆盖文件只能修改或添加键，无法删除键，请另行处理：\r\n"
                           ";   [E1] Gone=1\r\n"
                           "\r\n"
                           "[E1]\r\nCost=150\r\nNew=新兵\r\n\r\n[General]\r\nSpeed=2\r\n\r\n[Mine]\r\nX=1\r\n"_s));
    }

    void readAfterTheBaseItIsTheMod_data()
    {
        QTest::addColumn<int>("engine");
        QTest::addColumn<QByteArray>("base");
        QTest::addColumn<QByteArray>("mod");
        QTest::addColumn<Includes>("includes");
        QTest::addColumn<int>("entries");
        const int game = int(rules::Engine::Game);
        const int ares = int(rules::Engine::Ares);
        const int phobos = int(rules::Engine::Phobos);
        QTest::newRow("plain game") << game << Base << Mod << Includes{} << 4;
        QTest::newRow("a UTF-8 mod over a GBK base")
            << game << test::gbk(u"[A]\r\nName=旧的\r\n"_s) << "\xEF\xBB\xBF[A]\nName=新的\n[B]\nK=\xE2\x82\xAC\n"_ba
            << Includes{} << 2;
        QTest::newRow("include files, an Ares child, += entries")
            << ares << "[P]\nK=1\n[L]\n+=A\n"_ba
            << "[#include]\n1=inc.ini\n[P]\nK=1\n[C]:[P]\nM=2\n[L]\n+=A\n+=B\n"_ba
            << Includes{{u"inc.ini"_s, "[P]\nK=3\n"_ba}} << 4;
        // The overlay changes a parent: the children that keep their own values must say so.
        QTest::newRow("a parent changed under $Inherits")
            << phobos << "[P]\nK=1\n[C]\n$Inherits=P\n[D]\n$Inherits=C\n"_ba
            << "[P]\nK=2\n[C]\n$Inherits=P\nK=1\n[D]\n$Inherits=C\n"_ba << Includes{} << 3;
    }
    void readAfterTheBaseItIsTheMod()
    {
        QFETCH(int, engine);
        QFETCH(QByteArray, base);
        QFETCH(QByteArray, mod);
        QFETCH(Includes, includes);
        QFETCH(int, entries);
        const auto e = rules::Engine(engine);
        const auto comparison =
            compareReadings(test::readingWithIncludes(base, e), test::readingWithIncludes(mod, e, includes));
        const OverlayContent content = overlayContent(*comparison);
        QCOMPARE(int(content.entries.size()), entries);
        const OverlayFile file = overlayFile(content, comparison->mod(), u"mod.ini"_s, u"base.ini"_s);
        QVERIFY(!file.bytes.contains("\r\n[#include]\r\n"));
        const auto after = std::make_shared<const rules::RulesReading>(readAfter(comparison->base(), file.bytes, e));
        QCOMPARE(notAsTheMod(after, comparison->modReading()).join(u'\n'), QString());
    }

    void theCorpusModReadAfterTheStockFile()
    {
        const QString stock = test::corpusDir() + u"/yr-rules.ini"_s;
        const QString mod = test::corpusDir() + u"/yr-large-mod.ini"_s;
        if (!QFileInfo::exists(stock) || !QFileInfo::exists(mod))
            QSKIP("the corpus is not here");
        // Each file as the command line reads it: the stock file by the plain game, the mod by Ares.
        const BaseReading base = fileBase(stock);
        const BaseReading large = fileBase(mod);
        QCOMPARE(large.reading->engine(), rules::Engine::Ares);
        const auto comparison = compareReadings(base.reading, large.reading);
        const OverlayContent content = overlayContent(*comparison);
        const OverlayFile file = overlayFile(content, comparison->mod(), u"yr-large-mod.ini"_s, u"yr-rules.ini"_s);
        const auto after = std::make_shared<const rules::RulesReading>(
            readAfter(comparison->base(), file.bytes, comparison->mod().engine()));
        QCOMPARE(notAsTheMod(after, large.reading).join(u'\n'), QString());
        // What is left is the keys the mod removed, each listed in the comment.
        QStringList left;
        const auto again = compareReadings(after, large.reading);
        for (const SectionChanges& section : again->sections())
            for (const KeyChange& change : section.changes)
                if (section.name != u"#include")
                    left << u"[%1] %2=%3"_s.arg(section.name, change.key, change.base);
        QCOMPARE(left, content.removed);
        QCOMPARE(int(left.size()), comparison->removed());
        QVERIFY(file.bytes.contains("; \xD2\xD4\xCF\xC2 " + QByteArray::number(comparison->removed()))); // 以下 N
        // Read one after the other by the plain game, the two give the mod's values too.
        const auto plain =
            std::make_shared<const rules::RulesReading>(readAfter(comparison->base(), file.bytes, rules::Engine::Game));
        QCOMPARE(notAsTheMod(plain, large.reading).join(u'\n'), QString());
    }

    void mergedIntoAFileThatExists()
    {
        const auto comparison = compareReadings(test::readingWithIncludes(Base, rules::Engine::Game),
                                                test::readingWithIncludes(Mod, rules::Engine::Game));
        const OverlayContent content = overlayContent(*comparison);
        const QByteArray global = "; my GlobalCode\r\n[General]\r\nSpeed = 1   ; old\r\nOther=keep\r\n\r\n"
                                  "[Unrelated]\r\nZ=9"_ba;
        const OverlayMerge merged = mergeOverlay(content, u"/mod/GlobalCode.ini"_s, global, rules::Engine::Game);
        QVERIFY(!merged.refused);
        QCOMPARE(merged.changedKeys, 4);
        QCOMPARE(merged.bytes,
                 "; my GlobalCode\r\n[General]\r\nSpeed = 2   ; old\r\nOther=keep\r\n\r\n"
                 "[Unrelated]\r\nZ=9\r\n\r\n[E1]\r\nCost=150\r\nNew="_ba +
                     test::gbk(u"新兵"_s) + "\r\n\r\n[Mine]\r\nX=1\r\n"_ba);
        QCOMPARE(rules::applySplices(global, merged.splices), merged.bytes);
        // Once more: nothing to write.
        const OverlayMerge again = mergeOverlay(content, u"/mod/GlobalCode.ini"_s, merged.bytes, rules::Engine::Game);
        QCOMPARE(again.changedKeys, 0);
        QCOMPARE(again.bytes, merged.bytes);

        // "+=" entries the file has already are not added twice; a value the file cannot hold is refused.
        const auto lists = compareReadings(test::readingWithIncludes("[L]\n+=A\n"_ba, rules::Engine::Ares),
                                           test::readingWithIncludes("[L]\n+=A\n+=C\n+=D\n"_ba, rules::Engine::Ares));
        const OverlayMerge listed =
            mergeOverlay(overlayContent(*lists), u"/mod/g.ini"_s, "[L]\r\n+=C\r\n"_ba, rules::Engine::Ares);
        QCOMPARE(listed.bytes, "[L]\r\n+=C\r\n+=D\r\n"_ba);
        const auto euro =
            compareReadings(test::readingWithIncludes("[A]\nK=1\n"_ba, rules::Engine::Game),
                            test::readingWithIncludes("\xEF\xBB\xBF[A]\nK=\xF0\x9F\x98\x80\n"_ba, rules::Engine::Game));
        const OverlayMerge refused = mergeOverlay(overlayContent(*euro), u"/mod/g.ini"_s,
                                                  test::gbk(u"; 中文\r\n[A]\r\n"_s), rules::Engine::Game);
        QVERIFY(refused.refused);
        QCOMPARE(refused.refused->key, u"K"_s);
        QCOMPARE(refused.refusal, rules::Refusal::NotEncodable);
        // A new file falls back to UTF-8 instead.
        const OverlayFile utf8 = overlayFile(overlayContent(*euro), euro->mod(), u"m"_s, u"b"_s);
        QVERIFY(!utf8.utf8Instead); // the mod is UTF-8 itself
        QVERIFY(utf8.bytes.startsWith("\xEF\xBB\xBF"));
    }

    void exportsThatCannotBeMade_data()
    {
        QTest::addColumn<int>("engine");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("error");
        const int include = int(ExportTarget::IncludeFile);
        QTest::newRow("an include file for the plain game")
            << int(rules::Engine::Game) << include << u"changes.ini"_s << u"原版游戏不读取包含文件"_s;
        QTest::newRow("an include file outside the folder")
            << int(rules::Engine::Ares) << include << u"../elsewhere.ini"_s << u"包含文件必须在配置文件所在的文件夹"_s;
        QTest::newRow("the rules file itself")
            << int(rules::Engine::Ares) << int(ExportTarget::NewFile) << u"rulesmd.ini"_s << u"不能导出到配置文件"_s;
        QTest::newRow("an include file replaced whole")
            << int(rules::Engine::Ares) << int(ExportTarget::NewFile) << u"part.ini"_s << u"是模组的包含文件"_s;
        QTest::newRow("a merge into no file")
            << int(rules::Engine::Ares) << int(ExportTarget::Merge) << u"GlobalCode.ini"_s << u"文件不存在"_s;
    }
    void exportsThatCannotBeMade()
    {
        QFETCH(int, engine);
        QFETCH(int, kind);
        QFETCH(QString, target);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString mod = dir.filePath(u"game/rulesmd.ini"_s);
        QDir().mkpath(dir.filePath(u"game"_s));
        test::writeBytes(mod, "[#include]\r\n1=part.ini\r\n[A]\r\nK=2\r\n"_ba);
        test::writeBytes(dir.filePath(u"game/part.ini"_s), "[B]\r\nX=1\r\n"_ba);
        const BaseReading modReading = fileBase(mod, rules::Engine(engine));
        const auto comparison =
            compareReadings(test::readingWithIncludes("[A]\nK=1\n"_ba, rules::Engine(engine)), modReading.reading);
        const ExportPlan plan = planExport(overlayContent(*comparison), *comparison,
                                           {ExportTarget::Kind(kind), dir.filePath(u"game/"_s + target)}, u"原版"_s);
        QVERIFY2(plan.error.contains(error), qPrintable(plan.error));
        QVERIFY(plan.request.writes.empty());
    }

    void committedThroughTheSession()
    {
        QTemporaryDir dir;
        rules::Backups backups;
        const QString mod = dir.filePath(u"rulesmd.ini"_s);
        const QByteArray modBytes = "[#include]\r\n1=part.ini\r\n[A]\r\nK=2\r\n"_ba;
        test::writeBytes(mod, modBytes);
        test::writeBytes(dir.filePath(u"part.ini"_s), "[B]\r\nX=1\r\n"_ba);
        const QString base = dir.filePath(u"stock.ini"_s);
        test::writeBytes(base, "[A]\r\nK=1\r\n[B]\r\nX=0\r\nY=0\r\n"_ba);
        RulesSession session(mod, backups);
        const auto before = session.reading();
        QCOMPARE(before->engine(), rules::Engine::Ares);
        const auto comparison = compareReadings(fileBase(base).reading, before);
        const OverlayContent content = overlayContent(*comparison);

        // A new include file of the mod: the file and the line naming it, in one step.
        const QString changes = dir.filePath(u"changes.ini"_s);
        const ExportPlan plan = planExport(content, *comparison, {ExportTarget::IncludeFile, changes}, u"stock.ini"_s);
        QVERIFY2(plan.ok(), qPrintable(plan.error));
        QVERIFY(plan.includeAdded);
        QCOMPARE(plan.includeName, u"changes.ini"_s);
        const CommitReport report = session.commit(plan.request);
        QVERIFY(report.saved());
        QCOMPARE(test::readBytes(mod), "[#include]\r\n1=part.ini\r\n2=changes.ini\r\n[A]\r\nK=2\r\n"_ba);
        QVERIFY(test::readBytes(changes).endsWith("[A]\r\nK=2\r\n\r\n[B]\r\nX=1\r\n"));
        QCOMPARE(int(session.steps().size()), 1);
        QCOMPARE(int(session.steps().back().files.size()), 2);
        // The mod reads as it did, and the new file is one of its files now.
        const auto now = session.reading();
        QCOMPARE(int(now->files().size()), 3);
        QCOMPARE(notAsTheMod(now, before).join(u'\n'), QString());
        QVERIFY(session.undo().saved());
        QCOMPARE(test::readBytes(mod), modBytes);
        QVERIFY(!QFileInfo::exists(changes));

        // Into an existing overlay: backed up, its other lines kept, one step.
        const QString global = dir.filePath(u"GlobalCode.ini"_s);
        const QByteArray globalBytes = "; online\r\n[B]\r\nY = 5 ; keep me\r\n"_ba;
        test::writeBytes(global, globalBytes);
        const ExportPlan merge = planExport(content, *comparison, {ExportTarget::Merge, global}, u"stock.ini"_s);
        QVERIFY2(merge.ok(), qPrintable(merge.error));
        QVERIFY(merge.merged && !merge.includeAdded);
        QVERIFY(session.commit(merge.request).saved());
        QCOMPARE(test::readBytes(global), "; online\r\n[B]\r\nY = 5 ; keep me\r\nX=1\r\n\r\n[A]\r\nK=2\r\n"_ba);
        QCOMPARE(int(backupsOf(global).size()), 1);
        QCOMPARE(test::readBytes(backupsOf(global).front().path), globalBytes);
        QCOMPARE(test::readBytes(mod), modBytes);
        QVERIFY(session.undo().saved());
        QCOMPARE(test::readBytes(global), globalBytes);
    }
};

QTEST_GUILESS_MAIN(ChangesExportTest)
#include "tst_changesexport.moc"
