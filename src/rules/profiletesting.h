#pragma once
// The seams of the profile layer that only tests use: the moments at which
// a test changes a file as another program would, waits that pass at once,
// and file times as coarse file systems keep them. The program never calls
// these; a test that does puts them back as it found them.

#include <QString>

#include <cstdint>
#include <functional>

namespace zerabel::rules {

/// For tests: the moments at which a test changes a file as another program
/// would. AfterWholeRead follows each read of a whole file that a copy in
/// memory is made from (the first read and the check read of a file changed
/// just before); WhileSettling follows each wait of a save for a file that
/// changed to hold still;
/// BeforeReplace comes in a save once its temporary file is written, just
/// before the replacement (which then looks at the file it replaced);
/// AfterReplace right after the replacement, before the copy in memory is
/// recorded.
enum class ProfilePoint { AfterWholeRead, WhileSettling, BeforeReplace, AfterReplace };
/// Installs the function called at those moments; an empty one removes it.
void setProfileHook(std::function<void(ProfilePoint point, const QString& file)> hook);

/// For tests: the waits of the profile layer (for a file to hold still, for
/// a read to be tried again) advance a clock of its own instead of
/// sleeping, so that a test runs them at once; false goes back to real time.
void setVirtualWaitsForTests(bool on);
/// How long those waits have lasted on that clock so far, in nanoseconds.
std::int64_t virtualWaitedForTests();

/// For tests: file times as a file system that keeps them in steps of
/// \a stepNs shows them (one or two seconds on FAT and some network
/// shares); 0 shows them as the system gives them.
void setFileTimeStepForTests(std::int64_t stepNs);

} // namespace zerabel::rules
