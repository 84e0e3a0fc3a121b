#pragma once
// The shortest edit between two sequences (of lines): which of the first to
// remove and which of the second to add. The history finds with it the lines
// a file written whole changed, and how a backup differs from the file now.

#include <functional>
#include <optional>
#include <vector>

namespace zerabel::session {

/// One edit: the first sequence's item \a index removed, or the second's added.
struct SequenceEdit {
    bool added = false;
    int index = 0;
};

/// The edits that make the second sequence (\a m items) of the first (\a n
/// items), in the order of the sequences, where \a same(i, j) says whether the
/// first's item i equals the second's item j; nullopt when more than
/// \a maxEdits are needed between the items both share at their start and end.
std::optional<std::vector<SequenceEdit>> shortestEdit(int n, int m, const std::function<bool(int, int)>& same,
                                                      int maxEdits);

} // namespace zerabel::session
