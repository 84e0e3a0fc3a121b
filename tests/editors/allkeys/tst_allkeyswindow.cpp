// The "全部属性" window: the table as the game reads the section (repeated
// keys and blocks, include files, inherited keys), the typed editors' accept
// and refuse, saves through the session into exactly the lines the table
// addresses, the art tab, and the name players see written into a string table.
#include "fixtures.h"
#include "gamefiles.h"
#include "scripteddialogs.h"
#include "widgets.h"

#include "catalogue/stringtables.h"
#include "editors/allkeys/allkeysdelegate.h"
#include "editors/allkeys/allkeysmodel.h"
#include "editors/allkeys/allkeyswindow.h"
#include "editors/allkeys/gamenamedialog.h"
#include "gamefiles/csf.h"
#include "rules/editions.h"
#include "rules/profile.h"
#include "ui/appcontext.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace zerabel;
using namespace zerabel::test;

namespace {

const QByteArray Rules = "[InfantryTypes]\r\n1=E1\r\n"
                         "[BuildingTypes]\r\n1=GAPILE\r\n2=GAWEAP\r\n3=GATECH\r\n"
                         "[E1]\r\n"
                         "; the GI\r\n"
                         "Strength=125      ; tough\r\n"
                         "Cost=200\r\n"
                         "Cost=250\r\n"
                         "Deployer=no\r\n"
                         "Primary=M60\r\n"
                         "Prerequisite=GAPILE,GAWEAP\r\n"
                         "Speed=4\r\n"
                         "ModKey=whatever\r\n"
                         "\r\n"
                         "[GAPILE]\r\nStrength=500\r\nCost=300\r\n"
                         "[M60]\r\nDamage=15\r\n"
                         "[M1]\r\nDamage=1\r\n"
                         "[e1]\r\nSight=3\r\n"
                         "[E1]\r\n"
                         "Sight=5 ;later block\r\n";

const QString Dictionary = u"# test dictionary\r\n"
                           "Strength\tint\tBIVA\t生命值\t单位能承受的伤害\r\n"
                           "Cost\tint\tBIVA\t造价\t建造所需的金钱\r\n"
                           "Deployer\tyesno\tIV\t可部署\t能否展开\r\n"
                           "Primary\tref\tBIVA\t主武器\t平时使用的武器\r\n"
                           "Prerequisite\treflist\tBIVA\t建造前提\t先要有的建筑\r\n"
                           "Speed\tdecimal\tIVA\t速度\t移动速度\r\n"
                           "Sight\tint\tBIVA\t视野\t能看多远\r\n"
                           "Ammo\tint\tIVA\t弹药\t弹药数\r\n"
                           "UIName\ttext\tBIVA\t显示名称标签\t字符串表中的标签\r\n"
                           "ProneDamage\tpercent\tI\t卧倒伤害\t卧倒时受到的伤害\r\n"_s;

// Keys of the extensions and of a game-wide section, for the tag and the completer.
const QString ExtensionKeys = u"Bounty\tyesno\tBIVA\t赏金\t击杀敌人得钱\t\tAres\r\n"
                              "Crit.Chance\tpercent\tBIVAH\t暴击几率\t造成额外伤害的几率\t\tPhobos\r\n"
                              "Name\ttext\tG\t规则名称\t这份规则的名称\t\t\tGeneral\r\n"
                              "Name\ttext\tBIVA\t内部名称\t对象的说明名称\r\n"
                              "Convert#.From\treflist\tBIVA\t转换来源\t第几组转换的对象\t\tPhobos\r\n"_s;

struct Fixture {
    TestApp app;
    QString rules;
    AllKeysWindow* window = nullptr;

    /// \a withEditors: the shipped catalogues, so that the editors fill their
    /// lists; else a small dictionary of the test's own. The window opens on
    /// \a section (none when empty).
    explicit Fixture(bool withEditors = false, const QByteArray& bytes = Rules, const QString& section = u"E1"_s)
        : app(withEditors)
    {
        if (!withEditors)
            writeGbk(app.file(u"allkeys.dat"_s), Dictionary);
        rules = app.file(u"rules.ini"_s);
        writeBytes(rules, bytes);
        app.context().setRulesPath(rules);
        if (!withEditors && !section.isEmpty())
            show(section);
    }
    ~Fixture()
    {
        if (window) {
            app.dialogs().answers = {MessageAnswer::Discard};
            window->close();
        }
    }
    void show(const QString& section)
    {
        window = openAllKeysWindow(app.context(), nullptr, section);
        QVERIFY(window);
    }

    AllKeysModel* model() const { return window->model(); }
    int row(const QString& key, int nth = 0, AllKeysModel* in = nullptr) const
    {
        AllKeysModel* m = in ? in : model();
        for (int r = 0, n = 0; r < m->rowCount(); ++r)
            if (m->key(r) == key && n++ == nth)
                return r;
        return -1;
    }
    QString cell(int row, int column) const { return model()->index(row, column).data().toString(); }
    QString hint() const { return child<QLineEdit>(window, "hintLine")->text(); }
    session::RulesSession& session() { return *app.context().session(); }

    /// Types \a text into the value editor of row \a sourceRow of \a table and commits it with Enter.
    void typeInto(QTableView* table, int sourceRow, const QString& text)
    {
        auto* proxy = qobject_cast<QSortFilterProxyModel*>(table->model());
        QVERIFY(proxy && sourceRow >= 0);
        const QModelIndex at = proxy->mapFromSource(proxy->sourceModel()->index(sourceRow, AllKeysModel::ValueColumn));
        QVERIFY(at.isValid());
        table->setCurrentIndex(at);
        table->edit(at);
        auto* edit = table->findChild<QLineEdit*>(u"valueEditor"_s);
        if (auto* combo = table->findChild<QComboBox*>(u"valueEditor"_s))
            edit = combo->lineEdit();
        QVERIFY(edit);
        edit->selectAll();
        bool ascii = true;
        for (QChar c : text)
            ascii = ascii && c.unicode() < 0x80;
        if (ascii)
            QTest::keyClicks(edit, text);
        else
            edit->insert(text);
        QTest::keyClick(edit, Qt::Key_Return);
        // The view takes the value once the event loop runs.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void typeValue(const QString& key, const QString& text, int nth = 0)
    {
        typeInto(window->table(), row(key, nth), text);
    }
    /// Selects row \a sourceRow of \a table, in the column given.
    void selectCell(QTableView* table, int sourceRow, int column = AllKeysModel::ValueColumn)
    {
        auto* proxy = qobject_cast<QSortFilterProxyModel*>(table->model());
        table->setCurrentIndex(proxy->mapFromSource(proxy->sourceModel()->index(sourceRow, column)));
    }
    /// Runs one of the window's commands as its shortcut does ("转到定义", "返回").
    void command(QWidget* on, const QString& name)
    {
        auto* action = on->findChild<QAction*>(name);
        QVERIFY(action);
        action->trigger();
    }
    /// The window's table rows that the view shows (after the filter and the file chosen).
    int shownRows() const { return window->table()->model()->rowCount(); }
};

/// Does \a answer with the name dialog once it is up (the real dialog, modal).
void whenNameDialogShows(std::function<void(GameNameDialog*)> answer)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, answer = std::move(answer)] {
        if (auto* dialog = qobject_cast<GameNameDialog*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            answer(dialog);
        } else if (++*tries > 500) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

/// Chooses the entry \a text of the context menu once it is up, as the keyboard does.
void whenMenuShows(const QString& text)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, text] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu && ++*tries < 500)
            return;
        timer->stop();
        timer->deleteLater();
        if (!menu)
            return;
        for (QAction* action : menu->actions())
            if (action->text() == text)
                menu->setActiveAction(action);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    timer->start();
}

QByteArray table(const QList<std::pair<QByteArray, QString>>& labels)
{
    QList<CsfLabel> list;
    for (const auto& [label, text] : labels)
        list << CsfLabel{label, text};
    return csfBytes(list);
}

} // namespace

class TestAllKeysWindow : public QObject {
    Q_OBJECT
private slots:
    void tableShowsTheLines();
    void filterKeepsMatchingRows();
    void typedEditors_data();
    void typedEditors();
    void flagIsACheck();
    void referenceListAddsAndRemoves();
    void addRemoveEditChangeExactlyThoseLines();
    void repeatedSectionEditsTheLineAsked();
    void rowsSayWhichLineTheGameReads_data();
    void rowsSayWhichLineTheGameReads();
    void includeFileLineEdited();
    void inheritedRowBecomesAChildLine_data();
    void inheritedRowBecomesAChildLine();
    void lineChangedByAnotherProgram_data();
    void lineChangedByAnotherProgram();
    void savedLineCountsWhatWasWritten();
    void artTabEditsTheArtFile();
    void gameNameWrittenIntoTheTable_data();
    void gameNameWrittenIntoTheTable();
    void labelCreatedForAnObjectWithoutOne();
    void cutLineShowsWhatTheGameReads();
    void leavingAsksAndDiscards();
    void anOpenEditorCounts_data();
    void noneIsOfferedOnce();
    void anOpenEditorCounts();
    void noSelectionIsRefused();
    void showKeyFindsHiddenRows();
    void fitsTheSmallScreen();
    void otherWindowsShowTheSavedValues();
    void extensionKeysAreTagged();
    void newKeyCompletesTheKindsKeys();
    void tellsTheKindOfEachSection_data();
    void tellsTheKindOfEachSection();
    void corpusSectionsOpen();
};

