// "比较" in the real program: opened by Ctrl+D and the main window's menu,
// the stock rules out of the game's archives, a chosen file and a backup as
// the base, the filter, Enter opening the object, and 导出修改.
#include "fixtures.h"
#include "gamefiles.h"
#include "scripteddialogs.h"
#include "widgets.h"

#include "app/mainwindow.h"
#include "editors/allkeys/allkeyswindow.h"
#include "editors/compare/comparemodel.h"
#include "editors/compare/comparewindow.h"
#include "rules/profile.h"
#include "ui/appcontext.h"
#include "ui/editorwindow.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTest>
#include <QTreeView>

using namespace zerabel;
using namespace zerabel::test;
using namespace Qt::StringLiterals;

namespace {

const QByteArray Stock = "[General]\r\nName=Yuri's Revenge Rules\r\n"
                         "[Countries]\r\n1=Americans\r\n[Americans]\r\n"
                         "[BuildingTypes]\r\n1=GAPOWR\r\n[InfantryTypes]\r\n1=E1\r\n"
                         "[GAPOWR]\r\nStrength=750\r\nPower=200\r\nOwner=Americans\r\n"
                         "[E1]\r\nCost=200\r\nPrimary=M60\r\n"
                         "[M60]\r\nDamage=15\r\nROF=20\r\n"_ba;
// The mod: GAPOWR stronger, E1 without Primary, the weapon harder, a key of its own.
const QByteArray Mod = "[General]\r\nName=Yuri's Revenge Rules\r\n"
                       "[Countries]\r\n1=Americans\r\n[Americans]\r\n"
                       "[BuildingTypes]\r\n1=GAPOWR\r\n[InfantryTypes]\r\n1=E1\r\n"
                       "[GAPOWR]\r\nStrength=1000 ; stronger\r\nPower=200\r\nOwner=Americans\r\n"
                       "[E1]\r\nCost=200\r\n"
                       "[M60]\r\nDamage=25\r\nROF=20\r\nModKey=yes\r\n"_ba;

// ra2md.mix as the game ships it, the stock rules inside localmd.mix.
QByteArray gameArchive()
{
    const QByteArray local = mixBytes({{"rulesmd.ini", Stock}}, MixOptions{MixLayout::Plain});
    return mixBytes({{"localmd.mix", local}}, MixOptions{MixLayout::Encrypted, true, false, gameMixPrivateKey()});
}

struct Fixture {
    TestApp app{true};
    QString rules = app.file(u"rulesmd.ini"_s);
    Fixture(bool archive = true)
    {
        app.context().setSettings(std::make_unique<QSettings>(app.file(u"settings.ini"_s), QSettings::IniFormat));
        writeBytes(rules, Mod);
        if (archive)
            writeBytes(app.file(u"ra2md.mix"_s), gameArchive());
        app.open(rules);
    }
    EditorWindow* buildings()
    {
        return qobject_cast<EditorWindow*>(app.context().windows().existing(WindowId::Formx2));
    }
    CompareWindow* compare()
    {
        return qobject_cast<CompareWindow*>(app.context().windows().existing(WindowId::Compare));
    }
    // Ctrl+D in the building editor.
    CompareWindow* openFromTheEditor()
    {
        EditorWindow* editor = buildings();
        editor->show();
        editor->activateWindow();
        if (!QTest::qWaitForWindowActive(editor))
            return nullptr;
        QTest::keyClick(editor, Qt::Key_D, Qt::ControlModifier);
        return compare();
    }
    QString hint() { return child<QLineEdit>(compare(), "hintLine")->text(); }
    // The rows of the tree as shown: "GAPOWR" for an object, "  改动 Strength 750 → 1000 (11/11)" for a key.
    QStringList rows()
    {
        QStringList out;
        QAbstractItemModel* shown = compare()->tree()->model();
        for (int r = 0; r < shown->rowCount(); ++r) {
            const QModelIndex object = shown->index(r, 0);
            out << object.data().toString().section(u'　', 0, 0);
            for (int c = 0; c < shown->rowCount(object); ++c) {
                auto cell = [&](int column) { return shown->index(c, column, object).data().toString(); };
                out << u"  %1 %2 %3 → %4 (%5/%6)"_s.arg(cell(0), cell(1), cell(2), cell(3), cell(4), cell(5));
            }
        }
        return out;
    }
    // Chooses the row of \a key under \a object and presses Enter in the tree.
    void enterOn(const QString& object, const QString& key)
    {
        QAbstractItemModel* shown = compare()->tree()->model();
        for (int r = 0; r < shown->rowCount(); ++r) {
            const QModelIndex o = shown->index(r, 0);
            if (o.data().toString().section(u'　', 0, 0) != object)
                continue;
            QModelIndex at = o;
            for (int c = 0; c < shown->rowCount(o); ++c)
                if (shown->index(c, 1, o).data().toString() == key)
                    at = shown->index(c, 0, o);
            compare()->tree()->setCurrentIndex(at);
        }
        compare()->tree()->setFocus();
        QTest::keyClick(compare()->tree(), Qt::Key_Return);
    }
};

const QStringList StockChanges{u"GAPOWR"_s,
                               u"  改动 Strength 750 → 1000 (11/11)"_s,
                               u"E1"_s,
                               u"  删除 Primary M60 → （无） (/16)"_s,
                               u"M60"_s,
                               u"  改动 Damage 15 → 25 (17/18)"_s,
                               u"  新增 ModKey （无） → yes (19/)"_s};

} // namespace

class CompareWindowTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { QTRY_COMPARE(liveTopLevelWindows(), QStringList{}); }

    void ctrlDComparesWithTheStockRules()
    {
        Fixture f;
        CompareWindow* window = f.openFromTheEditor();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), u"比较 — rulesmd.ini ↔ 原版 rulesmd.ini"_s);
        QCOMPARE(child<QLabel>(window, "counts")->text(), u"改动 2、新增 1、删除 1（3 个对象）"_s);
        QCOMPARE(f.rows(), StockChanges);
        QVERIFY2(f.hint().contains(u"ra2md.mix 里的 localmd.mix 里的 rulesmd.ini"_s), qPrintable(f.hint()));
        QCOMPARE(child<QComboBox>(window, "baseChoice")->currentText(), u"原版（游戏文件夹中的存档）"_s);

        // 筛选 (Ctrl+F) keeps the objects whose name, keys or values hold the text.
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(child<QLineEdit>(window, "filter")->hasFocus());
        QTest::keyClicks(child<QLineEdit>(window, "filter"), u"damage"_s);
        QCOMPARE(f.rows(), StockChanges.mid(4, 2));
        // An object's name keeps all its keys; E1 names M60 in a value.
        child<QLineEdit>(window, "filter")->setText(u"m60"_s);
        QCOMPARE(f.rows(), StockChanges.mid(2));
        child<QLineEdit>(window, "filter")->clear();
        QCOMPARE(f.rows(), StockChanges);

        // The main window's menu opens it too, and says so when no file is open.
        window->close();
        f.buildings()->hide();
        MainWindow& main = f.app.mainWindow();
        main.show();
        QAction* command = main.findChild<QAction*>(u"与原版比较"_s);
        QCOMPARE(command->text(), u"与原版比较(&D)"_s);
        command->trigger();
        QVERIFY(f.compare() && f.compare()->isVisible());
        f.compare()->close();
        f.app.context().setRulesPath(QString());
        command->trigger();
        QCOMPARE(f.app.dialogs().messages().back().prompt, u"请先打开一个配置文件，再与原版比较。"_s);
    }

    void enterOpensTheObject()
    {
        Fixture f;
        CompareWindow* window = f.openFromTheEditor();
        // A building in the building editor.
        f.buildings()->hide();
        f.enterOn(u"GAPOWR"_s, u"Strength"_s);
        QTRY_VERIFY(f.buildings()->isVisible());
        QCOMPARE(f.buildings()->shownObjectId(), u"GAPOWR"_s);
        // A weapon has no editor: "全部属性" at the key.
        f.enterOn(u"M60"_s, u"Damage"_s);
        auto* keys = qobject_cast<AllKeysWindow*>(f.app.context().windows().existing(WindowId::AllKeys));
        QVERIFY(keys && keys->isVisible());
        QCOMPARE(keys->section(), u"M60"_s);
        QCOMPARE(keys->referenceAtFocus()->key, u"Damage"_s);
        // An object only the base has cannot be opened; the hint line says why.
        keys->close();
        writeBytes(f.rules, QByteArray(Mod).replace("[E1]\r\nCost=200\r\n", ""));
        window->refresh();
        f.enterOn(u"E1"_s, u"Cost"_s);
        QCOMPARE(f.hint(), u"本文件中已经没有 [E1] 这一节（它的键都被删除了），无法打开。"_s);
        window->close();
    }

    void aBackupAsTheBase()
    {
        Fixture f;
        CompareWindow* window = f.openFromTheEditor();
        // A save of the session: its first in the run backs the file up.
        session::CommitRequest request;
        request.window = u"测试"_s;
        request.keys.push_back(rules::KeyEdit{u"E1"_s, u"Cost"_s, u"300"_s, u"200"_s, true});
        QVERIFY(f.app.context().session()->commit(request).saved());
        const std::vector<session::BackupFile> backups = session::backupsOf(f.rules);
        QCOMPARE(backups.size(), std::size_t(1));
        // Compared with the stock rules the save shows once it is done.
        QTRY_VERIFY(f.rows().contains(u"  改动 Cost 200 → 300 (15/15)"_s));

        // Against the backup: only what the save changed.
        window->close();
        window = f.openFromTheEditor();
        const int item = window->backupItem(backups.front().path);
        QVERIFY(item > 0);
        QVERIFY(child<QComboBox>(window, "baseChoice")->itemText(item).startsWith(u"备份 "_s));
        window->chooseBase(item);
        QCOMPARE(f.rows(), (QStringList{u"E1"_s, u"  改动 Cost 200 → 300 (15/15)"_s}));
        QVERIFY(window->windowTitle().startsWith(u"比较 — rulesmd.ini ↔ 备份 rulesmd.ini."_s));
        // Infantry in the unit editor.
        f.buildings()->hide();
        f.enterOn(u"E1"_s, u"Cost"_s);
        auto* units = qobject_cast<EditorWindow*>(f.app.context().windows().existing(WindowId::Formx3));
        QVERIFY(units && units->isVisible());
        QCOMPARE(units->shownObjectId(), u"E1"_s);
        units->close();
        window->close();
    }

    void aChosenFileIsRemembered()
    {
        Fixture f(false);
        CompareWindow* window = f.openFromTheEditor();
        // No archives in the game folder: the hint line says why and what to do.
        QVERIFY2(f.hint().contains(u"游戏文件夹里没有 ra2md.mix 或 langmd.mix"_s), qPrintable(f.hint()));
        QVERIFY(f.rows().isEmpty());
        QComboBox* choice = child<QComboBox>(window, "baseChoice");
        const int chooseItem = choice->findText(u"选择文件…"_s);
        // Cancelled: the base stays.
        window->chooseBase(chooseItem);
        QCOMPARE(choice->currentIndex(), 0);
        QVERIFY(f.hint().startsWith(u"没有选择文件"_s));
        const QString other = f.app.file(u"other.ini"_s);
        writeBytes(other, Stock);
        f.app.dialogs().files << other;
        window->chooseBase(chooseItem);
        QCOMPARE(f.rows(), StockChanges);
        QCOMPARE(choice->currentText(), u"文件：other.ini"_s);
        QCOMPARE(f.app.context().settings().compareFile(), other);
        QCOMPARE(f.app.context().settings().compareBase(), u"file"_s);
        // Shown again later, the same file is the base.
        window->close();
        window = f.openFromTheEditor();
        QCOMPARE(child<QComboBox>(window, "baseChoice")->currentText(), u"文件：other.ini"_s);
        QCOMPARE(f.rows(), StockChanges);
        window->close();
    }

    void exportWritesOnlyTheChanges()
    {
        Fixture f;
        CompareWindow* window = f.openFromTheEditor();
        // A file of its own.
        const QString changes = f.app.file(u"changes.ini"_s);
        f.app.dialogs().files << changes;
        window->findChild<QAction*>(u"exportNewFile"_s)->trigger();
        QCOMPARE(f.app.dialogs().calls.back().file.proposedName, u"rulesmd-修改.ini"_s);
        const QByteArray written = readBytes(changes);
        QVERIFY(written.endsWith("\r\n[GAPOWR]\r\nStrength=1000\r\n\r\n[M60]\r\nDamage=25\r\nModKey=yes\r\n"));
        QVERIFY(readGbk(changes).contains(u";   [E1] Primary=M60\r\n"_s));
        // Compared again once the save is told, the window keeps what the export said.
        QCoreApplication::processEvents();
        QCOMPARE(f.hint(), u"已导出 3 个键到 changes.ini。删除的 1 个键无法用覆盖文件表示，已列在文件开头的注释中。"_s);
        QCOMPARE(readBytes(f.rules), Mod);

        // Into an online overlay: its other lines stay, it is backed up, one step to undo.
        const QString global = f.app.file(u"GlobalCode.ini"_s);
        const QByteArray globalBytes = "; map code\r\n[M60]\r\nDamage = 1 ; old\r\n[Other]\r\nX=1\r\n"_ba;
        writeBytes(global, globalBytes);
        session::RulesSession* session = f.app.context().session();
        const int steps = int(session->steps().size());
        f.app.dialogs().files << global;
        window->findChild<QAction*>(u"exportMerge"_s)->trigger();
        QCOMPARE(readBytes(global),
                 "; map code\r\n[M60]\r\nDamage = 25 ; old\r\nModKey=yes\r\n[Other]\r\nX=1\r\n"
                 "\r\n[GAPOWR]\r\nStrength=1000\r\n"_ba);
        QVERIFY2(f.hint().startsWith(u"已把 3 个键合并到 GlobalCode.ini，其他行都没有改动。"_s), qPrintable(f.hint()));
        QVERIFY(f.hint().contains(u"已备份为 GlobalCode.ini."_s));
        QCOMPARE(int(session->steps().size()), steps + 1);
        QVERIFY(session->undo().saved());
        QCOMPARE(readBytes(global), globalBytes);

        // The plain game reads no include files: said, nothing asked.
        const int calls = int(f.app.dialogs().calls.size());
        window->findChild<QAction*>(u"exportIncludeFile"_s)->trigger();
        QCOMPARE(int(f.app.dialogs().calls.size()), calls);
        QVERIFY(f.hint().startsWith(u"原版游戏不读取包含文件"_s));
        window->close();
    }
};

QTEST_MAIN(CompareWindowTest)
#include "tst_comparewindow.moc"
