// The shortest edit between two sequences of lines, which the history finds
// the changed lines of whole writes and of backups with.
#include "session/linediff.h"

#include <QStringList>
#include <QTest>

using namespace zerabel::session;
using namespace Qt::StringLiterals;

namespace {

// The second sequence made of the first by \a edits, or a note of why it cannot be.
QStringList apply(const QStringList& a, const QStringList& b, const std::vector<SequenceEdit>& edits)
{
    QStringList made;
    int x = 0;
    int y = 0;
    for (const SequenceEdit& edit : edits) {
        // The items both keep come first, in step.
        while (edit.added ? y < edit.index : x < edit.index) {
            if (x >= a.size() || y >= b.size() || a[x] != b[y])
                return {u"(kept items differ)"_s};
            made << a[x++];
            ++y;
        }
        if (edit.added) {
            if (edit.index != y)
                return {u"(added out of order)"_s};
            made << b[y++];
        } else {
            if (edit.index != x)
                return {u"(removed out of order)"_s};
            ++x;
        }
    }
    while (x < a.size() && y < b.size() && a[x] == b[y]) {
        made << a[x++];
        ++y;
    }
    if (x != a.size() || y != b.size())
        return {u"(items left over)"_s};
    return made;
}

} // namespace

class TestLineDiff : public QObject {
    Q_OBJECT
private slots:
    void shortest_data();
    void shortest();
    void tooManyEdits();
};

void TestLineDiff::shortest_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("edits");
    QTest::addColumn<QString>("script"); // "-i" removed, "+j" added
    QTest::newRow("same") << u"a b c"_s << u"a b c"_s << 0 << QString();
    QTest::newRow("both empty") << QString() << QString() << 0 << QString();
    QTest::newRow("one changed") << u"a b c"_s << u"a x c"_s << 2 << u"-1 +1"_s;
    QTest::newRow("added at the end") << u"a b"_s << u"a b c d"_s << 2 << u"+2 +3"_s;
    QTest::newRow("removed at the start") << u"a b c"_s << u"c"_s << 2 << u"-0 -1"_s;
    QTest::newRow("from nothing") << QString() << u"a b"_s << 2 << u"+0 +1"_s;
    QTest::newRow("to nothing") << u"a b"_s << QString() << 2 << u"-0 -1"_s;
    QTest::newRow("far apart") << u"a b c d e f g"_s << u"A b c d e f G"_s << 4 << u"-0 +0 -6 +6"_s;
    QTest::newRow("repeated lines") << u"x a x b x"_s << u"x b x a x"_s << 4 << QString();
    QTest::newRow("moved block") << u"a b c d e"_s << u"c d e a b"_s << 4 << QString();
}

void TestLineDiff::shortest()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(int, edits);
    QFETCH(QString, script);
    const QStringList a = before.split(u' ', Qt::SkipEmptyParts);
    const QStringList b = after.split(u' ', Qt::SkipEmptyParts);
    const auto found = shortestEdit(
        int(a.size()), int(b.size()), [&](int i, int j) { return a[i] == b[j]; }, 100);
    QVERIFY(found);
    QCOMPARE(int(found->size()), edits);
    QCOMPARE(apply(a, b, *found), b);
    if (!script.isEmpty()) {
        QStringList written;
        for (const SequenceEdit& edit : *found)
            written << (edit.added ? u"+"_s : u"-"_s) + QString::number(edit.index);
        QCOMPARE(written.join(u' '), script);
    }
}

void TestLineDiff::tooManyEdits()
{
    // The common start and end cost nothing; the middle counts against the limit.
    QStringList a;
    QStringList b;
    for (int i = 0; i < 1000; ++i) {
        a << u"same %1"_s.arg(i);
        b << u"same %1"_s.arg(i);
    }
    for (int i = 0; i < 10; ++i) {
        a.insert(500, u"old %1"_s.arg(i));
        b.insert(500, u"new %1"_s.arg(i));
    }
    auto same = [&](int i, int j) { return a[i] == b[j]; };
    QCOMPARE(shortestEdit(int(a.size()), int(b.size()), same, 20)->size(), std::size_t(20));
    QVERIFY(!shortestEdit(int(a.size()), int(b.size()), same, 19));
}

QTEST_GUILESS_MAIN(TestLineDiff)
#include "tst_linediff.moc"