void TestAllKeysWindow::tableShowsTheLines()
{
    Fixture f;
    QVERIFY(f.window);
    QCOMPARE(f.window->windowTitle(), u"全部属性 — E1"_s);
    QCOMPARE(f.window->table()->accessibleName(), u"全部属性"_s);
    // [e1] is another section: the game tells names apart by their capitals.
    QCOMPARE(f.model()->rowCount(), 9);
    const QStringList headers{u"键"_s, u"说明"_s, u"值"_s, u"来自"_s, u"注释"_s};
    for (int c = 0; c < AllKeysModel::ColumnCount; ++c)
        QCOMPARE(f.model()->headerData(c, Qt::Horizontal).toString(), headers[c]);
    const int strength = f.row(u"Strength"_s);
    QCOMPARE(strength, 0);
    QCOMPARE(f.cell(strength, AllKeysModel::CaptionColumn), u"生命值"_s);
    QCOMPARE(f.cell(strength, AllKeysModel::ValueColumn), u"125"_s);
    QCOMPARE(f.cell(strength, AllKeysModel::FromColumn), u"9"_s);
    QCOMPARE(f.cell(strength, AllKeysModel::CommentColumn), u"tough"_s);
    // Of Cost set twice the game reads the later line.
    QVERIFY(f.cell(f.row(u"Cost"_s), AllKeysModel::CaptionColumn).contains(u"游戏不读取"_s));
    QCOMPARE(f.cell(f.row(u"Cost"_s, 1), AllKeysModel::CaptionColumn), u"造价"_s);
    QVERIFY(!f.model()->isRead(f.row(u"Cost"_s)));
    QVERIFY(f.model()->isRead(f.row(u"Cost"_s, 1)));
    QCOMPARE(f.model()->rowOfKey(u"Cost"_s), f.row(u"Cost"_s, 1));
    f.window->table()->selectRow(f.row(u"Cost"_s));
    QVERIFY2(f.hint().contains(u"后面还有一行（11）"_s), qPrintable(f.hint()));
    QCOMPARE(f.cell(f.row(u"ModKey"_s), AllKeysModel::CaptionColumn), QString());
    QVERIFY(f.cell(f.row(u"Sight"_s), AllKeysModel::CaptionColumn).contains(u"重复的节"_s));
    QCOMPARE(f.cell(f.row(u"Sight"_s), AllKeysModel::CommentColumn), u"later block"_s);
    QCOMPARE(f.cell(f.row(u"Sight"_s), AllKeysModel::ValueColumn), u"5"_s);
}

void TestAllKeysWindow::filterKeepsMatchingRows()
{
    Fixture f;
    auto* box = child<QLineEdit>(f.window, "filterBox");
    const std::pair<QString, int> cases[] = {{u"cost"_s, 2}, {u"造价"_s, 2}, {u"GAWEAP"_s, 1}, {u"zzz"_s, 0}, {{}, 9}};
    for (const auto& [text, rows] : cases) {
        box->setText(text);
        QCOMPARE(f.shownRows(), rows);
    }
    box->setText(u"zzz"_s);
    QVERIFY(f.hint().contains(u"zzz"_s));
}

void TestAllKeysWindow::typedEditors_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("refused");
    QTest::newRow("int ok") << u"Strength"_s << u"300"_s << u"300"_s << false;
    QTest::newRow("int negative") << u"Strength"_s << u"-1"_s << u"-1"_s << false;
    QTest::newRow("int decimal") << u"Strength"_s << u"1.5"_s << u"125"_s << true;
    QTest::newRow("int letters") << u"Strength"_s << u"12a"_s << u"125"_s << true;
    QTest::newRow("decimal ok") << u"Speed"_s << u".75"_s << u".75"_s << false;
    QTest::newRow("decimal bad") << u"Speed"_s << u"fast"_s << u"4"_s << true;
    QTest::newRow("semicolon") << u"ModKey"_s << u"a;b"_s << u"whatever"_s << true;
    QTest::newRow("free text") << u"ModKey"_s << u"任意 文字"_s << u"任意 文字"_s << false;
    QTest::newRow("reference defined") << u"Primary"_s << u"M1"_s << u"M1"_s << false;
    QTest::newRow("reference nothing") << u"Primary"_s << u"none"_s << u"none"_s << false;
    QTest::newRow("reference unknown") << u"Primary"_s << u"NOSUCH"_s << u"M60"_s << true;
}

void TestAllKeysWindow::typedEditors()
{
    QFETCH(QString, key);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(bool, refused);
    Fixture f;
    const QByteArray before = readBytes(f.rules);
    f.typeValue(key, typed);
    QCOMPARE(f.model()->value(f.row(key)), shown);
    QCOMPARE(f.window->windowTitle().endsWith(u" *"_s), !refused);
    if (refused)
        QVERIFY2(f.hint().contains(u"没有改动"_s), qPrintable(f.hint()));
    QCOMPARE(readBytes(f.rules), before); // nothing is written before 保存
}

