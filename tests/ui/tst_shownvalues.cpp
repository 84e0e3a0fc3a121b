// Every value the editors show, on the stock templates and on real rules
// files, is the value the game reads: of a line cut at its 511th byte, the
// text after "=" up to the first ";", without the blanks and tabs around it;
// of a key set twice, the later line; names with their capitals. Flags are
// ticked by their first letter (Y, T, 1), unticked by N, F, 0 or nothing, and
// partly ticked otherwise; owner boxes are ticked from the same text. The file
// is read here line by line on its own, not through the program's INI layer.
#include "fixtures.h"
#include "scripteddialogs.h"
#include "widgets.h"

#include "ui/appcontext.h"
#include "app/mainwindow.h"
#include "editors/buildings/buildingeditor.h"
#include "editors/units/uniteditor.h"
#include "rules/inidocument.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QTest>

using namespace zerabel;
using namespace zerabel::test;

namespace {

/// Each section, its blocks merged, and the last line of each key in it, as
/// the game reads the value: up to the first ";", blanks and tabs around it removed.
class GameReading {
public:
    explicit GameReading(const QByteArray& bytes)
    {
        QByteArray body = bytes;
        if (body.startsWith("\xEF\xBB\xBF"))
            body.remove(0, 3);
        const QString text = rules::IniDocument(bytes).decode(body);
        QHash<QString, QString>* section = nullptr;
        const rules::IniDocument decoder(bytes);
        for (QByteArray raw : body.split('\n')) {
            if (raw.endsWith('\r'))
                raw.chop(1);
            // A lone CR ends a line too.
            for (QByteArray part : raw.split('\r')) {
                part.truncate(511);
                const QString line = decoder.decode(part);
                const QString t = trimmed(line);
                if (t.startsWith(u'[') && t.indexOf(u']') > 1) {
                    section = &sections_[trimmed(t.mid(1, t.indexOf(u']') - 1))];
                    continue;
                }
                QString entry = line;
                if (const qsizetype semicolon = entry.indexOf(u';'); semicolon >= 0)
                    entry.truncate(semicolon);
                const qsizetype eq = entry.indexOf(u'=');
                if (!section || eq < 0)
                    continue;
                const QString key = trimmed(entry.left(eq));
                if (!key.isEmpty())
                    section->insert(key, trimmed(entry.mid(eq + 1)));
            }
        }
    }

    QString value(const QString& section, const char* key) const
    {
        return sections_.value(section).value(QString::fromLatin1(key));
    }

private:
    static QString trimmed(const QString& text)
    {
        qsizetype b = 0;
        qsizetype e = text.size();
        while (b < e && (text[b] == u' ' || text[b] == u'\t'))
            ++b;
        while (e > b && (text[e - 1] == u' ' || text[e - 1] == u'\t'))
            --e;
        return text.mid(b, e - b);
    }

