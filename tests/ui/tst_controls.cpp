// Controls the windows share: the "筛选：" filter over an object list, the
// captions of editable combos as assistive tools see them, values shown from
// their start.
#include "fixtures.h"
#include "scripteddialogs.h"

#include "ui/appcontext.h"
#include "ui/controls.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

using namespace zerabel;
using namespace zerabel::test;

namespace {

// Entries as both editions' windows build them: line catalogue entries, type
// list entries with and without a name, and a line without "=".
const QStringList entries{
    QStringLiteral("GAPILE=盟军兵营"), QStringLiteral("NAHAND=苏军兵营"), QStringLiteral("GAPOWR=盟军发电厂"),
    QStringLiteral("YABRCK=尤里兵营"), QStringLiteral("NAPOWR="),         QStringLiteral("CAOILD"),
};

/// A window with a list of \a entries and its filter.
struct FilteredList {
    QWidget window;
    QListWidget* list = new QListWidget(&window);
    ListFilter* filter = new ListFilter(&window, list);

    FilteredList()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(filter->row());
        layout->addWidget(list);
        list->addItems(entries);
        window.show();
    }

    QStringList shown() const
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            if (!list->item(i)->isHidden())
                texts << list->item(i)->text().section(u'=', 0, 0);
        return texts;
    }
    QString selected() const
    {
        const QList<QListWidgetItem*> items = list->selectedItems();
        return items.isEmpty() ? QString() : items.first()->text().section(u'=', 0, 0);
    }
};

QStringList ids(const char* spaceSeparated)
{
    return QString::fromLatin1(spaceSeparated).split(u' ', Qt::SkipEmptyParts);
}

} // namespace

class ControlsTest : public QObject {
    Q_OBJECT

private slots:
    // The items a combo is given again stay the same items; other items, or
    // none, replace them as a refill does. Either way the combo then stands
    // as after clear() and addItems(): on its first item, or empty.
    void comboItemsAreKeptWhenTheSame()
    {
        QComboBox combo;
        combo.setEditable(true);
        int inserted = 0;
        connect(combo.model(), &QAbstractItemModel::rowsInserted, this, [&] { ++inserted; });
        const QStringList weapons{QStringLiteral("M60"), QStringLiteral("120mm"), QStringLiteral("Comet")};
        setComboItems(&combo, weapons);
        QCOMPARE(inserted, 1);
        combo.setCurrentIndex(2);
        combo.setEditText(QStringLiteral("typed"));
        setComboItems(&combo, weapons);
        QCOMPARE(inserted, 1);
        QCOMPARE(combo.currentIndex(), 0);
        QCOMPARE(combo.currentText(), QStringLiteral("M60"));

        const QStringList other{QStringLiteral("M60"), QStringLiteral("Comet")};
        setComboItems(&combo, other);
        QCOMPARE(inserted, 2);
        QCOMPARE(combo.count(), 2);
        QCOMPARE(combo.itemText(1), QStringLiteral("Comet"));
        QCOMPARE(combo.currentIndex(), 0);

        setComboItems(&combo, {});
        QCOMPARE(combo.count(), 0);
        QCOMPARE(combo.currentText(), QString());
        combo.setEditText(QStringLiteral("typed"));
        setComboItems(&combo, {});
        QCOMPARE(combo.currentText(), QString());
    }