void TestAllKeysWindow::flagIsACheck()
{
    Fixture f;
    const QModelIndex at = f.model()->index(f.row(u"Deployer"_s), AllKeysModel::ValueColumn);
    QVERIFY(f.model()->flags(at) & Qt::ItemIsUserCheckable);
    QCOMPARE(at.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QVERIFY(f.model()->setData(at, Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(at.data().toString(), u"yes"_s);
    QVERIFY(f.window->save());
    QVERIFY(readBytes(f.rules).contains("Deployer=yes\r\n"));
}

void TestAllKeysWindow::referenceListAddsAndRemoves()
{
    Fixture f;
    QTableView* table = f.window->table();
    f.selectCell(table, f.row(u"Prerequisite"_s));
    table->edit(table->currentIndex());
    auto* editor = table->findChild<ReferenceListEditor*>(u"valueEditor"_s);
    QVERIFY(editor);
    QCOMPARE(entries(editor->list()), (QStringList{u"GAPILE"_s, u"GAWEAP"_s}));
    editor->list()->setCurrentRow(0);
    click(editor, "listRemove");
    editor->choice()->setEditText(u"NOPE"_s);
    click(editor, "listAdd"); // not an object of the file: refused with a hint
    QVERIFY(f.hint().contains(u"NOPE"_s));
    editor->choice()->setEditText(u"GATECH"_s);
    QTest::keyClick(editor->choice()->lineEdit(), Qt::Key_Return); // Enter adds what is typed
    click(editor, "listAdd");                                      // nothing chosen: refused with a hint
    QVERIFY(f.hint().contains(u"请先"_s));
    QCOMPARE(editor->value(), u"GAWEAP,GATECH"_s);
    QTest::keyClick(editor->choice(), Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(f.model()->value(f.row(u"Prerequisite"_s)), u"GAWEAP,GATECH"_s);
}

void TestAllKeysWindow::addRemoveEditChangeExactlyThoseLines()
{
    Fixture f;
    f.typeValue(u"Strength"_s, u"300"_s);
    // Add: typed into 新键, then a value.
    auto* newKey = child<QComboBox>(f.window, "newKey");
    QVERIFY(items(newKey).contains(u"Ammo=弹药"_s));
    QVERIFY(!items(newKey).contains(u"Cost=造价"_s)); // present already
    newKey->setEditText(u"Ammo"_s);
    click(f.window, "addKey");
    QCOMPARE(f.model()->key(f.row(u"Ammo"_s)), u"Ammo"_s);
    f.typeValue(u"Ammo"_s, u"3"_s);
    // Adding a key that is there already selects it and says so.
    newKey->setEditText(u"speed"_s);
    click(f.window, "addKey");
    QVERIFY(f.hint().contains(u"已在本节中"_s));
    // Remove after the question; Cancel keeps the line.
    f.window->table()->selectRow(f.row(u"ModKey"_s));
    f.app.dialogs().answers = {MessageAnswer::Cancel};
    click(f.window, "removeKey");
    QVERIFY(f.row(u"ModKey"_s) >= 0);
    f.app.dialogs().answers = {MessageAnswer::Ok};
    click(f.window, "removeKey");
    QCOMPARE(f.row(u"ModKey"_s), -1);
    const DialogCall question = f.app.dialogs().messages().last();
    QCOMPARE(question.title, u"确认"_s);
    QCOMPARE(question.buttons, MessageButtons::OkCancel);
    QVERIFY(f.window->windowTitle().endsWith(u" *"_s));

    click(f.window, "saveKeys");
    // The new key goes after the last line of the section's last block.
    QByteArray expected = Rules;
    expected.replace("Strength=125      ; tough", "Strength=300      ; tough")
        .replace("ModKey=whatever\r\n", "")
        .append("Ammo=3\r\n");
    QCOMPARE(readBytes(f.rules), expected);
    QVERIFY2(f.hint().contains(u"已保存 E1：修改 1 个键，添加 1 个键，删除 1 个键"_s), qPrintable(f.hint()));
    QVERIFY(f.hint().contains(u"备份"_s));
    QCOMPARE(f.window->windowTitle(), u"全部属性 — E1"_s);
    QCOMPARE(f.session().reading()->value(u"E1", u"Ammo"), u"3"_s);
    QCOMPARE(backups(f.app.dir()).size(), 1);
    // One step of the history: undone, the file is as it was.
    QCOMPARE(f.session().steps().size(), std::size_t(1));
    QObject history; // the window that undoes, told apart from this one
    QVERIFY(f.session().undo(&history).saved());
    QCOMPARE(readBytes(f.rules), Rules);
    QCOMPARE(f.model()->value(f.row(u"Strength"_s)), u"125"_s); // the table shows the undo
}

void TestAllKeysWindow::repeatedSectionEditsTheLineAsked()
{
    const QByteArray rules = "[XX]\r\nStrength=100\r\nCost=1\r\n[YY]\r\nA=1\r\n[XX]\r\nStrength=200 ; later\r\n";
    Fixture f(false, rules, u"XX"_s);
    QCOMPARE(f.model()->rowCount(), 3);
    const int earlier = f.row(u"Strength"_s), later = f.row(u"Strength"_s, 1);
    QVERIFY(f.cell(earlier, AllKeysModel::CaptionColumn).startsWith(u"〔重复，游戏不读取〕"_s));
    QCOMPARE(f.cell(earlier, AllKeysModel::FromColumn), u"2"_s);
    QCOMPARE(f.cell(later, AllKeysModel::FromColumn), u"7"_s);
    QVERIFY(f.cell(later, AllKeysModel::CaptionColumn).startsWith(u"〔重复的节〕"_s));
    QCOMPARE(f.model()->rowOfKey(u"Strength"_s), later);

    // The line the game reads is edited; the earlier one stays as it is.
    f.typeValue(u"Strength"_s, u"300"_s, 1);
    QVERIFY(f.window->save());
    QCOMPARE(readBytes(f.rules), QByteArray(rules).replace("Strength=200 ;", "Strength=300 ;"));
    QVERIFY2(f.hint().contains(u"修改 1 个键"_s), qPrintable(f.hint()));
    // The earlier one, edited, is the one written.
    f.typeValue(u"Strength"_s, u"150"_s, 0);
    QVERIFY(f.window->save());
    QCOMPARE(
        readBytes(f.rules),
        QByteArray(rules).replace("Strength=200 ;", "Strength=300 ;").replace("Strength=100\r\n", "Strength=150\r\n"));
    // Without the later line the earlier one is read, in the table at once.
    f.window->table()->selectRow(f.row(u"Strength"_s, 1));
    f.app.dialogs().answers = {MessageAnswer::Ok};
    click(f.window, "removeKey");
    QVERIFY(f.model()->isRead(f.row(u"Strength"_s)));
    QVERIFY(!f.cell(f.row(u"Strength"_s), AllKeysModel::CaptionColumn).contains(u"重复"_s));
    QVERIFY(f.window->save());
    QCOMPARE(f.session().reading()->value(u"XX", u"Strength"), u"150"_s);
    QVERIFY2(f.hint().contains(u"删除 1 个键"_s), qPrintable(f.hint()));
}

void TestAllKeysWindow::includeFileLineEdited()
{
    const QByteArray rules = "[#include]\r\n1=ext.ini\r\n[E1]\r\nStrength=100\r\nCost=5\r\n";
    const QByteArray ext = "; more\r\n[E1]\r\nStrength=300 ; ext\r\n";
    Fixture f(false, rules, QString());
    writeBytes(f.app.file(u"ext.ini"_s), ext);
    f.show(u"E1"_s);
    QCOMPARE(f.session().engine(), rules::Engine::Ares);
    QCOMPARE(f.model()->rowCount(), 3);
    const int own = f.row(u"Strength"_s), included = f.row(u"Strength"_s, 1);
    QVERIFY(!f.model()->isRead(own));
    QCOMPARE(f.cell(included, AllKeysModel::FromColumn), u"ext.ini:3"_s);
    QCOMPARE(f.cell(included, AllKeysModel::ValueColumn), u"300"_s);
    f.window->table()->selectRow(own);
    QVERIFY2(f.hint().contains(u"后面还有一行（ext.ini:3）"_s), qPrintable(f.hint()));

    // F12 on the include file's line shows the section as that file holds it; 返回 the whole.
    f.selectCell(f.window->table(), included);
    f.command(f.window, u"转到定义"_s);
    QCOMPARE(f.shownRows(), 1);
    QCOMPARE(child<QComboBox>(f.window, "fileBox")->currentText(), u"ext.ini"_s);
    QCOMPARE(f.window->currentLine().line, 3);
    f.command(f.window, u"返回"_s);
    QCOMPARE(f.shownRows(), 3);
    QCOMPARE(child<QComboBox>(f.window, "fileBox")->currentText(), u"全部文件"_s);

    // The edit goes into the include file, and so does a new key (the section's last block).
    f.typeValue(u"Strength"_s, u"350"_s, 1);
    child<QComboBox>(f.window, "newKey")->setEditText(u"Ammo"_s);
    click(f.window, "addKey");
    QCOMPARE(f.cell(f.row(u"Ammo"_s), AllKeysModel::FromColumn), u"新键（写入 ext.ini）"_s);
    f.typeValue(u"Ammo"_s, u"2"_s);
    QVERIFY(f.window->save());
    QCOMPARE(readBytes(f.rules), rules);
    QCOMPARE(readBytes(f.app.file(u"ext.ini"_s)), "; more\r\n[E1]\r\nStrength=350 ; ext\r\nAmmo=2\r\n"_ba);
    QVERIFY2(f.hint().contains(u"写入的文件：ext.ini"_s), qPrintable(f.hint()));
    QVERIFY(f.hint().contains(u"修改 1 个键，添加 1 个键"_s));
    QCOMPARE(backups(f.app.dir()).size(), 1);
    QVERIFY(backups(f.app.dir()).value(0).startsWith(u"ext.ini."_s));
}

void TestAllKeysWindow::rowsSayWhichLineTheGameReads_data()
{
    QTest::addColumn<QByteArray>("rules");
    QTest::addColumn<QString>("caption"); // of the section's first Cost line
    QTest::addColumn<QString>("tip");
    QTest::newRow("a later line") << "[CHILD]\r\nCost=5\r\nCost=6\r\n"_ba << u"〔重复，游戏不读取〕"_s
                                  << u"本节中此键后面还有一行（3）"_s;
    QTest::newRow("a later line after a parent header")
        << "[PARENT]\r\nCost=9\r\n[CHILD]\r\nCost=5\r\n[CHILD]:[PARENT]\r\nCost=7\r\n"_ba << u"〔重复，游戏不读取〕"_s
        << u"本节中此键后面还有一行（6）"_s;
    QTest::newRow("a parent header read later")
        << "[PARENT]\r\nCost=9\r\n[CHILD]\r\nCost=5\r\n[CHILD]:[PARENT]\r\nA=1\r\n"_ba << u"〔游戏读取继承的值〕"_s
        << u"游戏读取 [PARENT] 中的值，不读这一行"_s;
    QTest::newRow("an empty value, Phobos")
        << "[PARENT]\r\nCost=9\r\n[CHILD]\r\n$Inherits=PARENT\r\nCost=\r\n"_ba << u"〔值为空，游戏读取继承的值〕"_s
        << u"这一行的值为空，游戏读取 [PARENT] 中的值"_s;
}

// An own line the game does not read says which it reads instead: a later
// line of the section, or the parent's.
void TestAllKeysWindow::rowsSayWhichLineTheGameReads()
{
    QFETCH(QByteArray, rules);
    QFETCH(QString, caption);
    QFETCH(QString, tip);
    Fixture f(false, rules, u"CHILD"_s);
    const int first = f.row(u"Cost"_s);
    QVERIFY(first >= 0);
    QVERIFY2(f.cell(first, AllKeysModel::CaptionColumn).startsWith(caption),
             qPrintable(f.cell(first, AllKeysModel::CaptionColumn)));
    const QString shownTip =
        f.model()->data(f.model()->index(first, AllKeysModel::CaptionColumn), Qt::ToolTipRole).toString();
    QVERIFY2(shownTip.contains(tip), qPrintable(shownTip));
    QVERIFY(!f.model()->isRead(first));
}

void TestAllKeysWindow::inheritedRowBecomesAChildLine_data()
{
    QTest::addColumn<QByteArray>("rules");
    QTest::addColumn<int>("engine");
    QTest::addColumn<int>("childLine"); // where the child's new line stands
    QTest::newRow("phobos $Inherits") << "[PARENT]\r\nStrength=500\r\nSpeed=6\r\n[CHILD]\r\n$Inherits=PARENT\r\n"
                                         "Cost=10\r\n[Z]\r\nA=1\r\n"_ba
                                      << int(rules::Engine::Phobos) << 7;
    QTest::newRow("ares [Child]:[Parent]")
        << "[PARENT]\r\nStrength=500\r\nSpeed=6\r\n[CHILD]:[PARENT]\r\nCost=10\r\n[Z]\r\nA=1\r\n"_ba
        << int(rules::Engine::Ares) << 6;
}

void TestAllKeysWindow::inheritedRowBecomesAChildLine()
{
    QFETCH(QByteArray, rules);
    QFETCH(int, engine);
    QFETCH(int, childLine);
    Fixture f(false, rules, u"CHILD"_s);
    QCOMPARE(int(f.session().engine()), engine);
    const int strength = f.row(u"Strength"_s), speed = f.row(u"Speed"_s);
    QVERIFY(f.model()->isInherited(strength) && f.model()->isInherited(speed));
    QVERIFY(strength > f.row(u"Cost"_s)); // after the section's own keys
    QCOMPARE(f.cell(strength, AllKeysModel::FromColumn), u"继承自 [PARENT]"_s);
    QCOMPARE(f.cell(strength, AllKeysModel::ValueColumn), u"500"_s);
    f.window->table()->selectRow(strength);
    QVERIFY2(f.hint().contains(u"会在 [CHILD] 中新写一行"_s), qPrintable(f.hint()));
    click(f.window, "removeKey");
    QVERIFY(f.hint().contains(u"不能在这里删除"_s));

    // Changed, it becomes a line of the child; the parent keeps its own.
    f.typeValue(u"Strength"_s, u"550"_s);
    QVERIFY(f.window->save());
    QCOMPARE(readBytes(f.rules), QByteArray(rules).replace("Cost=10\r\n", "Cost=10\r\nStrength=550\r\n"));
    QVERIFY(!f.model()->isInherited(f.row(u"Strength"_s)));
    QCOMPARE(f.cell(f.row(u"Strength"_s), AllKeysModel::FromColumn), QString::number(childLine));

    // F12 on an inherited row shows the parent's line; 返回 comes back.
    f.selectCell(f.window->table(), f.row(u"Speed"_s));
    f.command(f.window, u"转到定义"_s);
    QCOMPARE(f.window->section(), u"PARENT"_s);
    QCOMPARE(f.window->currentLine().key, u"Speed"_s);
    QCOMPARE(f.window->currentLine().line, 3);
    f.command(f.window, u"返回"_s);
    QCOMPARE(f.window->section(), u"CHILD"_s);
    QCOMPARE(f.window->currentLine().key, u"Speed"_s);
}

void TestAllKeysWindow::lineChangedByAnotherProgram_data()
{
    QTest::addColumn<QByteArray>("theirs");
    QTest::addColumn<bool>("saved");
    QTest::newRow("lines added above") << QByteArray(Rules).replace("; the GI\r\n", "; the GI\r\n; new\r\nA=1\r\n")
                                       << true;
    QTest::newRow("line changed") << QByteArray(Rules).replace("Strength=125 ", "Strength=130 ") << false;
    QTest::newRow("line removed") << QByteArray(Rules).replace("Strength=125      ; tough\r\n", "") << false;
}

void TestAllKeysWindow::lineChangedByAnotherProgram()
{
    QFETCH(QByteArray, theirs);
    QFETCH(bool, saved);
    Fixture f;
    f.typeValue(u"Strength"_s, u"300"_s);
    writeBytes(f.rules, theirs);
    f.app.dialogs().clear();
    QCOMPARE(f.window->save(), saved);
    if (saved) {
        // The line is found where it went, by its text.
        QCOMPARE(readBytes(f.rules), QByteArray(theirs).replace("Strength=125 ", "Strength=300 "));
        return;
    }
    QCOMPARE(readBytes(f.rules), theirs);
    QCOMPARE(f.app.dialogs().messages().size(), 1);
    const DialogCall refusal = f.app.dialogs().messages().first();
    QCOMPARE(refusal.title, u"发生错误"_s);
    QVERIFY2(refusal.prompt.contains(u"rules.ini 第 9 行"_s), qPrintable(refusal.prompt));
    QVERIFY(refusal.prompt.contains(u"Strength=125      ; tough"_s));
    // The table shows the file as it is now, and says so.
    QVERIFY(!f.window->windowTitle().endsWith(u" *"_s));
    QVERIFY2(f.hint().contains(u"重新读取"_s), qPrintable(f.hint()));
    QCOMPARE(f.model()->value(f.row(u"Strength"_s)), f.session().reading()->value(u"E1", u"Strength"));
}

void TestAllKeysWindow::savedLineCountsWhatWasWritten()
{
    Fixture f;
    auto* newKey = child<QComboBox>(f.window, "newKey");
    newKey->setEditText(u"Ammo"_s);
    click(f.window, "addKey");
    f.typeValue(u"Ammo"_s, u"3"_s);
    // Meanwhile another program wrote the same line: nothing of it is left to write.
    const QByteArray theirs = QByteArray(Rules).replace("Speed=4\r\n", "Speed=4\r\nAmmo=3\r\n");
    writeBytes(f.rules, theirs);
    f.app.dialogs().answers = {MessageAnswer::Ok}; // save over what changed
    QVERIFY(f.window->save());
    QCOMPARE(readBytes(f.rules), theirs);
    QVERIFY2(f.hint().contains(u"没有修改"_s) && !f.hint().contains(u"已保存"_s), qPrintable(f.hint()));
    QVERIFY(backups(f.app.dir()).isEmpty());
    // With a real edit beside it, only that one counts.
    newKey->setEditText(u"ProneDamage"_s);
    click(f.window, "addKey");
    f.typeValue(u"ProneDamage"_s, u"50%"_s);
    f.typeValue(u"Speed"_s, u"5"_s);
    writeBytes(f.rules, QByteArray(theirs).append("ProneDamage=50%\r\n"));
    f.app.dialogs().answers = {MessageAnswer::Ok};
    QVERIFY(f.window->save());
    QVERIFY2(f.hint().contains(u"已保存 E1：修改 1 个键，添加 0 个键，删除 0 个键"_s), qPrintable(f.hint()));
}

void TestAllKeysWindow::artTabEditsTheArtFile()
{
    const QByteArray rules =
        "[InfantryTypes]\r\n1=E1\r\n2=E2\r\n[E1]\r\nImage=GI\r\nStrength=1\r\n[E2]\r\nStrength=2\r\n";
    const QByteArray art = "[GI]\r\nSequence=GISequence\r\nRemapable=yes ; colours\r\n";
    Fixture f(false, rules, QString());
    const QString artPath = f.app.file(u"artmd.ini"_s);
    writeBytes(artPath, art);
    f.show(u"E1"_s);
    QCOMPARE(f.window->tabs()->tabText(1), u"图像 (art)"_s);
    QCOMPARE(f.window->artSection(), u"GI"_s);
    AllKeysModel* artModel = f.window->artModel();
    QCOMPARE(artModel->rowCount(), 2);
    f.window->tabs()->setCurrentIndex(1);
    QVERIFY2(f.hint().contains(u"artmd.ini 中的 [GI]（由 Image=GI 指定）"_s), qPrintable(f.hint()));

    // Edited and a key added: one step with the art file only.
    f.typeInto(f.window->artTable(), f.row(u"Remapable"_s, 0, artModel), u"no"_s);
    child<QComboBox>(f.window, "newKey")->setEditText(u"Cameo"_s);
    click(f.window, "addKey");
    f.typeInto(f.window->artTable(), f.row(u"Cameo"_s, 0, artModel), u"GIICON"_s);
    QVERIFY(f.window->windowTitle().endsWith(u" *"_s));
    QVERIFY(f.window->save());
    const QByteArray edited = "[GI]\r\nSequence=GISequence\r\nRemapable=no ; colours\r\nCameo=GIICON\r\n";
    QCOMPARE(readBytes(artPath), edited);
    QCOMPARE(readBytes(f.rules), rules);
    QVERIFY2(f.hint().contains(u"修改 1 个键，添加 1 个键"_s), qPrintable(f.hint()));
    QVERIFY(f.hint().contains(u"artmd.ini"_s));
    QCOMPARE(backups(f.app.dir()).size(), 1);
    QCOMPARE(f.session().steps().size(), std::size_t(1));
    QObject history;
    QVERIFY(f.session().undo(&history).saved());
    QCOMPARE(readBytes(artPath), art);
    QCOMPARE(artModel->value(f.row(u"Remapable"_s, 0, artModel)), u"yes"_s); // the tab shows the undo

    // An object whose art section is missing: said so; a key added creates it.
    f.show(u"E2"_s);
    QCOMPARE(f.window->artSection(), u"E2"_s);
    f.window->tabs()->setCurrentIndex(1);
    QVERIFY2(f.hint().contains(u"没有 [E2] 这一节"_s), qPrintable(f.hint()));
    child<QComboBox>(f.window, "newKey")->setEditText(u"Voxel"_s);
    click(f.window, "addKey");
    f.typeInto(f.window->artTable(), f.row(u"Voxel"_s, 0, f.window->artModel()), u"yes"_s);
    QVERIFY(f.window->save());
    QCOMPARE(readBytes(artPath), art + "\r\n[E2]\r\nVoxel=yes\r\n");

    // Without an art file the tab says so, and takes no key.
    QFile::remove(artPath);
    f.window->close();
    f.show(u"E1"_s);
    auto* stack = child<QStackedWidget>(f.window, "artStack");
    QCOMPARE(stack->currentWidget(), child<QLabel>(f.window, "noArt"));
    QVERIFY(child<QLabel>(f.window, "noArt")->text().contains(u"没有图像文件 artmd.ini"_s));
    f.window->tabs()->setCurrentIndex(1);
    child<QComboBox>(f.window, "newKey")->setEditText(u"Voxel"_s);
    click(f.window, "addKey");
    QVERIFY(f.hint().contains(u"无法添加"_s));
    QVERIFY(!QFile::exists(artPath));
}

void TestAllKeysWindow::gameNameWrittenIntoTheTable_data()
{
    QTest::addColumn<bool>("inArchive");
    QTest::newRow("loose table") << false;
    QTest::newRow("table inside langmd.mix") << true;
}

void TestAllKeysWindow::gameNameWrittenIntoTheTable()
{
    QFETCH(bool, inArchive);
    const QByteArray rules =
        "[VehicleTypes]\r\n1=HTNK\r\n2=MTNK\r\n[HTNK]\r\nUIName=Name:HTNK ; rhino\r\nStrength=400\r\n"
        "[MTNK]\r\nUIName=Name:MTNK\r\n";
    const QList<std::pair<QByteArray, QString>> labels{
        {"GUI:OK", u"确定"_s}, {"Name:HTNK", u"犀牛坦克"_s}, {"Name:MTNK", u"灰熊坦克"_s}};
    Fixture f(false, rules, QString());
    const QString loose = f.app.file(u"ra2md.csf"_s), archive = f.app.file(u"langmd.mix"_s);
    QByteArray archiveBytes;
    if (inArchive) {
        archiveBytes = mixBytes({{"ra2md.csf", table(labels)}},
                                MixOptions{MixLayout::Encrypted, true, false, gameMixPrivateKey()});
        writeBytes(archive, archiveBytes);
    } else {
        writeBytes(loose, table(labels));
    }
    catalogue::clearStringTables();
    f.show(u"HTNK"_s);
    const int uiName = f.row(u"UIName"_s);
    QCOMPARE(f.cell(uiName, AllKeysModel::CaptionColumn), u"显示名称标签：游戏中显示“犀牛坦克”"_s);
    f.window->table()->selectRow(uiName);
    QVERIFY2(f.hint().contains(u"游戏中显示“犀牛坦克”"_s), qPrintable(f.hint()));

    // Asked in the small dialog, written as one step with its backup.
    QString tableShown;
    whenNameDialogShows([&](GameNameDialog* dialog) {
        QCOMPARE(dialog->label(), u"Name:HTNK"_s);
        QVERIFY(dialog->labelBox()->isReadOnly());
        QCOMPARE(dialog->textBox()->text(), u"犀牛坦克"_s);
        tableShown = child<QLabel>(dialog, "nameTable")->text();
        dialog->textBox()->setText(u"犀牛重型坦克"_s);
        click(dialog, "nameOk");
    });
    click(f.window, "gameName");
    QVERIFY2(f.hint().contains(u"已改为“犀牛重型坦克”"_s), qPrintable(f.hint()));
    QCOMPARE(readBytes(f.rules), rules);
    const QList<std::pair<QByteArray, QString>> renamed{
        {"GUI:OK", u"确定"_s}, {"Name:HTNK", u"犀牛重型坦克"_s}, {"Name:MTNK", u"灰熊坦克"_s}};
    // Every other label byte for byte: the table is the one made with the new text.
    QCOMPARE(readBytes(loose), table(renamed));
    QCOMPARE(f.session().steps().size(), std::size_t(1));
    QCOMPARE(f.cell(f.row(u"UIName"_s), AllKeysModel::CaptionColumn), u"显示名称标签：游戏中显示“犀牛重型坦克”"_s);
    if (inArchive) {
        QVERIFY2(tableShown.contains(u"新建 ra2md.csf（复制langmd.mix 里的 ra2md.csf"_s), qPrintable(tableShown));
        QCOMPARE(readBytes(archive), archiveBytes); // never into the archive
        QVERIFY(backups(f.app.dir()).isEmpty());
        QVERIFY(f.session().undo().saved());
        QVERIFY(!QFile::exists(loose));
    } else {
        QCOMPARE(tableShown, u"ra2md.csf"_s);
        QCOMPARE(backups(f.app.dir()).size(), 1);
        QCOMPARE(readBytes(f.app.file(backups(f.app.dir()).first())), table(labels));
        QVERIFY(f.session().undo().saved());
        QCOMPARE(readBytes(loose), table(labels));
    }
    QCOMPARE(readBytes(f.rules), rules);
}

void TestAllKeysWindow::labelCreatedForAnObjectWithoutOne()
{
    const QByteArray rules = "[VehicleTypes]\r\n1=HTNK\r\n2=E1\r\n3=MTNK2\r\n[HTNK]\r\nStrength=400\r\n"
                             "[E1]\r\nUIName=Name:Gone\r\n[MTNK]\r\nUIName=Name:MTNK\r\n[MTNK2]:[MTNK]\r\nCost=1\r\n";
    const QByteArray labels = table({{"Name:E1", u"旧标签"_s}, {"GUI:OK", u"确定"_s}, {"Name:MTNK", u"灰熊"_s}});
    Fixture f(false, rules, QString());
    const QString loose = f.app.file(u"ra2md.csf"_s);
    writeBytes(loose, labels);
    catalogue::clearStringTables();

    // No UIName: the label Name:HTNK is made, and UIName= written in the same step.
    f.show(u"HTNK"_s);
    whenNameDialogShows([&](GameNameDialog* dialog) {
        QCOMPARE(dialog->label(), u"Name:HTNK"_s);
        QVERIFY(!dialog->labelBox()->isReadOnly());
        dialog->textBox()->setText(u"犀牛"_s);
        click(dialog, "nameOk");
    });
    click(f.window, "gameName");
    QVERIFY2(f.hint().contains(u"新建标签 Name:HTNK，并写入 UIName=Name:HTNK"_s), qPrintable(f.hint()));
    QCOMPARE(readBytes(f.rules), QByteArray(rules).replace("Strength=400\r\n", "Strength=400\r\nUIName=Name:HTNK\r\n"));
    const auto written = catalogue::parseCsf(readBytes(loose));
    QVERIFY(written.table);
    QCOMPARE(written.table->text(u"Name:HTNK"), std::optional<QString>(u"犀牛"_s));
    QCOMPARE(written.table->text(u"Name:E1"), std::optional<QString>(u"旧标签"_s));
    QCOMPARE(f.cell(f.row(u"UIName"_s), AllKeysModel::CaptionColumn), u"显示名称标签：游戏中显示“犀牛”"_s);
    QCOMPARE(f.session().steps().size(), std::size_t(1));
    QCOMPARE(f.session().steps()[0].files.size(), std::size_t(2));
    QVERIFY(f.session().undo().saved());
    QCOMPARE(readBytes(f.rules), rules);
    QCOMPARE(readBytes(loose), labels);

    // A label missing from the tables: a new one, whose name must be free.
    f.show(u"E1"_s);
    QVERIFY(f.cell(f.row(u"UIName"_s), AllKeysModel::CaptionColumn).contains(u"字符串表中没有这个标签"_s));
    QString refused;
    bool okWhileTaken = true;
    whenNameDialogShows([&](GameNameDialog* dialog) {
        QCOMPARE(dialog->label(), u"Name:E1"_s); // taken, in the table already
        dialog->textBox()->setText(u"美国大兵"_s);
        refused = dialog->problem();
        okWhileTaken = child<QPushButton>(dialog, "nameOk")->isEnabled();
        dialog->labelBox()->setText(u"name:e1"_s); // in other capitals it is the same label
        QVERIFY(!dialog->problem().isEmpty());
        dialog->labelBox()->setText(u"Name:E1 Two"_s); // no blanks in a label
        QVERIFY(!dialog->problem().isEmpty());
        dialog->labelBox()->setText(u"Name:GI"_s);
        QVERIFY(dialog->problem().isEmpty());
        click(dialog, "nameOk");
    });
    // From the table's context menu this time.
    whenMenuShows(u"修改游戏中的名称…"_s);
    emit f.window->table()->customContextMenuRequested(QPoint(5, 5));
    QVERIFY2(refused.contains(u"Name:E1"_s), qPrintable(refused));
    QVERIFY(!okWhileTaken);
    QVERIFY(readBytes(f.rules).contains("[E1]\r\nUIName=Name:GI\r\n"));
    QCOMPARE(catalogue::parseCsf(readBytes(loose)).table->text(u"Name:GI"), std::optional<QString>(u"美国大兵"_s));

    // A name inherited is the parent's label: the child gets a label and a UIName= of its own.
    f.show(u"MTNK2"_s);
    QCOMPARE(f.cell(f.row(u"UIName"_s), AllKeysModel::CaptionColumn), u"显示名称标签：游戏中显示“灰熊”"_s);
    whenNameDialogShows([&](GameNameDialog* dialog) {
        QCOMPARE(dialog->label(), u"Name:MTNK2"_s);
        QCOMPARE(dialog->textBox()->text(), u"灰熊"_s);
        QVERIFY(child<QLabel>(dialog, "nameNote")->text().contains(u"[MTNK] 的名称不变"_s));
        dialog->textBox()->setText(u"灰熊二型"_s);
        click(dialog, "nameOk");
    });
    click(f.window, "gameName");
    QVERIFY(readBytes(f.rules).endsWith("[MTNK2]:[MTNK]\r\nCost=1\r\nUIName=Name:MTNK2\r\n"));
    const auto named = catalogue::parseCsf(readBytes(loose));
    QCOMPARE(named.table->text(u"Name:MTNK2"), std::optional<QString>(u"灰熊二型"_s));
    QCOMPARE(named.table->text(u"Name:MTNK"), std::optional<QString>(u"灰熊"_s));
}

void TestAllKeysWindow::cutLineShowsWhatTheGameReads()
{
    const QByteArray rules = "[E1]\r\nLong=" + QByteArray(600, 'a') + " ; far\r\nCost=1\r\n";
    Fixture f(false, rules);
    const int cut = f.row(u"Long"_s);
    // The game reads 511 bytes of the line: "Long=" and 506 of its value.
    QCOMPARE(f.model()->value(cut), QString(506, u'a'));
    f.window->table()->selectRow(cut);
    QVERIFY2(f.hint().contains(u"超过 511 字节"_s), qPrintable(f.hint()));
    // A save replaces the whole value, after a question.
    f.typeValue(u"Long"_s, u"b"_s);
    f.app.dialogs().answers = {MessageAnswer::Cancel};
    QVERIFY(!f.window->save());
    QCOMPARE(readBytes(f.rules), rules);
    QVERIFY(f.app.dialogs().messages().last().prompt.contains(u"511"_s));
    f.app.dialogs().answers = {MessageAnswer::Ok};
    QVERIFY(f.window->save());
    QCOMPARE(readBytes(f.rules), "[E1]\r\nLong=b ; far\r\nCost=1\r\n"_ba);
}

void TestAllKeysWindow::leavingAsksAndDiscards()
{
    Fixture f;
    f.typeValue(u"Strength"_s, u"1"_s);
    f.app.dialogs().answers = {MessageAnswer::Cancel};
    QVERIFY(!f.window->close());
    QCOMPARE(f.app.dialogs().messages().last().title, u"确认"_s);
    QCOMPARE(f.app.dialogs().messages().last().buttons, MessageButtons::SaveDiscardCancel);
    f.app.dialogs().answers = {MessageAnswer::Discard};
    QVERIFY(f.window->close());
    f.window = nullptr;
    QCOMPARE(readBytes(f.rules), Rules);
}

// What is typed in a value editor still open (no Enter yet) is an edit for
// Ctrl+S, 保存, Escape's question and the switch to another object alike;
// a value that does not fit stops them with the editor open.
void TestAllKeysWindow::anOpenEditorCounts_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved"); // the Strength the file then holds
    QTest::newRow("Ctrl+S") << u"Ctrl+S"_s << u"130"_s << u"130"_s;
    QTest::newRow("保存") << u"保存"_s << u"130"_s << u"130"_s;
    QTest::newRow("Escape") << u"Escape"_s << u"130"_s << u"130"_s;
    QTest::newRow("another object") << u"GAPILE"_s << u"130"_s << u"130"_s;
    QTest::newRow("Ctrl+S, no number") << u"Ctrl+S"_s << u"abc"_s << u"125"_s;
    QTest::newRow("Escape, no number") << u"Escape"_s << u"abc"_s << u"125"_s;
}

void TestAllKeysWindow::anOpenEditorCounts()
{
    QFETCH(QString, how);
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.window));
    QTableView* table = f.window->table();
    const QModelIndex at = table->model()->index(f.row(u"Strength"_s), AllKeysModel::ValueColumn);
    table->setCurrentIndex(at);
    table->edit(at);
    auto* edit = table->findChild<QLineEdit*>(u"valueEditor"_s);
    QVERIFY(edit && edit->hasFocus());
    edit->selectAll();
    QTest::keyClicks(edit, typed);
    f.app.dialogs().answers = {MessageAnswer::Save};
    if (how == u"Ctrl+S")
        QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
    else if (how == u"保存")
        QTest::mouseClick(child<QPushButton>(f.window, "saveKeys"), Qt::LeftButton);
    else if (how == u"Escape")
        QTest::keyClick(edit, Qt::Key_Escape);
    else
        QCOMPARE(openAllKeysWindow(f.app.context(), nullptr, how) != nullptr, saved != u"125");
    QCoreApplication::processEvents();
    QCOMPARE(rules::readGameValue(u"E1"_s, u"Strength"_s, f.rules), saved);
    const bool asked = how == u"Escape" || how == u"GAPILE";
    if (saved == u"125") {
        // Refused: said why, the editor still open on what was typed, nothing asked.
        QVERIFY2(f.hint().contains(u"Strength 的值没有改动"_s), qPrintable(f.hint()));
        QVERIFY(f.window->isVisible());
        QCOMPARE(edit->text(), typed);
        QVERIFY(edit->isVisible());
        QVERIFY(f.app.dialogs().messages().isEmpty());
        return;
    }
    QCOMPARE(f.app.dialogs().messages().size(), asked ? 1 : 0);
    if (asked)
        QCOMPARE(f.app.dialogs().messages().first().buttons, MessageButtons::SaveDiscardCancel);
    if (how == u"Escape")
        f.window = nullptr; // closed
    else
        QCOMPARE(f.window->section(), how == u"GAPILE" ? how : u"E1"_s);
}

// "none" is one of the armor types and the value that names nothing: the
// armor drop-down offers it once.
void TestAllKeysWindow::noneIsOfferedOnce()
{
    Fixture f;
    writeBytes(f.rules, "[InfantryTypes]\r\n1=E1\r\n[E1]\r\nArmor=flak\r\n");
    f.window->showSection(u"E1"_s);
    QTableView* table = f.window->table();
    const QModelIndex at = table->model()->index(f.row(u"Armor"_s), AllKeysModel::ValueColumn);
    table->setCurrentIndex(at);
    table->edit(at);
    auto* combo = table->findChild<QComboBox*>(u"valueEditor"_s);
    QVERIFY(combo);
    const QStringList offered = items(combo);
    QCOMPARE(offered.count(u"none"_s), 1);
    QCOMPARE(offered.first(), u"none"_s);
    QVERIFY(offered.contains(u"flak"_s));
    QVERIFY(offered.contains(u"steel"_s));
}

void TestAllKeysWindow::noSelectionIsRefused()
{
    Fixture f;
    f.app.dialogs().clear();
    QVERIFY(!openAllKeysWindow(f.app.context(), nullptr, QString()));
    QCOMPARE(f.app.dialogs().messages().size(), 1);
    QVERIFY(f.app.dialogs().messages().first().prompt.contains(u"请先选择一个项目"_s));
}

void TestAllKeysWindow::showKeyFindsHiddenRows()
{
    Fixture f;
    child<QLineEdit>(f.window, "filterBox")->setText(u"Strength"_s);
    QVERIFY(f.window->showKey(u"speed"_s));
    const QModelIndex current = f.window->table()->currentIndex();
    QCOMPARE(current.data().toString(), u"4"_s);
    QVERIFY(f.hint().contains(u"速度"_s));
    QVERIFY(!f.window->showKey(u"Nothing"_s));
    QVERIFY(f.hint().contains(u"没有键 Nothing"_s));
}

void TestAllKeysWindow::fitsTheSmallScreen()
{
    // 1366×768 at 125 %: 1093×614 device-independent pixels, less the task bar.
    Fixture f;
    f.window->show();
    const QSize least = f.window->minimumSizeHint();
    QVERIFY2(least.width() <= 1093 && least.height() <= 560,
             qPrintable(u"%1×%2"_s.arg(least.width()).arg(least.height())));
    QVERIFY(f.window->width() <= 1093 && f.window->height() <= 580);
    // Every control carries its caption.
    for (QWidget* control : f.window->findChildren<QWidget*>())
        if (!control->objectName().isEmpty() && !control->objectName().startsWith(u"qt_"_s) &&
            (qobject_cast<QLineEdit*>(control) || qobject_cast<QComboBox*>(control) ||
             qobject_cast<QPushButton*>(control) || qobject_cast<QTableView*>(control) ||
             qobject_cast<QTabWidget*>(control)))
            QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->objectName()));
}

