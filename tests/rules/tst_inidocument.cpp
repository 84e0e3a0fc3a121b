// The parsed file itself: how its encoding is told, and edits collected and
// applied in one pass giving the bytes and the index of edits applied one by one.
#include "files.h"

#include "rules/gbk.h"
#include "rules/inidocument.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QTest>

using namespace zerabel::rules;
using namespace zerabel::test;

Q_DECLARE_METATYPE(zerabel::rules::Encoding)

class IniDocumentTest : public QObject {
    Q_OBJECT

private slots:
    void encodingOfTheBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Encoding>("encoding");
        const QByteArray ini("[A]\r\nk=1\r\n");
        QTest::newRow("empty") << QByteArray() << Encoding::Gbk;
        QTest::newRow("ASCII only") << ini << Encoding::Gbk;
        QTest::newRow("mark only") << QByteArray("\xEF\xBB\xBF") << Encoding::Utf8;
        QTest::newRow("mark and ASCII") << QByteArray("\xEF\xBB\xBF" + ini) << Encoding::Utf8;
        QTest::newRow("mark and bytes that are no UTF-8") << QByteArray("\xEF\xBB\xBF; caf\xE9\r\n") << Encoding::Utf8;
        QTest::newRow("UTF-8 Chinese") << QStringLiteral("[A]\r\nk=盟军\r\n").toUtf8() << Encoding::Utf8;
        QTest::newRow("UTF-8 four-byte character") << QByteArray("k=\xF0\x9F\x98\x80") << Encoding::Utf8;
        QTest::newRow("GBK Chinese") << *toGbk(QStringLiteral("[A]\r\nk=盟军\r\n")) << Encoding::Gbk;
        // 联通 in GBK is C1 AA CD A8: C1 opens only an overlong form.
        QTest::newRow("GBK that looks like UTF-8") << *toGbk(QStringLiteral("k=联通")) << Encoding::Gbk;
        // 值 in GBK is D6 B5, a valid two-byte UTF-8 character.
        QTest::newRow("GBK that is valid two-byte UTF-8") << *toGbk(QStringLiteral("k=值\r\n")) << Encoding::Gbk;
        QTest::newRow("UTF-8 with two-byte characters only") << QStringLiteral("; Müzik\r\n").toUtf8() << Encoding::Gbk;
        QTest::newRow("Latin-1 byte") << QByteArray("; caf\xE9 au lait\r\n") << Encoding::Gbk;
        QTest::newRow("overlong slash") << QByteArray("k=\xC0\xAF") << Encoding::Gbk;
        QTest::newRow("surrogate") << QByteArray("k=\xED\xA0\x80") << Encoding::Gbk;
        QTest::newRow("past U+10FFFF") << QByteArray("k=\xF4\x90\x80\x80") << Encoding::Gbk;
        QTest::newRow("cut at the end") << QByteArray("k=\xE4\xB8") << Encoding::Gbk;
        QTest::newRow("UTF-8 after a long ASCII run")
            << QByteArray(QByteArray(1000, 'x') + QStringLiteral("中").toUtf8()) << Encoding::Utf8;
        QTest::newRow("no UTF-8 after a long ASCII run") << QByteArray(QByteArray(1000, 'x') + "\xB8") << Encoding::Gbk;
        // 稹安 in GBK is F0A1 B0B2, also one rare four-byte UTF-8 character.
        QTest::newRow("GBK that is valid four-byte UTF-8")
            << *toGbk(QStringLiteral("[A]\r\nk=稹安\r\n")) << Encoding::Gbk;
        QTest::newRow("UTF-8 Chinese with a stray Latin-1 byte")
            << QByteArray(QStringLiteral("[A]\r\n; 盟军的坦克\r\nk=1 ; caf").toUtf8() + "\xE9\r\n") << Encoding::Utf8;
    }

    void encodingOfTheBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Encoding, encoding);
        QCOMPARE(detectEncoding(bytes), encoding);
        QCOMPARE(IniDocument(bytes).encoding(), encoding);
    }

    // A Chinese value written as GBK into a file whose text is ASCII (or GBK)
    // keeps the file GBK, also when its bytes happen to be valid UTF-8; a
    // UTF-8 file keeps UTF-8 with Chinese values written into it.
    void writtenChineseKeepsTheEncoding()
    {
        QRandomGenerator random(19);
        int validUtf8 = 0;
        for (int round = 0; round < 20000; ++round) {
            // Two or three characters from all of GB2312's Chinese.
            QByteArray value;
            for (int c = 0, n = 2 + round % 2; c < n; ++c)
                value += char(random.bounded(0xB0, 0xF8)), value += char(random.bounded(0xA1, 0xFF));
            const QString text = fromGbk(value);
            if (text.contains(QChar(QChar::ReplacementCharacter)))
                continue;
            validUtf8 += QString::fromUtf8(value).toUtf8() == value;
            for (const QByteArray& file :
                 {QByteArray("[A]\r\nk=1\r\n"), *toGbk(QStringLiteral("[A]\r\n; 注释\r\nk=1\r\n"))}) {
                IniDocument gbk(file);
                QVERIFY(gbk.set(QStringLiteral("A"), QStringLiteral("k"), "k", "A", *gbk.encode(text)));
                const IniDocument reread(gbk.bytes());
                QVERIFY2(reread.encoding() == Encoding::Gbk, qPrintable(text));
                QCOMPARE(*reread.value(QStringLiteral("A"), QStringLiteral("k")), text);
            }
            const QByteArray utf8File = QStringLiteral("[A]\r\n; 这是注释\r\nk=1\r\n").toUtf8();
            IniDocument utf8(utf8File);
            QVERIFY(utf8.set(QStringLiteral("A"), QStringLiteral("k"), "k", "A", *utf8.encode(text)));
            QVERIFY2(IniDocument(utf8.bytes()).encoding() == Encoding::Utf8, qPrintable(text));
        }
        QVERIFY(validUtf8 > 0); // the sample holds the values that once turned a file into "UTF-8"
    }

    // A UTF-8 file with a stray byte shows its Chinese as Chinese, and a
    // write elsewhere keeps the stray byte as it is.
    void strayBytesInUtf8StayAsTheyAre()
    {
        const QByteArray file = QStringLiteral("[A]\r\nname=盟军\r\n; caf").toUtf8() + "\xE9" + "\r\nk=1\r\n";
        IniDocument document(file);
        QCOMPARE(document.encoding(), Encoding::Utf8);
        QCOMPARE(*document.value(QStringLiteral("A"), QStringLiteral("name")), QStringLiteral("盟军"));
        QVERIFY(
            document.set(QStringLiteral("A"), QStringLiteral("k"), "k", "A", *document.encode(QStringLiteral("苏军"))));
        QCOMPARE(document.bytes(), QByteArray(file).replace("k=1", QStringLiteral("k=苏军").toUtf8()));
    }

    // The keyed catalogues beside the program are read as GBK.
    void shippedCataloguesAreGbk()
    {
        for (const char* name : {"ybuiding.dat", "ycar.dat", "ysol.dat", "ypla.dat"}) {
            const QByteArray bytes = readBytes(sourceDataDir() + u'/' + QLatin1StringView(name));
            QVERIFY2(!bytes.isEmpty(), name);
            QVERIFY2(detectEncoding(bytes) == Encoding::Gbk, name);
        }
    }

    void manyEditsEqualEditsOneByOne_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::newRow("CR LF, last line without break") << QByteArray("[A]\r\nk=1\r\n\r\n; next\r\n[B]\r\nx=1");
        QTest::newRow("LF, duplicated section") << QByteArray("[A]\nk=1\n[a]\nk=2\nj=3\n");
        QTest::newRow("CR") << QByteArray("[A]\rk=1\r[B]\r");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("no section") << QByteArray("; only a comment");
        QTest::newRow("header without break") << QByteArray("[B]");
        QTest::newRow("empty values and comments")
            << QByteArray("[A]\r\nk=\r\n;j=2\r\n[B]\r\n; c\r\n\r\n[C]\r\nx = 1 ; one \r\n");
        QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBF" + QStringLiteral("[甲]\r\nk=旧\r\n").toUtf8());
        QTest::newRow("GBK") << *toGbk(QStringLiteral("[甲]\r\nk=旧\r\n[A]\r\nj=值"));
    }

    // Random runs of writes: collected and applied at once they give the bytes,
    // the answers and an index equal to those of the writes applied one by
    // one, and reads after them agree with a fresh parse of the bytes.
    void manyEditsEqualEditsOneByOne()
    {
        QFETCH(QByteArray, before);
        const QStringList sections{QStringLiteral("A"), QStringLiteral("a"),  QStringLiteral("B"),
                                   QStringLiteral("C"), QStringLiteral("甲"), QStringLiteral("D")};
        const QStringList keys{QStringLiteral("k"), QStringLiteral("K"), QStringLiteral("j"), QStringLiteral("x"),
                               QStringLiteral("new")};
        const QStringList values{QString(), QStringLiteral("1"), QStringLiteral("22"), QStringLiteral("1 ; one"),
                                 QStringLiteral("值")};
        QRandomGenerator random(1234);
        for (int run = 0; run < 60; ++run) {
            IniDocument oneByOne(before);
            IniDocument many(before);
            const int count = 1 + int(random.bounded(12));
            for (int w = 0; w < count; ++w) {
                const QString section = sections[random.bounded(int(sections.size()))];
                const QString key = keys[random.bounded(int(keys.size()))];
                const QString value = values[random.bounded(int(values.size()))];
                const QByteArray s = *oneByOne.encode(section);
                const QByteArray k = *oneByOne.encode(key);
                const QByteArray v = *oneByOne.encode(value);
                const bool changedOne = oneByOne.set(section, key, k, s, v);
                oneByOne.bytes();
                QCOMPARE(many.set(section, key, k, s, v), changedOne);
                QCOMPARE(many.value(section, key), std::optional<QString>(value));
            }
            QCOMPARE(many.bytes(), oneByOne.bytes());
            const IniDocument fresh(many.bytes());
            for (const QString& section : sections) {
                QCOMPARE(many.sectionValues(section), fresh.sectionValues(section));
                for (const QString& key : keys)
                    QCOMPARE(many.value(section, key), fresh.value(section, key));
            }
            // A later edit of the edited document lands where a fresh parse puts it.
            IniDocument again(many.bytes());
            for (IniDocument* doc : {&many, &again})
                doc->set(QStringLiteral("B"), QStringLiteral("later"), "later", "B", "1");
            QCOMPARE(many.bytes(), again.bytes());
        }
    }

    // Splices of values and whole lines are made in place, anything else by
    // a new parse: either way the document reads as a fresh parse of its
    // bytes, down to the line break added lines take and where they go.
    void splicedReadsAsParsedAgain_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::newRow("CR LF, repeated section, no break at the end")
            << QByteArray("; head\r\n[A]\r\nk=1\r\nj = 2 ; two\r\n\r\n[B]\r\nx=1\r\ny=2\r\n[a]\r\nk=3\r\nz=4");
        // Three lines of each kind: which one added lines take turns with every removal.
        QTest::newRow("mixed breaks") << QByteArray("[A]\r\nk=1\r\nj=2\n[B]\nx=1\r\ny=2\nz=3\n");
        QTest::newRow("CR") << QByteArray("[A]\rk=1\rj=2\r[B]\rx=1\r");
        QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBF[A]\r\nk=1\r\n") +
                QStringLiteral("[甲]\r\n名=值\r\n").toUtf8();
        QTest::newRow("lines that look like headers")
            << QByteArray("[A]\r\nk=[x]\r\n [B] \r\n[C\r\nq=1\r\n[D]\r\n=v\r\n");
        for (const QString& file : corpusFiles())
            QTest::newRow(qPrintable(QFileInfo(file).fileName())) << readBytes(file);
    }

    void splicedReadsAsParsedAgain()
    {
        QFETCH(QByteArray, before);
        struct Line {
            qsizetype begin, end, next; // start, end of its text, start of the next line
        };
        QRandomGenerator random(99);
        const int runs = before.size() > 100000 ? 6 : 80;
        for (int run = 0; run < runs; ++run) {
            IniDocument doc(before);
            const QByteArray bytes = doc.bytes();
            std::vector<Line> lines;
            QStringList names;
            // The byte-order mark stays: it tells the encoding a fresh parse reads.
            for (qsizetype pos = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0; pos < bytes.size();) {
                qsizetype end = pos;
                while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
                    ++end;
                qsizetype next = end;
                if (next < bytes.size())
                    next += bytes[next] == '\r' && next + 1 < bytes.size() && bytes[next + 1] == '\n' ? 2 : 1;
                lines.push_back({pos, end, next});
                const QByteArray text = bytes.mid(pos, end - pos).trimmed();
                if (text.startsWith('[') && text.contains(']'))
                    names << QString::fromUtf8(text.mid(1, text.indexOf(']') - 1)).trimmed();
                pos = next;
            }
            // Some lines: removed whole, their text after "=" replaced, or
            // (now and then) a splice that changes what the lines are.
            std::vector<IniDocument::Splice> splices;
            const int count = 1 + int(random.bounded(before.size() > 100000 ? 200 : 4));
            for (const Line& line : lines) {
                if (int(random.bounded(int(lines.size()))) >= count)
                    continue;
                const qsizetype eq = bytes.indexOf('=', line.begin);
                const bool entry = eq >= 0 && eq < line.end && bytes[line.begin] != '[';
                switch (random.bounded(entry ? 5 : 2)) {
                case 0: splices.push_back({line.begin, line.next, {}}); break;
                case 1:
                    if (random.bounded(4) == 0)
                        splices.push_back({line.begin, line.begin, random.bounded(2) ? "[New]" : "k=1\r\n"});
                    break;
                default: splices.push_back({eq + 1, line.end, QByteArray::number(random.bounded(1000))}); break;
                }
            }
            doc.splice(splices);
            const IniDocument fresh(doc.bytes());
            QCOMPARE(doc.sectionCount(), fresh.sectionCount());
            QCOMPARE(doc.lineBreak(), fresh.lineBreak());
            names << QStringLiteral("New");
            for (const QString& name : std::as_const(names)) {
                QCOMPARE(doc.sectionValues(name), fresh.sectionValues(name));
                const auto blocks = doc.sectionBlocks(name);
                const auto freshBlocks = fresh.sectionBlocks(name);
                QCOMPARE(blocks.size(), freshBlocks.size());
                for (std::size_t b = 0; b < blocks.size(); ++b) {
                    QCOMPARE(blocks[b].header, freshBlocks[b].header);
                    QCOMPARE(blocks[b].body, freshBlocks[b].body);
                    QCOMPARE(blocks[b].end, freshBlocks[b].end);
                }
                for (const char* key : {"k", "j", "x", "z", "q", "名"})
                    QCOMPARE(doc.value(name, QString::fromUtf8(key)), fresh.value(name, QString::fromUtf8(key)));
            }
            // A later edit of the spliced document lands where a fresh parse puts it.
            IniDocument again(doc.bytes());
            for (IniDocument* d : {&doc, &again})
                d->set(QStringLiteral("B"), QStringLiteral("later"), "later", "B", "1");
            QCOMPARE(doc.bytes(), again.bytes());
        }
    }

    // Added lines end as most lines of the file do, also after lines were
    // added and removed in the same run (the counts behind the choice follow
    // every edit): seeded rounds of add, remove, add on files of mixed breaks.
    void addedLinesEndAsMostLinesDo()
    {
        struct Line {
            qsizetype begin, next;
            QByteArray text, lineBreak;
        };
        const auto linesOf = [](const QByteArray& bytes) {
            std::vector<Line> lines;
            for (qsizetype pos = 0; pos < bytes.size();) {
                qsizetype end = pos;
                while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
                    ++end;
                qsizetype next = end;
                if (next < bytes.size())
                    next += bytes[next] == '\r' && next + 1 < bytes.size() && bytes[next + 1] == '\n' ? 2 : 1;
                lines.push_back({pos, next, bytes.mid(pos, end - pos), bytes.mid(end, next - end)});
                pos = next;
            }
            return lines;
        };
        // What most lines end with; CR LF when none, or on a tie with it.
        const auto mostCommon = [](const std::vector<Line>& lines) -> QByteArray {
            qsizetype crlf = 0, lf = 0, cr = 0;
            for (const Line& line : lines)
                (line.lineBreak == "\r\n"     ? crlf
                     : line.lineBreak == "\n" ? lf
                     : line.lineBreak == "\r" ? cr
                                              : crlf) += line.lineBreak.isEmpty() ? 0 : 1;
            if (lf > crlf && lf >= cr)
                return "\n";
            if (cr > crlf && cr > lf)
                return "\r";
            return "\r\n";
        };
        const QByteArray breaks[] = {"\r\n", "\n", "\r"};
        QRandomGenerator random(20270104);
        for (int round = 0; round < 400; ++round) {
            QByteArray bytes = "[A]" + breaks[random.bounded(3)];
            for (int i = int(random.bounded(1, 8)); i > 0; --i)
                bytes += "old" + QByteArray::number(i) + "=1" + breaks[random.bounded(3)];
            IniDocument doc(bytes);
            int added = 0;
            for (int step = 0; step < 4; ++step) {
                const QByteArray expected = mostCommon(linesOf(doc.bytes()));
                QList<QByteArray> keys;
                for (int i = int(random.bounded(1, 6)); i > 0; --i) {
                    keys << "new" + QByteArray::number(++added);
                    doc.set(QStringLiteral("A"), QString::fromLatin1(keys.last()), keys.last(), "A", "2");
                }
                for (const Line& line : linesOf(doc.bytes()))
                    if (keys.contains(line.text.left(line.text.indexOf('='))))
                        QVERIFY2(line.lineBreak == expected,
                                 qPrintable(QStringLiteral("round %1, step %2: %3 ends in %4 bytes, not %5")
                                                .arg(round)
                                                .arg(step)
                                                .arg(QString::fromLatin1(line.text))
                                                .arg(line.lineBreak.size())
                                                .arg(expected.size())));
                // Some entry lines removed whole, added ones among them.
                std::vector<IniDocument::Splice> removals;
                for (const Line& line : linesOf(doc.bytes()))
                    if (line.begin > 0 && random.bounded(3) == 0)
                        removals.push_back({line.begin, line.next, {}});
                doc.splice(removals);
            }
        }
    }

    // A section's first looks read its lines and later ones go through its
    // index: both find the same entry, matched as names are matched.
    void firstLooksAndIndexedLooksAgree_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected"); // "-" for missing
        const QByteArray ascii("[Obj]\r\n;Cost=1\r\n Cost =2 ; c\r\nCOST=3\r\nCostly=4\r\nx\r\n[Next]\r\nName=5\r\n");
        QTest::newRow("letter case, blanks, the first of two")
            << ascii << QStringLiteral("cost") << QStringLiteral("2 ; c");
        QTest::newRow("longer key") << ascii << QStringLiteral("COSTLY") << QStringLiteral("4");
        QTest::newRow("key of the next section") << ascii << QStringLiteral("Name") << QStringLiteral("-");
        QTest::newRow("comment and line without =") << ascii << QStringLiteral("x") << QStringLiteral("-");
        const QByteArray chinese = *toGbk(QStringLiteral("[Obj]\r\n名称=甲\r\n名=乙\r\nName=丙\r\n[Next]\r\n"));
        QTest::newRow("GBK key") << chinese << QStringLiteral("名") << QStringLiteral("乙");
        QTest::newRow("ASCII key among GBK ones") << chinese << QStringLiteral("name") << QStringLiteral("丙");
        const QByteArray utf8 =
            QStringLiteral("; 中文注释，这是一个配置文件\r\n[Obj]\r\nÄrmel=1\r\närmel=2\r\n").toUtf8();
        QTest::newRow("UTF-8 key folded") << utf8 << QStringLiteral("ÄRMEL") << QStringLiteral("1");
    }

    void firstLooksAndIndexedLooksAgree()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const std::optional<QString> want = expected == u"-" ? std::nullopt : std::optional<QString>(expected);
        const IniDocument first(file);
        if (file.startsWith(';'))
            QCOMPARE(first.encoding(), Encoding::Utf8);
        QCOMPARE(first.value(QStringLiteral("obj"), key), want);
        IniDocument indexed(file);
        for (int i = 0; i < 4; ++i)
            indexed.value(QStringLiteral("Obj"), QStringLiteral("other"));
        QCOMPARE(indexed.value(QStringLiteral("OBJ"), key), want);
        QCOMPARE(first.value(QStringLiteral("Obj"), key), want);
    }
};

QTEST_GUILESS_MAIN(IniDocumentTest)
#include "tst_inidocument.moc"
