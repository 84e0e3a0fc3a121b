#pragma once
// An INI file held as its bytes, with an index of its lines and sections.
// Reads and edits address the first occurrence of a section and of a key;
// an edit changes only the bytes it addresses.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace zerabel::rules {

class IniDocument {
public:
    explicit IniDocument(QByteArray bytes = {});

    const QByteArray& bytes() const { return bytes_; }

    /// The value of a key (R4: text after the first "=", blanks at both ends
    /// removed, cut to 254 bytes on a whole character); nullopt when missing.
    std::optional<QString> value(const QString& section, const QString& key) const;

    /// Sets a key, adding it (or its section) when missing. The new value is
    /// given as GBK bytes. Returns false when nothing changed.
    bool set(const QString& section, const QString& key, const QByteArray& keyBytes, const QByteArray& sectionBytes,
             const QByteArray& valueBytes);

    /// The values of the entries of the first section of that name, in file
    /// order, each with the blanks at both ends removed and not cut; nullopt
    /// when the section is missing.
    std::optional<QStringList> sectionValues(const QString& section) const;

private:
    struct Line {
        qsizetype start;       // first byte
        qsizetype end;         // end of the content, before the line break
        qsizetype next;        // first byte of the next line
    };
    struct Section {
        int header;            // line of "[name]"
        int end;               // one past the section's last line
        mutable bool indexed = false;
        mutable QHash<QString, int> keys; // folded key -> line after the header (first occurrence)
    };

    void parse();
    void index(const Section& section) const;
    /// The line of a key in the first section of that name, or -1.
    int findKey(const QString& section, const QString& key, int* sectionIndex) const;
    QByteArrayView content(int line) const;
    /// The key of an entry line ("key=value" whose key is no ";" comment);
    /// empty for every other line.
    QByteArrayView entryKey(int line) const;
    /// Byte range of the trimmed value of an entry line.
    std::pair<qsizetype, qsizetype> valueRange(int line) const;

    QByteArray bytes_;
    std::vector<Line> lines_;
    std::vector<Section> sections_;
    QHash<QString, int> sectionIndex_; // folded name -> first section
    // Lists read one section many times in a row.
    mutable QString lastSectionAsked_;
    mutable int lastSection_ = -1;
};

/// The name as the program matches it: blanks around it removed, case folded.
QString foldName(QStringView name);

} // namespace zerabel::rules