void TestAllKeysWindow::otherWindowsShowTheSavedValues()
{
    Fixture f(true);
    f.app.context().setEdition(rules::Edition::YurisRevenge);
    QWidget* editor = f.app.context().windows().window(WindowId::Formx2);
    editor->show();
    select(editor, u"GAPILE"_s);
    click(editor, "allKeysButton");
    f.window = f.app.context().windows().existing<AllKeysWindow>(WindowId::AllKeys);
    QVERIFY(f.window && f.window->isVisible());
    QCOMPARE(f.window->section(), u"GAPILE"_s);
    QCOMPARE(f.cell(f.row(u"Cost"_s), AllKeysModel::CaptionColumn), u"建筑成本"_s);
    // Saved in the table: the building editor shows it.
    f.typeValue(u"Strength"_s, u"700"_s);
    QVERIFY(f.window->save());
    QCOMPARE(child<QLineEdit>(editor, "Text17")->text(), u"700"_s);
    QVERIFY(!editor->windowTitle().endsWith(u" *"_s));
    // Saved in the building editor: the table shows it.
    child<QLineEdit>(editor, "Text9")->setText(u"999"_s);
    click(editor, "Command3");
    QCOMPARE(f.model()->value(f.row(u"Cost"_s)), u"999"_s);
    QCOMPARE(f.model()->counts().total(), 0);
    QCOMPARE(f.session().reading()->value(u"GAPILE", u"Cost"), u"999"_s);
    // Unsaved edits in the table stay when the editor saves.
    f.typeValue(u"Strength"_s, u"1"_s);
    child<QLineEdit>(editor, "Text9")->setText(u"998"_s);
    click(editor, "Command3");
    QCOMPARE(f.model()->value(f.row(u"Strength"_s)), u"1"_s);
    f.app.dialogs().answers = {MessageAnswer::Discard};
    QVERIFY(f.window->close());
    f.window = nullptr;
    editor->close();
}

