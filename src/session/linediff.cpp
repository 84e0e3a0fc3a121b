#include "linediff.h"

#include <algorithm>
#include <cstdlib>

namespace zerabel::session {

std::optional<std::vector<SequenceEdit>> shortestEdit(int n, int m, const std::function<bool(int, int)>& same,
                                                      int maxEdits)
{
    // What both share at their start and end is left out first: a save
    // changes a file in a few places.
    int head = 0;
    while (head < n && head < m && same(head, head))
        ++head;
    int tail = 0;
    while (tail < n - head && tail < m - head && same(n - 1 - tail, m - 1 - tail))
        ++tail;
    const int rows = n - head - tail;
    const int columns = m - head - tail;
    auto equal = [&](int i, int j) { return same(head + i, head + j); };
    // Every line one has more than the other is an edit.
    if (std::abs(rows - columns) > maxEdits)
        return std::nullopt;

    // Myers' walk: trace[d] holds, for the diagonals k from -d-1 to d+1, the
    // furthest reach on each before the d-th edit.
    const int limit = std::min(rows + columns, std::max(maxEdits, 0));
    const int offset = limit + 1;
    std::vector<int> reach(std::size_t(2 * limit + 3), 0);
    auto at = [&](int k) -> int& { return reach[std::size_t(offset + k)]; };
    std::vector<std::vector<int>> trace;
    int edits = -1;
    for (int d = 0; d <= limit && edits < 0; ++d) {
        trace.emplace_back(reach.begin() + (offset - d - 1), reach.begin() + (offset + d + 2));
        for (int k = -d; k <= d; k += 2) {
            int x = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? at(k + 1) : at(k - 1) + 1;
            int y = x - k;
            while (x < rows && y < columns && equal(x, y)) {
                ++x;
                ++y;
            }
            at(k) = x;
            if (x >= rows && y >= columns) {
                edits = d;
                break;
            }
        }
    }
    if (edits < 0)
        return std::nullopt;
    // Back from the end, the edits in reverse.
    std::vector<SequenceEdit> reversed;
    int x = rows;
    int y = columns;
    for (int d = edits; d > 0; --d) {
        const std::vector<int>& slice = trace[std::size_t(d)];
        auto was = [&](int k) { return slice[std::size_t(k + d + 1)]; };
        const int k = x - y;
        const int previousK = (k == -d || (k != d && was(k - 1) < was(k + 1))) ? k + 1 : k - 1;
        const int previousX = was(previousK);
        const int previousY = previousX - previousK;
        while (x > previousX && y > previousY) {
            --x;
            --y;
        }
        if (x == previousX)
            reversed.push_back({true, head + previousY});
        else
            reversed.push_back({false, head + previousX});
        x = previousX;
        y = previousY;
    }
    return std::vector<SequenceEdit>(reversed.rbegin(), reversed.rend());
}

} // namespace zerabel::session
