// Checks the files shipped in data/: the catalogues, the two templates, the
// help text, the pictures and the tune. The program reads them as GBK text
// with CR LF line ends, so every text file must decode cleanly and use CR LF
// only. Where the real rules files of ../shared/corpus are at hand, the
// catalogues are also compared with the type lists they were made from, and
// the templates with the files they were derived from.

#include "rules/gbk.h"

#include <QtTest>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <tuple>

using namespace Qt::StringLiterals;

namespace {

const QString DataDir = QStringLiteral(ZERABEL_DATA_DIR);
const QString CorpusDir = QStringLiteral(ZERABEL_CORPUS_DIR);

const char* const TypeLists[] = {"BuildingTypes", "VehicleTypes", "InfantryTypes", "AircraftTypes"};

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Why the bytes are not clean GBK text, or an empty string when they are.
// The GBK decoder replaces bytes it cannot map, or maps them into the private
// use area, without always raising its error flag, so the text is checked too.
// A Qt without a GBK codec (the Windows build) reads them as the program
// does there, through the system's code page 936.
QString gbkProblem(const QByteArray& bytes, QString* decoded = nullptr)
{
    QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
    const QString text = decoder.isValid() ? decoder.decode(bytes) : zerabel::rules::fromGbk(bytes);
    if (decoded)
        *decoded = text;
    if (decoder.hasError())
        return u"the decoder reports an error"_s;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const bool control = c < 0x20 && c != u'\r' && c != u'\n' && c != u'\t';
        if (c == 0xFFFD || (c >= 0xE000 && c <= 0xF8FF) || control)
            return u"undecodable or control character U+%1 at character %2"_s.arg(int(c), 4, 16, QLatin1Char('0'))
                .arg(i);
    }
    return {};
}

// Where a line break other than CR LF occurs, or an empty string.
QString lineEndProblem(const QByteArray& bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes.at(i) == '\r' && (i + 1 >= bytes.size() || bytes.at(i + 1) != '\n'))
            return u"bare CR at byte %1"_s.arg(i);
        if (bytes.at(i) == '\n' && (i == 0 || bytes.at(i - 1) != '\r'))
            return u"bare LF at byte %1"_s.arg(i);
    }
    return {};
}