namespace {

/// A window over a file with a key of Ares, of the game and of no dictionary
/// in [E1], with the dictionary of the fixture and the extensions' keys.
struct ExtensionFixture {
    TestApp app;
    AllKeysWindow* window = nullptr;
    ExtensionFixture()
    {
        writeGbk(app.file(u"allkeys.dat"_s), Dictionary + ExtensionKeys);
        // Phobos runs the game in this folder: 新键 offers its keys.
        writeBytes(app.file(u"Phobos.dll"_s), "MZ");
        const QString rules = app.file(u"rules.ini"_s);
        writeBytes(rules,
                   "[InfantryTypes]\r\n1=E1\r\n[General]\r\nName=Test rules\r\n"
                   "[E1]\r\nName=GI\r\nStrength=100\r\nBounty=yes\r\nModKey=1\r\n");
        app.context().setRulesPath(rules);
        window = openAllKeysWindow(app.context(), nullptr, u"E1"_s);
    }
    ~ExtensionFixture()
    {
        if (window)
            window->close();
    }
    int row(const QString& key) const { return window->model()->rowOfKey(key); }
    QModelIndex caption(const QString& key) const
    {
        return window->table()->model()->index(row(key), AllKeysModel::CaptionColumn);
    }
    /// The keys the completer offers for what is typed.
    QStringList completions(const QString& typed) const
    {
        QCompleter* completer = child<QComboBox>(window, "newKey")->completer();
        completer->setCompletionPrefix(typed);
        QStringList shown;
        for (int r = 0; r < completer->completionCount(); ++r) {
            completer->setCurrentRow(r);
            shown << completer->currentIndex().data().toString();
        }
        return shown;
    }
};

} // namespace

