// Row choices of the list controls that need no window: where a row goes by
// its item data, which row to select after a deletion, and which entry a
// pushed selection text finds again.
#pragma once

#include "platform/cstring.h"
#include "platform/export.h"

#include <cstdint>
#include <vector>

// Item data of the lists: wide enough for a pointer.
using LIST_ITEM_DATA = intptr_t;

// Before the first entry whose item data is greater, else at the end
// (equal item data stays before the new entry).  Signed for the report
// list, unsigned for the list and combo boxes.
int InsertPositionByItemData(const std::vector<intptr_t>& data, intptr_t value);
int InsertPositionByItemDataUnsigned(const std::vector<uintptr_t>& data, uintptr_t value);

// The report list's row to select after a deletion (-1: none).
int ChooseRowAfterDelete(int rowCount, int row);
// The list box's entry after a deletion; `select` is false when nothing is
// to be selected at all.
int ChooseEntryAfterDelete(int count, int index, bool& select);
// The row to select after `DeleteItemPlus`/`DeleteStringPlus` removed `row`
// from a list that now has `remaining` entries: the row now at that
// position, or the one before it when the last was removed; -1 when empty.
int ReselectAfterRemoval(int remaining, int row);

// The first entry whose text begins with `prefix`, case ignored; -1.
int FindEntryByPrefix(const std::vector<CString>& entries, const CString& prefix);