// The lines of a CR LF text; a final line break ends the last line.
QStringList crlfLines(const QString& text)
{
    QStringList lines = text.split(u"\r\n"_s);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Decoded GBK text of a shipped file; fails the calling test when it is not clean.
QString shippedText(const QString& name)
{
    QString text;
    const QByteArray bytes = readBytes(DataDir + u'/' + name);
    const QString problem = gbkProblem(bytes, &text);
    if (!problem.isEmpty())
        qWarning("%s: %s", qPrintable(name), qPrintable(problem));
    return text;
}

// A rules file as the game reads it: names and keys without regard to case,
// a value up to its first ";", blanks around keys and values removed.
// Sections met twice are merged.
struct Rules {
    QStringList order;                                       // lower-case section names, file order
    QHash<QString, QList<QPair<QString, QString>>> sections; // lower-case name -> (key, value)
    QList<std::tuple<QString, QString, QString>> entries;    // every entry in file order

    bool has(const QString& section) const { return sections.contains(section.toLower()); }

    QString value(const QString& section, const QString& key) const
    {
        QString found;
        for (const auto& [k, v] : sections.value(section.toLower()))
            if (k.compare(key, Qt::CaseInsensitive) == 0)
                found = v;
        return found;
    }

    QSet<QString> keys(const QString& section) const
    {
        QSet<QString> out;
        for (const auto& [k, v] : sections.value(section.toLower()))
            out.insert(k.toLower());
        return out;
    }

    // IDs of a type list: numbered keys, values of at least two characters,
    // the ID is the text before ";" without the blanks around it.
    QStringList typeList(const QString& section) const
    {
        QStringList ids;
        static const QRegularExpression number(u"^[0-9]+$"_s);
        for (const auto& [k, v] : sections.value(section.toLower()))
            if (number.match(k).hasMatch() && v.size() >= 2)
                ids.append(v);
        return ids;
    }
};

Rules parseRules(const QString& text)
{
    Rules rules;
    static const QRegularExpression lineBreak(u"\r\n|\r|\n"_s);
    QString current;
    bool inSection = false;
    for (const QString& raw : text.split(lineBreak)) {
        const QString s = raw.trimmed();
        if (s.startsWith(u'[') && s.contains(u']')) {
            current = s.mid(1, s.indexOf(u']') - 1).trimmed().toLower();
            if (!rules.sections.contains(current)) {
                rules.order.append(current);
                rules.sections.insert(current, {});
            }
            inSection = true;
            continue;
        }
        if (!inSection || s.isEmpty() || s.startsWith(u';'))
            continue;
        const QString kept = s.section(u';', 0, 0);
        const qsizetype eq = kept.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString key = kept.left(eq).trimmed();
        const QString value = kept.mid(eq + 1).trimmed();
        if (key.isEmpty())
            continue;
        rules.sections[current].append({key, value});
        rules.entries.append({current, key.toLower(), value});
    }
    return rules;
}

bool haveCorpus()
{
    return QFileInfo::exists(CorpusDir + u"/ra2-rules.ini"_s) && QFileInfo::exists(CorpusDir + u"/yr-rules.ini"_s);
}

Rules corpusFile(const QString& name)
{
    return parseRules(QString::fromLatin1(readBytes(CorpusDir + u'/' + name)));
}

QSet<QString> lowerSet(const QStringList& ids)
{
    QSet<QString> out;
    for (const QString& id : ids)
        out.insert(id.toLower());
    return out;
}

// "missing: A, B; extra: C" for two ID sets that should be equal.
QString setDifference(const QSet<QString>& expected, const QSet<QString>& actual)
{
    QStringList missing = (expected - actual).values();
    QStringList extra = (actual - expected).values();
    missing.sort();
    extra.sort();
    return u"missing: %1; not in the type lists: %2"_s.arg(missing.join(u", "_s), extra.join(u", "_s));
}

// IDs of a catalogue: the text before "=" of each entry line (the [type] header skipped).
QStringList catalogueIds(const QString& name)
{
    QStringList ids;
    for (const QString& line : crlfLines(shippedText(name)))
        if (!line.startsWith(u'['))
            ids.append(line.section(u'=', 0, 0));
    return ids;
}

quint32 bigEndian32(const QByteArray& bytes, qsizetype at)
{
    quint32 v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | quint8(bytes.at(at + i));
    return v;
}

} // namespace

class TestDataFiles : public QObject {
    Q_OBJECT

private slots:
    void textFiles_data();
    void textFiles();
    void newDatIsEmpty();
    void lineCatalogues_data();
    void lineCatalogues();
    void keyedCatalogues_data();
    void keyedCatalogues();
    void templates_data();
    void templates();
    void lineCataloguesMatchCorpus_data();
    void lineCataloguesMatchCorpus();
    void keyedCataloguesMatchCorpus_data();
    void keyedCataloguesMatchCorpus();
    void weaponCataloguesMatchCorpus_data();
    void weaponCataloguesMatchCorpus();
    void templatesKeepEveryEntry_data();
    void templatesKeepEveryEntry();
    void pictures_data();
    void pictures();
    void tune();
};

