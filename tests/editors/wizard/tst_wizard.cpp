// The new-unit wizard: step one's name checks and hand-over, step two's
// appearance list and the generation of a new unit into the rules file.
#include "fixtures.h"
#include "gamefiles.h"
#include "modaldriver.h"
#include "scripteddialogs.h"
#include "widgets.h"

#include "ui/appcontext.h"
#include "catalogue/stringtables.h"
#include "editors/units/uniteditor.h"
#include "editors/wizard/wizardsteps.h"
#include "rules/backup.h"
#include "rules/gbk.h"
#include "rules/profile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>

using namespace zerabel;
using namespace zerabel::test;

namespace {

const QString Choose = QStringLiteral("请选择...");
const QString Standard = QStringLiteral("{4A582744-9839-11d1-B709-00A024DDAFD1}");
const QString Drive = QStringLiteral("{4A582741-9839-11d1-B709-00A024DDAFD1}");
const QString Chrono = QStringLiteral("{4A582747-9839-11d1-B709-00A024DDAFD1}");
const QString Fly = QStringLiteral("{92612C46-F71F-11d1-AC9F-006008055BB5}");
const QString Amphibious = QStringLiteral("{4A582742-9839-11d1-B709-00A024DDAFD1}");

const QString CarDat = QStringLiteral("HTNK=犀牛坦克\r\nMTNK=灰熊坦克\r\nNOIMG=无图坦克\r\n");
const QString SolDat = QStringLiteral("E1=美国大兵\r\nE2=动员兵\r\n");
const QString PlaDat = QStringLiteral("ORCA=入侵者战机\r\nZEP=基洛夫空艇\r\n");

// The models the appearances name: one with an Image, one without.
const QString Models = QStringLiteral("[HTNK]\r\nImage=HTNKIMG\r\nStrength=300\r\n\r\n[NOIMG]\r\nStrength=5\r\n");

// A type list holding V1, V2, ... at the given keys, then (as a new key goes
// after a section's last entry) the new unit at its slot.
QString typeList(const QString& name, const QList<int>& keys, int newSlot = 0, const QString& newName = {})
{
    QString text = u'[' + name + QStringLiteral("]\r\n");
    for (int k : keys)
        text += QStringLiteral("%1=V%1\r\n").arg(k);
    if (newSlot > 0)
        text += QStringLiteral("%1=%2\r\n").arg(newSlot).arg(newName);
    return text + QStringLiteral("\r\n");
}

QList<int> keysFromTo(int first, int last)
{
    QList<int> keys;
    for (int k = first; k <= last; ++k)
        keys << k;
    return keys;
}

const QString GiVoices = QStringLiteral("VoiceMove=GIMove\r\n"
                                        "VoiceSelect=GISelect\r\n"
                                        "VoiceAttack=GIAttackCommand\r\n"
                                        "VoiceFeedback=GIFear\r\n"
                                        "VoiceSpecialAttack=GIMove\r\n"
                                        "DieSound=GIDie\r\n");

// The section a generation appends, byte for byte: the fixed keys, with the
// voices given (the GI's for infantry, the model's for the others; the
// models here have none).
QString newSection(const QString& name, const QString& image, const QString& zone, const QString& locomotor,
                   const QString& voices = {})
{
    return u'[' + name + QStringLiteral("]\r\n") + QStringLiteral("UIName=Name:") + name +
        QStringLiteral("\r\n"
                       "TechLevel=1\r\n"
                       "IsSelectableCombatant=yes\r\n") +
        voices + QStringLiteral("Image=") + image + QStringLiteral("\r\nMovementZone=") + zone +
        QStringLiteral("\r\nLocomotor=") + locomotor + QStringLiteral("\r\n");
}

// Clicks an option on its round mark (the row may be wider than its caption).
void choose(QWidget* window, const char* option)
{
    auto* radio = child<QRadioButton>(window, option);
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(8, radio->height() / 2));
}

// A program folder with small catalogues, a rules file, and the Red Alert 2
// unit editor shown, as when the user is about to start the wizard.
class Wizard {
public:
    explicit Wizard(const QString& rulesText) { setUp(rulesText); }
    /// The same with the real message boxes, answered through a ModalDriver.
    Wizard(const QString& rulesText, RealDialogs real)
        : app(real)
    {
        setUp(rulesText);
    }

    void setUp(const QString& rulesText)
    {
        writeGbk(app.file(QStringLiteral("car.dat")), CarDat);
        writeGbk(app.file(QStringLiteral("sol.dat")), SolDat);
        writeGbk(app.file(QStringLiteral("pla.dat")), PlaDat);
        writeGbk(app.file(QStringLiteral("new.dat")), QString());
        writeGbk(app.file(QStringLiteral("weapons.dat")), QStringLiteral("120mm=120毫米炮\r\n"));
        writeGbk(app.file(QStringLiteral("buiding.dat")), QStringLiteral("GAPOWR=发电厂\r\n"));
        rules = app.file(QStringLiteral("rules.ini"));
        writeGbk(rules, rulesText);
        app.context().setRulesPath(rules);
        form3 = windows().window<UnitEditor>(WindowId::Form3);
        form3->show();
        initialList = listItems();
        app.dialogs().clear();
    }

    WindowRegistry& windows() { return app.context().windows(); }
    ScriptedDialogs& dialogs() { return app.dialogs(); }
    QWidget* stepOne() { return windows().existing(WindowId::Form4); }
    QWidget* stepTwo() { return windows().existing(WindowId::Form5); }
    QString newDat() const { return app.file(QStringLiteral("new.dat")); }

    /// Presses "新增兵种车辆" in a unit editor (Form3 unless told).
    void openWizard(QWidget* from = nullptr)
    {
        click(from ? from : form3, "Command7");
        if (!stepOne() || !stepOne()->isVisible() || (from ? from : form3)->isVisible())
            qFatal("the unit editor did not open the wizard");
    }

    /// Types the name, picks the kind and presses ">>>下一步" in step one.
    void stepOneNext(const QString& name, const char* kindOption = "Option1")
    {
        child<QLineEdit>(stepOne(), "Text1")->setText(name);
        child<QRadioButton>(stepOne(), kindOption)->setChecked(true);
        if (session::newUnitNameDrawsWarning(name))
            dialogs().answers << MessageAnswer::Ignore;
        click(stepOne(), "Command1");
    }

    /// Picks an entry of the list (or types a text) and a way of moving, and
    /// presses ">>>下一步" in step two, answering the question with \a answer.
    void generate(const QString& appearance, bool typed, const char* movement = "Option1",
                  MessageAnswer answer = MessageAnswer::Ok)
    {
        auto* combo = child<QComboBox>(stepTwo(), "Combo1");
        if (typed) {
            combo->lineEdit()->clear();
            QTest::keyClicks(combo->lineEdit(), appearance);
        } else {
            const int index = combo->findText(appearance);
            if (index < 0)
                qFatal("no appearance %s", qPrintable(appearance));
            combo->setCurrentIndex(index);
        }
        child<QRadioButton>(stepTwo(), movement)->setChecked(true);
        dialogs().answers << answer;
        click(stepTwo(), "Command2");
    }

