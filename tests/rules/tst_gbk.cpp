// GBK text, read and written the same way whether Qt's own codec converts it
// (Linux) or the system's code page 936 does (Windows, whose Qt has no GBK codec).
#include "rules/gbk.h"

#include <QTest>

using namespace zerabel::rules;

namespace {
QString chars(std::initializer_list<char16_t> units)
{
    QString text;
    for (char16_t u : units)
        text += QChar(u);
    return text;
}
} // namespace

class GbkTest : public QObject {
    Q_OBJECT

private slots:
    void reading_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("Chinese") << QByteArray("\xD6\xD0\xCE\xC4") << QStringLiteral("中文");
        QTest::newRow("trail byte like ]") << QByteArray("\x81\x5D]") << chars({0x4E5A, u']'});
        QTest::newRow("trail byte like a letter") << QByteArray("\x81\x61"
                                                                "a")
                                                  << chars({0x4E64, u'a'});
        QTest::newRow("lead byte before a blank") << QByteArray("\x81 x") << chars({0xFFFD, u' ', u'x'});
        QTest::newRow("lead byte before DEL") << QByteArray("\x81\x7Fx") << chars({0xFFFD, 0x7F, u'x'});
        QTest::newRow("lone lead byte at the end") << QByteArray("ab\x81") << chars({u'a', u'b', 0xFFFD});
        QTest::newRow("euro sign") << QByteArray("a\x80"
                                                 "b")
                                   << chars({u'a', 0x20AC, u'b'});
        QTest::newRow("user-defined area") << QByteArray("\xAA\xA1") << chars({0xE000});
        QTest::newRow("ASCII") << QByteArray("Cost=800 ; x") << QStringLiteral("Cost=800 ; x");
    }

    void reading()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(fromGbk(bytes), text);
    }

    void writing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes"); // empty: refused
        QTest::newRow("Chinese") << QStringLiteral("盟军") << QByteArray("\xC3\xCB\xBE\xFC");
        QTest::newRow("Latin letter GBK holds") << QString(QChar(0xE9)) << QByteArray("\xA8\xA6");
        QTest::newRow("middle dot") << QString(QChar(0xB7)) << QByteArray("\xA1\xA4");
        QTest::newRow("euro sign") << QString(QChar(0x20AC)) << QByteArray("\x80");
        QTest::newRow("user-defined area") << QString(QChar(0xE000)) << QByteArray("\xAA\xA1");
        // No look-alike stands in for a character GBK lacks.
        QTest::newRow("letter GBK lacks") << QString(QChar(0xC0)) << QByteArray();
        QTest::newRow("yen sign") << QStringLiteral("100") + QChar(0xA5) << QByteArray();
        QTest::newRow("emoji") << QString::fromUtf8("\xF0\x9F\x98\x80") << QByteArray();
        QTest::newRow("half a pair at the end") << QStringLiteral("盟") + QChar(0xD83D) << QByteArray();
        QTest::newRow("half a pair inside")
            << QStringLiteral("盟") + QChar(0xDE00) + QStringLiteral("军") << QByteArray();
    }

    void writing()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        const std::optional<QByteArray> written = toGbk(text);
        if (bytes.isEmpty()) {
            QVERIFY2(!written, written ? written->toHex(' ').constData() : "");
            return;
        }
        QVERIFY(written);
        QCOMPARE(written->toHex(' '), bytes.toHex(' '));
        QCOMPARE(fromGbk(*written), text);
    }

    // A refusal leaves no state behind that spoils the next conversion.
    void refusalDoesNotSpoilLaterText()
    {
        QVERIFY(!toGbk(QString(QChar(0xC0))));
        QCOMPARE(toGbk(QStringLiteral("盟军")), std::optional<QByteArray>("\xC3\xCB\xBE\xFC"));
    }
};

QTEST_GUILESS_MAIN(GbkTest)
#include "tst_gbk.moc"
