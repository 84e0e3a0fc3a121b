#pragma once
// The benchmark's shared parts: figures made of timed samples, the generated
// rules files, and the two groups of figures (the rules-file layer, the
// user's commands on the real windows).

#include <QList>
#include <QString>

#include <functional>
#include <vector>

namespace zerabel::bench {

/// One measured figure: every sample of it in milliseconds, in the order taken.
struct Figure {
    QString name;
    std::vector<double> samples;
    /// A figure that is not a time (a ratio, a size) sets its value here.
    bool isTime = true;

    double median() const;
    double max() const;
};
using Figures = QList<Figure>;

/// Runs \a work \a runs times, \a setup (untimed) before each run.
std::vector<double> timeRuns(int runs, const std::function<void()>& setup, const std::function<void()>& work);

/// A rules file of about \a bytes bytes laid out as a large Yuri's Revenge
/// mod is: commented header, the settings sections, type lists of a few
/// hundred entries, one section per listed object with commented keys (some
/// comments in Chinese, GBK), and weapons, projectiles and warheads. The type
/// lists start with the IDs the keyed catalogues of \a programDir name.
QByteArray generatedRules(qint64 bytes, const QString& programDir);

/// Puts the file's time an hour back, as a file that no program has written
/// for a while has it: a save from cold then starts at once, where it waits
/// for a file written a moment ago (by anyone the program has forgotten) to
/// hold still.
void ageFile(const QString& path);

/// The rules-file layer: parse, type lists, single and many-key writes.
void profileFigures(Figures& figures, const QString& rules, const QString& scratchDir, int runs);

/// The reference check and its look-ups, widget-free.
void referenceFigures(Figures& figures, const QString& rules, int runs);

/// The index of every object and its queries, widget-free.
void objectFigures(Figures& figures, const QString& rules, int runs);

/// The lists named through the game's string tables (a generated table of
/// 5000 labels beside a copy of \a rules), and what the tables cost a command.
void namesFigures(Figures& figures, const QString& rules, const QString& scratchDir, const QString& programDir,
                  int runs);

/// The key dictionary of 全部属性 shipped in \a programDir: its reading and look-ups.
void dictionaryFigures(Figures& figures, const QString& programDir, int runs);

/// The user's commands on the real windows, offscreen, with \a programDir
/// holding the shipped files and \a rules the file they are run on.
void commandFigures(Figures& figures, const QString& rules, const QString& programDir, int runs);

/// A mod of \a files files and about \a bytes bytes in \a folder: a main
/// rules file naming the others in [#include], which hold its objects, some
/// of them Ares children of the object before. Returns the main file.
QString generatedMod(const QString& folder, int files, qint64 bytes, const QString& programDir);

/// Opening such a mod of 50 files and 5 MB, and a command on it that changes nothing.
void modFigures(Figures& figures, const QString& scratchDir, const QString& programDir, int runs);

/// Two readings compared and their changes exported: generated pairs of
/// 1.3 MB and 20 MB, and the stock rules against the large mod of \a corpusDir,
/// also in the window "比较", compared and painted.
void compareFigures(Figures& figures, const QString& programDir, const QString& corpusDir, int runs);

/// The process's resident memory now and its peak since the last reset, in bytes
/// (0 where the system does not tell).
qint64 residentBytes();
qint64 peakResidentBytes();
/// Starts a new peak at the current resident size (where the system allows it).
void resetPeakResident();

} // namespace zerabel::bench