// A key an extension reads carries its tag: painted beside the caption, said
// to a screen reader and in the hint line, and found by the filter.
void TestAllKeysWindow::extensionKeysAreTagged()
{
    ExtensionFixture f;
    QVERIFY(f.window);
    QCOMPARE(f.window->objectKind(), rules::ObjectKind::Infantry);
    QCOMPARE(f.caption(u"Bounty"_s).data().toString(), u"赏金"_s);
    QCOMPARE(f.caption(u"Bounty"_s).data(AllKeysModel::EngineRole).toString(), u"Ares"_s);
    QCOMPARE(f.caption(u"Bounty"_s).data(Qt::AccessibleTextRole).toString(), u"赏金（Ares）"_s);
    QCOMPARE(f.caption(u"Strength"_s).data(AllKeysModel::EngineRole).toString(), QString());
    QCOMPARE(f.caption(u"Strength"_s).data(Qt::AccessibleTextRole).toString(), u"生命值"_s);
    QCOMPARE(f.caption(u"Name"_s).data().toString(), u"内部名称"_s); // the object's Name, not the file's

    // Painted: the tag's pale blue is in the cell of Bounty only.
    f.window->show();
    QTableView* table = f.window->table();
    QVERIFY(qobject_cast<EngineTagDelegate*>(table->itemDelegateForColumn(AllKeysModel::CaptionColumn)));
    table->clearSelection();
    table->setCurrentIndex({});
    const auto tagged = [&](const QString& key) {
        const QImage cell = table->viewport()->grab(table->visualRect(f.caption(key))).toImage();
        for (int y = 0; y < cell.height(); ++y)
            for (int x = 0; x < cell.width(); ++x)
                if (cell.pixelColor(x, y) == QColor(0xe3, 0xee, 0xfa))
                    return true;
        return false;
    };
    QVERIFY(tagged(u"Bounty"_s));
    QVERIFY(!tagged(u"Strength"_s));
    const QRect cell = table->visualRect(f.caption(u"Bounty"_s));
    const QRect tag = EngineTagDelegate::tagRect(cell, table->font(), u"Ares"_s);
    QVERIFY(cell.contains(tag) && tag.width() < cell.width() / 2);

    table->selectionModel()->setCurrentIndex(f.caption(u"Bounty"_s),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const QString hint = child<QLineEdit>(f.window, "hintLine")->text();
    QVERIFY2(hint.contains(u"赏金（Bounty）"_s) && hint.contains(u"Ares"_s), qPrintable(hint));
    child<QLineEdit>(f.window, "filterBox")->setText(u"ares"_s);
    QCOMPARE(table->model()->rowCount(), 1);
    QCOMPARE(table->model()->index(0, AllKeysModel::KeyColumn).data().toString(), u"Bounty"_s);
}

// "新键：" completes what is typed from the keys of the object's kind that it
// lacks, key and caption, matched in either; the engine leaves out the other
// extensions' keys.
void TestAllKeysWindow::newKeyCompletesTheKindsKeys()
{
    ExtensionFixture f;
    auto* newKey = child<QComboBox>(f.window, "newKey");
    QVERIFY(qobject_cast<KeyCompleter*>(newKey->completer()));
    QCOMPARE(f.completions(u"crit"_s), QStringList{u"Crit.Chance　暴击几率  〔Phobos〕"_s});
    QCOMPARE(f.completions(u"暴击"_s), QStringList{u"Crit.Chance　暴击几率  〔Phobos〕"_s});
    QCOMPARE(f.completions(u"phobos"_s), QStringList{u"Crit.Chance　暴击几率  〔Phobos〕"_s});
    QCOMPARE(f.completions(u"amm"_s), QStringList{u"Ammo　弹药"_s});
    QVERIFY(f.completions(u"Bounty"_s).isEmpty());   // the object has it
    QVERIFY(f.completions(u"规则名称"_s).isEmpty()); // the file's Name is no key of infantry
    QVERIFY(f.completions(u"Convert"_s).isEmpty());  // a pattern is no key to add
    QVERIFY(f.completions(u"Cost"_s).size() == 1);   // the fixture's Cost is carried by infantry

    // Picked in the popup: the key alone goes into the box; Enter adds it.
    f.window->show();
    f.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.window));
    newKey->lineEdit()->setFocus();
    QTRY_VERIFY(newKey->lineEdit()->hasFocus());
    newKey->lineEdit()->insert(u"暴击"_s); // as an input method puts it
    QAbstractItemView* popup = newKey->completer()->popup();
    QTRY_VERIFY(popup->isVisible());
    QCOMPARE(popup->objectName(), u"newKeyChoices"_s);
    QCOMPARE(popup->model()->rowCount(), 1);
    QTest::keyClick(popup, Qt::Key_Down);
    QCOMPARE(newKey->currentText(), u"Crit.Chance"_s);
    QTest::keyClick(popup, Qt::Key_Return);
    QVERIFY(f.row(u"Crit.Chance"_s) >= 0);
    QCOMPARE(f.caption(u"Crit.Chance"_s).data().toString(), u"暴击几率"_s);
    QVERIFY(f.completions(u"crit"_s).isEmpty());

    // The engine of the file: the game's keys and its extension's only.
    QVERIFY(items(newKey).contains(u"Ammo=弹药"_s));
    child<QLineEdit>(f.window, "filterBox")->clear();
    f.window->model()->removeLine(f.row(u"Crit.Chance"_s));
    f.window->setEngine(rules::Engine::Game);
    QVERIFY(f.completions(u"crit"_s).isEmpty());
    QVERIFY(!items(newKey).contains(u"Crit.Chance=暴击几率"_s));
    QCOMPARE(f.completions(u"amm"_s), QStringList{u"Ammo　弹药"_s});
    f.window->setEngine(rules::Engine::Ares);
    QVERIFY(f.completions(u"crit"_s).isEmpty());
    f.window->setEngine(rules::Engine::Phobos);
    QCOMPARE(f.completions(u"crit"_s).size(), 1);
    f.window->setEngine(std::nullopt);
    QVERIFY(items(newKey).contains(u"Crit.Chance=暴击几率"_s));
    // Read as the plain game's (配置文件 → 游戏引擎), the window follows.
    f.app.context().chooseEngine(rules::Engine::Game);
    f.window->close();
    f.window = openAllKeysWindow(f.app.context(), nullptr, u"E1"_s);
    QVERIFY(f.window);
    newKey = child<QComboBox>(f.window, "newKey");
    QVERIFY(f.completions(u"crit"_s).isEmpty());
    QCOMPARE(f.completions(u"amm"_s), QStringList{u"Ammo　弹药"_s});

    // A game-wide section: its keys, in their meaning there.
    f.app.dialogs().answers = {MessageAnswer::Discard};
    AllKeysWindow* general = openAllKeysWindow(f.app.context(), nullptr, u"General"_s);
    QVERIFY(general);
    QCOMPARE(general->objectKind(), rules::ObjectKind::Global);
    QCOMPARE(general->model()->index(0, AllKeysModel::CaptionColumn).data().toString(), u"规则名称"_s);
}

