// Every command answers: 增加前提 with a typed ID, a group or something
// unknown, 保存 with nothing chosen, and the hint line after a save and
// after another file is opened.
#include "fixtures.h"
#include "scripteddialogs.h"
#include "widgets.h"

#include "app/mainwindow.h"
#include "ui/appcontext.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QTest>

using namespace zerabel;
using namespace zerabel::test;

namespace {

} // namespace

class AnswersTest : public QObject {
    Q_OBJECT

private slots:
    void addPrerequisite_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("list");  // the list before
        QTest::addColumn<QString>("after"); // the list after
        QTest::addColumn<QString>("hint");  // part of what the hint line says
        QTest::newRow("entry") << QStringLiteral("GAPILE=盟军兵营") << QStringLiteral("GAPOWR")
                               << QStringLiteral("GAPOWR,GAPILE") << QStringLiteral("已增加前提 GAPILE");
        QTest::newRow("bare ID of the list")
            << QStringLiteral("gapile") << QString() << QStringLiteral("GAPILE") << QStringLiteral("已增加前提 GAPILE");
        QTest::newRow("bare ID of the file") << QStringLiteral("MYTOWER") << QStringLiteral("GAPOWR")
                                             << QStringLiteral("GAPOWR,MYTOWER") << QStringLiteral("MYTOWER");
        QTest::newRow("generic group") << QStringLiteral("power") << QStringLiteral("GAPILE ;barracks")
                                       << QStringLiteral("GAPILE,POWER ;barracks") << QStringLiteral("POWER");
        QTest::newRow("unknown") << QStringLiteral("44") << QStringLiteral("GAPOWR") << QStringLiteral("GAPOWR")
                                 << QStringLiteral("“44”不是这个配置文件中的建筑");
        QTest::newRow("empty") << QString() << QStringLiteral("GAPOWR") << QStringLiteral("GAPOWR")
                               << QStringLiteral("请先在“增加前提”中选择");
    }

    void addPrerequisite()
    {
        QFETCH(QString, typed);
        QFETCH(QString, list);
        QFETCH(QString, after);
        QFETCH(QString, hint);
        TestApp app(true);
        // A building of the file that its type list does not name.
        const QString path = app.stockYuriFile();
        writeBytes(path, readBytes(path) + "\r\n[MYTOWER]\r\nStrength=100\r\n");
        app.open(path);
        QWidget* buildings = app.context().windows().existing(WindowId::Formx2);
        QVERIFY(!items(child<QComboBox>(buildings, "Combo6")).join(u'\n').contains(QStringLiteral("MYTOWER")));
        select(buildings, QStringLiteral("GACNST"));
        auto* prerequisites = child<QLineEdit>(buildings, "Text20");
        prerequisites->setText(list);
        child<QComboBox>(buildings, "Combo6")->setEditText(typed);
        click(buildings, "Command5");
        QCOMPARE(prerequisites->text(), after);
        const QString said = child<QLineEdit>(buildings, "Text15")->text();
        QVERIFY2(said.contains(hint), qPrintable(said));

        // The unit editor answers the same way.
        click(buildings, "Command6");
        QWidget* units = app.context().windows().existing(WindowId::Formx3);
        auto* unitList = child<QLineEdit>(units, "Text20");
        unitList->setText(list);
        child<QComboBox>(units, "Combo6")->setEditText(typed);
        click(units, "Command5");
        QCOMPARE(unitList->text(), after);
        QVERIFY(child<QLineEdit>(units, "Text7")->text().contains(hint));
    }

    void saveWithNothingChosen()
    {
        TestApp app(true);
        app.open(app.stockYuriFile());
        QWidget* buildings = app.context().windows().existing(WindowId::Formx2);
        child<QListWidget>(buildings, "List1")->clearSelection();
        QVERIFY(child<QLineEdit>(buildings, "Text14")->text().isEmpty());
        click(buildings, "Command3");
        QVERIFY(child<QLineEdit>(buildings, "Text15")->text().contains(QStringLiteral("请先在列表中选择一个建筑")));
    }

    void settingsTypedBeforeTheyWereRead()
    {
        TestApp app(true);
        app.open(app.stockYuriFile());
        QWidget* buildings = app.context().windows().existing(WindowId::Formx2);
        auto* money = child<QLineEdit>(buildings, "Text1");
        money->setText(QStringLiteral("123456"));
        // 读入数据 would replace what was typed: asked first; 取消 keeps it.
        app.dialogs().answers << MessageAnswer::Cancel;
        click(buildings, "Command10");
        QCOMPARE(app.dialogs().messages().size(), 1);
        QVERIFY(app.dialogs().messages()[0].prompt.contains(QStringLiteral("游戏设置")));
        QCOMPARE(money->text(), QStringLiteral("123456"));
        app.dialogs().answers << MessageAnswer::Ok;
        click(buildings, "Command10");
        QCOMPARE(money->text(), QStringLiteral("10000"));
    }

    void categoryWithNothingTheFilterKeeps()
    {
        TestApp app(true);
        app.open(app.stockYuriFile());
        click(app.context().windows().existing(WindowId::Formx2), "Command6");
        QWidget* units = app.context().windows().existing(WindowId::Formx3);
        child<QLineEdit>(units, "Filter")->setText(QStringLiteral("NOSUCHUNIT"));
        chooseCategory(units, QStringLiteral("步兵"));
        QCOMPARE(child<QLineEdit>(units, "Text8")->text(), QString());
        QVERIFY(child<QLineEdit>(units, "Text7")->text().contains(QStringLiteral("NOSUCHUNIT")));
    }

    void hintLineAfterASaveAndAnotherFile()
    {
        TestApp app(true);
        app.open(app.stockYuriFile());
        QWidget* buildings = app.context().windows().existing(WindowId::Formx2);
        QVERIFY(QTest::qWaitForWindowExposed(buildings));
        select(buildings, QStringLiteral("GAPILE"));
        child<QLineEdit>(buildings, "Text9")->setText(QStringLiteral("555"));
        click(buildings, "Command3");
        auto* hint = child<QLineEdit>(buildings, "Text15");
        const QString saved = hint->text();
        QVERIFY2(saved.startsWith(QStringLiteral("已保存")), qPrintable(saved));
        // Moving over a label with a hint keeps the save's result...
        QWidget* label = child<QWidget>(buildings, "Label23");
        QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), label->mapToGlobal(QPointF(2, 2)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(label, &move);
        QCOMPARE(hint->text(), saved);
        // ...until the next command.
        QTest::mouseClick(label, Qt::LeftButton);
        QApplication::sendEvent(label, &move);
        QCOMPARE(hint->text(), QStringLiteral("0-65535之间，不要输入小数或负数！"));

        // Another file opened: the hint line starts empty.
        click(buildings, "Command3");
        hint->setText(QStringLiteral("已保存 GAPILE"));
        buildings->close();
        app.open(app.stockYuriFile(QStringLiteral("other.ini")));
        QCOMPARE(
            app.context().windows().existing(WindowId::Formx2)->findChild<QLineEdit*>(QStringLiteral("Text15"))->text(),
            QString());
    }
};

QTEST_MAIN(AnswersTest)
#include "tst_answers.moc"