void TestDataFiles::textFiles_data()
{
    QTest::addColumn<QString>("name");
    for (const char* name :
         {"buiding.dat", "car.dat", "sol.dat", "pla.dat", "weapons.dat", "yweapons.dat", "ybuiding.dat", "ycar.dat",
          "ysol.dat", "ypla.dat", "sys1.dat", "sys2.dat", "allkeys.dat", "help.txt"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestDataFiles::textFiles()
{
    QFETCH(QString, name);
    const QByteArray bytes = readBytes(DataDir + u'/' + name);
    QVERIFY2(!bytes.isEmpty(), qPrintable(name + u" is missing or empty"_s));
    QVERIFY2(!bytes.startsWith("\xEF\xBB\xBF"), "starts with a byte-order mark");
    const QString gbk = gbkProblem(bytes);
    QVERIFY2(gbk.isEmpty(), qPrintable(gbk));
    const QString ends = lineEndProblem(bytes);
    QVERIFY2(ends.isEmpty(), qPrintable(ends));
    QVERIFY2(bytes.endsWith("\r\n"), "the last line has no CR LF");
}

void TestDataFiles::newDatIsEmpty()
{
    const QFileInfo info(DataDir + u"/new.dat"_s);
    QVERIFY(info.exists());
    QCOMPARE(info.size(), qint64(0));
}

void TestDataFiles::lineCatalogues_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("named"); // entries "ID=name" rather than a bare ID
    QTest::newRow("buiding") << u"buiding.dat"_s << true;
    QTest::newRow("car") << u"car.dat"_s << true;
    QTest::newRow("sol") << u"sol.dat"_s << true;
    QTest::newRow("pla") << u"pla.dat"_s << true;
    QTest::newRow("weapons") << u"weapons.dat"_s << false;
    QTest::newRow("yweapons") << u"yweapons.dat"_s << false;
}

void TestDataFiles::lineCatalogues()
{
    QFETCH(QString, name);
    QFETCH(bool, named);
    const QStringList lines = crlfLines(shippedText(name));
    QVERIFY(!lines.isEmpty());
    QSet<QString> seen;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        const QString where = u"line %1 \"%2\""_s.arg(i + 1).arg(line);
        QVERIFY2(!line.isEmpty(), qPrintable(where + u": blank line"_s));
        QVERIFY2(line == line.trimmed(), qPrintable(where + u": blanks at an end"_s));
        const QString id = line.section(u'=', 0, 0);
        QVERIFY2(!id.isEmpty() && !id.contains(u' ') && !id.contains(u'\t') && !id.contains(u';'),
                 qPrintable(where + u": not a plain ID"_s));
        if (named) {
            QVERIFY2(line.count(u'=') == 1, qPrintable(where + u": expected ID=name"_s));
            QVERIFY2(!line.section(u'=', 1).trimmed().isEmpty(), qPrintable(where + u": no name"_s));
        } else {
            QVERIFY2(!line.contains(u'='), qPrintable(where + u": expected a bare weapon ID"_s));
        }
        QVERIFY2(!seen.contains(id.toLower()), qPrintable(where + u": duplicate ID"_s));
        seen.insert(id.toLower());
    }
}

void TestDataFiles::keyedCatalogues_data()
{
    QTest::addColumn<QString>("name");
    for (const char* name : {"ybuiding.dat", "ycar.dat", "ysol.dat", "ypla.dat"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestDataFiles::keyedCatalogues()
{
    QFETCH(QString, name);
    const QStringList lines = crlfLines(shippedText(name));
    QVERIFY(lines.size() > 1);
    QCOMPARE(lines.first(), u"[type]"_s);
    QSet<QString> seen;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        const QString where = u"line %1 \"%2\""_s.arg(i + 1).arg(line);
        QVERIFY2(!line.startsWith(u'[') && !line.startsWith(u';'), qPrintable(where + u": only [type] may be here"_s));
        const qsizetype eq = line.indexOf(u'=');
        QVERIFY2(eq > 0, qPrintable(where + u": expected ID=name"_s));
        const QString id = line.left(eq);
        QVERIFY2(id == id.trimmed() && !id.contains(u';'), qPrintable(where + u": not a plain ID"_s));
        QVERIFY2(!line.mid(eq + 1).trimmed().isEmpty(), qPrintable(where + u": no name"_s));
        QVERIFY2(!seen.contains(id.toLower()), qPrintable(where + u": duplicate ID"_s));
        seen.insert(id.toLower());
    }
}

void TestDataFiles::templates_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("redAlert2");
    QTest::addColumn<QStringList>("objects"); // a few sections every stock file of the edition has
    const QStringList both{u"GAPOWR"_s, u"NACNST"_s, u"ATESLA"_s, u"MTNK"_s, u"APOC"_s,
                           u"ZEP"_s,    u"E1"_s,     u"YURI"_s,   u"ORCA"_s, u"BEAG"_s};
    QTest::newRow("sys1") << u"sys1.dat"_s << true << both;
    QTest::newRow("sys2") << u"sys2.dat"_s << false
                          << both + QStringList{u"YACNST"_s, u"YAPOWR"_s, u"INIT"_s, u"YTNK"_s, u"BPLN"_s};
}

void TestDataFiles::templates()
{
    QFETCH(QString, name);
    QFETCH(bool, redAlert2);
    QFETCH(QStringList, objects);
    const Rules rules = parseRules(shippedText(name));
    // The program takes a file as Red Alert 2 when the 13th character of
    // Name in General is "-", and as Yuri's Revenge otherwise.
    const QString gameName = rules.value(u"General"_s, u"Name"_s);
    QCOMPARE(gameName.size() >= 13 && gameName.at(12) == u'-', redAlert2);
    for (const QString& section : {u"General"_s, u"MultiplayerDialogSettings"_s, u"CrateRules"_s})
        QVERIFY2(rules.has(section), qPrintable(section));
    for (const char* list : TypeLists)
        QVERIFY2(!rules.typeList(QString::fromLatin1(list)).isEmpty(), list);
    for (const QString& object : objects)
        QVERIFY2(rules.has(object), qPrintable(object));
    QVERIFY(!rules.value(u"MultiplayerDialogSettings"_s, u"MaxMoney"_s).isEmpty());
}

void TestDataFiles::lineCataloguesMatchCorpus_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typeList");
    QTest::newRow("buiding") << u"buiding.dat"_s << u"BuildingTypes"_s;
    QTest::newRow("car") << u"car.dat"_s << u"VehicleTypes"_s;
    QTest::newRow("sol") << u"sol.dat"_s << u"InfantryTypes"_s;
    QTest::newRow("pla") << u"pla.dat"_s << u"AircraftTypes"_s;
}

void TestDataFiles::lineCataloguesMatchCorpus()
{
    if (!haveCorpus())
        QSKIP("the rules files of ../shared/corpus are not here");
    QFETCH(QString, name);
    QFETCH(QString, typeList);
    const Rules ra2 = corpusFile(u"ra2-rules.ini"_s);
    const QSet<QString> expected = lowerSet(ra2.typeList(typeList));
    const QSet<QString> actual = lowerSet(catalogueIds(name));
    QVERIFY2(actual == expected, qPrintable(setDifference(expected, actual)));
}

void TestDataFiles::keyedCataloguesMatchCorpus_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typeList");
    QTest::newRow("ybuiding") << u"ybuiding.dat"_s << u"BuildingTypes"_s;
    QTest::newRow("ycar") << u"ycar.dat"_s << u"VehicleTypes"_s;
    QTest::newRow("ysol") << u"ysol.dat"_s << u"InfantryTypes"_s;
    QTest::newRow("ypla") << u"ypla.dat"_s << u"AircraftTypes"_s;
}