    /// A whole run of the wizard, from the unit editor to the generation.
    void createUnit(const QString& name, const char* kind, const QString& appearance)
    {
        openWizard();
        stepOneNext(name, kind);
        generate(appearance, false);
    }

    QStringList listItems() const
    {
        auto* list = child<QListWidget>(form3, "List1");
        QStringList result;
        for (int i = 0; i < list->count(); ++i)
            result << list->item(i)->text();
        return result;
    }

    TestApp app;
    QString rules;
    UnitEditor* form3 = nullptr;
    /// The unit editor's list before the wizard ran.
    QStringList initialList;
};

} // namespace

class WizardTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QCOMPARE(liveTopLevelWindows(), QStringList()); }

    // ---- step one

    void nameChecks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("outcome"); // "passes", "warns" (and is ignored) or "refused"
        const QString passes = QStringLiteral("passes");
        const QString warns = QStringLiteral("warns");
        const QString refused = QStringLiteral("refused");
        QTest::newRow("Tank") << QStringLiteral("Tank") << passes;
        QTest::newRow("T9") << QStringLiteral("T9") << passes;
        QTest::newRow("symbols after") << QStringLiteral("T_-#") << passes;
        QTest::newRow("underscore first") << QStringLiteral("_Tank") << passes;
        QTest::newRow("bracket first") << QStringLiteral("[abc") << passes;
        QTest::newRow("eight") << QStringLiteral("ABCDEFGH") << passes;
        QTest::newRow("digit first") << QStringLiteral("9Tank") << warns;
        QTest::newRow("one char") << QStringLiteral("A") << warns;
        QTest::newRow("nine") << QStringLiteral("ABCDEFGHI") << warns;
        QTest::newRow("brace after z") << QStringLiteral("{abc") << warns;
        // The label Name:<ID> takes ASCII without blanks only.
        QTest::newRow("inner blank") << QStringLiteral("Tank 2") << refused;
        QTest::newRow("chinese first") << QStringLiteral("坦克A") << refused;
        QTest::newRow("beyond the BMP") << QStringLiteral("Abcdefg\U0001F600") << refused;
    }

    void nameChecks()
    {
        QFETCH(QString, name);
        QFETCH(QString, outcome);
        Wizard w(QString{});
        w.openWizard();
        child<QLineEdit>(w.stepOne(), "Text1")->setText(name);
        w.dialogs().answers << MessageAnswer::Ignore;
        click(w.stepOne(), "Command1");

        const QList<DialogCall> messages = w.dialogs().messages();
        if (outcome == u"refused") {
            // Told why, and the name stays for correction.
            QCOMPARE(messages.size(), 1);
            QCOMPARE(messages[0].title, QStringLiteral("对不起"));
            QVERIFY2(messages[0].prompt.contains(QStringLiteral("请换一个名字")), qPrintable(messages[0].prompt));
            QVERIFY(w.stepOne()->isVisible());
            QVERIFY(!w.stepTwo());
            QVERIFY(w.form3->newUnitHandOver().name.isEmpty());
            return;
        }
        if (outcome == u"warns") {
            QCOMPARE(messages.size(), 1);
            QCOMPARE(messages[0].title, QStringLiteral("警告"));
            QCOMPARE(
                messages[0].prompt,
                QStringLiteral("新兵种的名字只能是2-"
                               "8个英文字母，不能是汉字、数字、或者符号！如果坚持使用这些类型的话，极有出错的可能！"));
            QCOMPARE(messages[0].icon, MessageIcon::Critical);
            QCOMPARE(messages[0].buttons, MessageButtons::AbortRetryIgnore);
        } else {
            QCOMPARE(messages.size(), 0);
        }
        // Passed or ignored: handed over exactly as typed, step two shown.
        QCOMPARE(w.form3->newUnitHandOver().name, name);
        QCOMPARE(w.form3->newUnitHandOver().kind, QStringLiteral("1"));
        QVERIFY(w.stepOne()->isHidden());
        QVERIFY(w.stepTwo() && w.stepTwo()->isVisible());
    }

    void emptyNameIsRefused()
    {
        Wizard w(QString{});
        w.openWizard();
        click(w.stepOne(), "Command1");
        const QList<DialogCall> messages = w.dialogs().messages();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].prompt, QStringLiteral("请输入名字！否则请点击[退出]。"));
        QCOMPARE(messages[0].title, QStringLiteral("对不起"));
        QCOMPARE(messages[0].icon, MessageIcon::Exclamation);
        QCOMPARE(messages[0].buttons, MessageButtons::Ok);
        QVERIFY(w.stepOne()->isVisible());
        QVERIFY(!w.stepTwo());
        QVERIFY(w.form3->newUnitHandOver().kind.isEmpty());
    }

    void warningAnswers_data()
    {
        QTest::addColumn<MessageAnswer>("answer");
        QTest::newRow("abort") << MessageAnswer::Abort;
        QTest::newRow("retry") << MessageAnswer::Retry;
        QTest::newRow("ignore") << MessageAnswer::Ignore;
    }

    void warningAnswers()
    {
        QFETCH(MessageAnswer, answer);
        Wizard w(QString{});
        w.openWizard();
        child<QLineEdit>(w.stepOne(), "Text1")->setText(QStringLiteral("9Tank"));
        child<QRadioButton>(w.stepOne(), "Option3")->setChecked(true);
        w.dialogs().answers << answer;
        click(w.stepOne(), "Command1");
        QCOMPARE(w.dialogs().messages().size(), 1);

        switch (answer) {
        case MessageAnswer::Abort:
            QVERIFY(!w.stepOne());
            QVERIFY(!w.stepTwo());
            QVERIFY(w.form3->isVisible());
            QVERIFY(w.form3->newUnitHandOver().name.isEmpty());
            // Discarded: the next run starts afresh.
            w.openWizard();
            QVERIFY(child<QLineEdit>(w.stepOne(), "Text1")->text().isEmpty());
            QVERIFY(child<QRadioButton>(w.stepOne(), "Option1")->isChecked());
            break;
        case MessageAnswer::Retry:
            QVERIFY(w.stepOne()->isVisible());
            QCOMPARE(child<QLineEdit>(w.stepOne(), "Text1")->text(), QStringLiteral("9Tank"));
            QVERIFY(!w.stepTwo());
            QVERIFY(w.form3->isHidden());
            QVERIFY(w.form3->newUnitHandOver().name.isEmpty());
            break;
        default:
            QCOMPARE(w.form3->newUnitHandOver().name, QStringLiteral("9Tank"));
            QCOMPARE(w.form3->newUnitHandOver().kind, QStringLiteral("3"));
            QVERIFY(w.stepTwo()->isVisible());
            break;
        }
    }

    void handOverGoesToTheOpenerAndSecondRunKeepsNameAndKind()
    {
        Wizard w(QString{});
        auto* formx3 = w.windows().window<UnitEditor>(WindowId::Formx3);
        formx3->show();
        w.form3->hide();
        w.openWizard(formx3);
        w.stepOneNext(QStringLiteral("Tank"), "Option2");
        QCOMPARE(formx3->newUnitHandOver().name, QStringLiteral("Tank"));
        QCOMPARE(formx3->newUnitHandOver().kind, QStringLiteral("2"));
        QVERIFY(w.form3->newUnitHandOver().name.isEmpty());
        QVERIFY(w.form3->newUnitHandOver().kind.isEmpty());
        // The appearances follow the kind handed over: vehicles.
        QCOMPARE(items(child<QComboBox>(w.stepTwo(), "Combo1")),
                 CarDat.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts));

        // Back to step one and out with its exit: the editor that opened it returns.
        click(w.stepTwo(), "Command1");
        QVERIFY(w.stepTwo()->isHidden());
        QVERIFY(w.stepOne()->isVisible());
        click(w.stepOne(), "Command2");
        QVERIFY(w.stepOne()->isHidden());
        QVERIFY(formx3->isVisible());
        QVERIFY(w.form3->isHidden());

        // A second run, from the Red Alert 2 editor, finds name and kind as they were.
        formx3->hide();
        w.form3->show();
        w.openWizard();
        QCOMPARE(child<QLineEdit>(w.stepOne(), "Text1")->text(), QStringLiteral("Tank"));
        QVERIFY(child<QRadioButton>(w.stepOne(), "Option2")->isChecked());

        // The close box discards step one and shows this run's editor.
        w.stepOne()->close();
        QVERIFY(!w.stepOne());
        QVERIFY(w.form3->isVisible());
        QVERIFY(formx3->isHidden());
        QVERIFY(w.dialogs().messages().isEmpty());
        w.form3->hide();
    }

    // ---- step two

    void appearanceList_data()
    {
        QTest::addColumn<QString>("kindOption");
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QString>("expected");
        QTest::newRow("infantry") << QStringLiteral("Option1") << QString() << SolDat;
        QTest::newRow("vehicles") << QStringLiteral("Option2") << QString() << CarDat;
        QTest::newRow("aircraft") << QStringLiteral("Option3") << QString() << PlaDat + CarDat;
        QTest::newRow("aircraft, pla.dat missing") << QStringLiteral("Option3") << QStringLiteral("pla.dat") << CarDat;
        QTest::newRow("infantry, sol.dat missing")
            << QStringLiteral("Option1") << QStringLiteral("sol.dat") << QString();
    }

    void appearanceList()
    {
        QFETCH(QString, kindOption);
        QFETCH(QString, missing);
        QFETCH(QString, expected);
        Wizard w(QString{});
        if (!missing.isEmpty())
            QVERIFY(QFile::remove(w.app.file(missing)));
        w.openWizard();
        w.stepOneNext(QStringLiteral("Tank"), qPrintable(kindOption));
        auto* combo = child<QComboBox>(w.stepTwo(), "Combo1");
        QVERIFY(combo->isEditable());
        QCOMPARE(combo->currentText(), Choose);
        QCOMPARE(items(combo), expected.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts));
        // An aircraft only flies; the others start with the standard way.
        QVERIFY(child<QRadioButton>(w.stepTwo(), kindOption == u"Option3" ? "Option5" : "Option1")->isChecked());
        QVERIFY(w.dialogs().messages().isEmpty());

        // Another kind chosen in step one refills the list from its catalogues.
        click(w.stepTwo(), "Command1");
        w.stepOneNext(QStringLiteral("Tank"), "Option2");
        QCOMPARE(items(combo), CarDat.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts));
        QCOMPARE(combo->currentText(), Choose);
    }

    void chooseTextIsRefused()
    {
        Wizard w(typeList(QStringLiteral("VehicleTypes"), {1}) + Models);
        const QByteArray before = readBytes(w.rules);
        w.openWizard();
        w.stepOneNext(QStringLiteral("Tank"), "Option2");
        click(w.stepTwo(), "Command2");
        const QList<DialogCall> messages = w.dialogs().messages();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].prompt, QStringLiteral("请选择一个外形！"));
        QCOMPARE(messages[0].title, QStringLiteral("对不起"));
        QCOMPARE(messages[0].icon, MessageIcon::None);
        QCOMPARE(readBytes(w.rules), before);
        QVERIFY(w.form3->newUnitHandOver().movement.isEmpty());
        QVERIFY(w.form3->newUnitHandOver().appearance.isEmpty());
        QVERIFY(w.stepTwo()->isVisible());
    }

    void generation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kindOption");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("appearance");
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("movement");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("locomotor");

        const QString vehicles = QStringLiteral("VehicleTypes");
        QTest::newRow("slot 13 after 1-12, standard: a vehicle drives")
            << QStringLiteral("Tank") << QStringLiteral("Option2") << vehicles << keysFromTo(1, 12) << 13
            << QStringLiteral("HTNK=犀牛坦克") << false << QStringLiteral("HTNKIMG") << QStringLiteral("Option1")
            << QStringLiteral("1") << QStringLiteral("Normal") << Drive;
        QTest::newRow("gap at 6, model without Image, chrono")
            << QStringLiteral("Tank") << QStringLiteral("Option2") << vehicles << keysFromTo(1, 5) + keysFromTo(7, 12)
            << 6 << QStringLiteral("NOIMG=无图坦克") << false << QStringLiteral("NOIMG") << QStringLiteral("Option4")
            << QStringLiteral("2") << QStringLiteral("Normal") << Chrono;
        QTest::newRow("aircraft, typed model, fly")
            << QStringLiteral("Jet") << QStringLiteral("Option3") << QStringLiteral("AircraftTypes") << keysFromTo(1, 3)
            << 4 << QStringLiteral("HTNK") << true << QStringLiteral("HTNKIMG") << QStringLiteral("Option5")
            << QStringLiteral("3") << QStringLiteral("fly") << Fly;
        QTest::newRow("infantry, typed model that does not exist, amphibious")
            << QStringLiteral("GI_2") << QStringLiteral("Option1") << QStringLiteral("InfantryTypes") << QList<int>{}
            << 1 << QStringLiteral("GHOST") << true << QStringLiteral("GHOST") << QStringLiteral("Option3")
            << QStringLiteral("4") << QStringLiteral("AmphibiousCrusher") << Amphibious;
    }

    void generation()
    {
        QFETCH(QString, name);
        QFETCH(QString, kindOption);
        QFETCH(QString, list);
        QFETCH(QList<int>, keys);
        QFETCH(int, slot);
        QFETCH(QString, appearance);
        QFETCH(bool, typed);
        QFETCH(QString, image);
        QFETCH(QString, movement);
        QFETCH(QString, code);
        QFETCH(QString, zone);
        QFETCH(QString, locomotor);

        Wizard w(typeList(list, keys) + Models);
        w.openWizard();
        w.stepOneNext(name, qPrintable(kindOption));
        w.dialogs().clear();
        w.generate(appearance, typed, qPrintable(movement));

        QCOMPARE(readBytes(w.rules),
                 gbk(typeList(list, keys, slot, name) + Models + QStringLiteral("\r\n") +
                     newSection(name, image, zone, locomotor, kindOption == u"Option1" ? GiVoices : QString())));
        QCOMPARE(w.form3->newUnitHandOver().movement, code);
        QCOMPARE(w.form3->newUnitHandOver().appearance, appearance);

        // The question, the beep, then the success message.
        const QList<DialogCall>& calls = w.dialogs().calls;
        QCOMPARE(calls.size(), 3);
        QCOMPARE(calls[0].prompt, QStringLiteral("是否确定生成新的兵种？"));
        QCOMPARE(calls[0].title, QStringLiteral("确认"));
        QCOMPARE(calls[0].icon, MessageIcon::Exclamation);
        QCOMPARE(calls[0].buttons, MessageButtons::OkCancel);
        QCOMPARE(calls[1].kind, DialogCall::Beep);
        // What was written: the fixed keys, no name players see, the files.
        const QStringList said = calls[2].prompt.split(u'\n');
        QCOMPARE(said.size(), 3);
        QCOMPARE(said[0],
                 QStringLiteral("生成新兵种成功！您必须继续设定它的其他属性，如生命值。完成后到游戏中看看去吧！"));
        QCOMPARE(said[1],
                 QStringLiteral("没有填写游戏中显示的名称：没有写字符串表，游戏中将显示 MISSING:Name:%1。").arg(name));
        QVERIFY2(said[2].contains(QStringLiteral("写入的文件：rules.ini、new.dat。")), qPrintable(said[2]));
        QCOMPARE(calls[2].title, QStringLiteral("成功"));
        QCOMPARE(calls[2].icon, MessageIcon::None);

        // new.dat: the one entry, GBK, CR LF, a number from 1 to 99999999.
        const QByteArray newDat = readBytes(w.newDat());
        QVERIFY(newDat.endsWith("\r\n"));
        const QString line = rules::fromGbk(newDat.chopped(2));
        const QRegularExpression form(u'^' + QRegularExpression::escape(name) +
                                      QStringLiteral("=新增兵种 ([1-9][0-9]{0,7})$"));
        const QRegularExpressionMatch m = form.match(line);
        QVERIFY2(m.hasMatch(), qPrintable(line));

        // The wizard ends in the unit editor, on the new units.
        QVERIFY(w.stepTwo()->isHidden());
        QVERIFY(w.stepOne()->isHidden());
        QVERIFY(w.form3->isVisible());
        QCOMPARE(child<QComboBox>(w.form3, "Combo1")->currentText(), QStringLiteral("新增兵种"));
        QCOMPARE(w.listItems(), QStringList{line});
    }

    void generationThroughTheRealDialogs()
    {
        Wizard w(typeList(QStringLiteral("VehicleTypes"), {1, 2}) + Models, RealDialogs{});
        w.openWizard();
        ModalDriver driver;
        auto* name = child<QLineEdit>(w.stepOne(), "Text1");
        QTest::keyClicks(name, QStringLiteral("9Tank"));
        choose(w.stepOne(), "Option2");

        // Escape on the warning keeps the name for correction.
        driver.pressEscape();
        click(w.stepOne(), "Command1");
        QVERIFY(driver.done());
        QVERIFY(w.stepOne()->isVisible());
        QCOMPARE(name->text(), QStringLiteral("9Tank"));
        QVERIFY(w.form3->newUnitHandOver().name.isEmpty());

        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("Tank"));
        click(w.stepOne(), "Command1");
        auto* appearance = child<QComboBox>(w.stepTwo(), "Combo1")->lineEdit();
        appearance->selectAll();
        QTest::keyClicks(appearance, QStringLiteral("HTNK"));
        choose(w.stepTwo(), "Option3");

        // OK at the question generates; OK closes the success message.
        driver.clickButton(QMessageBox::Ok);
        driver.clickButton(QMessageBox::Ok);
        click(w.stepTwo(), "Command2");
        QVERIFY2(driver.unexpected.isEmpty(), qPrintable(driver.unexpected.join(u'\n')));
        QVERIFY(driver.done());
        QCOMPARE(driver.seen.size(), 3);
        QVERIFY(driver.seen[0].startsWith(QStringLiteral("警告|")));
        QCOMPARE(driver.seen[1], QStringLiteral("确认|是否确定生成新的兵种？"));
        QVERIFY(driver.seen[2].startsWith(QStringLiteral("成功|生成新兵种成功！")));

        QCOMPARE(readBytes(w.rules),
                 gbk(typeList(QStringLiteral("VehicleTypes"), {1, 2}, 3, QStringLiteral("Tank")) + Models +
                     QStringLiteral("\r\n") +
                     newSection(QStringLiteral("Tank"), QStringLiteral("HTNKIMG"), QStringLiteral("AmphibiousCrusher"),
                                Amphibious)));
        const QString line = rules::fromGbk(readBytes(w.newDat()).chopped(2));
        QVERIFY2(QRegularExpression(QStringLiteral("^Tank=新增兵种 [1-9][0-9]{0,7}$")).match(line).hasMatch(),
                 qPrintable(line));
        QVERIFY(w.form3->isVisible());
        QCOMPARE(w.form3->unitId(), QStringLiteral("Tank"));
    }

    void form3ShowsTheNewUnitSelectedAndLoaded()
    {
        Wizard w(typeList(QStringLiteral("VehicleTypes"), {1}) + Models);
        w.createUnit(QStringLiteral("Tank"), "Option2", QStringLiteral("HTNK=犀牛坦克"));
        auto* list = child<QListWidget>(w.form3, "List1");
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->currentRow(), 0);
        QVERIFY(list->currentItem()->text().startsWith(QStringLiteral("Tank=新增兵种 ")));
        QCOMPARE(w.form3->unitId(), QStringLiteral("Tank"));
    }

    void form3LeftFromAnotherFileWorksOnTheNewUnitsFile()
    {
        // Form3 still holds the file it was made for; another one is open now.
        Wizard w(typeList(QStringLiteral("VehicleTypes"), {1}) + Models);
        const QByteArray firstBefore = readBytes(w.rules);
        const QString second = w.app.file(QStringLiteral("second.ini"));
        writeGbk(second, typeList(QStringLiteral("VehicleTypes"), {1, 2}) + Models);
        w.app.context().setRulesPath(second);
        w.createUnit(QStringLiteral("Tank"), "Option2", QStringLiteral("HTNK=犀牛坦克"));
        QVERIFY(readBytes(second).contains("2=V2\r\n3=Tank\r\n"));

        // The editor shows the unit as it was generated, and saves it there.
        QCOMPARE(w.form3->unitId(), QStringLiteral("Tank"));
        QCOMPARE(child<QComboBox>(w.form3, "Combo9")->currentText(), QStringLiteral("1"));
        child<QLineEdit>(w.form3, "Text1")->setText(QStringLiteral("900"));
        click(w.form3, "Command1");
        QCOMPARE(rules::GetFromINI(QStringLiteral("Tank"), QStringLiteral("Cost"), second), QStringLiteral("900"));
        QCOMPARE(readBytes(w.rules), firstBefore);
    }

    // However the wizard ends, the user is back in the unit editor that
    // opened it; a generation leaves the new unit selected and loaded there,
    // and "修改建筑" leads on to that editor's own building editor.
    void wizardReturnsToItsOpener_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("way");
        for (const char* opener : {"Form3", "Formx3"})
            for (const char* way : {"generation", "one exit", "one close", "two exit"})
                QTest::addRow("%s, %s", opener, way) << QString::fromLatin1(opener) << QString::fromLatin1(way);
    }

    void wizardReturnsToItsOpener()
    {
        QFETCH(QString, opener);
        QFETCH(QString, way);
        Wizard w(typeList(QStringLiteral("VehicleTypes"), {1}) + Models);
        const bool aware = opener == u"Formx3";
        UnitEditor* editor = aware ? w.windows().window<UnitEditor>(WindowId::Formx3) : w.form3;
        UnitEditor* other = aware ? w.form3 : w.windows().window<UnitEditor>(WindowId::Formx3);
        other->hide();
        editor->show();
        const QString unitBefore = editor->unitId();

        w.openWizard(editor);
        if (way == u"one exit") {
            click(w.stepOne(), "Command2");
        } else if (way == u"one close") {
            w.stepOne()->close();
        } else {
            w.stepOneNext(QStringLiteral("Tank"), "Option2");
            if (way == u"two exit")
                click(w.stepTwo(), "Command3");
            else
                w.generate(QStringLiteral("HTNK=犀牛坦克"), false);
        }
        QVERIFY(editor->isVisible());
        QVERIFY(other->isHidden());
        if (way != u"generation") {
            QCOMPARE(editor->unitId(), unitBefore);
            return;
        }
        QCOMPARE(child<QComboBox>(editor, "Combo1")->currentText(), QStringLiteral("新增兵种"));
        if (aware) // the Red Alert 2 editor, not the opener, keeps its list
            QCOMPARE(w.listItems(), w.initialList);
        auto* list = child<QListWidget>(editor, "List1");
        QCOMPARE(list->count(), 1);
        QVERIFY(list->item(0)->text().startsWith(QStringLiteral("Tank=新增兵种 ")));
        QCOMPARE(list->currentRow(), 0);
        QCOMPARE(editor->unitId(), QStringLiteral("Tank"));
        QCOMPARE(child<QComboBox>(editor, "Combo9")->currentText(), QStringLiteral("1"));

        click(editor, "Command2");
        const WindowId buildings = aware ? WindowId::Formx2 : WindowId::Form2;
        QWidget* buildingEditor = w.windows().existing(buildings);
        QVERIFY(buildingEditor && buildingEditor->isVisible());
        QVERIFY(!w.windows().existing(aware ? WindowId::Form2 : WindowId::Formx2));
        buildingEditor->hide();
    }

    void secondGenerationLeavesOneLine()
    {
        Wizard w(typeList(QStringLiteral("VehicleTypes"), {1}) + Models);
        w.createUnit(QStringLiteral("Tank"), "Option2", QStringLiteral("HTNK=犀牛坦克"));
        w.createUnit(QStringLiteral("Tank2"), "Option2", QStringLiteral("MTNK=灰熊坦克"));

        const QStringList lines = readGbk(w.newDat()).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 2); // one line and its line end
        QVERIFY(lines[0].startsWith(QStringLiteral("Tank2=新增兵种 ")));
        QVERIFY(lines[1].isEmpty());
        QCOMPARE(w.listItems(), QStringList{lines[0]});
        QCOMPARE(w.form3->newUnitHandOver().name, QStringLiteral("Tank2"));
        const QByteArray rulesBytes = readBytes(w.rules);
        QVERIFY(rulesBytes.contains("1=V1\r\n2=Tank\r\n3=Tank2\r\n"));
        QVERIFY(rulesBytes.contains("[Tank]\r\n"));
        QVERIFY(rulesBytes.contains("[Tank2]\r\n"));
    }

    void cancelWritesNothing()
    {
        Wizard w(typeList(QStringLiteral("VehicleTypes"), {1}) + Models);
        writeGbk(w.newDat(), QStringLiteral("Old=新增兵种 5\r\n"));
        const QByteArray rulesBefore = readBytes(w.rules);
        const QByteArray newBefore = readBytes(w.newDat());
        w.openWizard();
        w.stepOneNext(QStringLiteral("Tank"), "Option2");
        w.generate(QStringLiteral("HTNK=犀牛坦克"), false, "Option5", MessageAnswer::Cancel);

        QCOMPARE(readBytes(w.rules), rulesBefore);
        QCOMPARE(readBytes(w.newDat()), newBefore);
        QCOMPARE(w.dialogs().messages().size(), 1);
        QCOMPARE(w.dialogs().beeps(), 0);
        QCOMPARE(w.form3->newUnitHandOver().movement, QStringLiteral("3"));
        QCOMPARE(w.form3->newUnitHandOver().appearance, QStringLiteral("HTNK=犀牛坦克"));
        QVERIFY(w.stepTwo()->isVisible());
        QCOMPARE(w.listItems(), w.initialList);
    }

    // A name the file or the string tables have already, or one that cannot
    // be stored or be a label, is refused in step one with the reason.
    void takenNamesAreRefusedInStepOne_data()
    {
        QTest::addColumn<QString>("rulesText");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason"); // a part of the message
        const QString base = typeList(QStringLiteral("VehicleTypes"), {1}) + Models;
        QTest::newRow("name of a section") << base << QStringLiteral("HTNK") << QStringLiteral("[HTNK]");
        QTest::newRow("name of a section, other case") << base << QStringLiteral("htnk") << QStringLiteral("[HTNK]");
        QTest::newRow("name of an empty section")
            << base + QStringLiteral("[Tank]\r\n") << QStringLiteral("Tank") << QStringLiteral("[Tank]");
        QTest::newRow("section of an include file") << QStringLiteral("[#include]\r\n1=more.ini\r\n\r\n") + base
                                                    << QStringLiteral("moretank") << QStringLiteral("[MoreTank]");
        QTest::newRow("registered in BuildingTypes")
            << base + QStringLiteral("[BuildingTypes]\r\n1=GAPOWR\r\n400=Tank ;late\r\n") << QStringLiteral("Tank")
            << QStringLiteral("BuildingTypes");
        QTest::newRow("registered under a named key, before a tab")
            << base + QStringLiteral("[InfantryTypes]\r\n1=E1\r\nMyTank=TANK\t; a mod's\r\n") << QStringLiteral("Tank")
            << QStringLiteral("InfantryTypes");
        QTest::newRow("appended to a list") << base + QStringLiteral("[AircraftTypes]\r\n+=JET\r\n")
                                            << QStringLiteral("Jet") << QStringLiteral("AircraftTypes");
        QTest::newRow("registered in the own list") << typeList(QStringLiteral("VehicleTypes"), {1, 2}) + Models
                                                    << QStringLiteral("V2") << QStringLiteral("VehicleTypes");
        QTest::newRow("label of the string table, other case")
            << base << QStringLiteral("oldlabel") << QStringLiteral("ra2md.csf 中已有同名标签");
        QTest::newRow("label of 32 characters")
            << base << QStringLiteral("Abcdefghijklmnopqrstuvwxyz0") << QStringLiteral("最多 31 个字符");
        QTest::newRow("equals sign") << base << QStringLiteral("T=1") << QStringLiteral("无法写入规则文件");
        QTest::newRow("semicolon") << base << QStringLiteral("T;1") << QStringLiteral("无法写入规则文件");
        QTest::newRow("closing bracket") << base << QStringLiteral("T]1") << QStringLiteral("无法写入规则文件");
        QTest::newRow("leading blank") << base << QStringLiteral(" Tank") << QStringLiteral("无法写入规则文件");
        QTest::newRow("no GBK") << base << QStringLiteral("Tank\u0E01") << QStringLiteral("无法写入规则文件");
        QTest::newRow("slots 1-105 taken") << typeList(QStringLiteral("VehicleTypes"), keysFromTo(1, 105)) + Models
                                           << QStringLiteral("Tank") << QStringLiteral("全部被占用");
    }

    void takenNamesAreRefusedInStepOne()
    {
        QFETCH(QString, rulesText);
        QFETCH(QString, name);
        QFETCH(QString, reason);
        Wizard w(rulesText);
        writeGbk(w.app.file(QStringLiteral("more.ini")), QStringLiteral("[MoreTank]\r\nStrength=1\r\n"));
        writeBytes(w.app.file(QStringLiteral("ra2md.csf")), csfBytes({{"NAME:OLDLABEL", QStringLiteral("旧的")}}));
        writeGbk(w.newDat(), QStringLiteral("Old=新增兵种 5\r\n"));
        const QByteArray rulesBefore = readBytes(w.rules);
        const QByteArray newBefore = readBytes(w.newDat());
        w.openWizard();
        child<QLineEdit>(w.stepOne(), "Text1")->setText(name);
        child<QRadioButton>(w.stepOne(), "Option2")->setChecked(true);
        click(w.stepOne(), "Command1");

        const QList<DialogCall> messages = w.dialogs().messages();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].title, QStringLiteral("对不起"));
        QVERIFY2(messages[0].prompt.contains(reason), qPrintable(messages[0].prompt));
        QVERIFY(w.stepOne()->isVisible());
        QVERIFY(!w.stepTwo());
        QCOMPARE(child<QLineEdit>(w.stepOne(), "Text1")->text(), name);
        QCOMPARE(readBytes(w.rules), rulesBefore);
        QCOMPARE(readBytes(w.newDat()), newBefore);
        QCOMPARE(w.dialogs().beeps(), 0);
        QCOMPARE(w.listItems(), w.initialList);
        w.stepOne()->close();
        w.form3->hide();
    }

    // A name taken after step one passed it (by another program) is refused
    // by the generation, which sends the user back to step one.
    void nameTakenMeanwhileIsRefusedBeforeTheQuestion()
    {
        Wizard w(typeList(QStringLiteral("VehicleTypes"), {1}) + Models);
        w.openWizard();
        w.stepOneNext(QStringLiteral("Tank"), "Option2");
        QTest::qWait(20); // the file's time must tell the change apart
        writeGbk(w.rules, readGbk(w.rules) + QStringLiteral("\r\n[TANK]\r\nStrength=1\r\n"));
        const QByteArray before = readBytes(w.rules);
        w.dialogs().clear();
        w.generate(QStringLiteral("HTNK=犀牛坦克"), false);

        QCOMPARE(readBytes(w.rules), before);
        QVERIFY(readBytes(w.newDat()).isEmpty());
        const QList<DialogCall> messages = w.dialogs().messages();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].title, QStringLiteral("对不起"));
        QVERIFY2(messages[0].prompt.contains(QStringLiteral("[TANK]")) &&
                     messages[0].prompt.endsWith(QStringLiteral("请点击[<<<上一步]修改名字。")),
                 qPrintable(messages[0].prompt));
        QVERIFY(w.stepTwo()->isVisible());
    }

    // "游戏中显示的名称" and "复制外观单位的全部属性": the new unit is a copy
    // of its model, and its name goes into the string table beside the rules
    // file as one label more. The table is backed up first; one undo takes
    // the rules file, the table and new.dat back.
    void copyWithTheNameInTheStringTable()
    {
        const QString model =
            QStringLiteral("[HTNK]\r\nUIName=Name:HTNK\r\nImage=HTNKIMG\r\nStrength=300\r\n"
                           "Cost=900\r\nOwner=Russians\r\nPrerequisite=NAWEAP\r\nSpeed=6\r\n"
                           "VoiceSelect=TankSelect\r\nLocomotor={4A582741-9839-11d1-B709-00A024DDAFD1}\r\n"
                           "MovementZone=Destroyer\r\n");
        Wizard w(typeList(QStringLiteral("VehicleTypes"), {1}) + model);
        const QString table = w.app.file(QStringLiteral("ra2md.csf"));
        const QByteArray tableBefore =
            csfBytes({{"Name:HTNK", QStringLiteral("犀牛坦克")},
                      {"Name:MTNK", QStringLiteral("灰熊坦克"), "wave", true},
                      {"GUI:Other", QStringLiteral("别的"), {}, false, {QStringLiteral("二")}}});
        writeBytes(table, tableBefore);
        writeGbk(w.newDat(), QStringLiteral("Old=新增兵种 5\r\n"));
        const QByteArray rulesBefore = readBytes(w.rules);
        const QByteArray newBefore = readBytes(w.newDat());
        QVERIFY(!w.app.context().settings().copyNewUnitModel());

        w.openWizard();
        w.stepOneNext(QStringLiteral("Tank"), "Option2");
        auto* copy = child<QCheckBox>(w.stepTwo(), "Check1");
        QVERIFY(!copy->isChecked());
        auto* hint = child<QLineEdit>(w.stepTwo(), "Text2");
        QCOMPARE(hint->text(),
                 QStringLiteral("将写入 rules.ini、new.dat；只写基本属性。未填写游戏中显示的名称：不写字符串表，"
                                "只写 UIName=Name:Tank，游戏中会显示 MISSING:Name:Tank。"));
        QTest::mouseClick(copy, Qt::LeftButton, {}, QPoint(8, copy->height() / 2));
        QVERIFY(copy->isChecked());
        QVERIFY(w.app.context().settings().copyNewUnitModel());
        child<QLineEdit>(w.stepTwo(), "Text1")->insert(QStringLiteral("犀牛二号"));
        QCOMPARE(hint->text(),
                 QStringLiteral("将写入 rules.ini、ra2md.csf（加标签 Name:Tank）、new.dat；复制外观单位的全部属性。"));
        w.generate(QStringLiteral("HTNK=犀牛坦克"), false);

        // The copy: every key of the model in its order, its own label.
        QCOMPARE(readBytes(w.rules),
                 gbk(typeList(QStringLiteral("VehicleTypes"), {1}, 2, QStringLiteral("Tank")) + model +
                     QStringLiteral("\r\n[Tank]\r\n") +
                     QString(model).remove(0, 8).replace(QStringLiteral("Name:HTNK"), QStringLiteral("Name:Tank"))));
        // The table: one label more, every other one byte for byte.
        const QByteArray tableAfter = readBytes(table);
        QVERIFY(tableAfter.mid(24).startsWith(tableBefore.mid(24)));
        const auto after = catalogue::readCsfDocument(tableAfter).document;
        QVERIFY(after);
        QCOMPARE(after->entries.size(), 4);
        QCOMPARE(after->entries.back().label, QByteArray("Name:Tank"));
        QCOMPARE(after->entries.back().strings.value(0).text, QStringLiteral("犀牛二号"));
        const QString folder = w.app.dir();
        const QStringList tableBackups = backups(folder).filter(QRegularExpression(QStringLiteral("^ra2md\\.csf\\.")));
        QCOMPARE(tableBackups.size(), 1);
        QCOMPARE(readBytes(folder + u'/' + tableBackups.front()), tableBefore);
        // The lists name it from the table at once.
        QCOMPARE(w.form3->unitId(), QStringLiteral("Tank"));
        QCOMPARE(w.listItems(), QStringList{QStringLiteral("Tank=犀牛二号")});
        rules::FreshnessScope command;
        QCOMPARE(catalogue::playerName(*w.app.context().session()->reading(), *catalogue::stringTablesFor(w.rules),
                                       QStringLiteral("Tank"), QString())
                     .name,
                 QStringLiteral("犀牛二号"));

        const QList<DialogCall> messages = w.dialogs().messages();
        QCOMPARE(messages.size(), 2);
        const QStringList said = messages[1].prompt.split(u'\n');
        QCOMPARE(said.value(0),
                 QStringLiteral("生成新兵种成功！它复制了 HTNK 的全部属性，可以继续修改。完成后到游戏中看看去吧！"));
        QCOMPARE(said.value(1), QStringLiteral("游戏中显示的名称“犀牛二号”写在 ra2md.csf 的标签 Name:Tank 下。"));
        QVERIFY2(said.value(2).contains(QStringLiteral("写入的文件：rules.ini、ra2md.csf、new.dat。")),
                 qPrintable(said.value(2)));

        // One step of the history, and its undo takes all of it back.
        session::RulesSession* open = w.app.context().session();
        QCOMPARE(open->done(), 1);
        QVERIFY(open->undo().saved());
        QCOMPARE(readBytes(w.rules), rulesBefore);
        QCOMPARE(readBytes(table), tableBefore);
        QCOMPARE(readBytes(w.newDat()), newBefore);

        // The choice is kept for the next run.
        w.openWizard();
        w.stepOneNext(QStringLiteral("Tank3"), "Option2");
        QVERIFY(child<QCheckBox>(w.stepTwo(), "Check1")->isChecked());
        QVERIFY(child<QLineEdit>(w.stepTwo(), "Text1")->text().isEmpty());
        w.stepTwo()->close();
        w.form3->hide();
    }

    // Without a loose table the name goes into a new one beside the rules
    // file, a copy of the language archive's, which stays as it was.
    void nameIntoANewTableCopiedFromTheArchive()
    {
        Wizard w(typeList(QStringLiteral("VehicleTypes"), {1}) + Models);
        const QByteArray archived = csfBytes({{"Name:HTNK", QStringLiteral("犀牛坦克")}});
        const QString mix = w.app.file(QStringLiteral("langmd.mix"));
        writeBytes(
            mix,
            mixBytes({{"ra2md.csf", archived}}, MixOptions{MixLayout::Encrypted, true, false, gameMixPrivateKey()}));
        const QByteArray mixBefore = readBytes(mix);
        w.openWizard();
        w.stepOneNext(QStringLiteral("Tank"), "Option2");
        child<QLineEdit>(w.stepTwo(), "Text1")->insert(QStringLiteral("新坦克"));
        QVERIFY2(child<QLineEdit>(w.stepTwo(), "Text2")
                     ->text()
                     .contains(QStringLiteral("ra2md.csf（新建，复制 langmd.mix 里的 ra2md.csf，加标签 Name:Tank）")),
                 qPrintable(child<QLineEdit>(w.stepTwo(), "Text2")->text()));
        w.dialogs().clear();
        w.generate(QStringLiteral("HTNK=犀牛坦克"), false);

        QVERIFY(readBytes(w.rules).contains("[Tank]\r\nUIName=Name:Tank\r\nTechLevel=1\r\n"));
        QCOMPARE(readBytes(mix), mixBefore);
        const auto table = catalogue::parseCsf(readBytes(w.app.file(QStringLiteral("ra2md.csf")))).table;
        QVERIFY(table);
        QCOMPARE(table->text(u"Name:HTNK"), std::optional<QString>(QStringLiteral("犀牛坦克")));
        QCOMPARE(table->text(u"Name:Tank"), std::optional<QString>(QStringLiteral("新坦克")));
        QVERIFY2(w.dialogs().messages().back().prompt.contains(
                     QStringLiteral("（新建的字符串表，复制了 langmd.mix 里的 ra2md.csf）")),
                 qPrintable(w.dialogs().messages().back().prompt));
        // Undone, the new table is gone again: the game reads the archive's.
        QVERIFY(w.app.context().session()->undo().saved());
        QVERIFY(!QFile::exists(w.app.file(QStringLiteral("ra2md.csf"))));
    }

    void rulesWriteFailureIsReported_data()
    {
        QTest::addColumn<bool>("removed");
        QTest::newRow("read-only") << false;
        QTest::newRow("removed meanwhile") << true;
    }

    void rulesWriteFailureIsReported()
    {
        QFETCH(bool, removed);
        Wizard w(typeList(QStringLiteral("VehicleTypes"), {1}) + Models);
        const QByteArray before = readBytes(w.rules);
        w.openWizard();
        w.stepOneNext(QStringLiteral("Tank"), "Option2");
        w.dialogs().clear();
        if (removed)
            QVERIFY(QFile::remove(w.rules));
        else
            QVERIFY(QFile::setPermissions(w.rules, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        w.generate(QStringLiteral("HTNK=犀牛坦克"), false);

        if (removed)
            QVERIFY(!QFile::exists(w.rules));
        else
            QCOMPARE(readBytes(w.rules), before);
        QVERIFY(readBytes(w.newDat()).isEmpty());
        // A file that is gone is told at once; a read-only one after the question.
        const QList<DialogCall> messages = w.dialogs().messages();
        QCOMPARE(messages.size(), removed ? 1 : 2);
        QCOMPARE(messages.back().title, QStringLiteral("发生错误"));
        QCOMPARE(w.dialogs().beeps(), 0);
        QVERIFY(w.stepTwo()->isVisible());
        QVERIFY(w.form3->isHidden());
        QCOMPARE(w.listItems(), w.initialList);
        if (!removed)
            QVERIFY(QFile::setPermissions(w.rules, QFile::ReadOwner | QFile::WriteOwner));
    }

    void newDatFailureIsReported()
    {
        Wizard w(typeList(QStringLiteral("VehicleTypes"), {1}) + Models);
        const QByteArray before = readBytes(w.rules);
        // new.dat cannot be replaced when a folder stands in its place.
        QVERIFY(QFile::remove(w.newDat()));
        QVERIFY(QDir().mkdir(w.newDat()));
        w.openWizard();
        w.stepOneNext(QStringLiteral("Tank"), "Option2");
        w.dialogs().clear();
        w.generate(QStringLiteral("HTNK=犀牛坦克"), false);

        // The unit, its registration and new.dat are one step: none of it is
        // written, and the user hears that new.dat could not be.
        QCOMPARE(readBytes(w.rules), before);
        const QList<DialogCall> messages = w.dialogs().messages();
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages[1].title, QStringLiteral("发生错误"));
        QVERIFY2(messages[1].prompt.contains(QStringLiteral("new.dat")), qPrintable(messages[1].prompt));
        QCOMPARE(w.dialogs().beeps(), 0);
        QVERIFY(w.stepTwo()->isVisible());
        QCOMPARE(w.listItems(), w.initialList);
    }

    void exitAndCloseBoxDiscardStepTwo_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("exit") << false;
        QTest::newRow("close box") << true;
    }

    void exitAndCloseBoxDiscardStepTwo()
    {
        QFETCH(bool, closeBox);
        Wizard w(QString{});
        w.openWizard();
        w.stepOneNext(QStringLiteral("Tank"), "Option2");
        child<QComboBox>(w.stepTwo(), "Combo1")->setCurrentIndex(1);
        child<QRadioButton>(w.stepTwo(), "Option4")->setChecked(true);

        // Back keeps step two as it was.
        click(w.stepTwo(), "Command1");
        w.stepOneNext(QStringLiteral("Tank"), "Option2");
        QCOMPARE(child<QComboBox>(w.stepTwo(), "Combo1")->currentText(), QStringLiteral("MTNK=灰熊坦克"));
        QVERIFY(child<QRadioButton>(w.stepTwo(), "Option4")->isChecked());

        if (closeBox)
            w.stepTwo()->close();
        else
            click(w.stepTwo(), "Command3");
        QVERIFY(!w.stepTwo());
        QVERIFY(w.form3->isVisible());
        QVERIFY(w.stepOne()->isHidden());

        // The next run creates step two afresh.
        w.openWizard();
        w.stepOneNext(QStringLiteral("Tank"), "Option2");
        QCOMPARE(child<QComboBox>(w.stepTwo(), "Combo1")->currentText(), Choose);
        QVERIFY(child<QRadioButton>(w.stepTwo(), "Option1")->isChecked());
    }

    // A later run finds step two filled for its own kind, with nothing chosen:
    // an infantry made after an aircraft walks.
    void stepTwoAfterARunOfAnotherKind()
    {
        Wizard w(typeList(QStringLiteral("AircraftTypes"), {1}) + typeList(QStringLiteral("InfantryTypes"), {1}) +
                 Models + QStringLiteral("[ORCA]\r\nLocomotor={4A582746-9839-11d1-B709-00A024DDAFD1}\r\n"));
        w.openWizard();
        w.stepOneNext(QStringLiteral("Jet"), "Option3");
        for (const char* ground : {"Option1", "Option4", "Option3"})
            QVERIFY(!child<QRadioButton>(w.stepTwo(), ground)->isEnabled());
        w.generate(QStringLiteral("ORCA=入侵者战机"), false, "Option5");
        QVERIFY(readBytes(w.rules).contains("MovementZone=fly\r\n"));

        w.openWizard();
        w.stepOneNext(QStringLiteral("Guy"), "Option1");
        auto* combo = child<QComboBox>(w.stepTwo(), "Combo1");
        QCOMPARE(items(combo), SolDat.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts));
        QCOMPARE(combo->currentText(), Choose);
        QVERIFY(child<QRadioButton>(w.stepTwo(), "Option1")->isChecked());
        QVERIFY(!child<QRadioButton>(w.stepTwo(), "Option5")->isEnabled());
        combo->setCurrentIndex(0);
        w.dialogs().answers << MessageAnswer::Ok;
        click(w.stepTwo(), "Command2");
        QCOMPARE(rules::GetFromINI(QStringLiteral("Guy"), QStringLiteral("MovementZone"), w.rules),
                 QStringLiteral("Infantry"));
        QCOMPARE(rules::GetFromINI(QStringLiteral("Guy"), QStringLiteral("Image"), w.rules), QStringLiteral("E1"));
    }

    // Infantry and vehicles are offered flight when their model flies, and
    // lose it again for a model that does not.
    void flightFollowsTheModel()
    {
        Wizard w(typeList(QStringLiteral("InfantryTypes"), {1}) + Models +
                 QStringLiteral("[E2]\r\nLocomotor={92612C46-F71F-11d1-AC9F-006008055BB5} ; jump jet\r\n"));
        w.openWizard();
        w.stepOneNext(QStringLiteral("Rocket"), "Option1");
        auto* fly = child<QRadioButton>(w.stepTwo(), "Option5");
        auto* combo = child<QComboBox>(w.stepTwo(), "Combo1");
        QVERIFY(!fly->isEnabled());
        combo->setCurrentIndex(combo->findText(QStringLiteral("E2=动员兵")));
        QVERIFY(fly->isEnabled());
        choose(w.stepTwo(), "Option5");
        QVERIFY(fly->isChecked());
        combo->setCurrentIndex(combo->findText(QStringLiteral("E1=美国大兵")));
        QVERIFY(!fly->isEnabled());
        QVERIFY(child<QRadioButton>(w.stepTwo(), "Option1")->isChecked());
    }

    // The generation's first write into a rules file in a run is preceded by
    // its backup, as a save's is; a later one into the same file makes none.
    void generationBacksUpTheRulesFile()
    {
        Wizard w(typeList(QStringLiteral("VehicleTypes"), {1}) + Models);
        const QByteArray before = readBytes(w.rules);
        const QString folder = QFileInfo(w.rules).path();
        w.createUnit(QStringLiteral("Tank"), "Option2", QStringLiteral("HTNK=犀牛坦克"));
        QCOMPARE(backups(folder).size(), 1);
        QCOMPARE(readBytes(folder + u'/' + backups(folder).constFirst()), before);
        QVERIFY(readBytes(w.rules).contains("[Tank]\r\n"));

        w.createUnit(QStringLiteral("Tank2"), "Option2", QStringLiteral("HTNK=犀牛坦克"));
        QCOMPARE(backups(folder).size(), 1);
        QVERIFY(readBytes(w.rules).contains("[Tank2]\r\n"));
    }

    // A generation that cannot back up the rules file writes nothing.
    void backupFailureWritesNothing()
    {
        Wizard w(typeList(QStringLiteral("VehicleTypes"), {1}) + Models);
        const QByteArray before = readBytes(w.rules);
        // The disk is full.
        w.app.context().backups().setFileMaker([](const QString&, const QByteArray&, const QString&) {
            return rules::platform::FileResult{rules::platform::FileError::DiskFull,
                                               QStringLiteral("No space left on device")};
        });
        w.openWizard();
        w.stepOneNext(QStringLiteral("Tank"), "Option2");
        w.dialogs().clear();
        w.generate(QStringLiteral("HTNK=犀牛坦克"), false);

        QCOMPARE(readBytes(w.rules), before);
        QVERIFY(readBytes(w.newDat()).isEmpty());
        const QList<DialogCall> messages = w.dialogs().messages();
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages[1].title, QStringLiteral("发生错误"));
        QVERIFY2(messages[1].prompt.contains(QStringLiteral("备份")), qPrintable(messages[1].prompt));
        QVERIFY(w.stepTwo()->isVisible());
        QCOMPARE(w.listItems(), w.initialList);
        w.stepTwo()->close();
        w.form3->hide();
    }
};

QTEST_MAIN(WizardTest)
#include "tst_wizard.moc"