    QHash<QString, QHash<QString, QString>> sections_;
};

struct Field {
    const char* control; // a text box or a combo
    const char* key;
};

constexpr Field BuildingFields[] = {
    {"Combo1", "Primary"},      {"Combo2", "Secondary"}, {"Combo3", "Armor"},
    {"Combo4", "TechLevel"},    {"Text9", "Cost"},       {"Text18", "Sight"},
    {"Text19", "Adjacent"},     {"Text17", "Strength"},  {"Combo5", "RequiredHouses"},
    {"Text20", "Prerequisite"}, {"Text22", "Power"},
};
constexpr Field BuildingFlags[] = {{"Check10", "AIBuildThis"}};
constexpr Field BuildingOwners[] = {
    {"Check1", "Americans"},     {"Check2", "British"},      {"Check3", "Africans"}, {"Check4", "Arabs"},
    {"Check5", "Alliance"},      {"Check6", "French"},       {"Check7", "Germans"},  {"Check8", "Russians"},
    {"Check9", "Confederation"}, {"Check11", "YuriCountry"},
};

constexpr Field UnitFields[] = {
    {"Text1", "Cost"},       {"Text4", "Sight"},         {"Text20", "Prerequisite"},    {"Text2", "Strength"},
    {"Text3", "Speed"},      {"Text5", "Size"},          {"Text6", "Passengers"},       {"Combo2", "Primary"},
    {"Combo3", "Secondary"}, {"Combo4", "ElitePrimary"}, {"Combo5", "EliteSecondary"},  {"Combo8", "DeathWeapon"},
    {"Combo7", "Armor"},     {"Combo9", "TechLevel"},    {"Combo10", "RequiredHouses"},
};
constexpr Field UnitFlags[] = {
    {"Check1", "CrateGoodie"},
    {"Check2", "Crusher"},
    {"Check3", "SelfHealing"},
    {"Check4", "Explodes"},
    {"Check5", "C4"},
    {"Check6", "Occupier"},
    {"Check7", "Deployer"},
    {"Check20", "DeployerFire"},
    {"Check9", "ImmuneToPsionics"},
    {"Check19", "AllowedToStartInMultiplayer"},
    {"Check8", "CanDisguise"},
    {"Check21", "PermaDisguise"},
};
constexpr Field UnitOwners[] = {
    {"Check10", "Americans"},     {"Check11", "British"},     {"Check12", "Africans"}, {"Check13", "Arabs"},
    {"Check14", "Alliance"},      {"Check15", "French"},      {"Check16", "Germans"},  {"Check17", "Russians"},
    {"Check18", "Confederation"}, {"Check22", "YuriCountry"},
};

/// The settings of the building editor's panel: box, section, key.
constexpr const char* Settings[][3] = {
    {"Text1", "MultiplayerDialogSettings", "MaxMoney"},
    {"Text2", "MultiplayerDialogSettings", "MinMoney"},
    {"Text6", "CrateRules", "CrateMinimum"},
    {"Text4", "MultiplayerDialogSettings", "UnitCount"},
    {"Text7", "LightningStormSpecial", "RechargeTime"},
    {"Text3", "CrateRules", "SoloCrateMoney"},
    {"Text10", "ChronoSphereSpecial", "RechargeTime"},
    {"Text5", "General", "BuildSpeed"},
    {"Text11", "IronCurtainSpecial", "RechargeTime"},
    {"Text8", "AmericanParaDropSpecial", "RechargeTime"},
    {"Text13", "ParaDropSpecial", "RechargeTime"},
};

QString shown(QWidget* window, const char* name)
{
    QWidget* control = child(window, name);
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->currentText();
    return qobject_cast<QLineEdit*>(control)->text();
}

/// What the walk over one file found.
struct Tally {
    int objects = 0;
    int values = 0; // texts compared, empty ones included
    int ticks = 0;  // flags and owner boxes compared
    int commented = 0;
    int longer = 0; // values over 254 bytes
    QStringList wrong;

    void text(const QString& object, const char* key, const QString& expected, const QString& actual,
              const QString& stored)
    {
        ++values;
        commented += stored.contains(u';');
        longer += expected.toUtf8().size() > 254;
        if (actual != expected && wrong.size() < 20)
            wrong << QStringLiteral("%1 %2: shows \"%3\", the game reads \"%4\"")
                         .arg(object, QString::fromLatin1(key), actual, expected);
    }
    void tick(const QString& object, const char* key, Qt::CheckState expected, Qt::CheckState actual)
    {
        ++ticks;
        static const char* const states[] = {"not ticked", "partly ticked", "ticked"};
        if (actual != expected && wrong.size() < 20)
            wrong << QStringLiteral("%1 %2: is %3, the game reads it as %4")
                         .arg(object, QString::fromLatin1(key), QString::fromLatin1(states[actual]),
                              QString::fromLatin1(states[expected]));
    }
};

/// How a flag box shows a value: by its first letter, as the game reads it.
Qt::CheckState flagState(const QString& value)
{
    if (value.isEmpty())
        return Qt::Unchecked;
    const QChar first = value.front().toUpper();
    if (first == u'Y' || first == u'T' || first == u'1')
        return Qt::Checked;
    if (first == u'N' || first == u'F' || first == u'0')
        return Qt::Unchecked;
    return Qt::PartiallyChecked;
}

bool namesHouse(const QString& ownerList, const char* house)
{
    for (const QString& entry : ownerList.split(u','))
        if (entry.trimmed() == QLatin1String(house))
            return true;
    return false;
}

/// Compares what \a window shows for the selected \a object with the game's reading.
void compareObject(Tally& tally, QWidget* window, const QString& object, const GameReading& game,
                   const rules::IniDocument& document, const Field* fields, std::size_t fieldCount, const Field* flags,
                   std::size_t flagCount, const Field* owners, std::size_t ownerCount)
{
    ++tally.objects;
    for (std::size_t i = 0; i < fieldCount; ++i)
        tally.text(object, fields[i].key, game.value(object, fields[i].key), shown(window, fields[i].control),
                   document.wholeValue(object, QString::fromLatin1(fields[i].key)).value_or(QString()));
    for (std::size_t i = 0; i < flagCount; ++i)
        tally.tick(object, flags[i].key, flagState(game.value(object, flags[i].key)),
                   child<QCheckBox>(window, flags[i].control)->checkState());
    const QString ownerList = game.value(object, "Owner");
    for (std::size_t i = 0; i < ownerCount; ++i)
        tally.tick(object, owners[i].key, namesHouse(ownerList, owners[i].key) ? Qt::Checked : Qt::Unchecked,
                   child<QCheckBox>(window, owners[i].control)->checkState());
}

/// Every \a step-th entry of the list, the last one too.
QList<int> sample(int count, int step)
{
    QList<int> rows;
    for (int row = 0; row < count; row += step)
        rows << row;
    if (count > 0 && rows.last() != count - 1)
        rows << count - 1;
    return rows;
}

} // namespace

class ShownValuesTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QCOMPARE(liveTopLevelWindows(), QStringList()); }

    void everyValueShownIsWhatTheGameReads_data()
    {
        QTest::addColumn<QString>("path");
        for (const char* name : {"sys1.dat", "sys2.dat"})
            QTest::newRow(name) << sourceDataDir() + u'/' + QString::fromLatin1(name);
        for (const QString& file : corpusFiles())
            QTest::newRow(qPrintable(QFileInfo(file).fileName())) << file;
    }

    void everyValueShownIsWhatTheGameReads()
    {
        QFETCH(QString, path);
        if (!QFile::exists(path))
            QSKIP("file not here");
        TestApp app(true);
        const QString rules = app.file(QStringLiteral("rulesmd.ini"));
        const QByteArray bytes = readBytes(path);
        writeBytes(rules, bytes);
        const GameReading game(bytes);
        const rules::IniDocument document(bytes);
        Tally tally;

        app.open(rules);
        auto* buildings = app.context().windows().existing<BuildingEditor>(WindowId::Formx2);
        QVERIFY(buildings);
        click(buildings, QStringLiteral("Command10"));
        for (const auto& [box, section, key] : Settings)
            tally.text(QString::fromLatin1(section), key, game.value(QString::fromLatin1(section), key),
                       shown(buildings, box),
                       document.wholeValue(QString::fromLatin1(section), QString::fromLatin1(key)).value_or(QString()));

        auto* list = child<QListWidget>(buildings, QStringLiteral("List1"));
        for (int row : sample(list->count(), qMax(1, list->count() / 60))) {
            list->setCurrentRow(row);
            const QString id = buildings->selectedSection();
            if (!id.isEmpty())
                compareObject(tally, buildings, id, game, document, BuildingFields, std::size(BuildingFields),
                              BuildingFlags, std::size(BuildingFlags), BuildingOwners, std::size(BuildingOwners));
        }

        click(buildings, QStringLiteral("Command6"));
        auto* units = app.context().windows().existing<UnitEditor>(WindowId::Formx3);
        QVERIFY(units);
        for (const QString& category : {QStringLiteral("步兵"), QStringLiteral("坦克和车船"), QStringLiteral("飞机")}) {
            chooseCategory(units, category);
            auto* unitList = child<QListWidget>(units, QStringLiteral("List1"));
            for (int row : sample(unitList->count(), qMax(1, unitList->count() / 40))) {
                unitList->setCurrentRow(row);
                const QString id = units->unitId();
                if (!id.isEmpty())
                    compareObject(tally, units, id, game, document, UnitFields, std::size(UnitFields), UnitFlags,
                                  std::size(UnitFlags), UnitOwners, std::size(UnitOwners));
            }
        }
        qInfo("%s: %d objects, %d values (%d with a comment, %d over 254 bytes), %d ticks compared",
              qPrintable(QFileInfo(path).fileName()), tally.objects, tally.values, tally.commented, tally.longer,
              tally.ticks);
        QVERIFY2(tally.wrong.isEmpty(), qPrintable(tally.wrong.join(u'\n')));
        QVERIFY(tally.values > 0);
        // Looking changes nothing.
        QCOMPARE(readBytes(rules) == bytes, true);

        units->close();
        if (QWidget* w = app.context().windows().existing(WindowId::Formx2))
            w->close();
        app.mainWindow().hide();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

QTEST_MAIN(ShownValuesTest)
#include "tst_shownvalues.moc"
