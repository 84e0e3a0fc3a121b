// The unit editor, both twins: categories and lists, loading and saving a
// unit, prerequisites and the buttons that lead elsewhere.
#include "fixtures.h"
#include "scripteddialogs.h"
#include "widgets.h"

#include "app/allwindows.h"
#include "ui/appcontext.h"
#include "catalogue/catalogue.h"
#include "editors/units/uniteditor.h"
#include "rules/editions.h"
#include "rules/profile.h"
#include "rules/values.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

using namespace zerabel;
using namespace zerabel::test;

namespace {

QString crlf(const char* text)
{
    return QString::fromUtf8(text).replace(u'\n', QStringLiteral("\r\n"));
}

const char DefaultRules[] = R"([General]
Name=Yuri's Revenge Rules
[InfantryTypes]
1=E1
2=E2
[VehicleTypes]
1=MTNK
2=HTNK
3=SREF
[AircraftTypes]
1=ORCA
[BuildingTypes]
1=GAPOWR
2=NAPOWR
[MTNK]
Owner=Americans,Alliance,Arabs
Cost=700
Sight=6
Prerequisite=GAWEAP
Strength=300
Speed=6
Size=3
Passengers=2
Primary=105mm
Secondary=XYZGun
ElitePrimary=120mm
Armor=heavy
TechLevel=-1
RequiredHouses=Americans
CrateGoodie=yes
Crusher=Yes
C4=yes
Deployer=true
Occupier=no
[HTNK]
Owner=Russians
Strength=800
[SREF]
Owner=British, Americans
Cost=1200
[E1]
Owner=YuriCountry
Cost=200
Passengers=5
C4=yes
Occupier=yes
)";

// The program folder's catalogues.
const std::pair<const char*, const char*> Catalogues[] = {
    {"car.dat", "MTNK=灰熊坦克\nHTNK=天启坦克\nSREF=光棱坦克\n"},
    {"sol.dat", "E1=美国大兵\nE2=动员兵\n"},
    {"pla.dat", "ORCA=入侵者战机\n"},
    {"new.dat", ""},
    {"buiding.dat", "GAPOWR=盟军发电厂\nNAPOWR=苏军发电厂\n"},
    {"weapons.dat", "105mm\n120mm\nM60\n"},
    {"ycar.dat", "[type]\nMTNK=灰熊坦克\nHTNK=天启坦克\nSREF=光棱坦克\n"},
    {"ysol.dat", "[type]\nE1=美国大兵\nE2=动员兵\n"},
    {"ypla.dat", "[type]\nORCA=入侵者战机\n"},
    {"ybuiding.dat", "[type]\nGAPOWR=盟军发电厂\nNAPOWR=苏军发电厂\n"},
};

const QString Infantry = QStringLiteral("步兵");
const QString Vehicles = QStringLiteral("坦克和车船");
const QString Aircraft = QStringLiteral("飞机");
const QString NewUnits = QStringLiteral("新增兵种");

// A program folder with the catalogues above and a rules file.
struct Fixture {
    explicit Fixture(const char* rulesText = DefaultRules)
    {
        for (const auto& [name, text] : Catalogues)
            writeGbk(app.file(QString::fromLatin1(name)), crlf(text));
        rules = app.file(QStringLiteral("rules.ini"));
        writeGbk(rules, crlf(rulesText));
        app.context().setRulesPath(rules);
    }
    UnitEditor* editor(WindowId id) { return app.context().windows().window<UnitEditor>(id); }

    TestApp app;
    QString rules;
};

QListWidget* list1(QWidget* w)
{
    return child<QListWidget>(w, QStringLiteral("List1"));
}
QLineEdit* text(QWidget* w, const char* name)
{
    return child<QLineEdit>(w, QString::fromLatin1(name));
}
QComboBox* combo(QWidget* w, const char* name)
{
    return child<QComboBox>(w, QString::fromLatin1(name));
}
QCheckBox* check(QWidget* w, const char* name)
{
    return child<QCheckBox>(w, QString::fromLatin1(name));
}

// What a click on one of Combo1's items does.
QStringList housesChecked(QWidget* editor)
{
    QStringList keys;
    for (const rules::House& house : rules::houses())
        if (auto* box = editor->findChild<QCheckBox*>(QStringLiteral("Check") + QString::number(house.unitBox));
            box && box->isChecked())
            keys << QString::fromLatin1(house.key);
    return keys;
}

QString read(const QString& section, const char* key, const QString& file)
{
    return rules::GetFromINI(section, QString::fromLatin1(key), file);
}

WindowId windowOf(const QString& name)
{
    return name == u"Form3" ? WindowId::Form3 : WindowId::Formx3;
}

} // namespace

class UnitEditorTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QCOMPARE(liveTopLevelWindows(), QStringList()); }

    void twinsStartAsTheirFamilyDoes()
    {
        Fixture f;
        UnitEditor* form3 = f.editor(WindowId::Form3);
        UnitEditor* formx3 = f.editor(WindowId::Formx3);
        // The caption, then the unit shown (the last entry of Form3, the first of Formx3).
        QCOMPARE(form3->windowTitle(), QStringLiteral("修改兵种和坦克车辆 — SREF=光棱坦克"));
        QCOMPARE(formx3->windowTitle(), QStringLiteral("修改兵种和坦克车辆 — MTNK=灰熊坦克"));
        QVERIFY(!form3->findChild<QWidget*>(QStringLiteral("Typee")));
        QVERIFY(!form3->findChild<QWidget*>(QStringLiteral("Check22")));
        QCOMPARE(formx3->editionTag(), QString());
        QVERIFY(check(formx3, "Check22")->isEnabled());
        formx3->setYuriControlsEnabled(false);
        QVERIFY(!check(formx3, "Check22")->isEnabled());
        for (UnitEditor* editor : {form3, formx3}) {
            QCOMPARE(combo(editor, "Combo1")->currentText(), Vehicles);
            QCOMPARE(items(combo(editor, "Combo1")), (QStringList{Infantry, Vehicles, Aircraft, NewUnits}));
            for (const char* hidden : {"Text8", "Tname", "Tmode", "Timg", "Tmove"})
                QVERIFY(text(editor, hidden)->isHidden());
            QCOMPARE(text(editor, "Text7")->text(), QString());
            const QSize size = editor->sizeHint();
            QVERIFY2(size.width() <= 1024 && size.height() <= 768,
                     qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())));
        }
    }

    void categoriesEnableTheirControls_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("Form3") << QStringLiteral("Form3");
        QTest::newRow("Formx3") << QStringLiteral("Formx3");
    }
    void categoriesEnableTheirControls()
    {
        QFETCH(QString, window);
        Fixture f;
        UnitEditor* editor = f.editor(windowOf(window));
        // After each choice: are the vehicle controls (passengers, crates,
        // crushing) enabled and the infantry ones disabled, or the reverse?
        const QList<QPair<QString, bool>> steps{
            {QString(), true}, {Infantry, false}, {NewUnits, false}, {Aircraft, true},
            {NewUnits, true},  {Infantry, false}, {Vehicles, true},
        };
        for (const auto& [category, vehicle] : steps) {
            if (!category.isEmpty())
                chooseCategory(editor, category);
            const QString step = category.isEmpty() ? QStringLiteral("start") : category;
            for (const char* name : {"Label5", "Text6", "Check1", "Check2"})
                QVERIFY2(child<QWidget>(editor, QString::fromLatin1(name))->isEnabled() == vehicle,
                         qPrintable(step + u' ' + QString::fromLatin1(name)));
            for (const char* name : {"Check5", "Check6", "Check8", "Check21"})
                QVERIFY2(child<QWidget>(editor, QString::fromLatin1(name))->isEnabled() == !vehicle,
                         qPrintable(step + u' ' + QString::fromLatin1(name)));
            for (const char* name : {"Check3", "Check4", "Check7", "Check9", "Check19", "Check20", "Text1", "Text5"})
                QVERIFY(child<QWidget>(editor, QString::fromLatin1(name))->isEnabled());
        }
    }

    void categoryRebuildsOnlyTheUnitList()
    {
        Fixture f;
        UnitEditor* editor = f.editor(WindowId::Formx3);
        const QStringList weapons{QStringLiteral("105mm"), QStringLiteral("120mm"), QStringLiteral("M60")};
        const QStringList buildings{QStringLiteral("GAPOWR=盟军发电厂"), QStringLiteral("NAPOWR=苏军发电厂")};
        auto checkItems = [&] {
            for (const char* name : {"Combo2", "Combo3", "Combo4", "Combo5", "Combo8"})
                QCOMPARE(items(combo(editor, name)), weapons);
            QCOMPARE(items(combo(editor, "Combo7")), rules::armorItems());
            QCOMPARE(items(combo(editor, "Combo9")), rules::techLevelItems());
            QCOMPARE(items(combo(editor, "Combo10")), rules::requiredHousesChoices(false));
            QCOMPARE(items(combo(editor, "Combo6")), buildings);
        };
        // What the combos show, in the order of ComboKeys' boxes.
        const char* const shownBy[] = {"Combo2", "Combo3", "Combo4", "Combo5", "Combo8", "Combo7", "Combo9", "Combo10"};
        auto checkShown = [&](const QStringList& expected) {
            for (int i = 0; i < expected.size(); ++i)
                QVERIFY2(combo(editor, shownBy[i])->currentText() == expected[i], shownBy[i]);
        };
        const QStringList mtnk{
            QStringLiteral("105mm"), QStringLiteral("XYZGun"), QStringLiteral("120mm"),    QString(), QString(),
            QStringLiteral("heavy"), QStringLiteral("-1"),     QStringLiteral("Americans")};
        checkItems();
        checkShown(mtnk);

        // The catalogues change on disk: the combos keep the items the load read,
        // while the unit list is built afresh from the category's source.
        writeGbk(f.app.file(QStringLiteral("weapons.dat")), crlf("Flak\n"));
        writeGbk(f.app.file(QStringLiteral("ysol.dat")), crlf("[type]\nE1=美国大兵\nE2=动员兵二\n"));
        combo(editor, "Combo6")->setEditText(buildings[0]);
        chooseCategory(editor, Infantry);
        QCOMPARE(entries(list1(editor)), (QStringList{QStringLiteral("E1=美国大兵"), QStringLiteral("E2=动员兵二")}));
        checkItems();
        // E1 has none of the combos' keys: nothing of MTNK stays shown.
        QCOMPARE(text(editor, "Text8")->text(), QStringLiteral("E1"));
        checkShown(QStringList(std::size(shownBy), QString()));
        QCOMPARE(combo(editor, "Combo6")->currentText(), QString());
        QCOMPARE(text(editor, "Text1")->text(), QStringLiteral("200"));

        chooseCategory(editor, Vehicles);
        checkItems();
        QCOMPARE(text(editor, "Text8")->text(), QStringLiteral("MTNK"));
        checkShown(mtnk);
        // A value that is one of the items is that item; another stays typed.
        QCOMPARE(combo(editor, "Combo2")->currentIndex(), 0);
        QCOMPARE(combo(editor, "Combo3")->currentIndex(), -1);
        QCOMPARE(text(editor, "Text1")->text(), QStringLiteral("700"));

        // A category without units shows none: nothing of MTNK stays, and no
        // combo shows an item of its own.
        writeGbk(f.app.file(QStringLiteral("new.dat")), QString());
        chooseCategory(editor, NewUnits);
        QCOMPARE(list1(editor)->count(), 0);
        QCOMPARE(text(editor, "Text8")->text(), QString());
        checkShown(QStringList(std::size(shownBy), QString()));
    }

    void categoryChoiceCopiesTheRulesPathAgain()
    {
        Fixture f;
        UnitEditor* editor = f.editor(WindowId::Formx3);
        QCOMPARE(list1(editor)->count(), 3);
        const QString other = f.app.file(QStringLiteral("other.ini"));
        writeGbk(other, crlf("[VehicleTypes]\n1=HTNK\n[BuildingTypes]\n1=NAPOWR\n[HTNK]\nCost=1750\n"));
        f.app.context().setRulesPath(other);
        // The window keeps its copy until a category is chosen.
        QCOMPARE(list1(editor)->count(), 3);
        chooseCategory(editor, Vehicles);
        QCOMPARE(entries(list1(editor)), QStringList{QStringLiteral("HTNK=天启坦克")});
        QCOMPARE(items(combo(editor, "Combo6")), QStringList{QStringLiteral("NAPOWR=苏军发电厂")});
        QCOMPARE(text(editor, "Text1")->text(), QStringLiteral("1750"));
        text(editor, "Text1")->setText(QStringLiteral("1800"));
        click(editor, "Command1");
        QCOMPARE(read(QStringLiteral("HTNK"), "Cost", other), QStringLiteral("1800"));
        QCOMPARE(read(QStringLiteral("HTNK"), "Cost", f.rules), QString());
    }

    void yuriCountryOfferedOnlyForTagYuri_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("offered");
        QTest::newRow("Form3") << QStringLiteral("Form3") << QStringLiteral("yuri") << false;
        QTest::newRow("Formx3 empty") << QStringLiteral("Formx3") << QString() << false;
        QTest::newRow("Formx3 red2") << QStringLiteral("Formx3") << QStringLiteral("red2") << false;
        QTest::newRow("Formx3 Yuri") << QStringLiteral("Formx3") << QStringLiteral("Yuri") << false;
        QTest::newRow("Formx3 yuri") << QStringLiteral("Formx3") << QStringLiteral("yuri") << true;
    }
    void yuriCountryOfferedOnlyForTagYuri()
    {
        QFETCH(QString, window);
        QFETCH(QString, tag);
        QFETCH(bool, offered);
        Fixture f;
        UnitEditor* editor = f.editor(windowOf(window));
        editor->setEditionTag(tag);
        chooseCategory(editor, Aircraft);
        QCOMPARE(items(combo(editor, "Combo10")), rules::requiredHousesChoices(offered));
    }

    void typeListsAreNamedThroughKeyedCatalogues()
    {
        // File order whatever the keys: out of order, gaps, named keys and
        // high numbers; a one-character value, a comment after a tab, an ID
        // the catalogue lacks, an ID listed twice.
        QString rulesText = crlf("[VehicleTypes]\n7=SREF\n1=MTNK\n2=HTNK\t;Apocalypse\n3=X\n5=ZZZ\n"
                                 "MyTank=MYTANK\n551=LAST\n8=MTNK\n[BuildingTypes]\n1=GAPOWR\n451=NAPOWR\n");
        Fixture f;
        writeGbk(f.rules, rulesText);
        UnitEditor* editor = f.editor(WindowId::Formx3);
        QCOMPARE(entries(list1(editor)),
                 (QStringList{QStringLiteral("SREF=光棱坦克"), QStringLiteral("MTNK=灰熊坦克"),
                              QStringLiteral("HTNK=天启坦克"), QStringLiteral("ZZZ="), QStringLiteral("MYTANK="),
                              QStringLiteral("LAST=")}));
        QCOMPARE(items(combo(editor, "Combo6")),
                 (QStringList{QStringLiteral("GAPOWR=盟军发电厂"), QStringLiteral("NAPOWR=苏军发电厂")}));
    }

    void firstOrLastEntrySelectedAfterLoading_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("unit");
        QTest::newRow("Form3 last") << QStringLiteral("Form3") << 2 << QStringLiteral("SREF");
        QTest::newRow("Formx3 first") << QStringLiteral("Formx3") << 0 << QStringLiteral("MTNK");
    }
    void firstOrLastEntrySelectedAfterLoading()
    {
        QFETCH(QString, window);
        QFETCH(int, row);
        QFETCH(QString, unit);
        Fixture f;
        UnitEditor* editor = f.editor(windowOf(window));
        QCOMPARE(list1(editor)->currentRow(), row);
        QVERIFY(list1(editor)->item(row)->isSelected());
        QCOMPARE(editor->unitId(), unit);
        QCOMPARE(text(editor, "Text1")->text(), read(unit, "Cost", f.rules));
        chooseCategory(editor, Infantry);
        QCOMPARE(editor->unitId(), row == 0 ? QStringLiteral("E1") : QStringLiteral("E2"));
    }

    // The "筛选：" box over the unit list of both twins. A category change
    // refills the list under the filter and chooses an entry it keeps.
    void filterOverTheUnitList_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("Form3") << QStringLiteral("Form3");
        QTest::newRow("Formx3") << QStringLiteral("Formx3");
    }
    void filterOverTheUnitList()
    {
        QFETCH(QString, window);
        Fixture f;
        UnitEditor* editor = f.editor(windowOf(window));
        auto* filter = child<QLineEdit>(editor, QStringLiteral("Filter"));
        QCOMPARE(filter->accessibleName(), QStringLiteral("筛选："));
        auto shown = [editor] {
            QStringList ids;
            for (int i = 0; i < list1(editor)->count(); ++i)
                if (!list1(editor)->item(i)->isHidden())
                    ids << catalogue::idPart(list1(editor)->item(i)->text());
            return ids;
        };
        const QString chosen = editor->unitId();

        QTest::keyClicks(filter, QStringLiteral("tnk"));
        QCOMPARE(shown(), (QStringList{QStringLiteral("MTNK"), QStringLiteral("HTNK")}));
        filter->setText(QStringLiteral("光棱"));
        QCOMPARE(shown(), QStringList{QStringLiteral("SREF")});
        QCOMPARE(editor->unitId(), chosen);

        filter->setText(QStringLiteral("美国"));
        chooseCategory(editor, Infantry);
        QCOMPARE(shown(), QStringList{QStringLiteral("E1")});
        QCOMPARE(editor->unitId(), QStringLiteral("E1"));
        QCOMPARE(text(editor, "Text1")->text(), QStringLiteral("200"));

        filter->setText(QStringLiteral("GTGCAN"));
        chooseCategory(editor, Vehicles);
        // The filter keeps none: no unit is shown (none the list hides), and
        // the hint line says why.
        QCOMPARE(shown(), QStringList());
        QCOMPARE(editor->unitId(), QString());
        QVERIFY(text(editor, "Text7")->text().contains(QStringLiteral("GTGCAN")));
        filter->clear();
        QCOMPARE(shown(), (QStringList{QStringLiteral("MTNK"), QStringLiteral("HTNK"), QStringLiteral("SREF")}));
        QCOMPARE(editor->unitId(), QString());
    }

    // Every box shows the start of the value loaded into it.
    void valuesShowTheirStart()
    {
        const QString comment = QStringLiteral("          ; a comment long enough to fill the whole box and more");
        QByteArray rules(DefaultRules);
        for (const char* key : {"Cost=700", "Armor=heavy", "Primary=105mm", "Prerequisite=GAWEAP"})
            rules.replace(QByteArray(key) + '\n', QByteArray(key) + comment.toUtf8() + '\n');
        Fixture f(rules.constData());
        UnitEditor* editor = f.editor(WindowId::Formx3);
        editor->show();
        QCOMPARE(editor->unitId(), QStringLiteral("MTNK"));
        QCOMPARE(text(editor, "Text1")->text(), QStringLiteral("700"));
        QCOMPARE(combo(editor, "Combo7")->currentText(), QStringLiteral("heavy"));
        QCOMPARE(text(editor, "Text20")->text(), QStringLiteral("GAWEAP"));
        int filled = 0;
        for (QLineEdit* box : editor->findChildren<QLineEdit*>()) {
            // The category is a picked item, not a value read from the file.
            if (box->text().isEmpty() || !box->isVisibleTo(editor) || box->parentWidget() == combo(editor, "Combo1"))
                continue;
            QVERIFY2(box->cursorPosition() == 0,
                     qPrintable(box->parentWidget()->objectName() + u'/' + box->objectName()));
            ++filled;
        }
        QVERIFY(filled >= 10);
        editor->close();
    }

    void newUnitsCategoryListsNewDat_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("Form3") << QStringLiteral("Form3");
        QTest::newRow("Formx3") << QStringLiteral("Formx3");
    }
    void newUnitsCategoryListsNewDat()
    {
        QFETCH(QString, window);
        Fixture f;
        UnitEditor* editor = f.editor(windowOf(window));
        editor->show();
        QVERIFY(!editor->unitId().isEmpty());
        // An empty new.dat: an empty list, and the unit shown before is gone
        // with its values.
        chooseCategory(editor, NewUnits);
        QCOMPARE(list1(editor)->count(), 0);
        QCOMPARE(editor->unitId(), QString());
        QCOMPARE(text(editor, "Text1")->text(), QString());
        QCOMPARE(text(editor, "Text2")->text(), QString());
        QCOMPARE(combo(editor, "Combo2")->currentText(), QString());
        QCOMPARE(items(combo(editor, "Combo2")).size(), 3);

        // Nothing to save into, nothing for "高级" to open on.
        const QByteArray before = readBytes(f.rules);
        QTest::keyClicks(text(editor, "Text1"), QStringLiteral("999"));
        click(editor, "Command1");
        QCOMPARE(readBytes(f.rules), before);
        click(editor, "Command3");
        QCOMPARE(f.app.dialogs().messages().size(), 1);
        QCOMPARE(f.app.dialogs().messages()[0].prompt, QStringLiteral("对不起，请先选择一个项目！"));
        QVERIFY(editor->isVisible());

        // A unit made in another rules file is not listed in this one.
        writeGbk(f.app.file(QStringLiteral("new.dat")),
                 crlf("HTNK=新增兵种 1\nSREF=新增兵种 2\nELSEWHERE=新增兵种 3\n"));
        chooseCategory(editor, NewUnits);
        QCOMPARE(entries(list1(editor)),
                 (QStringList{QStringLiteral("HTNK=新增兵种 1"), QStringLiteral("SREF=新增兵种 2")}));
        QCOMPARE(editor->unitId(), window == u"Form3" ? QStringLiteral("SREF") : QStringLiteral("HTNK"));
        QCOMPARE(text(editor, "Text2")->text(), window == u"Form3" ? QString() : QStringLiteral("800"));
        editor->hide();
    }

    void loadFailures_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("broken"); // a catalogue removed, or made a folder with a trailing "/"
        QTest::addColumn<int>("code");       // 0: no failure
        QTest::addColumn<int>("units");      // entries of List1 afterwards
        QTest::addColumn<QString>("unit");   // the unit loaded
        QTest::addColumn<int>("buildings");  // items of Combo6
        QTest::addColumn<int>("weapons");    // items of Combo2
        QTest::newRow("car.dat missing") << QStringLiteral("Form3") << QStringLiteral("car.dat") << 53 << 0 << QString()
                                         << 0 << 0;
        QTest::newRow("buiding.dat missing")
            << QStringLiteral("Form3") << QStringLiteral("buiding.dat") << 53 << 3 << QStringLiteral("SREF") << 0 << 0;
        QTest::newRow("weapons.dat missing")
            << QStringLiteral("Form3") << QStringLiteral("weapons.dat") << 53 << 3 << QStringLiteral("SREF") << 2 << 0;
        QTest::newRow("x weapons.dat missing")
            << QStringLiteral("Formx3") << QStringLiteral("weapons.dat") << 53 << 3 << QStringLiteral("MTNK") << 2 << 0;
        QTest::newRow("car.dat unreadable")
            << QStringLiteral("Form3") << QStringLiteral("car.dat/") << 75 << 0 << QString() << 0 << 0;
        QTest::newRow("x ycar.dat missing")
            << QStringLiteral("Formx3") << QStringLiteral("ycar.dat") << 0 << 3 << QStringLiteral("MTNK") << 2 << 3;
        QTest::newRow("x ybuiding.dat missing")
            << QStringLiteral("Formx3") << QStringLiteral("ybuiding.dat") << 0 << 3 << QStringLiteral("MTNK") << 2 << 3;
    }
    void loadFailures()
    {
        QFETCH(QString, window);
        QFETCH(QString, broken);
        QFETCH(int, code);
        QFETCH(int, units);
        QFETCH(QString, unit);
        QFETCH(int, buildings);
        QFETCH(int, weapons);
        Fixture f;
        const bool asFolder = broken.endsWith(u'/');
        const QString name = asFolder ? broken.chopped(1) : broken;
        QVERIFY(QFile::remove(f.app.file(name)));
        if (asFolder)
            QVERIFY(QDir(f.app.dir()).mkdir(name));
        UnitEditor* editor = f.editor(windowOf(window));
        QVERIFY(editor);
        QCOMPARE(f.app.dialogs().beeps(), 0);
        const QList<DialogCall> messages = f.app.dialogs().messages();
        if (code == 0) {
            QCOMPARE(messages.size(), 0);
        } else {
            QCOMPARE(messages.size(), 1);
            QCOMPARE(messages[0].prompt, catalogue::unitLoadErrorMessage(code));
            QCOMPARE(messages[0].title, QStringLiteral("发生错误"));
            QCOMPARE(messages[0].icon, MessageIcon::Critical);
            QCOMPARE(messages[0].buttons, MessageButtons::Ok);
        }
        QCOMPARE(list1(editor)->count(), units);
        QCOMPARE(editor->unitId(), unit);
        QCOMPARE(combo(editor, "Combo6")->count(), buildings);
        QCOMPARE(combo(editor, "Combo2")->count(), weapons);
        QCOMPARE(combo(editor, "Combo7")->count(), weapons ? 11 : 0);
        if (units > 0)
            QCOMPARE(list1(editor)->item(0)->text().endsWith(u'='), name == u"ycar.dat");
    }

    void missingProgramFolderOnlyBeeps_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("units");
        QTest::newRow("Form3") << QStringLiteral("Form3") << 0;
        QTest::newRow("Formx3") << QStringLiteral("Formx3") << 3;
    }
    void missingProgramFolderOnlyBeeps()
    {
        QFETCH(QString, window);
        QFETCH(int, units);
        QTemporaryDir dir;
        const QString rules = dir.filePath(QStringLiteral("rules.ini"));
        writeGbk(rules, crlf(DefaultRules));
        ScriptedDialogs dialogs;
        {
            AppContext context(dialogs, dir.filePath(QStringLiteral("no such folder")));
            registerWindows(context);
            context.setRulesPath(rules);
            auto* editor = context.windows().window<UnitEditor>(windowOf(window));
            QCOMPARE(dialogs.beeps(), 1);
            QCOMPARE(dialogs.messages().size(), 0);
            QCOMPARE(list1(editor)->count(), units);
            context.setQuitting(true);
            context.windows().destroyAllButMain();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        rules::clearProfileCache();
    }

    void unitLoadShowsTheSectionsKeys()
    {
        Fixture f;
        UnitEditor* editor = f.editor(WindowId::Form3);
        list1(editor)->setCurrentRow(0);
        QCOMPARE(editor->unitId(), QStringLiteral("MTNK"));
        // Owner "Americans,Alliance,Arabs": 美国, 韩国, 利比亚.
        QCOMPARE(housesChecked(editor),
                 (QStringList{QStringLiteral("Americans"), QStringLiteral("Arabs"), QStringLiteral("Alliance")}));
        const QList<QPair<const char*, const char*>> texts{
            {"Text1", "700"}, {"Text4", "6"}, {"Text20", "GAWEAP"}, {"Text2", "300"},
            {"Text3", "6"},   {"Text5", "3"}, {"Text6", "2"},
        };
        for (const auto& [box, value] : texts)
            QCOMPARE(text(editor, box)->text(), QString::fromLatin1(value));
        const QList<QPair<const char*, const char*>> combos{
            {"Combo2", "105mm"}, {"Combo3", "XYZGun"}, {"Combo4", "120mm"}, {"Combo5", ""},
            {"Combo8", ""},      {"Combo7", "heavy"},  {"Combo9", "-1"},    {"Combo10", "Americans"},
        };
        for (const auto& [box, value] : combos)
            QCOMPARE(combo(editor, box)->currentText(), QString::fromLatin1(value));
        QCOMPARE(combo(editor, "Combo9")->currentIndex(), 9);
        // A flag by its first letter, as the game reads it: "Yes" and "true"
        // set it, "no" clears it; C4 is loaded though its box is disabled.
        QVERIFY(check(editor, "Check1")->isChecked());
        QVERIFY(check(editor, "Check2")->isChecked());
        QVERIFY(!check(editor, "Check5")->isEnabled());
        QVERIFY(check(editor, "Check5")->isChecked());
        QVERIFY(check(editor, "Check7")->isChecked());
        QVERIFY(!check(editor, "Check6")->isChecked());

        // SREF has no Strength, weapons or flags: nothing of MTNK stays.
        list1(editor)->setCurrentRow(2);
        QCOMPARE(editor->unitId(), QStringLiteral("SREF"));
        QCOMPARE(housesChecked(editor), (QStringList{QStringLiteral("Americans"), QStringLiteral("British")}));
        QCOMPARE(text(editor, "Text1")->text(), QStringLiteral("1200"));
        for (const char* box : {"Text2", "Text3", "Text4", "Text5", "Text6", "Text20"})
            QCOMPARE(text(editor, box)->text(), QString());
        for (const char* box : {"Combo2", "Combo3", "Combo4", "Combo7", "Combo9", "Combo10"})
            QCOMPARE(combo(editor, box)->currentText(), QString());
        for (const char* box : {"Check1", "Check5"})
            QVERIFY(!check(editor, box)->isChecked());

        // An infantry unit shows its Passengers in the disabled box.
        chooseCategory(editor, Infantry);
        list1(editor)->setCurrentRow(0);
        QVERIFY(!text(editor, "Text6")->isEnabled());
        QCOMPARE(text(editor, "Text6")->text(), QStringLiteral("5"));
        QVERIFY(check(editor, "Check6")->isChecked());
        QCOMPARE(housesChecked(editor), QStringList());
    }

    void yuriHouseLoadedWhileDisabled()
    {
        Fixture f;
        UnitEditor* editor = f.editor(WindowId::Formx3);
        editor->setYuriControlsEnabled(false);
        chooseCategory(editor, Infantry);
        QCOMPARE(editor->unitId(), QStringLiteral("E1"));
        QVERIFY(check(editor, "Check22")->isChecked());
        QCOMPARE(housesChecked(editor), QStringList{QStringLiteral("YuriCountry")});
    }

    void clicksAndKeysLoadTheUnit()
    {
        Fixture f;
        UnitEditor* editor = f.editor(WindowId::Form3);
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        QListWidget* list = list1(editor);
        auto clickRow = [&](int row) {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
        };
        clickRow(0);
        QCOMPARE(editor->unitId(), QStringLiteral("MTNK"));
        QVERIFY(rules::WriteToINI(QStringLiteral("MTNK"), QStringLiteral("Cost"), QStringLiteral("999"), f.rules));
        text(editor, "Text2")->setText(QStringLiteral("edited"));
        // A click on the row already selected reads the unit again.
        clickRow(0);
        QCOMPARE(text(editor, "Text1")->text(), QStringLiteral("999"));
        QCOMPARE(text(editor, "Text2")->text(), QStringLiteral("300"));
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(editor->unitId(), QStringLiteral("HTNK"));
        QCOMPARE(text(editor, "Text2")->text(), QStringLiteral("800"));
        editor->hide();
    }

    void entryWithoutIdLoadsNoUnit()
    {
        Fixture f;
        writeGbk(f.app.file(QStringLiteral("new.dat")), crlf("SREF=新增兵种 1\njusttext\n\n"));
        UnitEditor* editor = f.editor(WindowId::Form3);
        chooseCategory(editor, NewUnits);
        // The last entry is empty: no unit ID, and nothing of SREF stays shown.
        QCOMPARE(list1(editor)->count(), 3);
        QCOMPARE(editor->unitId(), QString());
        QCOMPARE(text(editor, "Text1")->text(), QString());
        QCOMPARE(housesChecked(editor), QStringList());
        list1(editor)->setCurrentRow(0);
        QCOMPARE(text(editor, "Text1")->text(), QStringLiteral("1200"));
        list1(editor)->setCurrentRow(1);
        QCOMPARE(editor->unitId(), QString());
        QCOMPARE(text(editor, "Text1")->text(), QString());
        QCOMPARE(housesChecked(editor), QStringList());

        const QByteArray before = readBytes(f.rules);
        text(editor, "Text1")->setText(QStringLiteral("5"));
        check(editor, "Check10")->setChecked(true);
        click(editor, "Command1");
        QCOMPARE(readBytes(f.rules), before);
        QCOMPARE(f.app.dialogs().calls.size(), 0);
    }

    void saveWritesTheBoxesInOrder()
    {
        Fixture f("[VehicleTypes]\n1=NEWT\n[NEWT]\nPrimary=Old\nOwner=Russians\n; keep me\n[Other]\nA=1\n");
        writeGbk(f.app.file(QStringLiteral("car.dat")), crlf("NEWT=新车\n"));
        UnitEditor* editor = f.editor(WindowId::Form3);
        QCOMPARE(editor->unitId(), QStringLiteral("NEWT"));
        text(editor, "Text1")->setText(QStringLiteral("100"));
        text(editor, "Text5")->setText(QStringLiteral(" 2 "));
        combo(editor, "Combo2")->setEditText(QString());                  // empty: Primary stays
        combo(editor, "Combo3")->setEditText(QStringLiteral("M60=机枪")); // written whole
        combo(editor, "Combo7")->setCurrentIndex(2);                      // "heavy"
        check(editor, "Check2")->setChecked(true);
        check(editor, "Check17")->setChecked(false);  // no house: Owner stays
        f.app.dialogs().answers << MessageAnswer::Ok; // "M60=机枪" is no weapon of the file: kept anyway
        click(editor, "Command1");
        // Only the changed keys, in the save's order; no empty key is added.
        QCOMPARE(readGbk(f.rules),
                 crlf("[VehicleTypes]\n1=NEWT\n[NEWT]\nPrimary=Old\nOwner=Russians\n"
                      "Cost=100\nSize= 2 \nSecondary=M60=机枪\nArmor=heavy\nCrusher=yes\n"
                      "; keep me\n[Other]\nA=1\n"));
        QCOMPARE(f.app.dialogs().calls.size(), 1);
        // The window and its selection stay as they were.
        QCOMPARE(list1(editor)->currentRow(), 0);
        QCOMPARE(text(editor, "Text1")->text(), QStringLiteral("100"));
    }

    void saveLeavesPassengersWhileTheBoxIsDisabled()
    {
        Fixture f;
        UnitEditor* editor = f.editor(WindowId::Form3);
        chooseCategory(editor, Infantry);
        list1(editor)->setCurrentRow(0);
        text(editor, "Text6")->setText(QStringLiteral("9"));
        text(editor, "Text1")->setText(QStringLiteral("250"));
        click(editor, "Command1");
        QCOMPARE(read(QStringLiteral("E1"), "Passengers", f.rules), QStringLiteral("5"));
        QCOMPARE(read(QStringLiteral("E1"), "Cost", f.rules), QStringLiteral("250"));
        // "新增兵种" keeps the category's states: still not written.
        chooseCategory(editor, NewUnits);
        click(editor, "Command1");
        QCOMPARE(read(QStringLiteral("E1"), "Passengers", f.rules), QStringLiteral("5"));
    }

    void ownerListFromTheHouseBoxes_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("owner");
        const QString old = QStringLiteral("Americans,Alliance,Arabs");
        QTest::newRow("none keeps the old list") << QStringLiteral("Form3") << QStringList() << old;
        QTest::newRow("kept and added") << QStringLiteral("Form3")
                                        << QStringList{QStringLiteral("Check17"), QStringLiteral("Check10")}
                                        << QStringLiteral("Americans,Russians");
        QTest::newRow("nine houses") << QStringLiteral("Form3")
                                     << QStringList{QStringLiteral("Check18"), QStringLiteral("Check17"),
                                                    QStringLiteral("Check16"), QStringLiteral("Check15"),
                                                    QStringLiteral("Check14"), QStringLiteral("Check13"),
                                                    QStringLiteral("Check12"), QStringLiteral("Check11"),
                                                    QStringLiteral("Check10")}
                                     << QStringLiteral("Americans,Alliance,Arabs,British,Africans,French,Germans,"
                                                       "Russians,Confederation");
        QTest::newRow("x none keeps the old list") << QStringLiteral("Formx3") << QStringList() << old;
        QTest::newRow("x yuri alone") << QStringLiteral("Formx3") << QStringList{QStringLiteral("Check22")}
                                      << QStringLiteral("YuriCountry");
        QTest::newRow("x yuri last") << QStringLiteral("Formx3")
                                     << QStringList{QStringLiteral("Check22"), QStringLiteral("Check18")}
                                     << QStringLiteral("Confederation,YuriCountry");
    }
    void ownerListFromTheHouseBoxes()
    {
        QFETCH(QString, window);
        QFETCH(QStringList, boxes);
        QFETCH(QString, owner);
        Fixture f;
        UnitEditor* editor = f.editor(windowOf(window));
        list1(editor)->setCurrentRow(0);
        QCOMPARE(editor->unitId(), QStringLiteral("MTNK"));
        for (const rules::House& house : rules::houses())
            if (auto* box = editor->findChild<QCheckBox*>(QStringLiteral("Check") + QString::number(house.unitBox)))
                box->setChecked(false);
        if (windowOf(window) == WindowId::Formx3)
            editor->setYuriControlsEnabled(false); // a disabled box is written all the same
        for (const QString& box : boxes)
            child<QCheckBox>(editor, box)->setChecked(true);
        click(editor, "Command1");
        QCOMPARE(read(QStringLiteral("MTNK"), "Owner", f.rules), owner);
    }

    void failedSaveIsReportedOnce()
    {
        Fixture f;
        UnitEditor* editor = f.editor(WindowId::Form3);
        // GBK cannot hold this text, so that one write is refused.
        text(editor, "Text1")->setText(QString::fromUtf8("\xF0\x9F\x98\x80"));
        text(editor, "Text2")->setText(QStringLiteral("1500"));
        click(editor, "Command1");
        const QList<DialogCall> messages = f.app.dialogs().messages();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].title, QStringLiteral("发生错误"));
        QCOMPARE(read(QStringLiteral("SREF"), "Cost", f.rules), QStringLiteral("1200"));
    }

    // Text typed into a combo stays as typed, even when it starts an item.
    void typedTextStaysAsTyped()
    {
        Fixture f;
        UnitEditor* editor = f.editor(WindowId::Formx3);
        editor->show();
        editor->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(editor));
        QCOMPARE(editor->unitId(), QStringLiteral("MTNK"));
        // "105mm", "Americans" and "GAPOWR=盟军发电厂" are items.
        const QList<QPair<const char*, QString>> typed{{"Combo2", QStringLiteral("105")},
                                                       {"Combo10", QStringLiteral("Ame")},
                                                       {"Combo6", QStringLiteral("GAPOWR")}};
        for (const auto& [name, value] : typed) {
            QComboBox* box = combo(editor, name);
            box->setFocus();
            box->lineEdit()->clear();
            QTest::keyClicks(box->lineEdit(), value);
            QCOMPARE(box->currentText(), value);
        }
        const QString before = text(editor, "Text20")->text();
        click(editor, "Command5"); // a bare ID the list knows is added
        QCOMPARE(text(editor, "Text20")->text(), before + QStringLiteral(",GAPOWR"));
        text(editor, "Text20")->setText(before);
        f.app.dialogs().answers << MessageAnswer::Ok; // "105" is no weapon of the file: kept anyway
        click(editor, "Command1");
        QCOMPARE(read(QStringLiteral("MTNK"), "Primary", f.rules), QStringLiteral("105"));
        QCOMPARE(read(QStringLiteral("MTNK"), "RequiredHouses", f.rules), QStringLiteral("Ame"));
        editor->close();
    }

    void prerequisites()
    {
        Fixture f;
        UnitEditor* editor = f.editor(WindowId::Formx3);
        QLineEdit* text20 = text(editor, "Text20");
        QComboBox* combo6 = combo(editor, "Combo6");
        QCOMPARE(text20->text(), QStringLiteral("GAWEAP"));
        click(editor, "Command4");
        QCOMPARE(text20->text(), QString());
        combo6->setCurrentIndex(0);
        click(editor, "Command5");
        QCOMPARE(text20->text(), QStringLiteral("GAPOWR"));
        click(editor, "Command5");
        QCOMPARE(text20->text(), QStringLiteral("GAPOWR,GAPOWR"));
        combo6->setCurrentIndex(1);
        click(editor, "Command5");
        QCOMPARE(text20->text(), QStringLiteral("GAPOWR,GAPOWR,NAPOWR"));
        QCOMPARE(combo6->currentText(), QStringLiteral("NAPOWR=苏军发电厂"));
        // A typed building without "=" that neither the list nor the file knows adds nothing.
        combo6->setEditText(QStringLiteral("NOSUCH"));
        click(editor, "Command5");
        QCOMPARE(text20->text(), QStringLiteral("GAPOWR,GAPOWR,NAPOWR"));
        // Nothing reaches the file before the save; cleared and saved: empty.
        QCOMPARE(read(QStringLiteral("MTNK"), "Prerequisite", f.rules), QStringLiteral("GAWEAP"));
        click(editor, "Command4");
        click(editor, "Command1");
        QVERIFY(readGbk(f.rules).contains(QStringLiteral("\r\nPrerequisite=\r\n")));
    }

    void buildingEditorButtonKeepsUnsavedEdits_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("buildings");
        QTest::newRow("Form3") << QStringLiteral("Form3") << QStringLiteral("Form2");
        QTest::newRow("Formx3") << QStringLiteral("Formx3") << QStringLiteral("Formx2");
    }
    void buildingEditorButtonKeepsUnsavedEdits()
    {
        QFETCH(QString, window);
        QFETCH(QString, buildings);
        Fixture f;
        UnitEditor* editor = f.editor(windowOf(window));
        editor->show();
        list1(editor)->setCurrentRow(1);
        text(editor, "Text1")->setText(QStringLiteral("unsaved"));
        check(editor, "Check10")->setChecked(true);
        click(editor, "Command2");
        QVERIFY(!editor->isVisible());
        const WindowId buildingId = buildings == u"Form2" ? WindowId::Form2 : WindowId::Formx2;
        QWidget* buildingEditor = f.app.context().windows().existing(buildingId);
        QVERIFY(buildingEditor && buildingEditor->isVisible());
        buildingEditor->hide();
        // Shown again, as the building editor's unit button does.
        QCOMPARE(f.app.context().windows().window<UnitEditor>(windowOf(window)), editor);
        editor->show();
        QCOMPARE(list1(editor)->currentRow(), 1);
        QCOMPARE(editor->unitId(), QStringLiteral("HTNK"));
        QCOMPARE(text(editor, "Text1")->text(), QStringLiteral("unsaved"));
        QVERIFY(check(editor, "Check10")->isChecked());
        QCOMPARE(read(QStringLiteral("HTNK"), "Cost", f.rules), QString());
        editor->hide();
    }

    void wizardAndAdvancedButtonsHideTheEditor()
    {
        Fixture f;
        UnitEditor* editor = f.editor(WindowId::Form3);
        editor->show();
        click(editor, "Command7");
        QVERIFY(!editor->isVisible());
        QWidget* wizard = f.app.context().windows().existing(WindowId::Form4);
        QVERIFY(wizard && wizard->isVisible());
        wizard->hide();
        editor->show();
        QCOMPARE(editor->unitId(), QStringLiteral("SREF"));
        click(editor, "Command3");
        QVERIFY(!editor->isVisible());
        QWidget* advanced = f.app.context().windows().existing(WindowId::Form7);
        QVERIFY(advanced && advanced->isVisible());
        advanced->hide();
    }

    void advancedButtonStaysWithoutUnit()
    {
        Fixture f;
        writeGbk(f.app.file(QStringLiteral("new.dat")), crlf("justtext\n"));
        UnitEditor* editor = f.editor(WindowId::Formx3);
        chooseCategory(editor, NewUnits);
        QCOMPARE(editor->unitId(), QString());
        editor->show();
        click(editor, "Command3");
        // The advanced window refuses, and the editor stays shown.
        QCOMPARE(f.app.dialogs().messages().size(), 1);
        QVERIFY(editor->isVisible());
        QWidget* advanced = f.app.context().windows().existing(WindowId::Form7);
        QVERIFY(!advanced || !advanced->isVisible());
        editor->hide();
    }

    void exitEmptiesNewUnitsAndShowsTheBuildingEditor_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("buildings");
        QTest::addColumn<bool>("newDatExists");
        QTest::newRow("Form3") << QStringLiteral("Form3") << QStringLiteral("Form2") << true;
        QTest::newRow("Formx3") << QStringLiteral("Formx3") << QStringLiteral("Formx2") << true;
        QTest::newRow("new.dat missing") << QStringLiteral("Form3") << QStringLiteral("Form2") << false;
    }
    void exitEmptiesNewUnitsAndShowsTheBuildingEditor()
    {
        QFETCH(QString, window);
        QFETCH(QString, buildings);
        QFETCH(bool, newDatExists);
        Fixture f;
        const QString newDat = f.app.file(QStringLiteral("new.dat"));
        writeGbk(newDat, crlf("HTNK=新增兵种 7\n"));
        const WindowId id = windowOf(window);
        UnitEditor* editor = f.editor(id);
        chooseCategory(editor, NewUnits);
        QCOMPARE(list1(editor)->count(), 1);
        if (!newDatExists)
            QVERIFY(QFile::remove(newDat));
        editor->show();
        click(editor, "Command6");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!f.app.context().windows().existing(id));
        QVERIFY(QFile::exists(newDat));
        QCOMPARE(QFileInfo(newDat).size(), 0);
        const WindowId buildingId = buildings == u"Form2" ? WindowId::Form2 : WindowId::Formx2;
        QWidget* buildingEditor = f.app.context().windows().existing(buildingId);
        QVERIFY(buildingEditor && buildingEditor->isVisible());
        buildingEditor->hide();

        // A new window starts afresh and lists no new units.
        UnitEditor* again = f.editor(id);
        QVERIFY(again);
        QCOMPARE(combo(again, "Combo1")->currentText(), Vehicles);
        chooseCategory(again, NewUnits);
        QCOMPARE(list1(again)->count(), 0);
        QCOMPARE(f.app.dialogs().calls.size(), 0);
    }

    void wizardEndShowsTheNewUnitsWithoutReloading()
    {
        Fixture f;
        writeGbk(f.app.file(QStringLiteral("new.dat")), crlf("E2=新增兵种 3\n"));
        UnitEditor* editor = f.editor(WindowId::Form3);
        chooseCategory(editor, Infantry);
        writeGbk(f.app.file(QStringLiteral("weapons.dat")), crlf("Flak\n"));
        // A filter left from before does not hide the unit just made.
        child<QLineEdit>(editor, QStringLiteral("Filter"))->setText(QStringLiteral("E1"));
        editor->showNewUnits({QStringLiteral("MTNK=新增兵种 1"), QStringLiteral("HTNK=新增兵种 2")});
        QCOMPARE(combo(editor, "Combo1")->currentText(), NewUnits);
        // The given entries, not new.dat's, and the lists of the last load.
        QCOMPARE(entries(list1(editor)),
                 (QStringList{QStringLiteral("MTNK=新增兵种 1"), QStringLiteral("HTNK=新增兵种 2")}));
        QCOMPARE(items(combo(editor, "Combo2")).size(), 3);
        QVERIFY(!text(editor, "Text6")->isEnabled());
        QCOMPARE(child<QLineEdit>(editor, QStringLiteral("Filter"))->text(), QString());
        QVERIFY(!list1(editor)->item(0)->isHidden() && !list1(editor)->item(1)->isHidden());
        QCOMPARE(list1(editor)->currentRow(), 1);
        QCOMPARE(editor->unitId(), QStringLiteral("HTNK"));
        QCOMPARE(text(editor, "Text2")->text(), QStringLiteral("800"));
        QCOMPARE(combo(editor, "Combo2")->currentText(), QString());
    }

    void deployerShowsItsHint()
    {
        Fixture f;
        UnitEditor* editor = f.editor(WindowId::Formx3);
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        QCOMPARE(text(editor, "Text7")->text(), QString());
        QCheckBox* check7 = check(editor, "Check7");
        QCOMPARE(check7->text(), QStringLiteral("可以展开"));
        QTest::mouseMove(check7);
        QTRY_COMPARE(text(editor, "Text7")->text(), QStringLiteral("在游戏中双击这个车辆即可展开为建筑物！"));
        editor->hide();
    }
};

QTEST_MAIN(UnitEditorTest)
#include "tst_uniteditor.moc"