void TestDataFiles::keyedCataloguesMatchCorpus()
{
    if (!haveCorpus())
        QSKIP("the rules files of ../shared/corpus are not here");
    QFETCH(QString, name);
    QFETCH(QString, typeList);
    const QSet<QString> expected = lowerSet(corpusFile(u"ra2-rules.ini"_s).typeList(typeList)) |
        lowerSet(corpusFile(u"yr-rules.ini"_s).typeList(typeList));
    const QSet<QString> actual = lowerSet(catalogueIds(name));
    QVERIFY2(actual == expected, qPrintable(setDifference(expected, actual)));
}

void TestDataFiles::weaponCataloguesMatchCorpus_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("source");
    QTest::newRow("weapons") << u"weapons.dat"_s << u"ra2-rules.ini"_s;
    QTest::newRow("yweapons") << u"yweapons.dat"_s << u"yr-rules.ini"_s;
}

void TestDataFiles::weaponCataloguesMatchCorpus()
{
    if (!haveCorpus())
        QSKIP("the rules files of ../shared/corpus are not here");
    QFETCH(QString, name);
    QFETCH(QString, source);
    const Rules rules = corpusFile(source);
    const QSet<QString> weaponKeys{u"primary"_s, u"secondary"_s, u"eliteprimary"_s, u"elitesecondary"_s,
                                   u"deathweapon"_s};
    QSet<QString> named;
    for (const auto& [section, key, value] : rules.entries)
        if (weaponKeys.contains(key))
            named.insert(value.toLower());

    const QSet<QString> ids = lowerSet(catalogueIds(name));
    for (const QString& id : ids) {
        QVERIFY2(rules.has(id), qPrintable(id + u" is no section of "_s + source));
        const QSet<QString> keys = rules.keys(id);
        QVERIFY2(named.contains(id) || (keys.contains(u"damage"_s) && keys.contains(u"warhead"_s)),
                 qPrintable(id + u" is no weapon"_s));
    }
    for (const QString& section : rules.order) {
        const QSet<QString> keys = rules.keys(section);
        if (keys.contains(u"damage"_s) && keys.contains(u"warhead"_s))
            QVERIFY2(ids.contains(section), qPrintable(section + u" is missing"_s));
    }
}

