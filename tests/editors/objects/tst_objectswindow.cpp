// The window "所有对象" in the real program: opened from the editors (button
// and Ctrl+B) and the main window's menu, its kinds and counts, the filter
// and the query, and Enter into the building editor, the unit editor and
// "全部属性".
#include "fixtures.h"
#include "scripteddialogs.h"
#include "widgets.h"

#include "app/mainwindow.h"
#include "editors/allkeys/allkeyswindow.h"
#include "editors/objects/objectsmodel.h"
#include "editors/objects/objectswindow.h"
#include "session/objectindex.h"
#include "ui/appcontext.h"
#include "ui/editorwindow.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>

using namespace zerabel;
using namespace zerabel::test;
using namespace Qt::StringLiterals;

namespace {

const char Rules[] = "[General]\r\n"
                     "Name=Yuri's Revenge Rules\r\n"
                     "[Countries]\r\n"
                     "1=Americans\r\n"
                     "[Sides]\r\n"
                     "GDI=Americans\r\n"
                     "[Americans]\r\n"
                     "Side=GDI\r\n"
                     "[BuildingTypes]\r\n"
                     "1=GAPOWR\r\n"
                     "2=GAPILE\r\n"
                     "[InfantryTypes]\r\n"
                     "1=E1\r\n"
                     "[VehicleTypes]\r\n"
                     "1=MTNK\r\n"
                     "[GAPOWR]\r\n"
                     "Strength=750\r\n"
                     "[GAPILE]\r\n"
                     "Strength=500\r\n"
                     "[E1]\r\n"
                     "Primary=M60\r\n" // line 21
                     "Strength=125\r\n"
                     "[MTNK]\r\n"
                     "Primary=105mm\r\n"
                     "Strength=300\r\n"
                     "[M60]\r\n"
                     "Warhead=SA\r\n"
                     "[105mm]\r\n"
                     "Warhead=AP\r\n"
                     "[SA]\r\n"
                     "[AP]\r\n";

EditorWindow* editor(TestApp& app, WindowId id)
{
    return qobject_cast<EditorWindow*>(app.context().windows().existing(id));
}

ObjectsWindow* objectsWindow(TestApp& app)
{
    return app.context().windows().existing<ObjectsWindow>(WindowId::Objects);
}

QStringList shownIds(ObjectsWindow* window)
{
    QStringList ids;
    for (int object : window->shownObjects())
        ids << window->index()->object(object).id;
    return ids;
}

// Selects the row of \a id in the table and presses Enter on it.
void enterOn(ObjectsWindow* window, const QString& id)
{
    const int object = window->findObject(id);
    QVERIFY2(object >= 0, qPrintable(id));
    window->table()->setFocus();
    QVERIFY(window->selectObject(object));
    QTest::keyClick(window->table(), Qt::Key_Return);
}

} // namespace

class ObjectsWindowTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { QTRY_COMPARE(liveTopLevelWindows(), QStringList{}); }

    void opensFromTheEditorsAndTheMenu()
    {
        auto app = std::make_unique<TestApp>(true);
        MainWindow& main = app->mainWindow();
        // No file open yet: the menu says what to do first.
        QAction* command = main.findChild<QAction*>(u"所有对象"_s);
        QVERIFY(command);
        QCOMPARE(command->text(), u"所有对象(&B)"_s);
        command->trigger();
        QCOMPARE(app->dialogs().messages().size(), 1);
        QCOMPARE(app->dialogs().messages().first().prompt, u"请先打开一个配置文件，再查看它的所有对象。"_s);
        QVERIFY(!objectsWindow(*app));

        const QString rules = app->file(u"rulesmd.ini"_s);
        writeBytes(rules, Rules);
        app->open(rules);
        EditorWindow* buildings = editor(*app, WindowId::Formx2);
        QVERIFY(buildings && buildings->isVisible());
        click(buildings, "objectsButton");
        ObjectsWindow* window = objectsWindow(*app);
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->windowTitle(), u"所有对象 — rulesmd.ini"_s);
        QVERIFY(window->hintText().startsWith(u"rulesmd.ini 共有 "_s));
        // Moved and resized, closed: it comes back there.
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QPoint place = window->screen()->availableGeometry().topLeft() + QPoint(40, 30);
        window->move(place);
        window->resize(window->width() - 50, window->height() - 40);
        const QSize size = window->size();
        window->close();
        QTRY_VERIFY(!objectsWindow(*app));

        // Ctrl+B in the building editor and in the unit editor.
        buildings->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(buildings));
        QTest::keyClick(buildings, Qt::Key_B, Qt::ControlModifier);
        QVERIFY(objectsWindow(*app) && objectsWindow(*app)->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(objectsWindow(*app)));
        QCOMPARE(objectsWindow(*app)->frameGeometry().topLeft(), place);
        QCOMPARE(objectsWindow(*app)->size(), size);
        objectsWindow(*app)->close();
        QTRY_VERIFY(!objectsWindow(*app));
        click(buildings, "Command6");
        EditorWindow* units = editor(*app, WindowId::Formx3);
        QVERIFY(units && units->isVisible());
        click(units, "objectsButton");
        QVERIFY(objectsWindow(*app) && objectsWindow(*app)->isVisible());
        objectsWindow(*app)->close();
        QTRY_VERIFY(!objectsWindow(*app));
        units->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(units));
        QTest::keyClick(units, Qt::Key_B, Qt::ControlModifier);
        QVERIFY(objectsWindow(*app) && objectsWindow(*app)->isVisible());

        // From the main window's menu, a file being open.
        units->hide();
        main.show();
        command->trigger();
        QVERIFY(objectsWindow(*app)->isVisible());
        app.reset();
    }

    void kindsFilterAndQuery()
    {
        auto app = std::make_unique<TestApp>(true);
        const QString rules = app->file(u"rulesmd.ini"_s);
        writeBytes(rules, Rules);
        app->open(rules);
        ObjectsWindow* window = showObjectsWindow(app->context());
        QVERIFY(window);
        auto* kinds = child<QListWidget>(window, "kinds");
        QCOMPARE(kinds->item(0)->text(), u"全部（16）"_s);
        QCOMPARE(kinds->item(1)->text(), u"建筑（2）"_s);
        QCOMPARE(kinds->item(int(rules::ObjectKind::Warhead) + 1)->text(), u"弹头（2）"_s);
        // The names of the stock buildings come from the catalogue beside the program.
        const auto* model = window->model();
        QCOMPARE(model->entry(window->findObject(u"GAPOWR")), u"GAPOWR=盟军发电厂"_s);

        QTest::keyClicks(window->filterBox(), u"gap"_s);
        QCOMPARE(shownIds(window), (QStringList{u"GAPOWR"_s, u"GAPILE"_s}));
        QCOMPARE(kinds->item(1)->text(), u"建筑（2/2）"_s);
        QCOMPARE(kinds->item(2)->text(), u"步兵（0/1）"_s);
        QCOMPARE(window->hintText(), u"筛选“gap”：找到 2 个对象。"_s);
        QVERIFY(window->table()->isColumnHidden(ObjectsModel::MatchColumn));

        // A query: values as the game reads them, the line each term compared.
        window->filterBox()->setText(u"Strength<400"_s);
        QCOMPARE(shownIds(window), (QStringList{u"E1"_s, u"MTNK"_s}));
        QVERIFY(!window->table()->isColumnHidden(ObjectsModel::MatchColumn));
        QCOMPARE(model->matchText(window->findObject(u"E1")), u"Strength=125  rulesmd.ini:22"_s);
        QCOMPARE(window->hintText(), u"查询“Strength<400”：符合的对象有 2 个。"_s);
        // The kind chosen keeps its own.
        window->chooseKind(rules::ObjectKind::Vehicle);
        QCOMPARE(shownIds(window), QStringList{u"MTNK"_s});
        QCOMPARE(window->hintText(), u"查询“Strength<400”：车辆符合的对象有 1 个。"_s);
        window->chooseKind(rules::ObjectKind::Warhead);
        QVERIFY(shownIds(window).isEmpty());
        QCOMPARE(window->hintText(),
                 u"查询“Strength<400”：弹头符合的对象有 0 个。其他类别中有 2 个，选择“全部”可以看到。"_s);
        window->chooseKind(std::nullopt);

        window->filterBox()->setText(u"Strength>"_s);
        QVERIFY(shownIds(window).isEmpty());
        QCOMPARE(window->hintText(), u"查询有误：“Strength>”后面缺少要比较的值。"_s);
        window->filterBox()->setText(u"Strenght>1"_s);
        QCOMPARE(window->hintText(), u"文件中没有键 Strenght（请检查拼写），没有对象符合。"_s);

        // Down in the filter box chooses a row, Enter opens it.
        window->filterBox()->setText(u"Strength<400"_s);
        window->filterBox()->setFocus();
        QTest::keyClick(window->filterBox(), Qt::Key_Down);
        QTest::keyClick(window->filterBox(), Qt::Key_Down);
        QTest::keyClick(window->filterBox(), Qt::Key_Return);
        EditorWindow* opened = editor(*app, WindowId::Formx3);
        QVERIFY(opened && opened->isVisible());
        QCOMPARE(opened->shownObjectId(), u"MTNK"_s);
        opened->hide();

        // Enter in the filter box with a single object left opens it, none chosen.
        QVERIFY(showObjectsWindow(app->context()) == window);
        window->filterBox()->setText(u"Primary=m60"_s);
        QCOMPARE(shownIds(window), QStringList{u"E1"_s});
        window->table()->clearSelection();
        window->filterBox()->setFocus();
        QTest::keyClick(window->filterBox(), Qt::Key_Return);
        QTRY_VERIFY(opened->isVisible());
        QCOMPARE(opened->shownObjectId(), u"E1"_s);
        app.reset();
    }

    void enterOpensTheObject()
    {
        auto app = std::make_unique<TestApp>(true);
        const QString rules = app->file(u"rulesmd.ini"_s);
        writeBytes(rules, Rules);
        app->open(rules);
        ObjectsWindow* window = showObjectsWindow(app->context());

        // A building: the building editor shows it.
        enterOn(window, u"GAPILE"_s);
        EditorWindow* buildings = editor(*app, WindowId::Formx2);
        QTRY_COMPARE(buildings->shownObjectId(), u"GAPILE"_s);
        QCOMPARE(window->hintText(), u"已在建筑编辑器中打开“GAPILE=盟军兵营”。"_s);

        // Infantry: the unit editor, in its category.
        enterOn(window, u"E1"_s);
        EditorWindow* units = editor(*app, WindowId::Formx3);
        QTRY_VERIFY(units && units->isVisible());
        QCOMPARE(units->shownObjectId(), u"E1"_s);

        // A weapon: "全部属性".
        enterOn(window, u"M60"_s);
        auto* keys = app->context().windows().existing<AllKeysWindow>(WindowId::AllKeys);
        QVERIFY(keys && keys->isVisible());
        QCOMPARE(keys->section(), u"M60"_s);

        // A side without a section of its own: its line of [Sides].
        const int side = [&] {
            const session::ObjectIndex& index = *window->index();
            for (int i = index.begin(rules::ObjectKind::Side); i < index.end(rules::ObjectKind::Side); ++i)
                return i;
            return -1;
        }();
        QVERIFY(side >= 0);
        QCOMPARE(window->index()->object(side).section, -1);
        window->table()->setFocus();
        QVERIFY(window->selectObject(side));
        click(window, "openObject");
        QCOMPARE(keys->section(), u"Sides"_s);
        QCOMPARE(keys->referenceAtFocus()->key, u"GDI"_s);

        // A building in "全部属性" when asked.
        QVERIFY(window->selectObject(window->findObject(u"GAPOWR")));
        click(window, "allKeysOfObject");
        QCOMPARE(keys->section(), u"GAPOWR"_s);

        // Nothing chosen: said so.
        window->filterBox()->setText(u"zzz"_s);
        click(window, "openObject");
        QCOMPARE(window->hintText(), u"没有可以打开的对象：请修改筛选条件。"_s);
        app.reset();
    }

    void showsTheFileAsItIsNow()
    {
        auto app = std::make_unique<TestApp>(true);
        const QString rules = app->file(u"rulesmd.ini"_s);
        writeBytes(rules, Rules);
        app->open(rules);
        ObjectsWindow* window = showObjectsWindow(app->context());
        window->filterBox()->setText(u"Warhead=AP"_s);
        QCOMPARE(shownIds(window), QStringList{u"105mm"_s});
        const session::ObjectIndex* before = window->index();

        // Another window saves: a new weapon and a unit that uses it.
        session::CommitRequest request;
        request.window = u"测试"_s;
        request.keys = {rules::KeyEdit{u"E1"_s, u"Secondary"_s, u"Laser"_s, u"M60"_s, false},
                        rules::KeyEdit{u"Laser"_s, u"Warhead"_s, u"AP"_s, QString(), false}};
        QVERIFY(app->context().session()->commit(request).saved());
        QVERIFY(window->index() != before);
        QCOMPARE(shownIds(window), (QStringList{u"105mm"_s, u"Laser"_s}));
        QCOMPARE(window->hintText(), u"查询“Warhead=AP”：符合的对象有 2 个。"_s);
        app.reset();
    }
};

QTEST_MAIN(ObjectsWindowTest)
#include "tst_objectswindow.moc"
