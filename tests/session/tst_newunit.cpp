// The new unit's generation without any window: what a request writes into
// the rules file (the slot, the fixed keys or a copy of the model, the Image,
// the way of moving), why a name is refused, which ways of moving fit which
// kind, and the string table and new.dat that go into the same commit.
#include "files.h"
#include "gamefiles.h"

#include "catalogue/stringtables.h"
#include "session/newunit.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace zerabel;
using namespace zerabel::session;
using namespace zerabel::test;

namespace {

// The writes of a plan, one "section|key=value" per write.
QStringList described(const std::vector<rules::KeyEdit>& writes, std::size_t from = 0)
{
    QStringList lines;
    for (std::size_t i = from; i < writes.size(); ++i)
        lines << writes[i].section + u'|' + writes[i].key + u'=' + writes[i].value;
    return lines;
}

const QString Walk = QStringLiteral("{4A582744-9839-11d1-B709-00A024DDAFD1}");
const QString Drive = QStringLiteral("{4A582741-9839-11d1-B709-00A024DDAFD1}");
const QString Teleport = QStringLiteral("{4A582747-9839-11d1-B709-00A024DDAFD1}");
const QString JumpJet = QStringLiteral("{92612C46-F71F-11d1-AC9F-006008055BB5}");
const QString Hover = QStringLiteral("{4A582742-9839-11d1-B709-00A024DDAFD1}");
const QStringList GiVoices{QStringLiteral("VoiceMove=GIMove"),
                           QStringLiteral("VoiceSelect=GISelect"),
                           QStringLiteral("VoiceAttack=GIAttackCommand"),
                           QStringLiteral("VoiceFeedback=GIFear"),
                           QStringLiteral("VoiceSpecialAttack=GIMove"),
                           QStringLiteral("DieSound=GIDie")};

// The section of the fixed keys, with the voices given.
QStringList sectionOf(const QString& name, const QStringList& voices, const QString& image, const QString& zone,
                      const QString& locomotor)
{
    QStringList lines{name + QStringLiteral("|UIName=Name:") + name, name + QStringLiteral("|TechLevel=1"),
                      name + QStringLiteral("|IsSelectableCombatant=yes")};
    for (const QString& voice : voices)
        lines << name + u'|' + voice;
    lines << name + QStringLiteral("|Image=") + image;
    lines << name + QStringLiteral("|MovementZone=") + zone;
    lines << name + QStringLiteral("|Locomotor=") + locomotor;
    return lines;
}

const QString Rules = QStringLiteral("[VehicleTypes]\r\n1=MTNK\r\n2=HTNK\r\n4=SREF\r\n\r\n"
                                     "[InfantryTypes]\r\n1=E1\r\nMy=OLDTANK ;gone\r\n\r\n"
                                     "[HTNK]\r\nImage=HTNKART   ; the Apocalypse\r\n\r\n"
                                     "[MTNK]\r\nStrength=300\r\nVoiceSelect=TankSelect\r\nVoiceMove=TankMove\r\n"
                                     "DieSound=TankDie\r\nVoiceFeedback=\r\n\r\n"
                                     "[ROCKET]\r\nLocomotor={92612C46-F71F-11d1-AC9F-006008055BB5}\r\n\r\n"
                                     "[ZEP]\r\nMovementZone=Fly\r\n");

catalogue::StringTables tablesOf(const QList<std::pair<QByteArray, QString>>& labels)
{
    QList<CsfLabel> list;
    for (const auto& [label, text] : labels)
        list << CsfLabel{label, text};
    catalogue::StringTables tables;
    tables.add(QStringLiteral("ra2md.csf"), *catalogue::parseCsf(csfBytes(list)).table);
    return tables;
}

} // namespace

class NewUnitTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { catalogue::clearStringTables(); }

    void plan_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<UnitKind>("kind");
        QTest::addColumn<QString>("appearance");
        QTest::addColumn<QStringList>("writes"); // empty: refused
        QTest::addColumn<QString>("refusal");    // a part of the refusal's text, when refused

        QTest::newRow("gap in the list, Image without its comment, model without voices")
            << QStringLiteral("Tank") << UnitKind::Vehicle << QStringLiteral("HTNK=天启坦克")
            << QStringList{QStringLiteral("VehicleTypes|3=Tank")} +
                sectionOf(QStringLiteral("Tank"), {}, QStringLiteral("HTNKART"), QStringLiteral("Normal"), Drive)
            << QString();
        QTest::newRow("vehicle: model without Image gives its ID, its voices as it has them")
            << QStringLiteral("Tank") << UnitKind::Vehicle << QStringLiteral("MTNK=灰熊坦克")
            << QStringList{QStringLiteral("VehicleTypes|3=Tank")} +
                sectionOf(QStringLiteral("Tank"),
                          {QStringLiteral("VoiceSelect=TankSelect"), QStringLiteral("VoiceMove=TankMove"),
                           QStringLiteral("DieSound=TankDie"), QStringLiteral("VoiceFeedback=")},
                          QStringLiteral("MTNK"), QStringLiteral("Normal"), Drive)
            << QString();
        QTest::newRow("infantry: the GI's voices")
            << QStringLiteral("Guy") << UnitKind::Infantry << QStringLiteral("MTNK")
            << QStringList{QStringLiteral("InfantryTypes|2=Guy")} +
                sectionOf(QStringLiteral("Guy"), GiVoices, QStringLiteral("MTNK"), QStringLiteral("Infantry"), Walk)
            << QString();
        QTest::newRow("typed model, first slot of an absent list")
            << QStringLiteral("Jet") << UnitKind::Aircraft << QStringLiteral("ZEP")
            << QStringList{QStringLiteral("AircraftTypes|1=Jet")} +
                sectionOf(QStringLiteral("Jet"), {}, QStringLiteral("ZEP"), QStringLiteral("Infantry"), Walk)
            << QString();
        QTest::newRow("name of a section") << QStringLiteral("mtnk") << UnitKind::Vehicle << QStringLiteral("HTNK")
                                           << QStringList{} << QStringLiteral("[MTNK]");
        QTest::newRow("registered, before a comment")
            << QStringLiteral("oldtank") << UnitKind::Vehicle << QStringLiteral("HTNK") << QStringList{}
            << QStringLiteral("InfantryTypes");
        QTest::newRow("equals sign") << QStringLiteral("T=1") << UnitKind::Vehicle << QStringLiteral("HTNK")
                                     << QStringList{} << QStringLiteral("无法写入");
    }

    void plan()
    {
        QFETCH(QString, name);
        QFETCH(UnitKind, kind);
        QFETCH(QString, appearance);
        QFETCH(QStringList, writes);
        QFETCH(QString, refusal);
        QTemporaryDir dir;
        const QString rules = dir.filePath(QStringLiteral("rules.ini"));
        writeGbk(rules, Rules);

        const NewUnitPlan plan = planNewUnit({name, kind, appearance, 0, 4711}, readingOf(rules), {});
        if (writes.isEmpty()) {
            QVERIFY2(plan.refusal.contains(refusal), qPrintable(plan.refusal));
            QVERIFY(plan.nameRefused);
            QVERIFY(plan.writes.empty());
        } else {
            QCOMPARE(plan.refusal, QString());
            QCOMPARE(described(plan.writes), writes);
            QCOMPARE(plan.catalogueLine, name + QStringLiteral("=新增兵种 4711"));
            QCOMPARE(plan.label, QStringLiteral("Name:") + name);
        }
        // Planning writes nothing.
        QCOMPARE(readGbk(rules), Rules);
    }

    // Every way a name is taken or cannot be a label is refused, whatever the
    // letter case: the sections and type lists of include files, Ares'
    // appended entries, the labels of the string tables.
    void takenNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("section of an include file") << QStringLiteral("inctank") << QStringLiteral("[IncTank]");
        QTest::newRow("appended to a list") << QStringLiteral("PLUS") << QStringLiteral("AircraftTypes");
        QTest::newRow("registered in an include file") << QStringLiteral("listed") << QStringLiteral("BuildingTypes");
        QTest::newRow("label of a table") << QStringLiteral("htnk2") << QStringLiteral("ra2md.csf 中已有同名标签");
        QTest::newRow("label of 32 characters")
            << QStringLiteral("Abcdefghijklmnopqrstuvwxyz0") << QStringLiteral("最多 31 个字符");
        QTest::newRow("label with a blank") << QStringLiteral("Big Tank") << QStringLiteral("空格");
        QTest::newRow("label beyond ASCII") << QStringLiteral("坦克") << QStringLiteral("英文字母");
        QTest::newRow("no free slot") << QStringLiteral("Full") << QStringLiteral("全部被占用");
    }

    void takenNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, refusal);
        QTemporaryDir dir;
        const QString rules = dir.filePath(QStringLiteral("rulesmd.ini"));
        QString full = QStringLiteral("[InfantryTypes]\r\n");
        for (int n = 1; n <= 105; ++n)
            full += QStringLiteral("%1=E%1\r\n").arg(n);
        writeGbk(rules, QStringLiteral("[#include]\r\n1=more.ini\r\n\r\n[AircraftTypes]\r\n+=Plus\r\n\r\n") + full);
        writeGbk(dir.filePath(QStringLiteral("more.ini")),
                 QStringLiteral("[IncTank]\r\nStrength=5\r\n\r\n[BuildingTypes]\r\n7=LISTED\r\n"));
        const rules::RulesReading reading = readingOf(rules, rules::Engine::Ares);
        const catalogue::StringTables tables = tablesOf({{"NAME:HTNK2", QStringLiteral("犀牛二号")}});

        const UnitKind kind = name == u"Full" ? UnitKind::Infantry : UnitKind::Vehicle;
        const QString why = newUnitNameRefusal(name, kind, reading, tables);
        QVERIFY2(why.contains(refusal), qPrintable(why));
        const NewUnitPlan plan = planNewUnit({name, kind, QStringLiteral("E1"), 0, 1}, reading, tables);
        QCOMPARE(plan.refusal, why);
        QVERIFY(plan.nameRefused);
        QVERIFY(plan.writes.empty());
        // A label of 31 characters, and one the tables lack, are free.
        QCOMPARE(newUnitNameRefusal(QStringLiteral("Abcdefghijklmnopqrstuvwxyz"), UnitKind::Vehicle, reading, tables),
                 QString());
        QCOMPARE(newUnitNameRefusal(QStringLiteral("htnk3"), UnitKind::Vehicle, reading, tables), QString());
    }

    // A copy of the model takes every key the game reads for it, inherited
    // and included ones too, in its order, with its own label and picture.
    void copyOfTheModel_data()
    {
        QTest::addColumn<int>("engine");
        QTest::addColumn<QString>("main");
        QTest::addColumn<QString>("included");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("movement");
        QTest::addColumn<QStringList>("keys"); // the new section, without the section's name

        QTest::newRow("Ares: parent copied at the header, a key of an include file, no Image")
            << int(rules::Engine::Ares)
            << QStringLiteral("[#include]\r\n1=more.ini\r\n\r\n[VehicleTypes]\r\n1=BASE\r\n2=MODEL\r\n\r\n"
                              "[BASE]\r\nStrength=100\r\nSpeed=5\r\nUIName=Name:BASE\r\n\r\n"
                              "[MODEL]:[BASE]\r\nSpeed=7 ; faster\r\nCost=700\r\n")
            << QStringLiteral("[MODEL]\r\nOwner=British\r\nCost=800\r\n+=ignored\r\n") << QStringLiteral("MODEL") << "1"
            << QStringList{QStringLiteral("Strength=100"),        QStringLiteral("Speed=7"),
                           QStringLiteral("UIName=Name:Copy"),    QStringLiteral("Cost=800"),
                           QStringLiteral("Owner=British"),       QStringLiteral("Image=MODEL"),
                           QStringLiteral("MovementZone=Normal"), QStringLiteral("Locomotor=") + Drive};
        QTest::newRow("Phobos: $Inherits left out, the parents' keys after its own, the model's movement")
            << int(rules::Engine::Phobos)
            << QStringLiteral("[$Include]\r\n1=more.ini\r\n\r\n[VehicleTypes]\r\n1=MODEL\r\n\r\n"
                              "[MODEL]\r\n$Inherits=BASE\r\nImage=MODELART\r\nSpeed=\r\n"
                              "MovementZone=Destroyer\r\nLocomotor={4A582741-9839-11d1-B709-00A024DDAFD1}\r\n")
            << QStringLiteral("[BASE]\r\nSpeed=6\r\nPrerequisite=FACTORY\r\nUIName=Name:BASE\r\n")
            << QStringLiteral("MODEL") << "1"
            << QStringList{QStringLiteral("Image=MODELART"),         QStringLiteral("Speed=6"),
                           QStringLiteral("MovementZone=Destroyer"), QStringLiteral("Locomotor=") + Drive,
                           QStringLiteral("Prerequisite=FACTORY"),   QStringLiteral("UIName=Name:Copy")};
        QTest::newRow("another way of moving replaces the model's")
            << int(rules::Engine::Game)
            << QStringLiteral("[MODEL]\r\nLocomotor={4A582741-9839-11d1-B709-00A024DDAFD1}\r\n"
                              "MovementZone=Destroyer\r\nVoiceMove=TankMove\r\n")
            << QString() << QStringLiteral("MODEL") << "2"
            << QStringList{QStringLiteral("UIName=Name:Copy"), QStringLiteral("Locomotor=") + Teleport,
                           QStringLiteral("MovementZone=Normal"), QStringLiteral("VoiceMove=TankMove"),
                           QStringLiteral("Image=MODEL")};
        QTest::newRow("a model the file lacks: the fixed keys")
            << int(rules::Engine::Game) << QStringLiteral("[VehicleTypes]\r\n1=MTNK\r\n") << QString()
            << QStringLiteral("GHOST") << "1"
            << sectionOf(QStringLiteral("Copy"), {}, QStringLiteral("GHOST"), QStringLiteral("Normal"), Drive)
                   .replaceInStrings(QStringLiteral("Copy|"), QString());
    }

    void copyOfTheModel()
    {
        QFETCH(int, engine);
        QFETCH(QString, main);
        QFETCH(QString, included);
        QFETCH(QString, model);
        QFETCH(QString, movement);
        QFETCH(QStringList, keys);
        QTemporaryDir dir;
        const QString rules = dir.filePath(QStringLiteral("rulesmd.ini"));
        writeGbk(rules, main);
        if (!included.isEmpty())
            writeGbk(dir.filePath(QStringLiteral("more.ini")), included);
        const rules::RulesReading reading = readingOf(rules, rules::Engine(engine));
        std::size_t way = 0;
        while (QString::fromLatin1(movements()[way].code) != movement)
            ++way;

        NewUnitRequest request{QStringLiteral("Copy"), UnitKind::Vehicle, model, way, 1};
        request.copyModel = true;
        const NewUnitPlan plan = planNewUnit(request, reading, {});
        QCOMPARE(plan.refusal, QString());
        QCOMPARE(plan.copied, model != u"GHOST");
        QCOMPARE(plan.model, model);
        QStringList section = described(plan.writes, 1);
        section.replaceInStrings(QStringLiteral("Copy|"), QString());
        QCOMPARE(section, keys);
        QCOMPARE(plan.writes.front().section, QStringLiteral("VehicleTypes"));
    }

    // A vehicle made the standard way moves and speaks as the stock tank:
    // the values checked against the shipped templates of both games.
    void vehicleLikeTheStockTank_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("Red Alert 2") << QStringLiteral("sys1.dat");
        QTest::newRow("Yuri's Revenge") << QStringLiteral("sys2.dat");
    }

    void vehicleLikeTheStockTank()
    {
        QFETCH(QString, file);
        const rules::RulesReading stock = readingOf(QDir(sourceDataDir()).filePath(file));
        QVERIFY(stock.hasSection(u"MTNK"));
        for (bool copy : {false, true}) {
            NewUnitRequest request{QStringLiteral("Tank"), UnitKind::Vehicle, QStringLiteral("MTNK=灰熊坦克"), 0, 1};
            request.copyModel = copy;
            const NewUnitPlan plan = planNewUnit(request, stock, {});
            QCOMPARE(plan.refusal, QString());
            QHash<QString, QString> written;
            for (const rules::KeyEdit& edit : plan.writes)
                if (edit.section == u"Tank")
                    written.insert(edit.key, edit.value);
            QCOMPARE(written.value(QStringLiteral("Locomotor")), stock.value(u"MTNK", u"Locomotor"));
            QCOMPARE(written.value(QStringLiteral("MovementZone")), stock.value(u"MTNK", u"MovementZone"));
            QCOMPARE(written.value(QStringLiteral("Image")), stock.value(u"MTNK", u"Image"));
            QCOMPARE(written.value(QStringLiteral("UIName")), QStringLiteral("Name:Tank"));
            int voices = 0;
            for (const auto& key : stock.keys(stock.findSection(u"MTNK"))) {
                const QString name = key.key.toString();
                if (name.startsWith(u"Voice") || name == u"DieSound" || copy) {
                    if (name == u"UIName")
                        continue;
                    QVERIFY2(written.contains(name), qPrintable(name));
                    QCOMPARE(written.value(name), stock.line(key.value.line).value.toString());
                    ++voices;
                }
            }
            QVERIFY(voices >= 4);
            QVERIFY(!written.values().contains(QStringLiteral("GIMove")));
            if (copy) // a copy can be built: what it costs, who builds it, from what
                for (const char* key : {"Cost", "Strength", "Owner", "Prerequisite", "Speed"})
                    QVERIFY2(!written.value(QString::fromLatin1(key)).isEmpty(), key);
        }
    }

    void movementValues_data()
    {
        QTest::addColumn<UnitKind>("kind");
        QTest::addColumn<QStringList>("written"); // zone and locomotor of each way, in order
        QTest::newRow("infantry") << UnitKind::Infantry
                                  << QStringList{QStringLiteral("Infantry ") + Walk,
                                                 QStringLiteral("Infantry ") + Teleport,
                                                 QStringLiteral("fly ") + JumpJet,
                                                 QStringLiteral("AmphibiousCrusher ") + Hover};
        QTest::newRow("vehicle") << UnitKind::Vehicle
                                 << QStringList{QStringLiteral("Normal ") + Drive, QStringLiteral("Normal ") + Teleport,
                                                QStringLiteral("fly ") + JumpJet,
                                                QStringLiteral("AmphibiousCrusher ") + Hover};
    }

    void movementValues()
    {
        QFETCH(UnitKind, kind);
        QFETCH(QStringList, written);
        QTemporaryDir dir;
        const QString rules = dir.filePath(QStringLiteral("rules.ini"));
        writeGbk(rules, Rules);
        QStringList got;
        for (std::size_t i = 0; i < movements().size(); ++i) {
            const NewUnitPlan plan =
                planNewUnit({QStringLiteral("N"), kind, QStringLiteral("E1"), i, 1}, readingOf(rules), {});
            QCOMPARE(plan.writes[plan.writes.size() - 2].key, QStringLiteral("MovementZone"));
            QCOMPARE(plan.writes.back().key, QStringLiteral("Locomotor"));
            got << plan.writes[plan.writes.size() - 2].value + u' ' + plan.writes.back().value;
        }
        QCOMPARE(got, written);
    }

    void movementsFitTheKind_data()
    {
        QTest::addColumn<UnitKind>("kind");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("offered"); // the codes offered
        QTest::addColumn<QString>("first");   // the code chosen afresh
        QTest::newRow("infantry") << UnitKind::Infantry << QStringLiteral("E1") << QStringLiteral("124")
                                  << QStringLiteral("1");
        QTest::newRow("infantry, jump jet")
            << UnitKind::Infantry << QStringLiteral("ROCKET") << QStringLiteral("1234") << QStringLiteral("1");
        QTest::newRow("vehicle, flying zone")
            << UnitKind::Vehicle << QStringLiteral("ZEP") << QStringLiteral("1234") << QStringLiteral("1");
        QTest::newRow("vehicle, no such model")
            << UnitKind::Vehicle << QStringLiteral("NONE") << QStringLiteral("124") << QStringLiteral("1");
        QTest::newRow("aircraft") << UnitKind::Aircraft << QStringLiteral("HTNK") << QStringLiteral("3")
                                  << QStringLiteral("3");
    }

    void movementsFitTheKind()
    {
        QFETCH(UnitKind, kind);
        QFETCH(QString, model);
        QFETCH(QString, offered);
        QFETCH(QString, first);
        QTemporaryDir dir;
        const QString rules = dir.filePath(QStringLiteral("rules.ini"));
        writeGbk(rules, Rules);
        const bool flies = modelFlies(model, readingOf(rules));
        QString codes;
        for (const Movement& movement : movements())
            if (movementOffered(kind, movement, flies))
                codes += QString::fromLatin1(movement.code);
        std::sort(codes.begin(), codes.end());
        QCOMPARE(codes, offered);
        QCOMPARE(QString::fromLatin1(movements()[defaultMovement(kind)].code), first);
    }

    // The warning of step one counts characters, not UTF-16 code units.
    void nameWarning_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("warns");
        QTest::newRow("eight") << QStringLiteral("ABCDEFGH") << false;
        QTest::newRow("nine") << QStringLiteral("ABCDEFGHI") << true;
        QTest::newRow("digit first") << QStringLiteral("9Tank") << true;
        QTest::newRow("eight characters, nine code units") << QStringLiteral("Abcdefg\U0001F600") << false;
        QTest::newRow("nine characters, one beyond the BMP") << QStringLiteral("Abcdefgh\U0001F600") << true;
    }

    void nameWarning()
    {
        QFETCH(QString, name);
        QFETCH(bool, warns);
        QCOMPARE(newUnitNameDrawsWarning(name), warns);
    }

    void kindTexts()
    {
        for (UnitKind kind : {UnitKind::Infantry, UnitKind::Vehicle, UnitKind::Aircraft})
            QCOMPARE(unitKindFromText(unitKindText(kind)), std::optional<UnitKind>(kind));
        QCOMPARE(unitKindFromText(QStringLiteral(" 1")), std::nullopt);
        QCOMPARE(unitTypeList(UnitKind::Aircraft), QStringLiteral("AircraftTypes"));
    }

    // The name goes into the loose table as one label more, every other
    // label byte for byte; without a loose table into a new one beside the
    // archive, copied from the archive's; nothing when no name is given.
    void commitOfAGeneration_data()
    {
        QTest::addColumn<bool>("looseTable");
        QTest::addColumn<QString>("shownName");
        QTest::newRow("loose table") << true << QStringLiteral("犀牛二号");
        QTest::newRow("only the archive's table") << false << QStringLiteral("犀牛二号");
        QTest::newRow("no name players see") << true << QString();
    }

    void commitOfAGeneration()
    {
        QFETCH(bool, looseTable);
        QFETCH(QString, shownName);
        QTemporaryDir dir;
        const QString rules = dir.filePath(QStringLiteral("rulesmd.ini"));
        writeGbk(rules, Rules);
        const QByteArray table = csfBytes(
            {{"Name:HTNK", QStringLiteral("天启坦克")}, {"Name:MTNK", QStringLiteral("灰熊坦克"), "wav", true}});
        const QString loose = dir.filePath(QStringLiteral("ra2md.csf"));
        if (looseTable)
            writeBytes(loose, table);
        else
            writeBytes(
                dir.filePath(QStringLiteral("langmd.mix")),
                mixBytes({{"ra2md.csf", table}}, MixOptions{MixLayout::Encrypted, true, false, gameMixPrivateKey()}));
        const QByteArray mixBefore = readBytes(dir.filePath(QStringLiteral("langmd.mix")));
        rules::Backups kept;
        RulesSession session(rules, kept);
        const QString newDat = dir.filePath(QStringLiteral("new.dat"));

        NewUnitRequest request{QStringLiteral("Tank"), UnitKind::Vehicle, QStringLiteral("HTNK"), 0, 42, shownName};
        NewUnitCommit commit = planNewUnitCommit(request, session, newDat);
        QCOMPARE(commit.refusal, QString());
        QCOMPARE(described(commit.request.keys), described(commit.plan.writes));
        QCOMPARE(commit.request.writes.size(), std::size_t(shownName.isEmpty() ? 1 : 2));
        const FileWrite& line = commit.request.writes.back();
        QCOMPARE(line.path, newDat);
        QCOMPARE(line.bytes, gbk(QStringLiteral("Tank=新增兵种 42\r\n")));
        QVERIFY(!line.backup);
        if (!shownName.isEmpty()) {
            const FileWrite& write = commit.request.writes.front();
            QCOMPARE(write.path, loose);
            QVERIFY(write.backup);
            QCOMPARE(commit.nameTable.created, !looseTable);
            QCOMPARE(write.expected, std::optional<QByteArray>(looseTable ? table : QByteArray()));
            QCOMPARE(commit.nameTable.copiedFrom, looseTable ? QString() : QStringLiteral("langmd.mix 里的 ra2md.csf"));
            // Every label as it was, and the new one after them.
            const auto before = catalogue::readCsfDocument(table).document;
            const auto after = catalogue::readCsfDocument(write.bytes).document;
            QVERIFY(before && after);
            QCOMPARE(after->entries.size(), before->entries.size() + 1);
            QVERIFY(write.bytes.mid(24).startsWith(table.mid(24)));
            QCOMPARE(after->entries.back().label, QByteArray("Name:Tank"));
            QCOMPARE(after->entries.back().strings.value(0).text, shownName);
        }

        // Committed, it is one step; undone, every file is as it was.
        const QByteArray rulesBefore = readBytes(rules);
        QVERIFY(session.commit(commit.request).saved());
        QCOMPARE(session.steps().size(), std::size_t(1));
        const QStringList made = backups(dir.path());
        QCOMPARE(made.filter(QRegularExpression(QStringLiteral("^ra2md\\.csf\\..*\\.bak$"))).size(),
                 looseTable && !shownName.isEmpty() ? 1 : 0);
        QVERIFY(readBytes(rules).contains("\r\n\r\n[Tank]\r\nUIName=Name:Tank\r\n"));
        QCOMPARE(QFile::exists(loose), looseTable || !shownName.isEmpty());
        QVERIFY(session.undo().saved());
        QCOMPARE(readBytes(rules), rulesBefore);
        QCOMPARE(QFile::exists(loose), looseTable);
        if (looseTable)
            QCOMPARE(readBytes(loose), table);
        QCOMPARE(readBytes(dir.filePath(QStringLiteral("langmd.mix"))), mixBefore);
        QVERIFY(!QFile::exists(newDat));
        // The undo backs up no file the step made, nor the program's own new.dat.
        const QRegularExpression ownFiles(QStringLiteral("^(ra2md\\.csf|new\\.dat)\\."));
        QCOMPARE(backups(dir.path()).filter(ownFiles), made.filter(ownFiles));
    }

    // A table that cannot be written refuses the whole generation.
    void damagedTableRefuses()
    {
        QTemporaryDir dir;
        const QString rules = dir.filePath(QStringLiteral("rulesmd.ini"));
        writeGbk(rules, Rules);
        writeBytes(dir.filePath(QStringLiteral("ra2md.csf")),
                   csfBytes({{"Name:HTNK", QStringLiteral("天启")}}).left(30));
        rules::Backups kept;
        RulesSession session(rules, kept);
        const NewUnitCommit commit = planNewUnitCommit(
            {QStringLiteral("Tank"), UnitKind::Vehicle, QStringLiteral("HTNK"), 0, 1, QStringLiteral("新坦克")},
            session, dir.filePath(QStringLiteral("new.dat")));
        QVERIFY2(commit.refusal.contains(QStringLiteral("ra2md.csf")), qPrintable(commit.refusal));
        QVERIFY(!commit.nameRefused);
        QVERIFY(commit.request.keys.empty() && commit.request.writes.empty());
    }
};

QTEST_GUILESS_MAIN(NewUnitTest)
#include "tst_newunit.moc"