void TestAllKeysWindow::tellsTheKindOfEachSection_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("key");     // a key of the section
    QTest::addColumn<QString>("caption"); // its caption there
    const auto row = [](const char* section, rules::ObjectKind kind, const char* key, const char16_t* caption) {
        QTest::newRow(section) << QString::fromLatin1(section) << int(kind) << QString::fromLatin1(key)
                               << QString::fromUtf16(caption);
    };
    // From its type list, from the dictionary's game-wide sections, from its keys.
    row("E1", rules::ObjectKind::Infantry, "Cost", u"生产成本");
    row("GACNST", rules::ObjectKind::Building, "Cost", u"建筑成本");
    row("Americans", rules::ObjectKind::Country, "Side", u"所属阵营");
    row("NukeSpecial", rules::ObjectKind::SuperWeapon, "RechargeTime", u"充能时间");
    row("KTSTLEXP", rules::ObjectKind::Animation, "CellSpread", u"伤害范围");
    row("GasCloud1", rules::ObjectKind::Particle, "BehavesLike", u"行为方式");
    row("WeldingSys", rules::ObjectKind::ParticleSystem, "HoldsWhat", u"所含粒子");
    row("TREE01", rules::ObjectKind::Other, "IsFlammable", u"可燃");
    row("Riparius", rules::ObjectKind::Other, "Power", u"矿石功率");
    row("General", rules::ObjectKind::Global, "Name", u"规则文件名称");
    row("Easy", rules::ObjectKind::Global, "Armor", u"装甲倍数");
    row("Clear", rules::ObjectKind::Global, "Foot", u"步行速度");
    row("M60", rules::ObjectKind::Weapon, "Damage", u"伤害");
    row("Invisible", rules::ObjectKind::Projectile, "Inviso", u"");
    row("SA", rules::ObjectKind::Warhead, "Verses", u"");
}

