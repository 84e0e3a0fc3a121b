// The new unit's generation without any window: what a request writes into
// the rules file (the slot, the section, the Image), why one is refused, and
// which ways of moving fit which kind.
#include "files.h"

#include "session/newunit.h"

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

QStringList sectionOf(const QString& name, const QString& image, const QString& zone, const QString& locomotor)
{
    QStringList lines{name + QStringLiteral("|UIName=Name:") + name};
    for (const char* fixed :
         {"TechLevel=1", "IsSelectableCombatant=yes", "VoiceMove=GIMove", "VoiceSelect=GISelect",
          "VoiceAttack=GIAttackCommand", "VoiceFeedback=GIFear", "VoiceSpecialAttack=GIMove", "DieSound=GIDie"})
        lines << name + u'|' + QString::fromLatin1(fixed);
    lines << name + QStringLiteral("|Image=") + image;
    lines << name + QStringLiteral("|MovementZone=") + zone;
    lines << name + QStringLiteral("|Locomotor=") + locomotor;
    return lines;
}

const QString Walk = QStringLiteral("{4A582744-9839-11d1-B709-00A024DDAFD1}");
const QString JumpJet = QStringLiteral("{92612C46-F71F-11d1-AC9F-006008055BB5}");

const QString Rules = QStringLiteral("[VehicleTypes]\r\n1=MTNK\r\n2=HTNK\r\n4=SREF\r\n\r\n"
                                     "[InfantryTypes]\r\n1=E1\r\nMy=OLDTANK ;gone\r\n\r\n"
                                     "[HTNK]\r\nImage=HTNKART   ; the Apocalypse\r\n\r\n"
                                     "[MTNK]\r\nStrength=300\r\n\r\n"
                                     "[ROCKET]\r\nLocomotor={92612C46-F71F-11d1-AC9F-006008055BB5}\r\n\r\n"
                                     "[ZEP]\r\nMovementZone=Fly\r\n");

} // namespace

class NewUnitTest : public QObject {
    Q_OBJECT

private slots:
    void plan_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<UnitKind>("kind");
        QTest::addColumn<QString>("appearance");
        QTest::addColumn<QStringList>("writes"); // empty: refused
        QTest::addColumn<QString>("refusal");    // a part of the refusal's text, when refused

        QTest::newRow("gap in the list, Image without its comment")
            << QStringLiteral("Tank") << UnitKind::Vehicle << QStringLiteral("HTNK=天启坦克")
            << QStringList{QStringLiteral("VehicleTypes|3=Tank")} +
                sectionOf(QStringLiteral("Tank"), QStringLiteral("HTNKART"), QStringLiteral("Infantry"), Walk)
            << QString();
        QTest::newRow("model without Image: its ID")
            << QStringLiteral("Tank") << UnitKind::Vehicle << QStringLiteral("MTNK=灰熊坦克")
            << QStringList{QStringLiteral("VehicleTypes|3=Tank")} +
                sectionOf(QStringLiteral("Tank"), QStringLiteral("MTNK"), QStringLiteral("Infantry"), Walk)
            << QString();
        QTest::newRow("typed model, first slot of an absent list")
            << QStringLiteral("Jet") << UnitKind::Aircraft << QStringLiteral("ZEP")
            << QStringList{QStringLiteral("AircraftTypes|1=Jet")} +
                sectionOf(QStringLiteral("Jet"), QStringLiteral("ZEP"), QStringLiteral("Infantry"), Walk)
            << QString();
        QTest::newRow("name of a section") << QStringLiteral("mtnk") << UnitKind::Vehicle << QStringLiteral("HTNK")
                                           << QStringList{} << QStringLiteral("已经有名为");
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

        const NewUnitPlan plan = planNewUnit({name, kind, appearance, 0, 4711}, readingOf(rules));
        if (writes.isEmpty()) {
            QVERIFY2(plan.refusal.contains(refusal), qPrintable(plan.refusal));
            QVERIFY(plan.writes.empty());
        } else {
            QCOMPARE(plan.refusal, QString());
            QCOMPARE(described(plan.writes), writes);
            QCOMPARE(plan.catalogueLine, name + QStringLiteral("=新增兵种 4711"));
        }
        // Planning writes nothing.
        QCOMPARE(readGbk(rules), Rules);
    }

    void movementValues()
    {
        QTemporaryDir dir;
        const QString rules = dir.filePath(QStringLiteral("rules.ini"));
        writeGbk(rules, Rules);
        QStringList written;
        for (std::size_t i = 0; i < movements().size(); ++i) {
            const NewUnitPlan plan =
                planNewUnit({QStringLiteral("N"), UnitKind::Infantry, QStringLiteral("E1"), i, 1}, readingOf(rules));
            written << described(plan.writes, plan.writes.size() - 2).join(u' ');
        }
        QCOMPARE(
            written,
            (QStringList{
                QStringLiteral("N|MovementZone=Infantry N|Locomotor=") + Walk,
                QStringLiteral("N|MovementZone=Infantry N|Locomotor={4A582747-9839-11d1-B709-00A024DDAFD1}"),
                QStringLiteral("N|MovementZone=fly N|Locomotor=") + JumpJet,
                QStringLiteral("N|MovementZone=AmphibiousCrusher N|Locomotor={4A582742-9839-11d1-B709-00A024DDAFD1}"),
            }));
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

    void kindTexts()
    {
        for (UnitKind kind : {UnitKind::Infantry, UnitKind::Vehicle, UnitKind::Aircraft})
            QCOMPARE(unitKindFromText(unitKindText(kind)), std::optional<UnitKind>(kind));
        QCOMPARE(unitKindFromText(QStringLiteral(" 1")), std::nullopt);
        QCOMPARE(unitTypeList(UnitKind::Aircraft), QStringLiteral("AircraftTypes"));
    }
};

QTEST_GUILESS_MAIN(NewUnitTest)
#include "tst_newunit.moc"
