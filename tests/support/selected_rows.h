// The selection of a test's stand-in for a list window, kept as a plain
// vector of rows with `id`, `index` and `selected` members: the count, the
// next selected row and a row's key as the list window answers them.
#pragma once

#include <algorithm>
#include <vector>

template <class Row>
int SelectedRowCount(const std::vector<Row>& rows)
{
    return int(std::count_if(rows.begin(), rows.end(), [](const Row& r) { return r.selected; }));
}

// The first selected row after `after`, or -1.
template <class Row>
int NextSelectedRow(const std::vector<Row>& rows, int after)
{
    for (int i = after + 1; i < int(rows.size()); ++i)
        if (rows[i].selected) return i;
    return -1;
}

// The job id and index of row `item`; false when there is no such row.
template <class Row, class Id>
bool RowKeyOf(const std::vector<Row>& rows, int item, Id& id, int& index)
{
    if (item < 0 || item >= int(rows.size())) return false;
    id = rows[item].id;
    index = rows[item].index;
    return true;
}