// With the shipped dictionary on the stock Yuri's Revenge file: the kind, and
// the meaning a key takes in that kind (Armor of [Easy] is a multiplier).
void TestAllKeysWindow::tellsTheKindOfEachSection()
{
    QFETCH(QString, section);
    QFETCH(int, kind);
    QFETCH(QString, key);
    QFETCH(QString, caption);
    TestApp app(true);
    app.context().setRulesPath(app.stockYuriFile());
    AllKeysWindow* window = openAllKeysWindow(app.context(), nullptr, section);
    QVERIFY(window);
    QCOMPARE(window->objectKind(), std::optional(rules::ObjectKind(kind)));
    const int row = window->model()->rowOfKey(key);
    QVERIFY2(row >= 0, qPrintable(key));
    const QString shown = window->model()->index(row, AllKeysModel::CaptionColumn).data().toString();
    QVERIFY(!shown.isEmpty());
    if (!caption.isEmpty())
        QCOMPARE(shown, caption);
    QVERIFY(window->close());
}

// Real sections open with every line the game reads, and an edit saved and
// undone gives the file back byte for byte.
void TestAllKeysWindow::corpusSectionsOpen()
{
    const QStringList files = corpusFiles();
    if (files.isEmpty())
        QSKIP("no corpus");
    TestApp app(true);
    for (const QString& source : files) {
        // A file of its own each: one file replaced by a much smaller one looks cut short.
        const QString rules = app.file(QFileInfo(source).fileName());
        QVERIFY(QFile::copy(source, rules));
        QFile(rules).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        app.context().setRulesPath(rules);
        const QByteArray before = readBytes(rules);
        for (const QString& id : {u"GACNST"_s, u"E1"_s, u"HTNK"_s}) {
            AllKeysWindow* window = openAllKeysWindow(app.context(), nullptr, id);
            QVERIFY(window);
            const auto reading = app.context().session()->reading();
            const int s = reading->findSection(id);
            if (s < 0) {
                QCOMPARE(window->model()->rowCount(), 0);
                continue;
            }
            const std::span<const int> lines = reading->section(s).lines;
            QVERIFY(window->model()->rowCount() >= int(lines.size()));
            for (int r = 0; r < int(lines.size()); ++r) {
                QCOMPARE(window->model()->key(r), reading->line(lines[std::size_t(r)]).key.toString());
                QCOMPARE(window->model()->value(r), reading->line(lines[std::size_t(r)]).value.toString());
                QCOMPARE(window->model()->loaded(r).number, reading->line(lines[std::size_t(r)]).number);
            }
            const int strength = window->model()->rowOfKey(u"Strength"_s);
            if (strength >= 0 && !window->model()->isInherited(strength)) {
                window->model()->setData(window->model()->index(strength, AllKeysModel::ValueColumn), u"4321"_s);
                QVERIFY2(window->save(), qPrintable(child<QLineEdit>(window, "hintLine")->text()));
                QCOMPARE(app.context().session()->reading()->value(id, u"Strength"), u"4321"_s);
                QVERIFY(app.context().session()->undo().saved());
                QCOMPARE(readBytes(rules), before);
            }
            QVERIFY(window->close());
        }
        QCOMPARE(readBytes(rules), before);
    }
}

QTEST_MAIN(TestAllKeysWindow)
#include "tst_allkeyswindow.moc"
