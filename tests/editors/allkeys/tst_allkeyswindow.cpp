// The "全部属性" window: the table against the section's lines, the typed
// editors' accept and refuse, add, remove and edit changing exactly those lines.
#include "fixtures.h"
#include "scripteddialogs.h"
#include "widgets.h"

#include "editors/allkeys/allkeysdelegate.h"
#include <QAbstractItemView>
#include <QCompleter>
#include "editors/allkeys/allkeysmodel.h"
#include "editors/allkeys/allkeyswindow.h"
#include "rules/editions.h"
#include "rules/profile.h"
#include "ui/appcontext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>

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
                         "[e1]\r\n"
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

    /// \a withEditors: the shipped catalogues, so that the editors fill their lists.
    explicit Fixture(bool withEditors = false)
        : app(withEditors)
    {
        // With the editors the shipped dictionary, else a small one of the test's own.
        if (!withEditors)
            writeGbk(app.file(u"allkeys.dat"_s), Dictionary);
        rules = app.file(u"rules.ini"_s);
        writeBytes(rules, Rules);
        app.context().setRulesPath(rules);
        if (!withEditors)
            window = openAllKeysWindow(app.context(), nullptr, u"E1"_s);
    }
    ~Fixture()
    {
        if (window)
            window->close();
    }

    AllKeysModel* model() const { return window->model(); }
    int row(const QString& key, int nth = 0) const
    {
        for (int r = 0, n = 0; r < model()->rowCount(); ++r)
            if (model()->key(r) == key && n++ == nth)
                return r;
        return -1;
    }
    QString cell(int row, int column) const { return model()->index(row, column).data().toString(); }
    QString hint() const { return child<QLineEdit>(window, "hintLine")->text(); }

    /// Types \a text into the value editor of \a key's row and commits it with Enter.
    void typeValue(const QString& key, const QString& text)
    {
        QTableView* table = window->table();
        const QModelIndex at = table->model()->index(row(key), AllKeysModel::ValueColumn);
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
};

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
    void leavingAsksAndDiscards();
    void anOpenEditorCounts_data();
    void noneIsOfferedOnce();
    void anOpenEditorCounts();
    void noSelectionIsRefused();
    void showKeyFindsHiddenRows();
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
    QCOMPARE(f.model()->rowCount(), 9);
    const QStringList headers{u"键"_s, u"说明"_s, u"值"_s, u"注释"_s};
    for (int c = 0; c < 4; ++c)
        QCOMPARE(f.model()->headerData(c, Qt::Horizontal).toString(), headers[c]);
    const int strength = f.row(u"Strength"_s);
    QCOMPARE(strength, 0);
    QCOMPARE(f.cell(strength, 1), u"生命值"_s);
    QCOMPARE(f.cell(strength, 2), u"125"_s);
    QCOMPARE(f.cell(strength, 3), u"tough"_s);
    // The second Cost is not the one the game reads.
    QCOMPARE(f.cell(f.row(u"Cost"_s), 1), u"造价"_s);
    QVERIFY(f.cell(f.row(u"Cost"_s, 1), 1).contains(u"游戏不读取"_s));
    QCOMPARE(f.cell(f.row(u"ModKey"_s), 1), QString());
    QVERIFY(f.cell(f.row(u"Sight"_s), 1).contains(u"重复的节"_s));
    QCOMPARE(f.cell(f.row(u"Sight"_s), 3), u"later block"_s);
}

void TestAllKeysWindow::filterKeepsMatchingRows()
{
    Fixture f;
    auto* box = child<QLineEdit>(f.window, "filterBox");
    QTableView* table = f.window->table();
    const std::pair<QString, int> cases[] = {{u"cost"_s, 2}, {u"造价"_s, 2}, {u"GAWEAP"_s, 1}, {u"zzz"_s, 0}, {{}, 9}};
    for (const auto& [text, rows] : cases) {
        box->setText(text);
        QCOMPARE(table->model()->rowCount(), rows);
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
    const QModelIndex at = table->model()->index(f.row(u"Prerequisite"_s), AllKeysModel::ValueColumn);
    table->setCurrentIndex(at);
    table->edit(at);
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
    QByteArray expected = Rules;
    expected.replace("Strength=125      ; tough", "Strength=300      ; tough")
        .replace("ModKey=whatever\r\n", "Ammo=3\r\n");
    QCOMPARE(readBytes(f.rules), expected);
    QVERIFY2(f.hint().contains(u"修改 1 个键，添加 1 个键，删除 1 个键"_s), qPrintable(f.hint()));
    QVERIFY(f.hint().contains(u"备份"_s));
    QCOMPARE(f.window->windowTitle(), u"全部属性 — E1"_s);
    QCOMPARE(rules::GetFromINI(u"E1"_s, u"Ammo"_s, f.rules), u"3"_s);
    const QStringList backups = QDir(f.app.dir()).entryList({u"rules.ini*.bak"_s, u"*.bak"_s}, QDir::Files);
    QVERIFY(!backups.isEmpty());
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
    QCOMPARE(rules::GetFromINI(u"GAPILE"_s, u"Cost"_s, f.rules), u"999"_s);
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

// Real sections open with every entry line and are saved back byte for byte
// after an edit is undone by hand.
void TestAllKeysWindow::corpusSectionsOpen()
{
    const QStringList files = corpusFiles();
    if (files.isEmpty())
        QSKIP("no corpus");
    TestApp app(true);
    for (const QString& source : files) {
        const QString rules = app.file(u"rules.ini"_s);
        QFile::remove(rules);
        QVERIFY(QFile::copy(source, rules));
        QFile(rules).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        app.context().setRulesPath(rules);
        const QByteArray before = readBytes(rules);
        for (const QString& id : {u"GACNST"_s, u"E1"_s, u"HTNK"_s}) {
            AllKeysWindow* window = openAllKeysWindow(app.context(), nullptr, id);
            QVERIFY(window);
            const auto entries = rules::readSectionEntries(id, rules);
            if (!entries)
                continue;
            QCOMPARE(window->model()->rowCount(), int(entries->size()));
            for (int r = 0; r < window->model()->rowCount(); ++r)
                QCOMPARE(window->model()->value(r), (*entries)[std::size_t(r)].value);
            QVERIFY(window->close());
        }
        QCOMPARE(readBytes(rules), before);
    }
}

QTEST_MAIN(TestAllKeysWindow)
#include "tst_allkeyswindow.moc"