    void filterKeepsIdOrNameMatches_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("ID") << QStringLiteral("GAPILE") << ids("GAPILE");
        QTest::newRow("part of IDs, other case") << QStringLiteral("powr") << ids("GAPOWR NAPOWR");
        QTest::newRow("Chinese name") << QStringLiteral("兵营") << ids("GAPILE NAHAND YABRCK");
        QTest::newRow("name or ID") << QStringLiteral("盟军") << ids("GAPILE GAPOWR");
        QTest::newRow("entry without a name") << QStringLiteral("oil") << ids("CAOILD");
        QTest::newRow("blanks around") << QStringLiteral("  nahand ") << ids("NAHAND");
        QTest::newRow("not across the =") << QStringLiteral("E=盟") << ids("");
        QTest::newRow("no match") << QStringLiteral("GTGCAN") << ids("");
        QTest::newRow("empty") << QString() << ids("GAPILE NAHAND GAPOWR YABRCK NAPOWR CAOILD");
    }
    void filterKeepsIdOrNameMatches()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, shown);
        FilteredList f;
        // Set as an input method or an assistive tool sets it.
        f.filter->box()->setText(text);
        QCOMPARE(f.shown(), shown);
        // Clearing shows the whole list again.
        f.filter->box()->clear();
        QCOMPARE(f.shown().size(), entries.size());
    }

    void filterLeavesTheSelectionAlone()
    {
        FilteredList f;
        int selections = 0;
        connect(f.list, &QListWidget::itemSelectionChanged, &f.window, [&] { ++selections; });
        f.list->setCurrentRow(1);
        QCOMPARE(f.selected(), QStringLiteral("NAHAND"));
        selections = 0;

        QTest::keyClicks(f.filter->box(), QStringLiteral("na"));
        QCOMPARE(f.shown(), ids("NAHAND NAPOWR"));
        QCOMPARE(f.selected(), QStringLiteral("NAHAND"));
        // Hidden, yet still the chosen one: the filter chooses nothing by itself.
        f.filter->box()->setText(QStringLiteral("GAP"));
        QCOMPARE(f.shown(), ids("GAPILE GAPOWR"));
        QCOMPARE(f.selected(), QStringLiteral("NAHAND"));
        QCOMPARE(selections, 0);

        // A list refilled by a load keeps to the filter.
        f.list->clear();
        f.list->addItems(entries);
        f.filter->apply();
        QCOMPARE(f.shown(), ids("GAPILE GAPOWR"));
    }

    void keyboardReachesFilterAndList()
    {
        FilteredList f;
        QApplication::setActiveWindow(&f.window);
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        f.list->setFocus();
        QTest::keyClick(&f.window, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(f.filter->box()->hasFocus());
        QCOMPARE(f.filter->box()->accessibleName(), QStringLiteral("筛选："));

        // Down goes into the list, to the first entry kept when the chosen one is hidden ...
        f.list->setCurrentRow(0);
        QTest::keyClicks(f.filter->box(), QStringLiteral("powr"));
        QTest::keyClick(f.filter->box(), Qt::Key_Down);
        QVERIFY(f.list->hasFocus());
        QCOMPARE(f.selected(), QStringLiteral("GAPOWR"));
        QTest::keyClick(f.list, Qt::Key_Down);
        QCOMPARE(f.selected(), QStringLiteral("NAPOWR"));
        // ... and to the chosen one when it is kept.
        f.filter->box()->setFocus();
        QTest::keyClick(f.filter->box(), Qt::Key_Down);
        QVERIFY(f.list->hasFocus());
        QCOMPARE(f.selected(), QStringLiteral("NAPOWR"));
        // Tab goes from the box to its list.
        f.filter->box()->setFocus();
        QTest::keyClick(f.filter->box(), Qt::Key_Tab);
        QVERIFY(f.list->hasFocus());
    }

    void valuesShowTheirStart()
    {
        QWidget window;
        auto* box = new QLineEdit(&window);
        QComboBox* combo = makeValueCombo(&window, QStringLiteral("Combo1"));
        window.show();
        const QString value = QStringLiteral(".7           ; general build speed, a long comment that does not fit");
        showValue(box, value);
        showValue(combo, value);
        QCOMPARE(box->text(), value);
        QCOMPARE(box->cursorPosition(), 0);
        QCOMPARE(combo->currentText(), value);
        QCOMPARE(combo->lineEdit()->cursorPosition(), 0);
    }

    // A value combo asks for its usual width whatever its items hold, and for
    // more when its window asks for a wider minimum.
    void valueCombosKeepAFixedWidth()
    {
        QWidget window;
        QComboBox* plain = makeValueCombo(&window, QStringLiteral("Combo1"));
        QComboBox* wide = makeValueCombo(&window, QStringLiteral("Combo2"));
        wide->setMinimumContentsLength(40);
        const int usual = plain->sizeHint().width();
        plain->addItem(QString(200, u'X'));
        QCOMPARE(plain->sizeHint().width(), usual);
        QVERIFY2(wide->sizeHint().width() > usual + 20 * wide->fontMetrics().horizontalAdvance(u'X'),
                 qPrintable(QStringLiteral("%1 against %2").arg(wide->sizeHint().width()).arg(usual)));
    }

    // A list of names asks to be as wide as its widest entry, again after a
    // refill, so that a window with room shows whole names.
    void singleLineListsAskForTheirWidestEntry()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        QListWidget* list = makeSingleLineList(&window, QStringLiteral("List1"));
        layout->addWidget(list);
        const int empty = list->sizeHint().width();
        const QString longest = QStringLiteral("HORV=内部对象：武装采矿车（备用）（第二辆）");
        list->addItems({QStringLiteral("AMCV=盟军基地车"), longest});
        const int needed = list->fontMetrics().horizontalAdvance(longest);
        QVERIFY2(list->sizeHint().width() > needed,
                 qPrintable(QStringLiteral("%1 <= %2").arg(list->sizeHint().width()).arg(needed)));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.adjustSize();
        QVERIFY(list->viewport()->width() >= needed);
        list->clear();
        QCOMPARE(list->sizeHint().width(), empty);
    }

    // The popup of a narrow value combo is as wide as its widest name
    // (within the screen), so that names are shown whole, not cut in the middle.
    void valueComboPopupsFitTheirNames()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        QComboBox* combo = makeValueCombo(&window, QStringLiteral("Combo6"));
        layout->addWidget(combo);
        combo->setFixedWidth(90);
        const QString longest = QStringLiteral("CASYDN01=未定义建筑（无数据段）");
        combo->addItems({QStringLiteral("GAPOWR=盟军发电厂"), longest, QStringLiteral("GAPILE=盟军兵营")});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        combo->showPopup();
        QWidget* popup = combo->view()->window();
        QTRY_VERIFY(popup->isVisible());
        const int needed = combo->view()->fontMetrics().horizontalAdvance(longest);
        QVERIFY2(combo->view()->viewport()->width() >= needed,
                 qPrintable(QStringLiteral("%1 < %2").arg(combo->view()->viewport()->width()).arg(needed)));
        QVERIFY(combo->screen()->availableGeometry().contains(popup->geometry()));
        QCOMPARE(combo->view()->textElideMode(), Qt::ElideRight);
        combo->hidePopup();
    }

    // Every editable combo of every window is found by its caption, whatever it holds.
    void combosNamedAfterTheirCaptions_data()
    {
        QTest::addColumn<int>("window");
        QTest::newRow("Form2") << int(WindowId::Form2);
        QTest::newRow("Formx2") << int(WindowId::Formx2);
        QTest::newRow("Form3") << int(WindowId::Form3);
        QTest::newRow("Formx3") << int(WindowId::Formx3);
        QTest::newRow("Form5") << int(WindowId::Form5);
        QTest::newRow("Form7") << int(WindowId::Form7);
    }
    void combosNamedAfterTheirCaptions()
    {
        QFETCH(int, window);
        TestApp app(true);
        const QString rules = app.file(QStringLiteral("rules.ini"));
        writeBytes(rules, "[General]\r\nName=Yuri's Revenge Rules\r\n[BuildingTypes]\r\n1=GAPOWR\r\n");
        app.context().setRulesPath(rules);
        QWidget* w = app.context().windows().window(WindowId(window));
        QVERIFY(w);
        const QList<QComboBox*> combos = w->findChildren<QComboBox*>();
        QVERIFY(!combos.isEmpty());
        for (QComboBox* combo : combos) {
            if (!combo->isEditable())
                continue;
            QString caption;
            for (const QLabel* label : w->findChildren<QLabel*>())
                if (label->buddy() == combo)
                    caption = label->text();
            if (caption.isEmpty())
                caption = combo->accessibleName();
            QVERIFY2(!caption.isEmpty(), qPrintable(combo->objectName()));
            combo->setEditText(QStringLiteral("steel"));
            QAccessibleInterface* comboFace = QAccessible::queryAccessibleInterface(combo);
            QAccessibleInterface* editFace = QAccessible::queryAccessibleInterface(combo->lineEdit());
            QCOMPARE(comboFace->text(QAccessible::Name), caption);
            QCOMPARE(comboFace->text(QAccessible::Value), QStringLiteral("steel"));
            QCOMPARE(comboFace->role(), QAccessible::ComboBox);
            QCOMPARE(editFace->text(QAccessible::Name), caption);
            QCOMPARE(comboFace->indexOfChild(editFace), 1);
            QCOMPARE(editFace->parent()->object(), static_cast<QObject*>(combo));
        }
        w->close();
    }
};

QTEST_MAIN(ControlsTest)
#include "tst_controls.moc"