void TestDataFiles::templatesKeepEveryEntry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("source");
    QTest::newRow("sys1") << u"sys1.dat"_s << u"ra2-rules.ini"_s;
    QTest::newRow("sys2") << u"sys2.dat"_s << u"yr-rules.ini"_s;
}

// Removing the comments must leave every entry the game reads as it was,
// in particular values followed by a ";" comment.
void TestDataFiles::templatesKeepEveryEntry()
{
    if (!haveCorpus())
        QSKIP("the rules files of ../shared/corpus are not here");
    QFETCH(QString, name);
    QFETCH(QString, source);
    const Rules original = corpusFile(source);
    const Rules shipped = parseRules(shippedText(name));
    QCOMPARE(shipped.order, original.order);
    QCOMPARE(shipped.entries.size(), original.entries.size());
    for (qsizetype i = 0; i < original.entries.size(); ++i) {
        if (shipped.entries.at(i) != original.entries.at(i)) {
            const auto& [section, key, value] = original.entries.at(i);
            QFAIL(qPrintable(u"entry %1 differs: [%2] %3=%4"_s.arg(i).arg(section, key, value)));
        }
    }
}

void TestDataFiles::pictures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("form1") << u"form1.png"_s << 320 << 200;
    QTest::newRow("form4") << u"form4.png"_s << 120 << 120;
    QTest::newRow("form6") << u"form6.png"_s << 64 << 64;
}

void TestDataFiles::pictures()
{
    QFETCH(QString, name);
    QFETCH(int, width);
    QFETCH(int, height);
    const QByteArray png = readBytes(DataDir + u'/' + name);
    QVERIFY2(png.startsWith("\x89PNG\r\n\x1a\n"), "no PNG signature");
    QVERIFY(png.size() > 33);
    QCOMPARE(png.mid(12, 4), QByteArray("IHDR"));
    QCOMPARE(bigEndian32(png, 16), quint32(width));
    QCOMPARE(bigEndian32(png, 20), quint32(height));
    QVERIFY2(png.endsWith(QByteArray("IEND\xAE\x42\x60\x82", 8)), "no IEND chunk at the end");
}

void TestDataFiles::tune()
{
    const QByteArray midi = readBytes(DataDir + u"/tune.mid"_s);
    QVERIFY(midi.size() > 22);
    QCOMPARE(midi.left(4), QByteArray("MThd"));
    QCOMPARE(bigEndian32(midi, 4), 6u);
    // Walk the chunks: each track chunk's length must lead exactly to the next
    // chunk, and each track must end with the end-of-track event.
    qsizetype at = 14;
    int tracks = 0;
    while (at < midi.size()) {
        QVERIFY(at + 8 <= midi.size());
        const quint32 length = bigEndian32(midi, at + 4);
        QVERIFY(at + 8 + qsizetype(length) <= midi.size());
        if (midi.mid(at, 4) == "MTrk") {
            ++tracks;
            QCOMPARE(midi.mid(at + 8 + length - 3, 3), QByteArray("\xFF\x2F\x00", 3));
            QVERIFY2(midi.mid(at + 8, length).contains('\x90'), "no note in the track");
        }
        at += 8 + length;
    }
    QCOMPARE(at, midi.size());
    QCOMPARE(tracks, int(quint8(midi.at(10)) << 8 | quint8(midi.at(11))));
}

QTEST_APPLESS_MAIN(TestDataFiles)

#include "tst_datafiles.moc"
